// The brush rules and one queued brush stamp of the painting engine.
#pragma once

#include <cstdint>

// Brush rule. Any other value paints nothing (its stamps are still consumed).
enum DRAWTYPE : int {
    DRAW_COPY = 0,   // replace the face pixel by the draw pixel (range-tested)
    DRAW_COVER = 1,  // soft blend, 20 % at the centre down to 0 at the radius (range-tested)
    DRAW_CLEAR = 2,  // fixed 40 % blend towards the draw pixel (no range test)
};

// One stamp, in the face sprite's node space: pixels, y growing upwards.
// Bounds are inclusive. Plain value, copied into and out of the queue.
struct DrawRect {
    int32_t minX = 0;
    int32_t maxX = 0;
    int32_t minY = 0;
    int32_t maxY = 0;
    int32_t centerX = 0;
    int32_t centerY = 0;
    // true: only pixels strictly inside the brush circle; false: the whole box.
    bool isCircle = false;

    bool operator==(const DrawRect&) const = default;
};
