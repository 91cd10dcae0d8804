/*
 * Blends runs of four-byte pixels into the face buffer, with one set of arithmetic written for
 * three instruction sets. The public span calls turn their weights into a pointer and a stride,
 * and dispatch sends them to the scalar, SSE2 or AVX2 loop chosen by one process-wide level. That
 * level starts at the best the build and CPU support and can be lowered at run time. Because a
 * picture may be painted by a mix of these paths, a change to rounding or saturation in one has to
 * be made in the others too.
 */
#include "painting/PaintBlend.h"

#include <cstring>

#include "painting/PaintReference.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#include <immintrin.h>
// Set only where immintrin.h is included, so the AVX2 code is compiled for x86 alone and the
// WebAssembly build stops at SSE2.
#define PAINT_X86 1
#elif defined(__SSE2__)
#include <emmintrin.h>  // WebAssembly SIMD's SSE2 translation
#endif

namespace {

// AVX2 is asked of the running CPU, since its functions are built through target attributes
// whatever the compiler flags. SSE2 is settled at compile time by the flags.
PaintBlend::Level detectBest() {
#if defined(PAINT_X86)
    if (__builtin_cpu_supports("avx2")) return PaintBlend::Level::Avx2;
#endif
#if defined(__SSE2__)
    return PaintBlend::Level::Sse2;
#else
    return PaintBlend::Level::Scalar;
#endif
}

// Returns a reference so that setLevel can assign through it; detection runs once, on first use.
PaintBlend::Level& current() {
    static PaintBlend::Level level = detectBest();
    return level;
}

inline void scalarPixel(uint8_t* face, const uint8_t* draw, const float* w, const float* omw) {
    for (int c = 0; c < 4; ++c) {
        face[c] = PaintReference::toByte(static_cast<float>(face[c]) * omw[c] + static_cast<float>(draw[c]) * w[c]);
    }
}

// The stride counts floats per pixel: 4 steps through per-pixel weights, 0 reuses the same four
// floats for the whole run.
void scalarSpan(uint8_t* face, const uint8_t* draw, const float* w4, const float* omw4, int64_t n, int64_t stride) {
    for (int64_t i = 0; i < n; ++i) scalarPixel(face + 4 * i, draw + 4 * i, w4 + stride * i, omw4 + stride * i);
}

#if defined(__SSE2__)
// One pixel per register: lanes are its four channels.
inline __m128i sseBlend(__m128i a32, __m128i b32, __m128 w, __m128 omw, bool clamp) {
    // Multiply and add stay separate: a fused operation would round once instead of twice and
    // could give other bytes than the scalar path. Without the clamp, a sum of 2^31 or more would
    // convert to INT_MIN and pack to 0 rather than 255.
    const __m128 af = _mm_cvtepi32_ps(a32);
    const __m128 bf = _mm_cvtepi32_ps(b32);
    __m128 v = _mm_add_ps(_mm_mul_ps(af, omw), _mm_mul_ps(bf, w));
    // max(v, 0) gives 0 for NaN (its second operand), as toByte does.
    if (clamp) v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    // Truncation, then the packs saturate to 0..255 like toByte; NaN
    // converts to INT_MIN and ends as 0.
    return _mm_cvttps_epi32(v);
}

void sseSpan(uint8_t* face, const uint8_t* draw, const float* w4, const float* omw4, int64_t n, int64_t stride,
             bool clamp) {
    const __m128i zero = _mm_setzero_si128();
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(face + 4 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw + 4 * i));
        // Interleaving with zero widens bytes to 16 bits, and below to 32. The low half carries
        // pixels 0 and 1, the high half 2 and 3.
        const __m128i alo = _mm_unpacklo_epi8(a, zero);
        const __m128i ahi = _mm_unpackhi_epi8(a, zero);
        const __m128i blo = _mm_unpacklo_epi8(b, zero);
        const __m128i bhi = _mm_unpackhi_epi8(b, zero);
        const float* w = w4 + stride * i;
        const float* o = omw4 + stride * i;
        const __m128i r0 = sseBlend(_mm_unpacklo_epi16(alo, zero), _mm_unpacklo_epi16(blo, zero), _mm_loadu_ps(w),
                                    _mm_loadu_ps(o), clamp);
        const __m128i r1 = sseBlend(_mm_unpackhi_epi16(alo, zero), _mm_unpackhi_epi16(blo, zero),
                                    _mm_loadu_ps(w + stride), _mm_loadu_ps(o + stride), clamp);
        const __m128i r2 = sseBlend(_mm_unpacklo_epi16(ahi, zero), _mm_unpacklo_epi16(bhi, zero),
                                    _mm_loadu_ps(w + 2 * stride), _mm_loadu_ps(o + 2 * stride), clamp);
        const __m128i r3 = sseBlend(_mm_unpackhi_epi16(ahi, zero), _mm_unpackhi_epi16(bhi, zero),
                                    _mm_loadu_ps(w + 3 * stride), _mm_loadu_ps(o + 3 * stride), clamp);
        // Packing in the order r0 to r3 restores pixel order. A channel of 300 survives the signed
        // 16-bit pack and becomes 255 in the unsigned one; -5 becomes 0.
        const __m128i out = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(face + 4 * i), out);
    }
    for (; i < n; ++i) {
        // One pixel per register for the last 0..3.
        int32_t a32;
        int32_t b32;
        // Copies exactly four bytes, so the tail neither touches memory past the run nor needs
        // alignment.
        std::memcpy(&a32, face + 4 * i, 4);
        std::memcpy(&b32, draw + 4 * i, 4);
        const __m128i a = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a32), zero), zero);
        const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b32), zero), zero);
        const __m128i r = sseBlend(a, b, _mm_loadu_ps(w4 + stride * i), _mm_loadu_ps(omw4 + stride * i), clamp);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(r, r), zero);
        const int32_t out = _mm_cvtsi128_si32(packed);
        std::memcpy(face + 4 * i, &out, 4);
    }
}
#endif

