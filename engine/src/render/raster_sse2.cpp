// SSE2 kernels: four pixels a step, same integer formulas as the per-pixel
// operations (two channels per 32-bit lane, see raster_pixel_ops.h).
#include "raster_mixed_rows.h"
#include "raster_pixel_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace eng::raster {
namespace {

// Selects bytes 0 and 2 of each pixel; used with andnot it selects bytes 1 and 3 instead.
inline __m128i lowBytes() { return _mm_set1_epi32(static_cast<int>(ops::kLowBytes)); }

// (a * (256 - w) + b * w) >> 8 per channel; w16 holds the weight in both
// 16-bit halves of each lane. Computed as 256 a + (b - a) w: one multiply
// instead of two; (b - a) w may leave 16 bits, but the sum lies in 0..65280,
// so the wrapped low halves still add up to it exactly.
inline __m128i lerp4(__m128i a, __m128i b, __m128i w16) {
    // For a = 200, b = 100 and w = 64: 51200 - 6400 = 44800, and the high byte of that is 175. The
    // product wraps to 59136 in 16 bits, but adding 51200 wraps back to 44800.
    const __m128i low = lowBytes();
    const __m128i aRB = _mm_and_si128(a, low), aAG = _mm_srli_epi16(a, 8);
    __m128i rb = _mm_add_epi16(_mm_slli_epi16(aRB, 8), _mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(b, low), aRB), w16));
    __m128i ag = _mm_add_epi16(_mm_slli_epi16(aAG, 8), _mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(b, 8), aAG), w16));
    // The rb results must move down to bytes 0 and 2. The ag results already sit in the high byte
    // of their halves, which is where bytes 1 and 3 belong, so clearing the fraction below them is
    // enough.
    return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_andnot_si128(low, ag));
}

// mul8 per channel; f16 holds one factor per 16-bit half (rb / ag layout).
inline __m128i scale4(__m128i p, __m128i fRB, __m128i fAG) {
    // Divides p * f by 255 with rounding, without a division: t = p * f + 128, then (t + (t >> 8))
    // >> 8. For 200 and 128, t is 25728 and the result 100. The largest sum, for 255 and 255, is
    // 65153 + 254 = 65407, which still fits an unsigned 16-bit half.
    const __m128i low = lowBytes();
    const __m128i half = _mm_set1_epi16(0x80);
    __m128i rb = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(p, low), fRB), half);
    rb = _mm_srli_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), 8);
    __m128i ag = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 8), fAG), half);
    ag = _mm_andnot_si128(low, _mm_add_epi16(ag, _mm_srli_epi16(ag, 8)));
    return _mm_or_si128(rb, ag);
}

// Each lane's low 16 bits copied into its high 16 bits.
inline __m128i splat16(__m128i v) { return _mm_or_si128(v, _mm_slli_epi32(v, 16)); }

// Adds the premultiplied source to the target scaled by 255 - alpha. The 32-bit addition relies on
// no source channel exceeding its alpha; otherwise a sum could carry into the next channel. Alpha
// 255 yields s and an all-zero source yields d, so groups mixing such pixels with translucent ones
// need no special handling.
inline __m128i over4(__m128i d, __m128i s) {
    __m128i ia = splat16(_mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24)));
    return _mm_add_epi32(s, scale4(d, ia, ia));
}

// SSE2 cannot load from four separate addresses at once, so the samples are taken one by one and
// only the store is a vector. The coordinates run on through both loops, so the tail continues
// where the last group ended.
void fetchNearest(uint32_t* out, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        uint32_t p[4];
        for (int j = 0; j < 4; ++j, u += s.du, v += s.dv) p[j] = ops::nearest(s, u, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_setr_epi32(static_cast<int>(p[0]), static_cast<int>(p[1]),
                                                                             static_cast<int>(p[2]), static_cast<int>(p[3])));
    }
    for (; k < n; ++k, u += s.du, v += s.dv) out[k] = ops::nearest(s, u, v);
}

