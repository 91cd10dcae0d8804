#include "painting/PaintKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "painting/PaintReference.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void PaintDirty::add(int64_t x0, int64_t x1, int64_t row) {
    if (empty()) {
        minX = x0;
        maxX = x1;
        minRow = maxRow = row;
        return;
    }
    minX = std::min(minX, x0);
    maxX = std::max(maxX, x1);
    minRow = std::min(minRow, row);
    maxRow = std::max(maxRow, row);
}

namespace {

// Beyond this many squared distances a weight table costs more than it saves.
constexpr int64_t kMaxTabledDist2 = int64_t{1} << 20;

}  // namespace

bool CoverWeightTable::ensure(int r, int64_t maxDist2) {
    if (r != radius) {
        radius = r;
        pairs.clear();
    }
    if (maxDist2 < 0) return true;
    if (maxDist2 >= kMaxTabledDist2) return false;
    const int64_t have = static_cast<int64_t>(pairs.size() / 2);
    if (have > maxDist2) return true;
    pairs.reserve(static_cast<size_t>(2 * (maxDist2 + 1)));
    for (int64_t i = have; i <= maxDist2; ++i) {
        // d = trunc(sqrt(dist2)): for a centre row or column dist2 is a perfect
        // square, whose double square root is exact, so the rule's three cases
        // all reduce to this.
        const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(i)));
        const float w = PaintReference::coverWeight(r, d);
        pairs.push_back(w);
        pairs.push_back(1.0f - w);
    }
    return true;
}

namespace {

// Largest k >= 0 with k * k < m, for m >= 1.
int64_t isqrtBelow(int64_t m) {
    const int64_t n = m - 1;
    int64_t k = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (k > 0 && k * k > n) --k;
    while ((k + 1) * (k + 1) <= n) ++k;
    return k;
}

// One face pixel towards the draw pixel: trunc(a * omw + b * w) per channel,
// 32-bit floats, clamped like PaintReference::toByte.
inline void blendPixel(uint8_t* ip, const uint8_t* dp, float w, float omw) {
#if defined(__SSE2__)
    int32_t a32;
    int32_t b32;
    std::memcpy(&a32, ip, 4);
    std::memcpy(&b32, dp, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128 af = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a32), zero), zero));
    const __m128 bf = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b32), zero), zero));
    __m128 v = _mm_add_ps(_mm_mul_ps(af, _mm_set1_ps(omw)), _mm_mul_ps(bf, _mm_set1_ps(w)));
    // max(v, 0) yields 0 for NaN (the second operand wins), as toByte does.
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    __m128i vi = _mm_cvttps_epi32(v);
    vi = _mm_packs_epi32(vi, vi);
    vi = _mm_packus_epi16(vi, vi);
    const int32_t out = _mm_cvtsi128_si32(vi);
    std::memcpy(ip, &out, 4);
#else
    for (int c = 0; c < 4; ++c) {
        ip[c] = PaintReference::toByte(static_cast<float>(ip[c]) * omw + static_cast<float>(dp[c]) * w);
    }
#endif
}

// The range test of one row, hoisted: pixel index of column 0 and the count of
// whole pixels in the range image.
struct RangeRow {
    const uint8_t* data;
    int64_t base;
    int64_t pixels;

    RangeRow(const PaintView& range, int64_t y)
        : data(range.data),
          base((static_cast<int64_t>(range.height) - y) * range.width),
          pixels(static_cast<int64_t>(range.len / 4)) {}

    bool pass(int64_t x) const {
        const int64_t i = base + x;
        return i < 0 || i >= pixels || data[4 * i + 3] != 0;
    }
};

struct Clip {
    int64_t x0, x1, y0, y1;
};

// Cuts one stamp into row spans inside the face and the draw image (and the
// circle) and hands each to fn(y, firstPixelIndex, xa, xb) -> bool painted.
template <class SpanFn>
bool forEachSpan(const PaintKernels::Batch& b, const DrawRect& r, const Clip& clip, PaintDirty& dirty,
                 SpanFn&& fn) {
    const int64_t w = b.init.width;
    const int64_t h = b.init.height;
    // Whole pixels present in both buffers (the draw image uses the face's
    // offsets, so a smaller draw image just ends the usable part earlier).
    const int64_t limit = static_cast<int64_t>(std::min(b.init.len / 4, b.draw.len / 4));
    const int64_t r2 = static_cast<int64_t>(b.radius) * b.radius;
    bool changed = false;
    for (int64_t y = clip.y0; y <= clip.y1; ++y) {
        int64_t xa = clip.x0;
        int64_t xb = clip.x1;
        if (r.isCircle) {
            const int64_t dy = y - r.centerY;
            const int64_t m = r2 - dy * dy;
            if (m <= 0) continue;
            const int64_t k = isqrtBelow(m);
            xa = std::max<int64_t>(xa, r.centerX - k);
            xb = std::min<int64_t>(xb, r.centerX + k);
        }
        const int64_t row = h - y;
        const int64_t base = row * w;
        xb = std::min(xb, limit - base - 1);
        if (xa > xb) continue;
        if (fn(y, base, xa, xb)) {
            changed = true;
            dirty.add(xa, xb, row);
        }
    }
    return changed;
}