#if defined(PAINT_X86)
// Two pixels per register (one per 128-bit half), eight pixels per step.
__attribute__((target("avx2"))) inline __m256i avxBlend(const uint8_t* a8, const uint8_t* b8, const float* w,
                                                         const float* o, bool uniform, __m256 wu, __m256 ou,
                                                         bool clamp) {
    const __m256 af = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a8))));
    const __m256 bf = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b8))));
    // The uniform case must not load from w: its array has four floats, and this load reads eight.
    const __m256 wv = uniform ? wu : _mm256_loadu_ps(w);
    const __m256 ov = uniform ? ou : _mm256_loadu_ps(o);
    __m256 v = _mm256_add_ps(_mm256_mul_ps(af, ov), _mm256_mul_ps(bf, wv));
    if (clamp) v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(v);
}

// Eight pixels starting at pixel i.
__attribute__((target("avx2"))) inline __m256i avxBlock(const uint8_t* face, const uint8_t* draw, const float* w4,
                                                         const float* omw4, int64_t i, int64_t stride, __m256 wu,
                                                         __m256 ou, bool clamp) {
    const bool uniform = stride == 0;
    const uint8_t* a = face + 4 * i;
    const uint8_t* b = draw + 4 * i;
    const float* w = w4 + stride * i;
    const float* o = omw4 + stride * i;
    const __m256i r0 = avxBlend(a, b, w, o, uniform, wu, ou, clamp);
    // Two pixels further on is 8 bytes of colour but 2 * stride floats of weight.
    const __m256i r1 = avxBlend(a + 8, b + 8, w + 2 * stride, o + 2 * stride, uniform, wu, ou, clamp);
    const __m256i r2 = avxBlend(a + 16, b + 16, w + 4 * stride, o + 4 * stride, uniform, wu, ou, clamp);
    const __m256i r3 = avxBlend(a + 24, b + 24, w + 6 * stride, o + 6 * stride, uniform, wu, ou, clamp);
    // After the two packs the 32-bit pixels sit as p0 p2 p4 p6 | p1 p3 p5 p7.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

__attribute__((target("avx2"))) void avxSpan(uint8_t* face, const uint8_t* draw, const float* w4,
                                              const float* omw4, int64_t n, int64_t stride, bool clamp) {
    // The tail block starts at n - 8, so shorter runs, empty ones included, go to the SSE2 loop.
    if (n < 8) {
        sseSpan(face, draw, w4, omw4, n, stride, clamp);
        return;
    }
    // Used only when the stride is 0. One value fills every lane, which relies on the four channel
    // weights being equal.
    const __m256 wu = _mm256_set1_ps(w4[0]);
    const __m256 ou = _mm256_set1_ps(omw4[0]);
    // A ragged end is done as the last eight pixels, computed before the
    // main loop touches them and stored after it (each pixel depends only on
    // its own old value, so the overlap gets the same bytes twice).
    const __m256i last = avxBlock(face, draw, w4, omw4, n - 8, stride, wu, ou, clamp);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(face + 4 * i),
                            avxBlock(face, draw, w4, omw4, i, stride, wu, ou, clamp));
    }
    // With n = 11 the loop writes pixels 0 to 7 and stops at i = 8; this store covers 3 to 10.
    // Computed only now, pixels 3 to 7 would be blended twice.
    if (i < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(face + 4 * (n - 8)), last);
}
#endif