#if defined(__wasm_simd128__)
// WebAssembly has no gather, and its SSE2 translation goes through memory
// for the lane arrays below: here the coordinates, clamps and weights of
// four pixels stay in vectors and only the texel loads are scalar. A short
// tail is sampled as a whole group (clamped coordinates never leave the
// source rectangle) and only its pixels are stored.
void fetchBilinear(uint32_t* out, const SampleSpan& s, int n) {
    const v128_t byte = wasm_i32x4_splat(0xff);
    const v128_t minU = wasm_i32x4_splat(s.minU), maxU = wasm_i32x4_splat(s.maxU);
    const v128_t minV = wasm_i32x4_splat(s.minV), maxV = wasm_i32x4_splat(s.maxV);
    const v128_t stride = wasm_i32x4_splat(s.stride);
    const v128_t lane = wasm_i32x4_make(0, 1, 2, 3);
    // Lane j starts at s.u + j * s.du, and each group then advances all lanes by four steps.
    v128_t u = wasm_i32x4_add(wasm_i32x4_splat(s.u), wasm_i32x4_mul(lane, wasm_i32x4_splat(s.du)));
    v128_t v = wasm_i32x4_add(wasm_i32x4_splat(s.v), wasm_i32x4_mul(lane, wasm_i32x4_splat(s.dv)));
    // Multiplied as unsigned because a large step times four may leave the signed range, where
    // overflow would be undefined; wrapping matches the lane additions.
    const v128_t du4 = wasm_i32x4_splat(static_cast<int32_t>(static_cast<uint32_t>(s.du) * 4u));
    const v128_t dv4 = wasm_i32x4_splat(static_cast<int32_t>(static_cast<uint32_t>(s.dv) * 4u));
    const uint32_t* t = s.texels;
    const int32_t below = s.stride;
    for (int k = 0; k < n; k += 4, u = wasm_i32x4_add(u, du4), v = wasm_i32x4_add(v, dv4)) {
        // Clamping comes before the split into texel and fraction, so a pixel beyond the edge
        // takes both its texel and its weight from the limit.
        const v128_t cu = wasm_i32x4_min(wasm_i32x4_max(u, minU), maxU);
        const v128_t cv = wasm_i32x4_min(wasm_i32x4_max(v, minV), maxV);
        // The upper 16 bits are the texel index. With cu = 0x34000, cv = 0x28000 and a stride of
        // 100, the index is 2 * 100 + 3 = 203, and the weights taken below are 64 across and 128
        // down.
        const v128_t at = wasm_i32x4_add(wasm_i32x4_mul(wasm_i32x4_shr(cv, 16), stride), wasm_i32x4_shr(cu, 16));
        const uint32_t* p0 = t + wasm_i32x4_extract_lane(at, 0);
        const uint32_t* p1 = t + wasm_i32x4_extract_lane(at, 1);
        const uint32_t* p2 = t + wasm_i32x4_extract_lane(at, 2);
        const uint32_t* p3 = t + wasm_i32x4_extract_lane(at, 3);
        // Each pixel also reads the texel to the right, the one below and the one diagonally
        // between, so maxU and maxV must leave room for a further column and row.
        const __m128i tl = (__m128i)wasm_u32x4_make(p0[0], p1[0], p2[0], p3[0]);
        const __m128i tr = (__m128i)wasm_u32x4_make(p0[1], p1[1], p2[1], p3[1]);
        const __m128i bl = (__m128i)wasm_u32x4_make(p0[below], p1[below], p2[below], p3[below]);
        const __m128i br = (__m128i)wasm_u32x4_make(p0[below + 1], p1[below + 1], p2[below + 1], p3[below + 1]);
        const v128_t fx8 = wasm_v128_and(wasm_u32x4_shr(cu, 8), byte), fy8 = wasm_v128_and(wasm_u32x4_shr(cv, 8), byte);
        const __m128i wx = (__m128i)wasm_v128_or(fx8, wasm_i32x4_shl(fx8, 16));
        const __m128i wy = (__m128i)wasm_v128_or(fy8, wasm_i32x4_shl(fy8, 16));
        const __m128i px = lerp4(lerp4(tl, tr, wx), lerp4(bl, br, wx), wy);
        if (k + 4 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), px);
        } else {
            // Storing the whole group would write past out + n, so it goes through a local array.
            alignas(16) uint32_t last[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(last), px);
            for (int j = 0; k + j < n; ++j) out[k + j] = last[j];
        }
    }
}
#else
// Same sampling as the per-pixel operation, with the texels and weights of four pixels gathered
// into arrays and the mixing done on vectors. The arrays are 16-byte aligned because the loads
// below are the aligned kind.
void fetchBilinear(uint32_t* out, const SampleSpan& s, int n) {
    int32_t u = s.u, v = s.v;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        alignas(16) uint32_t tl[4], tr[4], bl[4], br[4], fx[4], fy[4];
        for (int j = 0; j < 4; ++j, u += s.du, v += s.dv) {
            // The clamped coordinate supplies both the texel index and the weight. The p[1] and
            // p[s.stride + 1] reads need a column and a row beyond the limits to exist.
            int32_t cu = std::clamp(u, s.minU, s.maxU);
            int32_t cv = std::clamp(v, s.minV, s.maxV);
            const uint32_t* p = s.texels + static_cast<std::ptrdiff_t>(cv >> 16) * s.stride + (cu >> 16);
            tl[j] = p[0];
            tr[j] = p[1];
            bl[j] = p[s.stride];
            br[j] = p[s.stride + 1];
            // Keeps the top eight of the 16 fraction bits and copies them into both halves of the
            // lane, as lerp4 expects: a fraction of 0x4000 becomes weight 64, stored as
            // 0x00400040.
            fx[j] = ((static_cast<uint32_t>(cu) >> 8) & 0xff) * 0x10001u;
            fy[j] = ((static_cast<uint32_t>(cv) >> 8) & 0xff) * 0x10001u;
        }
        auto load = [](const uint32_t* a) { return _mm_load_si128(reinterpret_cast<const __m128i*>(a)); };
        __m128i wx = load(fx), wy = load(fy);
        // The order matters for the bytes: each lerp4 drops its fraction, so mixing vertically
        // first could round differently.
        __m128i top = lerp4(load(tl), load(tr), wx);
        __m128i bottom = lerp4(load(bl), load(br), wx);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), lerp4(top, bottom, wy));
    }
    for (; k < n; ++k, u += s.du, v += s.dv) out[k] = ops::bilinear(s, u, v);
}
#endif

