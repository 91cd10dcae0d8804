// AVX2 kernels: eight pixels a step, texel fetches by hardware gather. Only
// reached after a run-time CPU check (this file is compiled with -mavx2).
#include "raster_mixed_rows.h"
#include "raster_pixel_ops.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

namespace eng::raster {
namespace {

inline __m256i lowBytes() { return _mm256_set1_epi32(static_cast<int>(ops::kLowBytes)); }

// mul8 of every channel by its factor. mul8's rounding, (t + (t >> 8)) >> 8
// with t = x y + 128 < 65536, equals (t * 257) >> 16: one multiply-high.
inline __m256i scale8(__m256i p, __m256i fRB, __m256i fAG) {
    const __m256i low = lowBytes();
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i k257 = _mm256_set1_epi16(257);
    __m256i rb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, low), fRB), half);
    __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), fAG), half);
    return _mm256_or_si256(_mm256_mulhi_epu16(rb, k257), _mm256_slli_epi16(_mm256_mulhi_epu16(ag, k257), 8));
}

inline __m256i over8(__m256i d, __m256i s) {
    // 255 - alpha (alpha ^ 255) in both 16-bit halves of each pixel.
    const __m256i alphaWords = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3,
                                                -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    const __m256i ia = _mm256_xor_si256(_mm256_shuffle_epi8(s, alphaWords), _mm256_set1_epi16(0xff));
    return _mm256_add_epi32(s, scale8(d, ia, ia));
}

inline __m256i loadu(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void storeu(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

struct Steps {
    __m256i u, v, du8, dv8, laneU, laneV;
    Steps(const SampleSpan& s) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        laneU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.du));
        laneV = _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.dv));
        restart(s.u, s.v);
        du8 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(s.du) * 8u));
        dv8 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(s.dv) * 8u));
    }
    // Pixel 0 of the next group samples (u0, v0); the steps stay.
    void restart(int32_t u0, int32_t v0) {
        u = _mm256_add_epi32(_mm256_set1_epi32(u0), laneU);
        v = _mm256_add_epi32(_mm256_set1_epi32(v0), laneV);
    }
    void advance() {
        u = _mm256_add_epi32(u, du8);
        v = _mm256_add_epi32(v, dv8);
    }
};

// Lanes [0, m) set, for the last 1..7 pixels of a span. Lanes past the
// span still sample (clamped positions stay inside the texture) but are
// neither read from nor written to the target.
inline __m256i tailMask(int m) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(m), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Lanes [0, m) of v into p (1 <= m <= 8) by plain stores, two that may
// overlap: a masked store is microcoded on some processors (about twenty
// cycles each on the one these kernels were tuned on).
inline void storeTail(uint32_t* p, int m, __m256i v) {
    const __m128i low = _mm256_castsi256_si128(v);
    // The `width` lanes ending at lane m, moved down to lane 0.
    auto ending = [&](int width) {
        const __m256i from = _mm256_add_epi32(_mm256_set1_epi32(m - width), _mm256_setr_epi32(0, 1, 2, 3, 0, 0, 0, 0));
        return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, from));
    };
    if (m >= 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + m - 4), ending(4));
    } else if (m >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + m - 2), ending(2));
    } else {
        *p = static_cast<uint32_t>(_mm_cvtsi128_si32(low));
    }
}

void fetchNearest(uint32_t* out, const SampleSpan& s, int n) {
    Steps st(s);
    const __m256i minU = _mm256_set1_epi32(s.minU), maxU = _mm256_set1_epi32(s.maxU);
    const __m256i minV = _mm256_set1_epi32(s.minV), maxV = _mm256_set1_epi32(s.maxV);
    const __m256i stride = _mm256_set1_epi32(s.stride);
    const int* base = reinterpret_cast<const int*>(s.texels);
    auto fetch8 = [&] {
        __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(st.u, 16), minU), maxU);
        __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(st.v, 16), minV), maxV);
        __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x);
        return _mm256_i32gather_epi32(base, idx, 4);
    };
    int k = 0;
    for (; k + 8 <= n; k += 8, st.advance()) storeu(out + k, fetch8());
    if (k < n) storeTail(out + k, n - k, fetch8());
}

