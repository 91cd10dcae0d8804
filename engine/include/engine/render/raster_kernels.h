// Span kernels of the rasterizer: plain functions over runs of premultiplied
// RGBA8 pixels (bytes R, G, B, A in memory). The executor dispatches once per
// span; kernels never call back. Every kernel set (scalar, SSE2, AVX2) must
// produce exactly the bytes of the scalar set; tests compare them on random
// spans. See docs/renderer.md for how to add a kernel.
#pragma once

#include <cstdint>

namespace eng::raster {

// Half-open pixel rectangle (columns x0..x1-1, rows y0..y1-1, row 0 on top).
struct IRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool operator==(const IRect&) const = default;
};

inline IRect intersect(const IRect& a, const IRect& b) {
    return {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
            a.y1 < b.y1 ? a.y1 : b.y1};
}

// A run of texture samples along one target row. Coordinates are 16.16
// fixed-point texel units; pixel k of the run samples (u + k*du, v + k*dv).
//  - Nearest: texel (clamp(u >> 16, minU, maxU), clamp(v >> 16, minV, maxV)).
//  - Bilinear: the setup has already subtracted half a texel; the position is
//    clamped to [minU, maxU] x [minV, maxV] (fixed-point, maxU = last texel
//    << 16), the 2x2 block starts at (u >> 16, v >> 16) and the weights are
//    the 8 bits below the integer part. Texels right of / below the block's
//    first texel are read even when their weight is 0 (textures are padded).
struct SampleSpan {
    const uint32_t* texels = nullptr;
    int32_t stride = 0;  // in pixels
    int32_t u = 0, v = 0;
    int32_t du = 0, dv = 0;
    int32_t minU = 0, maxU = 0, minV = 0, maxV = 0;
};

using FetchFn = void (*)(uint32_t* out, const SampleSpan& span, int count);
// Fetch and premultiplied "over" into dst in one pass (the common sprite case).
using FetchOverFn = void (*)(uint32_t* dst, const SampleSpan& span, int count);

// `count` target pixels from `dst` on, sampled from (u, v) on.
struct RowRun {
    uint32_t* dst;
    int32_t u, v;
    int32_t count;
};
// Fetch-and-over of many runs of one draw: each run is the span `plane`
// with its own start (u, v); every other field of `plane` applies to all.
// One set-up serves many short rows (small sprites, skeleton parts).
using FetchOverRunsFn = void (*)(const RowRun* runs, int count, const SampleSpan& plane);
// dst = blend(src, dst), pixel by pixel.
using BlendFn = void (*)(uint32_t* dst, const uint32_t* src, int count);
// Every channel c of every pixel becomes mul8(c, channel of `factors`).
using ModulateFn = void (*)(uint32_t* pixels, int count, uint32_t factors);
// In-place colour programs (gray, white).
using MapFn = void (*)(uint32_t* pixels, int count);
// dst = blend(color, dst) for a constant colour.
using FillFn = void (*)(uint32_t* dst, int count, uint32_t color);

struct Kernels {
    const char* name;
    FetchFn fetchNearest;
    FetchFn fetchBilinear;
    FetchOverFn nearestOver;
    FetchOverFn bilinearOver;
    FetchOverRunsFn nearestOverRuns;
    FetchOverRunsFn bilinearOverRuns;
    BlendFn blendOver;
    BlendFn blendAdd;
    ModulateFn modulate;
    MapFn toGray;
    MapFn toWhite;
    FillFn fillOver;
    FillFn fillAdd;
};

const Kernels& scalarKernels();
// Baseline on x86-64; the scalar set elsewhere.
const Kernels& sse2Kernels();
// Null when the CPU lacks AVX2 (checked at run time).
const Kernels* avx2Kernels();

// x*y/255 rounded to nearest, exact for all bytes.
inline uint32_t mul8(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t packRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}
inline uint32_t channelR(uint32_t p) { return p & 0xff; }
inline uint32_t channelG(uint32_t p) { return (p >> 8) & 0xff; }
inline uint32_t channelB(uint32_t p) { return (p >> 16) & 0xff; }
inline uint32_t channelA(uint32_t p) { return p >> 24; }

}  // namespace eng::raster
