// The painting rules written out pixel by pixel, exactly as they read: every
// stamp walks its whole box column by column, every pixel recomputes its byte
// offset. Slow on purpose. The painting engine uses only the shared scalar
// helpers (truncation, weight, byte conversion) and the per-pixel rules of
// its one-pixel entry points; tests and benchmarks check that its fast span
// kernels give exactly the bytes of this reference.
//
// Compiled with the painting sources (no fused multiply-add, no fast-math):
// the arithmetic is 32-bit float, operation by operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "painting/DrawRect.h"
#include "painting/PaintView.h"

class PaintReference {
public:
    // Float to int, truncating towards zero. NaN gives 0, values beyond the
    // int range saturate (a plain cast would be undefined there).
    static int32_t truncToInt(float v);
    // Float to unsigned byte, truncating. NaN and negatives give 0, values of
    // 255 and more give 255 (only reachable with degenerate stamps).
    static uint8_t toByte(float v);
    // Cover weight for an integer distance d from the stamp centre:
    // (R - d) / R first, then times 0.2, in 32-bit floats. Radius 0 gives 0
    // (the centre is the radius there; 0 / 0 would poison the pixel).
    static float coverWeight(int radius, int64_t d);
    // Stamps a move may queue at most (a runaway point cannot exhaust memory).
    static constexpr int32_t kMaxStripsPerMove = 65536;

    // Byte offset of node pixel (x, y) in a W x H image: row H - y, so y = H
    // is the top stored row and y = 0 lies past the data.
    static int64_t pixelPos(int width, int height, int64_t x, int64_t y);
    // Range test: true without a range image and for offsets outside its
    // data (before its start or past its end); else alpha != 0.
    static bool isRange(const PaintView* range, int64_t x, int64_t y);

    // One pixel of each rule; true when the face pixel was written. Offsets
    // outside the face or the draw image skip the pixel.
    static bool copyPixel(PaintView& init, const PaintView& draw, const PaintView* range, int64_t x, int64_t y);
    static bool coverPixel(PaintView& init, const PaintView& draw, const PaintView* range, const DrawRect& rect,
                           int radius, int64_t x, int64_t y);
    static bool clearPixel(PaintView& init, const PaintView& draw, int64_t x, int64_t y);

    // The stamp walk of one batch with the given rule; true when any pixel of
    // the face was written. Other rule values paint nothing.
    static bool paint(int drawType, PaintView& init, const PaintView& draw, const PaintView* range, int radius,
                      const DrawRect* rects, size_t count);

    // The stamps of a touch point and of a move.
    static DrawRect circleStamp(float px, float py, int radius);
    static DrawRect stripStamp(float px, float py, bool horizontal, int radius, int drawType);
    static void moveStamps(float lastX, float lastY, float px, float py, bool isAuto, int radius, int drawType,
                           std::vector<DrawRect>& out);
    // Stamps painted per tick.
    static size_t budget(int drawType) { return drawType == DRAW_COVER ? 50 : 100; }
};
