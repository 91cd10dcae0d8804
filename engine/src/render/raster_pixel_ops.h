// Per-pixel reference operations. The scalar kernels are loops over these;
// SIMD kernels use them for their tails and must match them bit for bit.
//
// Two channels are processed at once in 32-bit words (R and B in the low
// bytes of each 16-bit half, G and A after a shift by 8): every product is
// at most 255 * 256, so no carry crosses into the neighbouring channel and
// the result equals the per-channel formula exactly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/render/raster_kernels.h"

namespace eng::raster::ops {

constexpr uint32_t kLowBytes = 0x00ff00ffu;

// (a * (256 - w) + b * w) >> 8 per channel, w in 0..256.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t iw = 256 - w;
    uint32_t rb = (((a & kLowBytes) * iw + (b & kLowBytes) * w) >> 8) & kLowBytes;
    uint32_t ag = (((a >> 8) & kLowBytes) * iw + ((b >> 8) & kLowBytes) * w) & ~kLowBytes;
    return rb | ag;
}

// mul8 on every channel with one factor.
inline uint32_t scale(uint32_t p, uint32_t f) {
    uint32_t rb = (p & kLowBytes) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kLowBytes)) >> 8) & kLowBytes;
    uint32_t ag = ((p >> 8) & kLowBytes) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & kLowBytes)) & ~kLowBytes;
    return rb | ag;
}

inline uint32_t over(uint32_t d, uint32_t s) { return s + scale(d, 255 - channelA(s)); }

inline uint32_t addSaturate(uint32_t d, uint32_t s) {
    return packRGBA(std::min(255u, channelR(s) + channelR(d)), std::min(255u, channelG(s) + channelG(d)),
                    std::min(255u, channelB(s) + channelB(d)), std::min(255u, channelA(s) + channelA(d)));
}

inline uint32_t modulate(uint32_t p, uint32_t f) {
    return packRGBA(mul8(channelR(p), channelR(f)), mul8(channelG(p), channelG(f)), mul8(channelB(p), channelB(f)),
                    mul8(channelA(p), channelA(f)));
}

inline uint32_t gray(uint32_t p) {
    uint32_t l = (77 * channelR(p) + 150 * channelG(p) + 29 * channelB(p) + 128) >> 8;
    return packRGBA(l, l, l, channelA(p));
}

inline uint32_t white(uint32_t p) { return (p >> 24) * 0x01010101u; }

inline uint32_t nearest(const SampleSpan& s, int32_t u, int32_t v) {
    int32_t x = std::clamp(u >> 16, s.minU, s.maxU);
    int32_t y = std::clamp(v >> 16, s.minV, s.maxV);
    return s.texels[static_cast<std::ptrdiff_t>(y) * s.stride + x];
}

inline uint32_t bilinear(const SampleSpan& s, int32_t u, int32_t v) {
    int32_t cu = std::clamp(u, s.minU, s.maxU);
    int32_t cv = std::clamp(v, s.minV, s.maxV);
    uint32_t fx = (static_cast<uint32_t>(cu) >> 8) & 0xff, fy = (static_cast<uint32_t>(cv) >> 8) & 0xff;
    const uint32_t* p = s.texels + static_cast<std::ptrdiff_t>(cv >> 16) * s.stride + (cu >> 16);
    return lerp(lerp(p[0], p[1], fx), lerp(p[s.stride], p[s.stride + 1], fx), fy);
}

}  // namespace eng::raster::ops

namespace eng::raster {

// Runs of one draw through a one-span fetch-and-over kernel.
template <FetchOverFn over>
void overRuns(const RowRun* runs, int count, const SampleSpan& plane) {
    SampleSpan s = plane;
    for (int i = 0; i < count; ++i) {
        s.u = runs[i].u;
        s.v = runs[i].v;
        over(runs[i].dst, s, runs[i].count);
    }
}

}  // namespace eng::raster