// Handles four pixels at a time, with shortcuts for groups that are wholly opaque or wholly empty.
// Both give what over4 would, but the first avoids reading the target and the second avoids
// writing it.
void blendOver(uint32_t* dst, const uint32_t* src, int n) {
    int k = 0;
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; k + 4 <= n; k += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        __m128i alpha = _mm_and_si128(s, opaque);
        // The byte mask is 0xffff only if all 16 bytes matched, which means all four alphas are
        // 255.
        int allOpaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque));
        if (allOpaque == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), s);
            continue;
        }
        // Compares whole pixels rather than alphas: a pixel with zero alpha and some colour still
        // adds to the target.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff) continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), over4(d, s));
    }
    for (; k < n; ++k) {
        uint32_t s = src[k];
        if (s >= 0xff000000u) dst[k] = s;
        else if (s != 0) dst[k] = ops::over(dst[k], s);
    }
}

// Fetch into a small stack buffer, then blend: keeps the samples in L1.
template <FetchFn fetch>
void fetchOver(uint32_t* dst, const SampleSpan& s, int n) {
    // The buffer size is a multiple of four, so only the last piece can leave the kernels a
    // partial group: 150 pixels go as 64, 64 and 22.
    alignas(16) uint32_t buf[64];
    SampleSpan part = s;
    for (int k = 0; k < n; k += 64) {
        int m = n - k < 64 ? n - k : 64;
        fetch(buf, part, m);
        blendOver(dst + k, buf, m);
        // Moves the start on by 64 steps in unsigned arithmetic, so the advance after the last
        // piece, which nothing reads, may wrap without undefined behaviour.
        part.u = static_cast<int32_t>(static_cast<uint32_t>(part.u) + static_cast<uint32_t>(part.du) * 64u);
        part.v = static_cast<int32_t>(static_cast<uint32_t>(part.v) + static_cast<uint32_t>(part.dv) * 64u);
    }
}

void blendAdd(uint32_t* dst, const uint32_t* src, int n) {
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        // Adds each byte separately and stops at 255, alpha included: 200 + 100 gives 255 and does
        // not disturb the neighbouring channel.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_adds_epu8(d, s));
    }
    for (; k < n; ++k) dst[k] = ops::addSaturate(dst[k], src[k]);
}

void modulate(uint32_t* px, int n, uint32_t f) {
    // Splits the factor the way scale4 splits the pixels, bytes 0 and 2 apart from bytes 1 and 3,
    // so each channel is multiplied by its own factor byte.
    const __m128i fRB = _mm_set1_epi32(static_cast<int>(f & ops::kLowBytes));
    const __m128i fAG = _mm_set1_epi32(static_cast<int>((f >> 8) & ops::kLowBytes));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), scale4(p, fRB, fAG));
    }
    for (; k < n; ++k) px[k] = ops::modulate(px[k], f);
}