// Eight bilinear samples. The lerps keep red/blue and green/alpha in
// separate registers between the horizontal and the vertical pass. Weights
// are kept as w << 8 (w 0..255) in both 16-bit halves of each lane.
struct Bilinear8 {
    __m256i minU, maxU, minV, maxV, strideOne, weightBytes, seven;
    const uint32_t* base;
    const uint32_t* below;
    int32_t stride;
    bool rowsPossible;
    explicit Bilinear8(const SampleSpan& s)
        : minU(_mm256_set1_epi32(s.minU)), maxU(_mm256_set1_epi32(s.maxU)), minV(_mm256_set1_epi32(s.minV)),
          maxV(_mm256_set1_epi32(s.maxV)), strideOne(_mm256_set1_epi32(1 | (s.stride << 16))),
          // Byte 1 of each lane (the weight, bits 8..15) into the high byte
          // of both 16-bit halves.
          weightBytes(_mm256_setr_epi8(-1, 1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1, 1, -1, 1, -1, 5,
                                       -1, 5, -1, 9, -1, 9, -1, 13, -1, 13)),
          seven(_mm256_set1_epi32(7)), base(s.texels),
          below(s.texels + s.stride), stride(s.stride),
          // Eight blocks on one row need less than a row between the first
          // and the last sample's v and less than eight texels between their u.
          rowsPossible(std::abs(static_cast<int64_t>(s.dv)) * 7 < 65536 &&
                       std::abs(static_cast<int64_t>(s.du)) * 7 < 8 * 65536) {}

