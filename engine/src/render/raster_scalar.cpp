// The reference kernels: plain loops over the per-pixel operations. Every
// SIMD kernel must give exactly these bytes.
#include <algorithm>

#include "raster_pixel_ops.h"

namespace eng::raster {
namespace {

// Pixel k samples at s.u + k * s.du and s.v + k * s.dv: the coordinates advance by repeated
// addition, so a vector version has to land on the same sums.
void fetchNearest(uint32_t* out, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    for (int k = 0; k < n; ++k, u += s.du, v += s.dv) out[k] = ops::nearest(s, u, v);
}

void fetchBilinear(uint32_t* out, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    for (int k = 0; k < n; ++k, u += s.du, v += s.dv) out[k] = ops::bilinear(s, u, v);
}

// A word of at least 0xff000000 has alpha 255 and replaces the target. Only an all-zero word is
// skipped: a source with zero alpha but some colour still goes through the blend.
inline void overPixel(uint32_t& d, uint32_t s) {
    if (s >= 0xff000000u) d = s;
    else if (s != 0) d = ops::over(d, s);
}

void nearestOver(uint32_t* dst, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    for (int k = 0; k < n; ++k, u += s.du, v += s.dv) overPixel(dst[k], ops::nearest(s, u, v));
}

void bilinearOver(uint32_t* dst, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    for (int k = 0; k < n; ++k, u += s.du, v += s.dv) overPixel(dst[k], ops::bilinear(s, u, v));
}

// The same three cases as overPixel, so fetching into a buffer and blending it here gives what
// nearestOver and bilinearOver write directly.
void blendOver(uint32_t* dst, const uint32_t* src, int n) {
    for (int k = 0; k < n; ++k) {
        uint32_t s = src[k];
        if (s >= 0xff000000u) dst[k] = s;
        else if (s != 0) dst[k] = ops::over(dst[k], s);
    }
}

void blendAdd(uint32_t* dst, const uint32_t* src, int n) {
    for (int k = 0; k < n; ++k) dst[k] = ops::addSaturate(dst[k], src[k]);
}

void modulate(uint32_t* px, int n, uint32_t f) {
    for (int k = 0; k < n; ++k) px[k] = ops::modulate(px[k], f);
}

void toGray(uint32_t* px, int n) {
    for (int k = 0; k < n; ++k) px[k] = ops::gray(px[k]);
}

void toWhite(uint32_t* px, int n) {
    for (int k = 0; k < n; ++k) px[k] = ops::white(px[k]);
}

// The colour is premultiplied, so no channel exceeds its alpha and the plain addition cannot carry
// into the next channel. With alpha 128, ia is 127: a target channel of 255 scales to 127, and
// adding 128 gives 255.
void fillOver(uint32_t* dst, int n, uint32_t c) {
    if (c >= 0xff000000u) {
        std::fill(dst, dst + n, c);
        return;
    }
    if (c == 0) return;
    const uint32_t ia = 255 - channelA(c);
    for (int k = 0; k < n; ++k) dst[k] = c + ops::scale(dst[k], ia);
}

void fillAdd(uint32_t* dst, int n, uint32_t c) {
    for (int k = 0; k < n; ++k) dst[k] = ops::addSaturate(dst[k], c);
}

// Filled by position: several neighbours share a signature, so swapping two of them would still
// compile.
constexpr Kernels kScalar = {"scalar",
                             fetchNearest,
                             fetchBilinear,
                             nearestOver,
                             bilinearOver,
                             overRuns<nearestOver>,
                             overRuns<bilinearOver>,
                             blendOver,
                             blendAdd,
                             modulate,
                             toGray,
                             toWhite,
                             fillOver,
                             fillAdd};

}  // namespace

const Kernels& scalarKernels() { return kScalar; }

}  // namespace eng::raster