void dispatch(uint8_t* face, const uint8_t* draw, const float* w4, const float* omw4, int64_t n, int64_t stride,
              bool clamp) {
    switch (current()) {
#if defined(PAINT_X86)
    case PaintBlend::Level::Avx2: avxSpan(face, draw, w4, omw4, n, stride, clamp); return;
#endif
#if defined(__SSE2__)
    case PaintBlend::Level::Sse2: sseSpan(face, draw, w4, omw4, n, stride, clamp); return;
#endif
    // Clamp is not passed on, as toByte limits each channel itself.
    default: scalarSpan(face, draw, w4, omw4, n, stride); return;
    }
}

}  // namespace

PaintBlend::Level PaintBlend::best() {
    // Kept apart from current(), so lowering the level does not lower the cap.
    static const Level level = detectBest();
    return level;
}

PaintBlend::Level PaintBlend::level() { return current(); }

PaintBlend::Level PaintBlend::setLevel(Level level) {
    // Relies on the enum values rising with capability: asking for Avx2 (2) where the best is Sse2
    // (1) yields Sse2, while lower requests pass unchanged.
    current() = static_cast<int>(level) > static_cast<int>(best()) ? best() : level;
    return current();
}

void PaintBlend::span(uint8_t* face, const uint8_t* draw, const float* w4, const float* omw4, int64_t n, bool clamp) {
    dispatch(face, draw, w4, omw4, n, 4, clamp);
}

void PaintBlend::spanUniform(uint8_t* face, const uint8_t* draw, float w, float omw, int64_t n, bool clamp) {
    // Four copies, because the scalar and SSE2 loops read one weight per channel even at stride 0.
    // With w 0.4 and omw 0.6, face 200 and draw 100 give 120 + 40 = 160.
    const float w4[4] = {w, w, w, w};
    const float o4[4] = {omw, omw, omw, omw};
    dispatch(face, draw, w4, o4, n, 0, clamp);
}

// Ignores the selected level; the range-tested cover loop calls this for single pixels between
// skipped ones.
void PaintBlend::pixel(uint8_t* face, const uint8_t* draw, float w, float omw) {
    const float w4[4] = {w, w, w, w};
    const float o4[4] = {omw, omw, omw, omw};
    scalarPixel(face, draw, w4, o4);
}