    // Where the blocks of eight samples lie: block k starts at texel
    // index[k] (x + y * stride) and is mixed by weights wx, wy. True when all eight blocks lie on one
    // texture row within eight texels of the first; only looked for when the
    // steps allow it (rowsPossible).
    bool locate(__m256i u, __m256i v, int32_t* index, __m256i& wx, __m256i& wy) const {
        const __m256i cu = _mm256_min_epi32(_mm256_max_epi32(u, minU), maxU);
        const __m256i cv = _mm256_min_epi32(_mm256_max_epi32(v, minV), maxV);
        // The index in one multiply-add: (x, y) as 16-bit halves (both
        // clamped to 0..32767, as is the stride).
        const __m256i xy = _mm256_blend_epi16(_mm256_srli_epi32(cu, 16), cv, 0xaa);
        const __m256i at = _mm256_madd_epi16(xy, strideOne);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), at);
        wx = _mm256_shuffle_epi8(cu, weightBytes);
        wy = _mm256_shuffle_epi8(cv, weightBytes);
        if (!rowsPossible) return false;
        const __m256i offset = _mm256_sub_epi32(at, _mm256_set1_epi32(_mm256_cvtsi256_si32(at)));
        const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(offset, seven),
                                                _mm256_cmpgt_epi32(_mm256_setzero_si256(), offset));
        const int32_t firstColumn = _mm256_cvtsi256_si32(_mm256_srli_epi32(cu, 16));
        return firstColumn + 8 < stride && _mm256_testz_si256(outside, outside);
    }

    // The samples of blocks that locate() found.
    __attribute__((always_inline)) __m256i sampleAt(const int32_t* index, bool onOneRow, __m256i wx,
                                                    __m256i wy) const {
        __m256i tl, tr, bl, br;
        if (onOneRow) {
            // Near scale 1 and nearly unturned (most skeleton parts): four row
            // loads and a permute each give the corners that sixteen pair
            // loads would. The loads stay inside the row (the padding row
            // below the texture ends after one pixel).
            const int32_t first = index[0];
            const __m256i offset = _mm256_sub_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(index)),
                                                    _mm256_set1_epi32(first));
            tl = _mm256_permutevar8x32_epi32(loadu(base + first), offset);
            tr = _mm256_permutevar8x32_epi32(loadu(base + first + 1), offset);
            bl = _mm256_permutevar8x32_epi32(loadu(below + first), offset);
            br = _mm256_permutevar8x32_epi32(loadu(below + first + 1), offset);
        } else {
            const uint32_t* at = reinterpret_cast<const uint32_t*>(index);
            pairsOnRow(base, at, tl, tr);
            pairsOnRow(below, at, bl, br);
        }
        return mix(tl, tr, bl, br, wx, wy);
    }

    // Eight samples at once, where nothing is gained from locating many
    // groups first.
    __m256i sample(__m256i u, __m256i v) const {
        alignas(32) int32_t index[8];
        __m256i wx, wy;
        const bool onOneRow = locate(u, v, index, wx, wy);
        return sampleAt(index, onOneRow, wx, wy);
    }

    // The left and right texels of eight blocks on one texture row, the
    // blocks' first texels at row[at[k]].
    static void pairsOnRow(const uint32_t* row, const uint32_t* at, __m256i& l, __m256i& r) {
        // Horizontal texel pairs (left, right) of pixels a and b in one
        // 128-bit half; halves filled so that the shuffles below give the
        // pixels in their natural order.
        auto pairs = [&](int a, int b) {
            __m128d lo = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[a])));
            return _mm_loadh_pd(lo, reinterpret_cast<const double*>(row + at[b]));
        };
        auto quad = [&](int a, int b, int c, int d) {
            __m256d v = _mm256_castpd128_pd256(pairs(a, b));
            return _mm256_castpd_ps(_mm256_insertf128_pd(v, pairs(c, d), 1));
        };
        const __m256 p0 = quad(0, 1, 4, 5), p1 = quad(2, 3, 6, 7);
        l = _mm256_castps_si256(_mm256_shuffle_ps(p0, p1, 0x88));
        r = _mm256_castps_si256(_mm256_shuffle_ps(p0, p1, 0xdd));
    }

    // The first pass on one texture row: the left and right texels mixed by
    // wx, red/blue and green/alpha apart, each channel's a (256 - w) + b w
    // (at most 65280) cut to its high byte: 256 times the channel's mix. The
    // passes shift nothing they need not: shifts and the texel shuffles
    // share the same two vector ports.
    static void horizontal(__m256i l, __m256i r, __m256i wx, __m256i& rb, __m256i& ag) {
        const __m256i low = lowBytes();
        const __m256i w = _mm256_srli_epi16(wx, 8), iw = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
        rb = _mm256_andnot_si256(low, _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(l, low), iw),
                                                       _mm256_mullo_epi16(_mm256_and_si256(r, low), w)));
        // Green and alpha are 256 a and 256 b as they stand, so a w and b w
        // are their multiply-highs by 256 w: 256 a + b w - a w.
        const __m256i a256 = _mm256_andnot_si256(low, l), b256 = _mm256_andnot_si256(low, r);
        ag = _mm256_andnot_si256(
            low, _mm256_sub_epi16(_mm256_add_epi16(a256, _mm256_mulhi_epu16(b256, wx)), _mm256_mulhi_epu16(a256, wx)));
    }

    // The second pass on two rows' first passes (256 t and 256 b per
    // channel): 256 t + b wy - t wy, whose high byte is the channel. (The
    // 16-bit sums may wrap on the way; the result lies in 0..65280.)
    static __m256i vertical(__m256i topRB, __m256i topAG, __m256i botRB, __m256i botAG, __m256i wy) {
        auto lerp = [&](__m256i t, __m256i b) {
            return _mm256_sub_epi16(_mm256_add_epi16(t, _mm256_mulhi_epu16(b, wy)), _mm256_mulhi_epu16(t, wy));
        };
        return _mm256_or_si256(_mm256_srli_epi16(lerp(topRB, botRB), 8), _mm256_andnot_si256(lowBytes(), lerp(topAG, botAG)));
    }

    // What the second pass gives at weight 0: the top row's first pass, packed.
    static __m256i packed(__m256i rb, __m256i ag) { return _mm256_or_si256(_mm256_srli_epi16(rb, 8), ag); }

    // The horizontal mix of texture row `row` at eight (unclamped) u: the
    // red/blue and green/alpha halves of the general path's first pass.
    void mixRow(const uint32_t* row, __m256i u, __m256i& rb, __m256i& ag) const {
        const __m256i cu = _mm256_min_epi32(_mm256_max_epi32(u, minU), maxU);
        const __m256i x = _mm256_srli_epi32(cu, 16);
        const __m256i wx = _mm256_shuffle_epi8(cu, weightBytes);
        const int32_t first = _mm256_cvtsi256_si32(x);
        const __m256i offset = _mm256_sub_epi32(x, _mm256_set1_epi32(first));
        const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(offset, seven),
                                                _mm256_cmpgt_epi32(_mm256_setzero_si256(), offset));
        __m256i l, r;
        // Enlarged pictures: eight samples within eight texels of the first.
        if (first + 8 < stride && _mm256_testz_si256(outside, outside)) {
            l = _mm256_permutevar8x32_epi32(loadu(row + first), offset);
            r = _mm256_permutevar8x32_epi32(loadu(row + first + 1), offset);
        } else {
            alignas(32) uint32_t at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), x);
            pairsOnRow(row, at, l, r);
        }
        horizontal(l, r, wx, rb, ag);
    }

    // The bilinear blend of the corners with weights wx, wy.
    __m256i mix(__m256i tl, __m256i tr, __m256i bl, __m256i br, __m256i wx, __m256i wy) const {
        // Red/blue and green/alpha stay apart between the two passes.
        __m256i topRB, topAG, botRB, botAG;
        horizontal(tl, tr, wx, topRB, topAG);
        horizontal(bl, br, wx, botRB, botAG);
        return vertical(topRB, topAG, botRB, botAG, wy);
    }
};