void toGray(uint32_t* px, int n) {
    const __m128i byte = _mm_set1_epi32(0xff);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
        // Products fit the low 16 bits of each lane (at most 65408).
        __m128i r = _mm_mullo_epi16(_mm_and_si128(p, byte), _mm_set1_epi32(77));
        __m128i g = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), byte), _mm_set1_epi32(150));
        __m128i b = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, 16), byte), _mm_set1_epi32(29));
        // The weights add up to 256, so the shift by eight completes the average and 128 rounds
        // it. Full red gives (19635 + 128) >> 8 = 77; equal channels come out unchanged.
        __m128i l = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(r, g), _mm_add_epi32(b, _mm_set1_epi32(128))), 8);
        __m128i rgb = _mm_or_si128(_mm_or_si128(l, _mm_slli_epi32(l, 8)), _mm_slli_epi32(l, 16));
        // Alpha is carried over as it was. A rounded average of channels that do not exceed alpha
        // does not exceed it either, so premultiplied pixels stay valid.
        __m128i a = _mm_and_si128(p, _mm_set1_epi32(static_cast<int>(0xff000000u)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), _mm_or_si128(rgb, a));
    }
    for (; k < n; ++k) px[k] = ops::gray(px[k]);
}

// Copies alpha into all four bytes, which is white in premultiplied form: alpha 0x80 gives
// 0x80808080, whatever the colour was.
void toWhite(uint32_t* px, int n) {
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k)), 24);
        __m128i aa = _mm_or_si128(a, _mm_slli_epi32(a, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), _mm_or_si128(aa, _mm_slli_epi32(aa, 16)));
    }
    for (; k < n; ++k) px[k] = ops::white(px[k]);
}

void fillOver(uint32_t* dst, int n, uint32_t c) {
    if (c >= 0xff000000u) {
        std::fill(dst, dst + n, c);
        return;
    }
    // An all-zero colour would leave the target unchanged, since scaling by 255 returns the same
    // byte.
    if (c == 0) return;
    const uint32_t ia = 255 - channelA(c);
    const __m128i s = _mm_set1_epi32(static_cast<int>(c));
    // One factor serves all channels, so the same vector is passed for both halves of scale4.
    const __m128i f = _mm_set1_epi32(static_cast<int>(ia * 0x10001u));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_add_epi32(s, scale4(d, f, f)));
    }
    for (; k < n; ++k) dst[k] = c + ops::scale(dst[k], ia);
}

void fillAdd(uint32_t* dst, int n, uint32_t c) {
    const __m128i s = _mm_set1_epi32(static_cast<int>(c));
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_adds_epu8(d, s));
    }
    for (; k < n; ++k) dst[k] = ops::addSaturate(dst[k], c);
}

// The first (horizontal) pass of the bilinear mix along texture row `row`
// for n samples from u on, packed as lerp4 gives it (n rounded up to four;
// the extra samples are clamped into the source like any other).
void mixRow(const SampleSpan& s, const uint32_t* row, int32_t u, int n, uint32_t* out) {
#if defined(__wasm_simd128__)
    // Coordinates and weights in vectors, texel loads scalar (see fetchBilinear).
    const v128_t byte = wasm_i32x4_splat(0xff);
    // Only u varies here, since the caller has already chosen the texture row. Clamping, weights
    // and mixing are those of fetchBilinear's first pass, so a later vertical lerp4 of two such
    // rows gives its bytes.
    const v128_t minU = wasm_i32x4_splat(s.minU), maxU = wasm_i32x4_splat(s.maxU);
    v128_t uu = wasm_i32x4_add(wasm_i32x4_splat(u), wasm_i32x4_mul(wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_splat(s.du)));
    const v128_t du4 = wasm_i32x4_splat(static_cast<int32_t>(static_cast<uint32_t>(s.du) * 4u));
    for (int k = 0; k < n; k += 4, uu = wasm_i32x4_add(uu, du4)) {
        const v128_t cu = wasm_i32x4_min(wasm_i32x4_max(uu, minU), maxU);
        const v128_t x = wasm_i32x4_shr(cu, 16);
        const uint32_t* p0 = row + wasm_i32x4_extract_lane(x, 0);
        const uint32_t* p1 = row + wasm_i32x4_extract_lane(x, 1);
        const uint32_t* p2 = row + wasm_i32x4_extract_lane(x, 2);
        const uint32_t* p3 = row + wasm_i32x4_extract_lane(x, 3);
        const __m128i l = (__m128i)wasm_u32x4_make(p0[0], p1[0], p2[0], p3[0]);
        const __m128i r = (__m128i)wasm_u32x4_make(p0[1], p1[1], p2[1], p3[1]);
        const v128_t fx8 = wasm_v128_and(wasm_u32x4_shr(cu, 8), byte);
        const __m128i wx = (__m128i)wasm_v128_or(fx8, wasm_i32x4_shl(fx8, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), lerp4(l, r, wx));
    }
#else
    // Groups are always written whole, so `out` needs room for n rounded up to four: 5 samples
    // write 8 words.
    for (int k = 0; k < n; k += 4) {
        alignas(16) uint32_t l[4], r[4], fx[4];
        // Stepped as unsigned, because the coordinate also moves past the samples that were asked
        // for and may wrap.
        for (int j = 0; j < 4; ++j, u = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(s.du))) {
            const int32_t cu = std::clamp(u, s.minU, s.maxU);
            l[j] = row[cu >> 16];
            r[j] = row[(cu >> 16) + 1];
            fx[j] = ((static_cast<uint32_t>(cu) >> 8) & 0xff) * 0x10001u;
        }
        auto load = [](const uint32_t* a) { return _mm_load_si128(reinterpret_cast<const __m128i*>(a)); };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), lerp4(load(l), load(r), load(fx)));
    }
