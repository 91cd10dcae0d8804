/*
 * Turns touch points into stamp rectangles and applies them to the face image one pixel at a time.
 * The stamp makers only produce DrawRect values; paint walks each rectangle, drops pixels outside
 * the face or the circle, and hands the rest to the copy, cover or clear rule. Each rule computes
 * one byte offset from the face's size and uses it for the draw image too, so both need the same
 * dimensions to line up. No state is kept between calls, and overlapping stamps build on each
 * other's result in list order.
 */
#include "painting/PaintReference.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

int32_t PaintReference::truncToInt(float v) {
    // NaN fails every comparison, so without this test it would fall through to the undefined
    // cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

uint8_t PaintReference::toByte(float v) {
    // The negated comparison also catches NaN, which a plain v <= 0 would let through to the cast.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(v));
}

float PaintReference::coverWeight(int radius, int64_t d) {
    if (radius == 0) return 0.0f;
    const float r = static_cast<float>(radius);
    // Radius 10 and d = 5 give 5 / 10 = 0.5, so a weight of 0.1; the centre gets the full 0.2.
    const float w = static_cast<float>(static_cast<int64_t>(radius) - d) / r;
    return w * 0.2f;
}

int64_t PaintReference::pixelPos(int width, int height, int64_t x, int64_t y) {
    // Widening the height first keeps the whole product in 64 bits. In a 4 x 3 image (1, 3) gives
    // 4, while (0, 0) gives 48, exactly the byte length.
    return 4 * ((static_cast<int64_t>(height) - y) * width + x);
}

static bool inside(const PaintView& v, int64_t pos) {
    return pos >= 0 && pos + 4 <= static_cast<int64_t>(v.len);
}

bool PaintReference::isRange(const PaintView* range, int64_t x, int64_t y) {
    if (!range || !range->present()) return true;
    // The offset comes from the range image's own size; coordinates are not scaled between the two
    // images.
    const int64_t pos = pixelPos(range->width, range->height, x, y);
    if (!inside(*range, pos)) return true;
    return range->data[pos + 3] != 0;
}

bool PaintReference::copyPixel(PaintView& init, const PaintView& draw, const PaintView* range, int64_t x, int64_t y) {
    const int64_t pos = pixelPos(init.width, init.height, x, y);
    if (!inside(init, pos) || !inside(draw, pos)) return false;
    if (!isRange(range, x, y)) return false;
    for (int c = 0; c < 4; ++c) init.data[pos + c] = draw.data[pos + c];
    return true;
}

bool PaintReference::coverPixel(PaintView& init, const PaintView& draw, const PaintView* range, const DrawRect& rect,
                                int radius, int64_t x, int64_t y) {
    const int64_t pos = pixelPos(init.width, init.height, x, y);
    if (!inside(init, pos) || !inside(draw, pos)) return false;
    if (!isRange(range, x, y)) return false;
    int64_t d;
    if (x == rect.centerX) {
        d = std::llabs(rect.centerY - y);
    } else if (y == rect.centerY) {
        d = std::llabs(rect.centerX - x);
    } else {
        const int64_t dx = x - rect.centerX;
        const int64_t dy = y - rect.centerY;
        // Off the centre lines the distance is truncated: dx = 3, dy = 3 gives 4.24, so 4.
        d = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    }
    const float w = coverWeight(radius, d);
    for (int c = 0; c < 4; ++c) {
        const float a = static_cast<float>(init.data[pos + c]);
        const float b = static_cast<float>(draw.data[pos + c]);
        // Truncation stops a rising byte once w times the gap is below 1: at w = 0.1, 100 towards
        // 105 gives 100.5 and stores 100. The pixel still counts as written.
        init.data[pos + c] = toByte(a * (1.0f - w) + b * w);
    }
    return true;
}

// A fixed 60/40 mix with neither range test nor distance weight: face 200 and draw 100 give 160.
bool PaintReference::clearPixel(PaintView& init, const PaintView& draw, int64_t x, int64_t y) {
    const int64_t pos = pixelPos(init.width, init.height, x, y);
    if (!inside(init, pos) || !inside(draw, pos)) return false;
    for (int c = 0; c < 4; ++c) {
        const float a = static_cast<float>(init.data[pos + c]);
        const float b = static_cast<float>(draw.data[pos + c]);
        init.data[pos + c] = toByte(a * 0.6f + b * 0.4f);
    }
    return true;
}

bool PaintReference::paint(int drawType, PaintView& init, const PaintView& draw, const PaintView* range, int radius,
                           const DrawRect* rects, size_t count) {
    bool changed = false;
    const int64_t w = init.width;
    const int64_t h = init.height;
    const int64_t r2 = static_cast<int64_t>(radius) * radius;
    for (size_t i = 0; i < count; ++i) {
        const DrawRect& rect = rects[i];
        for (int64_t x = rect.minX; x <= rect.maxX; ++x) {
            for (int64_t y = rect.minY; y <= rect.maxY; ++y) {
                // The column test is essential: x = W has the same offset as (0, y - 1) and would
                // paint the neighbouring row. Row 0 passes here and is left to the offset check in
                // the rules.
                if (x < 0 || x >= w || y < 0 || y > h) continue;
                if (rect.isCircle) {
                    const int64_t dx = x - rect.centerX;
                    const int64_t dy = y - rect.centerY;
                    // Strictly less: with radius 5 the offset (3, 4) gives 25 and stays out, and
                    // radius 0 paints no circle pixel.
                    if (!(dx * dx + dy * dy < r2)) continue;
                }
                switch (drawType) {
                case DRAW_COPY: changed |= copyPixel(init, draw, range, x, y); break;
                case DRAW_COVER: changed |= coverPixel(init, draw, range, rect, radius, x, y); break;
                case DRAW_CLEAR: changed |= clearPixel(init, draw, x, y); break;
                default: break;
                }
            }
        }
    }
    return changed;
}

DrawRect PaintReference::circleStamp(float px, float py, int radius) {
    const float r = static_cast<float>(radius);
    DrawRect rect;
    rect.minX = truncToInt(px - r);
    rect.maxX = truncToInt(px + r);
    rect.minY = truncToInt(py - r);
    rect.maxY = truncToInt(py + r);
    rect.centerX = truncToInt(px);
    rect.centerY = truncToInt(py);
    rect.isCircle = true;
    return rect;
}

DrawRect PaintReference::stripStamp(float px, float py, bool horizontal, int radius, int drawType) {
    // Half the strip's thickness: a copy strip at px = 20 spans columns 15..25, other types a
    // single line.
    const int t = drawType == DRAW_COPY ? 5 : 0;
    const float hx = static_cast<float>(horizontal ? radius : t);
    const float hy = static_cast<float>(horizontal ? t : radius);
    DrawRect rect;
    rect.minX = truncToInt(px - hx);
    rect.maxX = truncToInt(px + hx);
    rect.minY = truncToInt(py - hy);
    rect.maxY = truncToInt(py + hy);
    rect.centerX = truncToInt(px);
    rect.centerY = truncToInt(py);
    rect.isCircle = false;
    return rect;
}

void PaintReference::moveStamps(float lastX, float lastY, float px, float py, bool isAuto, int radius, int drawType,
                                std::vector<DrawRect>& out) {
    out.push_back(circleStamp(px, py, radius));
    if (!isAuto) return;
    const float dx = px - lastX;
    const float dy = py - lastY;
    // May be infinite or NaN when dx is 0. The first branch implies a nonzero dx, and the second
    // tests for 0 before dividing by the slope.
    const float slope = dy / dx;
    if (std::fabs(dx) > std::fabs(dy)) {
        // Rounds the length to whole steps: dx = 3.6 gives 4 strips at offsets 0..3 from the last
        // point, and dx = -3.6 the same number leftwards. The circle queued above covers the end
        // point.
        int32_t n = truncToInt(std::fabs(dx > 0 ? dx + 0.5f : dx - 0.5f));
        if (n > kMaxStripsPerMove) n = kMaxStripsPerMove;
        for (int32_t i = 0; i < n; ++i) {
            const float s = static_cast<float>(dx > 0 ? i : -i);
            out.push_back(stripStamp(lastX + s, lastY + s * slope, false, radius, drawType));
        }
    } else {
        int32_t n = truncToInt(std::fabs(dy > 0 ? dy + 0.5f : dy - 0.5f));
        if (n > kMaxStripsPerMove) n = kMaxStripsPerMove;
        for (int32_t i = 0; i < n; ++i) {
            const float s = static_cast<float>(dy > 0 ? i : -i);
            const float offset = dx == 0 ? 0.0f : s / slope;
            out.push_back(stripStamp(lastX + offset, lastY + s, true, radius, drawType));
        }
    }
}