inline uint32_t stepped(int32_t base, int32_t step, int k) {
    return static_cast<uint32_t>(base) + static_cast<uint32_t>(step) * static_cast<uint32_t>(k);
}

void fetchBilinear(uint32_t* out, const SampleSpan& s, int n) {
    Steps st(s);
    const Bilinear8 b(s);
    int k = 0;
    for (; k + 8 <= n; k += 8, st.advance()) storeu(out + k, b.sample(st.u, st.v));
    if (k < n) storeTail(out + k, n - k, b.sample(st.u, st.v));
}

inline void over8Into(uint32_t* dst, __m256i s) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    if (_mm256_testc_si256(s, opaque)) storeu(dst, s);  // every alpha 255
    else if (!_mm256_testz_si256(s, s)) storeu(dst, over8(loadu(dst), s));
}

inline void overTail(uint32_t& d, uint32_t s) {
    if (s >= 0xff000000u) d = s;
    else if (s != 0) d = ops::over(d, s);
}

// Samples s over the first m (1..7) pixels of dst; the others are neither
// read nor written.
inline void over8IntoFirst(uint32_t* dst, int m, __m256i s) {
    const __m256i old = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), tailMask(m));
    storeTail(dst, m, over8(old, s));
}

// One span of bilinear fetch-and-over, the sampler and steps set up by the caller.
inline void bilinearOverSpan(const Bilinear8& b, const Steps& start, uint32_t* dst, int n) {
    Steps st = start;
    int k = 0;
    for (; k + 8 <= n; k += 8, st.advance()) over8Into(dst + k, b.sample(st.u, st.v));
    if (k < n) over8IntoFirst(dst + k, n - k, b.sample(st.u, st.v));
}

void bilinearOver(uint32_t* dst, const SampleSpan& s, int n) { bilinearOverSpan(Bilinear8(s), Steps(s), dst, n); }

// The whole groups of eight pixels of a batch of runs, in the order they are
// blended, as a structure of arrays filled with vector stores, all groups of
// a run at once: no branch depends on a run's length.
struct GroupList {
    static constexpr int kCapacity = 256;
    static constexpr int kMaxRunGroups = 8;  // runs of up to 64 pixels
    static constexpr int kStage = 64;  // groups located at once (their data stays in L1)
    alignas(32) int32_t u[kCapacity + 8];
    alignas(32) int32_t v[kCapacity + 8];
    alignas(32) uint32_t* dst[kCapacity + 8];
    // The number of groups listed is the caller's to keep (in a register:
    // through the vector stores into the lists it would go round memory).

    static bool full(int count) { return count + kMaxRunGroups > kCapacity; }