// The stamp's box clipped to the walk bounds (columns 0..W-1, rows 0..H) and,
// for a circle, to the rows the circle reaches. False when nothing is left.
bool clipStamp(const PaintKernels::Batch& b, const DrawRect& r, Clip& c) {
    if (!b.init.present() || !b.draw.present() || b.init.width <= 0 || b.init.height <= 0) return false;
    c.x0 = std::max<int64_t>(r.minX, 0);
    c.x1 = std::min<int64_t>(r.maxX, static_cast<int64_t>(b.init.width) - 1);
    c.y0 = std::max<int64_t>(r.minY, 0);
    c.y1 = std::min<int64_t>(r.maxY, b.init.height);
    if (r.isCircle) {
        const int64_t r2 = static_cast<int64_t>(b.radius) * b.radius;
        if (r2 == 0) return false;
        const int64_t k = isqrtBelow(r2);
        c.y0 = std::max<int64_t>(c.y0, r.centerY - k);
        c.y1 = std::min<int64_t>(c.y1, r.centerY + k);
    }
    return c.x0 <= c.x1 && c.y0 <= c.y1;
}

bool hasRange(const PaintKernels::Batch& b) { return b.range && b.range->present(); }

}  // namespace

bool PaintKernels::copy(const Batch& b, const DrawRect* rects, size_t count, PaintDirty& dirty) {
    bool changed = false;
    const bool ranged = hasRange(b);
    for (size_t i = 0; i < count; ++i) {
        const DrawRect& r = rects[i];
        Clip clip;
        if (!clipStamp(b, r, clip)) continue;
        changed |= forEachSpan(b, r, clip, dirty, [&](int64_t y, int64_t base, int64_t xa, int64_t xb) {
            uint8_t* ip = b.init.data + 4 * (base + xa);
            const uint8_t* dp = b.draw.data + 4 * (base + xa);
            if (!ranged) {
                // memmove: the face and the draw image may be one buffer.
                std::memmove(ip, dp, static_cast<size_t>(4 * (xb - xa + 1)));
                return true;
            }
            const RangeRow range(*b.range, y);
            bool any = false;
            for (int64_t x = xa; x <= xb; ++x, ip += 4, dp += 4) {
                if (!range.pass(x)) continue;
                std::memmove(ip, dp, 4);
                any = true;
            }
            return any;
        });
    }
    return changed;
}

bool PaintKernels::cover(const Batch& b, const DrawRect* rects, size_t count, PaintDirty& dirty,
                         CoverWeightTable& weights) {
    bool changed = false;
    const bool ranged = hasRange(b);
    const int64_t r2 = static_cast<int64_t>(b.radius) * b.radius;
    for (size_t i = 0; i < count; ++i) {
        const DrawRect& r = rects[i];
        Clip clip;
        if (!clipStamp(b, r, clip)) continue;
        const int64_t mdx = std::max(std::llabs(clip.x0 - r.centerX), std::llabs(clip.x1 - r.centerX));
        const int64_t mdy = std::max(std::llabs(clip.y0 - r.centerY), std::llabs(clip.y1 - r.centerY));
        int64_t maxDist2 = mdx * mdx + mdy * mdy;
        if (r.isCircle) maxDist2 = std::min(maxDist2, r2 - 1);
        const bool tabled = weights.ensure(b.radius, maxDist2);
        const float* pairs = weights.pairs.data();
        changed |= forEachSpan(b, r, clip, dirty, [&](int64_t y, int64_t base, int64_t xa, int64_t xb) {
            uint8_t* ip = b.init.data + 4 * (base + xa);
            const uint8_t* dp = b.draw.data + 4 * (base + xa);
            const int64_t dy = y - r.centerY;
            const int64_t dy2 = dy * dy;
            const RangeRow range(ranged ? *b.range : PaintView{}, y);
            bool any = false;
            for (int64_t x = xa; x <= xb; ++x, ip += 4, dp += 4) {
                if (ranged && !range.pass(x)) continue;
                const int64_t dx = x - r.centerX;
                const int64_t dist2 = dx * dx + dy2;
                if (tabled) {
                    blendPixel(ip, dp, pairs[2 * dist2], pairs[2 * dist2 + 1]);
                } else {
                    const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(dist2)));
                    const float w = PaintReference::coverWeight(b.radius, d);
                    blendPixel(ip, dp, w, 1.0f - w);
                }
                any = true;
            }
            return any;
        });
    }
    return changed;
}

bool PaintKernels::clear(const Batch& b, const DrawRect* rects, size_t count, PaintDirty& dirty) {
    bool changed = false;
    for (size_t i = 0; i < count; ++i) {
        const DrawRect& r = rects[i];
        Clip clip;
        if (!clipStamp(b, r, clip)) continue;
        changed |= forEachSpan(b, r, clip, dirty, [&](int64_t, int64_t base, int64_t xa, int64_t xb) {
            uint8_t* ip = b.init.data + 4 * (base + xa);
            const uint8_t* dp = b.draw.data + 4 * (base + xa);
            for (int64_t x = xa; x <= xb; ++x, ip += 4, dp += 4) blendPixel(ip, dp, 0.4f, 0.6f);
            return true;
        });
    }
    return changed;
}
