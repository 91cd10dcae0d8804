// The fast stamp walks of the painting engine. Instead of testing every
// pixel of a stamp's box, each stamp is cut into row spans already clipped
// to the face (columns 0..W-1, rows y = 1..H, the face's and the draw
// image's data) and to the brush circle; a span is then copied with one
// memmove, or blended a pixel per SIMD register. The bytes are exactly those
// of PaintReference::paint (tests and benchmarks hold them to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "painting/DrawRect.h"
#include "painting/PaintView.h"

// The part of the face written by a batch, in stored pixel coordinates
// (column, row counted from the top): what the texture must refresh.
struct PaintDirty {
    int64_t minX = 0, maxX = -1;
    int64_t minRow = 0, maxRow = -1;

    bool empty() const { return maxX < minX || maxRow < minRow; }
    void add(int64_t x0, int64_t x1, int64_t row);
    void clear() { *this = PaintDirty{}; }
};

// Cover weights by squared distance from the stamp centre, for one radius:
// pairs (w, 1 - w). Kept between ticks by the caller; grows on demand.
struct CoverWeightTable {
    int radius = 0;
    std::vector<float> pairs;  // 2 floats per squared distance 0..size-1

    // Makes entries 0..maxDist2 valid; false when that is too big to table
    // (the walk then computes each weight itself).
    bool ensure(int radius, int64_t maxDist2);
};

class PaintKernels {
public:
    struct Batch {
        PaintView init;                   // the face, written in place
        PaintView draw;                   // addressed with the face's offsets
        const PaintView* range = nullptr; // null or absent: no range test
        int radius = 0;                   // the circle test and cover weight use this
    };

    // Each returns true when any face pixel was written and widens `dirty`.
    static bool copy(const Batch& batch, const DrawRect* rects, size_t count, PaintDirty& dirty);
    static bool cover(const Batch& batch, const DrawRect* rects, size_t count, PaintDirty& dirty,
                      CoverWeightTable& weights);
    static bool clear(const Batch& batch, const DrawRect* rects, size_t count, PaintDirty& dirty);
};