    // Lists a run of 8 .. 8 * kMaxRunGroups pixels after the `count` groups
    // listed; returns the new count. Its groups start every eight pixels, the
    // last one at r.count - 8 (overlapping the one before it unless r.count
    // is a multiple of eight).
    int add(const RowRun& r, const SampleSpan& plane, int count) {
        // The target rows of a batch are scattered over a picture much bigger
        // than the caches: ask for them now, long before they are blended.
        __builtin_prefetch(r.dst, 1, 3);
        __builtin_prefetch(r.dst + r.count - 1, 1, 3);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const int groups = (r.count + 7) >> 3;
        const __m256i lastStart = _mm256_set1_epi32(r.count - 8);
        const __m256i u0 = _mm256_set1_epi32(r.u), v0 = _mm256_set1_epi32(r.v);
        const __m256i du = _mm256_set1_epi32(plane.du), dv = _mm256_set1_epi32(plane.dv);
        const __m256i base = _mm256_set1_epi64x(static_cast<long long>(reinterpret_cast<uintptr_t>(r.dst)));
        for (int j = 0; j < groups; j += 8) {
            const __m256i start =
                _mm256_min_epi32(_mm256_slli_epi32(_mm256_add_epi32(_mm256_set1_epi32(j), lane), 3), lastStart);
            storeu(reinterpret_cast<uint32_t*>(u + count + j), _mm256_add_epi32(u0, _mm256_mullo_epi32(start, du)));
            storeu(reinterpret_cast<uint32_t*>(v + count + j), _mm256_add_epi32(v0, _mm256_mullo_epi32(start, dv)));
            const __m256i bytes = _mm256_slli_epi32(start, 2);
            const __m256i lo = _mm256_add_epi64(base, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(bytes)));
            const __m256i hi = _mm256_add_epi64(base, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(bytes, 1)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + count + j), lo);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + count + j + 4), hi);
        }
        return count + groups;
    }

    // Blends every group, in stages of kStage groups: where every group's
    // blocks lie, then every sample, then the blends, two groups at a time.
    // Each step is a short chain of work whose groups do not depend on each
    // other, so many are in flight at once (the whole chain in one loop was
    // a quarter slower). The target pixels of a pair are loaded before the
    // pair ahead of it is stored, so the last group of a run blends the
    // pixels it shares with the one before from their old values and stores
    // the same bytes over them. An odd count repeats the last group in the
    // same pair: the same bytes twice.
    void blend(const Bilinear8& b, const Steps& st, int count) {
        if (count == 0) return;
        if (count & 1) {
            u[count] = u[count - 1], v[count] = v[count - 1], dst[count] = dst[count - 1];
            ++count;
        }
        alignas(32) int32_t index[kStage][8];
        __m256i wx[kStage], wy[kStage];
        bool onOneRow[kStage];
        __m256i samples[kStage];
        __m256i nextA = loadu(dst[0]), nextB = loadu(dst[1]);
        for (int c0 = 0; c0 < count; c0 += kStage) {
            const int c1 = std::min(count, c0 + kStage);
            for (int g = c0; g < c1; ++g)
                onOneRow[g - c0] = b.locate(_mm256_add_epi32(_mm256_set1_epi32(u[g]), st.laneU),
                                            _mm256_add_epi32(_mm256_set1_epi32(v[g]), st.laneV), index[g - c0],
                                            wx[g - c0], wy[g - c0]);
            for (int a = 0; a < c1 - c0; ++a) samples[a] = b.sampleAt(index[a], onOneRow[a], wx[a], wy[a]);
            for (int i = c0; i < c1; i += 2) {
                const __m256i dA = nextA, dB = nextB;
                const __m256i sA = samples[i - c0], sB = samples[i - c0 + 1];
                // Inside a picture both groups are often opaque: nothing to blend.
                const __m256i opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
                const bool opaque = _mm256_testc_si256(_mm256_and_si256(sA, sB), opaqueAlpha);
                const __m256i rA = opaque ? sA : over8(dA, sA), rB = opaque ? sB : over8(dB, sB);
                const int n = i + 2 < count ? i + 2 : i;
                nextA = loadu(dst[n]);
                nextB = loadu(dst[n + 1]);
                storeu(dst[i], rA);
                storeu(dst[i + 1], rB);
            }
        }
    }
};

