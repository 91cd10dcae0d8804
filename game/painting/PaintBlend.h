// The one blend of the cover and clear rules over a run of pixels:
// face = trunc(face * omw + draw * w) per channel, in 32-bit floats, one
// rounding per operation. Scalar, SSE2 and AVX2 versions give the same
// bytes; the best one the CPU runs is picked once, tests can force another.
#pragma once

#include <cstdint>

class PaintBlend {
public:
    enum class Level { Scalar = 0, Sse2 = 1, Avx2 = 2 };

    // The best level this build and CPU can run.
    static Level best();
    static Level level();
    // Selects a level (capped at best()); returns the level now in use.
    static Level setLevel(Level level);

    // n pixels; w4 / omw4 hold four floats per pixel (one per channel).
    // `clamp` = false promises |face * omw + draw * w| < 2^31 (bounded
    // weights), which lets the SIMD code skip two operations.
    static void span(uint8_t* face, const uint8_t* draw, const float* w4, const float* omw4, int64_t n, bool clamp);
    // n pixels with one weight pair.
    static void spanUniform(uint8_t* face, const uint8_t* draw, float w, float omw, int64_t n, bool clamp);
    // One pixel, scalar.
    static void pixel(uint8_t* face, const uint8_t* draw, float w, float omw);
};
