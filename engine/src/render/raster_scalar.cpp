// The reference kernels. Every SIMD kernel must give exactly these bytes.
#include <algorithm>
#include <cstddef>

#include "engine/render/raster_kernels.h"

namespace eng::raster {
namespace {

void fetchNearest(uint32_t* out, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    for (int k = 0; k < n; ++k, u += s.du, v += s.dv) {
        int32_t x = std::clamp(u >> 16, s.minU, s.maxU);
        int32_t y = std::clamp(v >> 16, s.minV, s.maxV);
        out[k] = s.texels[static_cast<std::ptrdiff_t>(y) * s.stride + x];
    }
}

inline uint32_t lerpChannel(uint32_t a, uint32_t b, uint32_t w) { return (a * (256 - w) + b * w) >> 8; }

inline uint32_t lerpPixel(uint32_t p, uint32_t q, uint32_t w) {
    return packRGBA(lerpChannel(channelR(p), channelR(q), w), lerpChannel(channelG(p), channelG(q), w),
                    lerpChannel(channelB(p), channelB(q), w), lerpChannel(channelA(p), channelA(q), w));
}

void fetchBilinear(uint32_t* out, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    for (int k = 0; k < n; ++k, u += s.du, v += s.dv) {
        int32_t cu = std::clamp(u, s.minU, s.maxU);
        int32_t cv = std::clamp(v, s.minV, s.maxV);
        uint32_t fx = (cu >> 8) & 0xff, fy = (cv >> 8) & 0xff;
        const uint32_t* p = s.texels + static_cast<std::ptrdiff_t>(cv >> 16) * s.stride + (cu >> 16);
        uint32_t top = lerpPixel(p[0], p[1], fx);
        uint32_t bottom = lerpPixel(p[s.stride], p[s.stride + 1], fx);
        out[k] = lerpPixel(top, bottom, fy);
    }
}

inline uint32_t over(uint32_t d, uint32_t s) {
    uint32_t ia = 255 - channelA(s);
    return packRGBA(channelR(s) + mul8(channelR(d), ia), channelG(s) + mul8(channelG(d), ia),
                    channelB(s) + mul8(channelB(d), ia), channelA(s) + mul8(channelA(d), ia));
}

inline uint32_t addSat(uint32_t d, uint32_t s) {
    return packRGBA(std::min(255u, channelR(s) + channelR(d)), std::min(255u, channelG(s) + channelG(d)),
                    std::min(255u, channelB(s) + channelB(d)), std::min(255u, channelA(s) + channelA(d)));
}

void blendOver(uint32_t* dst, const uint32_t* src, int n) {
    for (int k = 0; k < n; ++k) {
        uint32_t s = src[k];
        if (s >= 0xff000000u) dst[k] = s;  // opaque
        else if (s != 0) dst[k] = over(dst[k], s);
    }
}

void blendAdd(uint32_t* dst, const uint32_t* src, int n) {
    for (int k = 0; k < n; ++k) dst[k] = addSat(dst[k], src[k]);
}

void modulate(uint32_t* px, int n, uint32_t f) {
    uint32_t fr = channelR(f), fg = channelG(f), fb = channelB(f), fa = channelA(f);
    for (int k = 0; k < n; ++k) {
        uint32_t p = px[k];
        px[k] = packRGBA(mul8(channelR(p), fr), mul8(channelG(p), fg), mul8(channelB(p), fb), mul8(channelA(p), fa));
    }
}

void toGray(uint32_t* px, int n) {
    for (int k = 0; k < n; ++k) {
        uint32_t p = px[k];
        uint32_t l = (77 * channelR(p) + 150 * channelG(p) + 29 * channelB(p) + 128) >> 8;
        px[k] = packRGBA(l, l, l, channelA(p));
    }
}

void toWhite(uint32_t* px, int n) {
    for (int k = 0; k < n; ++k) {
        uint32_t a = channelA(px[k]);
        px[k] = packRGBA(a, a, a, a);
    }
}

void fillOver(uint32_t* dst, int n, uint32_t c) {
    if (c >= 0xff000000u) {
        std::fill(dst, dst + n, c);
        return;
    }
    if (c == 0) return;
    for (int k = 0; k < n; ++k) dst[k] = over(dst[k], c);
}

void fillAdd(uint32_t* dst, int n, uint32_t c) {
    for (int k = 0; k < n; ++k) dst[k] = addSat(dst[k], c);
}

constexpr Kernels kScalar = {"scalar", fetchNearest, fetchBilinear, blendOver, blendAdd, modulate,
                             toGray,   toWhite,      fillOver,      fillAdd};

}  // namespace

const Kernels& scalarKernels() { return kScalar; }

}  // namespace eng::raster