// Short runs (skeleton parts, small sprites) put their groups through one
// list. Longer runs go group by group (through the list they were slower);
// runs under eight pixels and the last partial groups of long runs go in
// pairs through one masked group where they fit. The runs of one draw never
// overlap, so the order they are blended in does not matter.
void bilinearOverRunsAnyPlane(const RowRun* runs, int count, const SampleSpan& plane) {
    const Bilinear8 b(plane);
    Steps st(plane);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    GroupList groups;
    int listed = 0;
    // The short run waiting for a partner: `held` pixels at heldDst sampled from (heldU, heldV) on.
    uint32_t* heldDst = nullptr;
    int32_t heldU = 0, heldV = 0;
    int held = 0;
    auto blendHeldAlone = [&] {
        st.restart(heldU, heldV);
        over8IntoFirst(heldDst, held, b.sample(st.u, st.v));
    };
    for (int i = 0; i < count; ++i) {
        const RowRun& r = runs[i];
        if (r.count >= 8 && r.count <= 8 * GroupList::kMaxRunGroups) {
            if (GroupList::full(listed)) {
                groups.blend(b, st, listed);
                listed = 0;
            }
            listed = groups.add(r, plane, listed);
            continue;
        }
        // Longer runs (the rows of big pictures), group by group; their last
        // partial groups pair up as short runs do.
        const int full = r.count > 0 ? r.count & ~7 : 0, m = r.count - full;
        st.restart(r.u, r.v);
        for (int k = 0; k < full; k += 8, st.advance()) over8Into(r.dst + k, b.sample(st.u, st.v));
        if (m <= 0) continue;
        uint32_t* dst = r.dst + full;
        const int32_t u = static_cast<int32_t>(stepped(r.u, plane.du, full));
        const int32_t v = static_cast<int32_t>(stepped(r.v, plane.dv, full));
        if (held == 0 || held + m > 8) {
            if (held > 0) blendHeldAlone();
            heldDst = dst, heldU = u, heldV = v, held = m;
            continue;
        }
        // Lanes [0, held) go on with the held tail, lanes [held, held + m)
        // sample this one: its start moved back by `held` steps.
        const __m256i first = _mm256_cmpgt_epi32(_mm256_set1_epi32(held), lane);
        const __m256i startU = _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int32_t>(stepped(u, plane.du, -held))),
                                                  _mm256_set1_epi32(heldU), first);
        const __m256i startV = _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int32_t>(stepped(v, plane.dv, -held))),
                                                  _mm256_set1_epi32(heldV), first);
        const __m256i s = b.sample(_mm256_add_epi32(startU, st.laneU), _mm256_add_epi32(startV, st.laneV));
        // This tail's pixels moved up to lanes [held, held + m) and back.
        const __m256i up = _mm256_and_si256(_mm256_sub_epi32(lane, _mm256_set1_epi32(held)), _mm256_set1_epi32(7));
        const __m256i down = _mm256_and_si256(_mm256_add_epi32(lane, _mm256_set1_epi32(held)), _mm256_set1_epi32(7));
        int* dHeld = reinterpret_cast<int*>(heldDst);
        int* dThis = reinterpret_cast<int*>(dst);
        const __m256i maskThis = tailMask(m);
        const __m256i d = _mm256_blendv_epi8(
            _mm256_permutevar8x32_epi32(_mm256_maskload_epi32(dThis, maskThis), up), _mm256_maskload_epi32(dHeld, first),
            first);
        const __m256i result = over8(d, s);
        storeTail(heldDst, held, result);
        storeTail(dst, m, _mm256_permutevar8x32_epi32(result, down));
        held = 0;
    }
    if (held > 0) blendHeldAlone();
    groups.blend(b, st, listed);
}

// A picture at scale 1, unturned, at a fractional position (a scrolling
// street, a sliding panel): every sample of a run has the same weights and
// reads texels x and x + 1 of two fixed rows, so eight samples are four plain
// loads. Pixels whose samples the source rectangle clamps (a run's first and
// last) go through the general path; the bytes are the same.
void bilinearOverRunsUnit(const RowRun* runs, int count, const SampleSpan& plane) {
    constexpr int kBatch = 64;
    RowRun edges[kBatch];
    int edgeCount = 0;
    auto edge = [&](uint32_t* dst, int32_t u, int32_t v, int32_t n) {
        if (n <= 0) return;
        edges[edgeCount++] = {dst, u, v, n};
        if (edgeCount == kBatch) {
            bilinearOverRunsAnyPlane(edges, edgeCount, plane);
            edgeCount = 0;
        }
    };
    for (int i = 0; i < count; ++i) {
        const RowRun& r = runs[i];
        if (r.v < plane.minV || r.v > plane.maxV || r.count < 8) {
            edge(r.dst, r.u, r.v, r.count);
            continue;
        }
        // Samples k with minU <= u + k * 65536 <= maxU.
        const int64_t u0 = r.u;
        int64_t first = u0 >= plane.minU ? 0 : (static_cast<int64_t>(plane.minU) - u0 + 65535) / 65536;
        int64_t last = u0 > plane.maxU ? -1 : (static_cast<int64_t>(plane.maxU) - u0) / 65536;
        first = std::min<int64_t>(first, r.count);
        last = std::min<int64_t>(last, r.count - 1);
        if (last - first + 1 < 8) {
            edge(r.dst, r.u, r.v, r.count);
            continue;
        }
        edge(r.dst, r.u, r.v, static_cast<int32_t>(first));
        const int32_t uMid = static_cast<int32_t>(u0 + first * 65536);
        const uint32_t* top = plane.texels + static_cast<int64_t>(r.v >> 16) * plane.stride + (uMid >> 16);
        const uint32_t* bottom = top + plane.stride;
        const __m256i wx = _mm256_set1_epi16(static_cast<int16_t>(uMid & 0xff00));
        const uint32_t fy = (static_cast<uint32_t>(r.v) >> 8) & 0xff;
        const __m256i wy = _mm256_set1_epi16(static_cast<int16_t>(fy << 8));
        // One row's first pass at eight consecutive texels.
        auto row = [&](const uint32_t* p, __m256i& rb, __m256i& ag) {
            Bilinear8::horizontal(loadu(p), loadu(p + 1), wx, rb, ag);
        };
        const int mid = static_cast<int>(last - first + 1);
        uint32_t* dst = r.dst + first;
        int k = 0;
        for (; k + 8 <= mid; k += 8) {
            __m256i topRB, topAG;
            row(top + k, topRB, topAG);
            __m256i s;
            if (fy == 0) {  // the row below has no weight
                s = Bilinear8::packed(topRB, topAG);
            } else {
                __m256i botRB, botAG;
                row(bottom + k, botRB, botAG);
                s = Bilinear8::vertical(topRB, topAG, botRB, botAG, wy);
            }
            over8Into(dst + k, s);
        }
        edge(dst + k, static_cast<int32_t>(uMid + static_cast<int64_t>(k) * 65536), r.v, mid - k);
        edge(r.dst + last + 1, static_cast<int32_t>(u0 + (last + 1) * 65536), r.v,
             static_cast<int32_t>(r.count - 1 - last));
    }
    if (edgeCount > 0) bilinearOverRunsAnyPlane(edges, edgeCount, plane);
}