#endif
}

// An unturned picture at any scale (the whole game stretched to the page):
// each texture row is mixed horizontally once for all the rows of the draw
// that read it (raster_mixed_rows.h), and every pixel then costs the
// vertical mix alone; the bytes are the general path's.
void bilinearOverRunsRows(const RowRun* runs, int count, const SampleSpan& plane) {
    // One cache per thread, so threads drawing at the same time do not share mixed rows. It
    // outlives the call, hence the forget(): rows mixed for an earlier plane must not be taken for
    // this one's.
    thread_local MixedRowCache mixed;
    mixed.forget();
    alignas(16) uint32_t buf[64];
    for (int i = 0; i < count; ++i) {
        const RowRun& r = runs[i];
        if (r.count <= 0) continue;
        // Builds the function that fills a buffer with the mix of texture row ty. It refers to
        // this iteration's run and to the plane, so it must not be kept beyond the iteration.
        auto mixOf = [&](int32_t ty) {
            return [&, ty](uint32_t* out) {
                mixRow(plane, plane.texels + static_cast<int64_t>(ty) * plane.stride, r.u, r.count, out);
            };
        };
        // The width is rounded up to four to match what mixRow writes: a run of 70 pixels asks for
        // 72 words.
        const MixedRowCache::Rows rows = mixed.rowsFor(r, plane, static_cast<size_t>((r.count + 3) & ~3), mixOf);
        const uint32_t* top = rows.top;
        const uint32_t* bottom = rows.bottom;
        const uint32_t fy = rows.fy;
        // One vertical weight serves the whole run, because v does not change along a row when dv
        // is 0.
        const __m128i wy = _mm_set1_epi32(static_cast<int>(fy * 0x10001u));
        for (int k = 0; k < r.count; k += 64) {
            const int m = std::min(64, r.count - k);
            const uint32_t* samples = top + k;
            // Without a bottom row there is nothing to mix vertically, and the top row's samples
            // are blended straight from the cache without a copy.
            if (bottom) {
                // Works in whole groups, so it may read and write up to three words beyond m. The
                // rounded row width and the 64-word buffer both have room: for a run of 70, the
                // second piece has m = 6 and fills 8.
                for (int j = 0; j < m; j += 4) {
                    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k + j));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k + j));
                    _mm_store_si128(reinterpret_cast<__m128i*>(buf + j), lerp4(t, b, wy));
                }
                samples = buf;
            }
            blendOver(r.dst + k, samples, m);
        }
    }
}

// Sharing mixed rows needs every pixel of a run to read the same two texture rows, which holds
// only when v is constant along it. Turned or sheared draws sample each pixel in full.
void bilinearOverRuns(const RowRun* runs, int count, const SampleSpan& plane) {
    if (plane.dv == 0) bilinearOverRunsRows(runs, count, plane);
    else overRuns<fetchOver<fetchBilinear>>(runs, count, plane);
}

// Filled by position like the scalar table. The run kernel for nearest sampling is the general
// one; only the bilinear one has a shortcut for unturned pictures.
constexpr Kernels kSse2 = {"sse2",
                           fetchNearest,
                           fetchBilinear,
                           fetchOver<fetchNearest>,
                           fetchOver<fetchBilinear>,
                           overRuns<fetchOver<fetchNearest>>,
                           bilinearOverRuns,
                           blendOver,
                           blendAdd,
                           modulate,
                           toGray,
                           toWhite,
                           fillOver,
                           fillAdd};

}  // namespace

const Kernels& sse2Kernels() { return kSse2; }

}  // namespace eng::raster

#else  // not x86-64: the reference kernels stand in

namespace eng::raster {
// Callers can ask for these kernels on any target; here the table they get is named "scalar".
const Kernels& sse2Kernels() { return scalarKernels(); }
}  // namespace eng::raster

#endif