// An unturned picture at any scale (the whole game stretched to a window of
// another size): each texture row is mixed horizontally once for all the
// rows of the draw that read it (raster_mixed_rows.h), and every pixel then
// costs the vertical mix alone. The kept mixes are the very intermediate
// values of the general path (per group of eight: the red/blue words, then
// the green/alpha words), so the bytes are the same.
void bilinearOverRunsRows(const RowRun* runs, int count, const SampleSpan& plane) {
    thread_local MixedRowCache mixed;
    mixed.forget();
    const Bilinear8 b(plane);
    const Steps steps(plane);
    for (int i = 0; i < count; ++i) {
        const RowRun& r = runs[i];
        if (r.count <= 0) continue;
        const int groups = (r.count + 7) / 8;
        auto mixOf = [&](int32_t ty) {
            return [&, ty](uint32_t* out) {
                Steps st = steps;
                st.restart(r.u, 0);
                const uint32_t* row = b.base + static_cast<int64_t>(ty) * b.stride;
                for (int g = 0; g < groups; ++g, st.advance()) {
                    __m256i rb, ag;
                    b.mixRow(row, st.u, rb, ag);
                    storeu(out + g * 16, rb);
                    storeu(out + g * 16 + 8, ag);
                }
            };
        };
        const MixedRowCache::Rows rows = mixed.rowsFor(r, plane, static_cast<size_t>(groups) * 16, mixOf);
        const uint32_t* top = rows.top;
        const uint32_t* bottom = rows.bottom;
        const __m256i wy = _mm256_set1_epi16(static_cast<int16_t>(rows.fy << 8));
        auto sample = [&](int g) {
            const __m256i topRB = loadu(top + g * 16), topAG = loadu(top + g * 16 + 8);
            if (!bottom) return Bilinear8::packed(topRB, topAG);
            return Bilinear8::vertical(topRB, topAG, loadu(bottom + g * 16), loadu(bottom + g * 16 + 8), wy);
        };
        const int full = r.count / 8;
        for (int g = 0; g < full; ++g) over8Into(r.dst + g * 8, sample(g));
        if (const int m = r.count - full * 8) over8IntoFirst(r.dst + full * 8, m, sample(full));
    }
}

void bilinearOverRuns(const RowRun* runs, int count, const SampleSpan& plane) {
    if (plane.du == 65536 && plane.dv == 0) bilinearOverRunsUnit(runs, count, plane);
    else if (plane.dv == 0) bilinearOverRunsRows(runs, count, plane);
    else bilinearOverRunsAnyPlane(runs, count, plane);
}

void nearestOver(uint32_t* dst, const SampleSpan& s, int n) {
    alignas(32) uint32_t buf[64];
    SampleSpan part = s;
    for (int k = 0; k < n; k += 64) {
        int m = n - k < 64 ? n - k : 64;
        fetchNearest(buf, part, m);
        int j = 0;
        for (; j + 8 <= m; j += 8) over8Into(dst + k + j, loadu(buf + j));
        for (; j < m; ++j) overTail(dst[k + j], buf[j]);
        part.u = static_cast<int32_t>(stepped(part.u, part.du, 64));
        part.v = static_cast<int32_t>(stepped(part.v, part.dv, 64));
    }
}

void blendOver(uint32_t* dst, const uint32_t* src, int n) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i s = loadu(src + k);
        __m256i alpha = _mm256_and_si256(s, opaque);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {
            storeu(dst + k, s);
            continue;
        }
        if (_mm256_testz_si256(s, s)) continue;
        storeu(dst + k, over8(loadu(dst + k), s));
    }
    for (; k < n; ++k) {
        uint32_t s = src[k];
        if (s >= 0xff000000u) dst[k] = s;
        else if (s != 0) dst[k] = ops::over(dst[k], s);
    }
}

void blendAdd(uint32_t* dst, const uint32_t* src, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) storeu(dst + k, _mm256_adds_epu8(loadu(dst + k), loadu(src + k)));
    for (; k < n; ++k) dst[k] = ops::addSaturate(dst[k], src[k]);
}

void modulate(uint32_t* px, int n, uint32_t f) {
    const __m256i fRB = _mm256_set1_epi32(static_cast<int>(f & ops::kLowBytes));
    const __m256i fAG = _mm256_set1_epi32(static_cast<int>((f >> 8) & ops::kLowBytes));
    int k = 0;
    for (; k + 8 <= n; k += 8) storeu(px + k, scale8(loadu(px + k), fRB, fAG));
    for (; k < n; ++k) px[k] = ops::modulate(px[k], f);
}

void toGray(uint32_t* px, int n) {
    const __m256i byte = _mm256_set1_epi32(0xff);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i p = loadu(px + k);
        __m256i r = _mm256_mullo_epi16(_mm256_and_si256(p, byte), _mm256_set1_epi32(77));
        __m256i g = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte), _mm256_set1_epi32(150));
        __m256i b = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 16), byte), _mm256_set1_epi32(29));
        __m256i l = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(r, g), _mm256_add_epi32(b, _mm256_set1_epi32(128))), 8);
        __m256i rgb = _mm256_or_si256(_mm256_or_si256(l, _mm256_slli_epi32(l, 8)), _mm256_slli_epi32(l, 16));
        storeu(px + k, _mm256_or_si256(rgb, _mm256_and_si256(p, _mm256_set1_epi32(static_cast<int>(0xff000000u)))));
    }
    for (; k < n; ++k) px[k] = ops::gray(px[k]);
}

void toWhite(uint32_t* px, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i a = _mm256_srli_epi32(loadu(px + k), 24);
        __m256i aa = _mm256_or_si256(a, _mm256_slli_epi32(a, 8));
        storeu(px + k, _mm256_or_si256(aa, _mm256_slli_epi32(aa, 16)));
    }
    for (; k < n; ++k) px[k] = ops::white(px[k]);
}

void fillOver(uint32_t* dst, int n, uint32_t c) {
    if (c >= 0xff000000u) {
        std::fill(dst, dst + n, c);
        return;
    }
    if (c == 0) return;
    const uint32_t ia = 255 - channelA(c);
    const __m256i s = _mm256_set1_epi32(static_cast<int>(c));
    const __m256i f = _mm256_set1_epi32(static_cast<int>(ia * 0x10001u));
    int k = 0;
    for (; k + 8 <= n; k += 8) storeu(dst + k, _mm256_add_epi32(s, scale8(loadu(dst + k), f, f)));
    for (; k < n; ++k) dst[k] = c + ops::scale(dst[k], ia);
}

void fillAdd(uint32_t* dst, int n, uint32_t c) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(c));
    int k = 0;
    for (; k + 8 <= n; k += 8) storeu(dst + k, _mm256_adds_epu8(loadu(dst + k), s));
    for (; k < n; ++k) dst[k] = ops::addSaturate(dst[k], c);
}

constexpr Kernels kAvx2 = {"avx2",
                           fetchNearest,
                           fetchBilinear,
                           nearestOver,
                           bilinearOver,
                           overRuns<nearestOver>,
                           bilinearOverRuns,
                           blendOver,
                           blendAdd,
                           modulate,
                           toGray,
                           toWhite,
                           fillOver,
                           fillAdd};

}  // namespace

const Kernels* avx2KernelsUnchecked() { return &kAvx2; }

}  // namespace eng::raster

#else

namespace eng::raster {
const Kernels* avx2KernelsUnchecked() { return nullptr; }
}  // namespace eng::raster

#endif
