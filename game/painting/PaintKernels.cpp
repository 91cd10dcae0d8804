#include "painting/PaintKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "painting/PaintBlend.h"
#include "painting/PaintReference.h"


void PaintDirty::add(int64_t x0, int64_t x1, int64_t row) {
    if (row < 0) return;
    const size_t r = static_cast<size_t>(row);
    if (r >= rowMin_.size()) {
        rowMin_.resize(r + 1, 1);
        rowMax_.resize(r + 1, 0);
    }
    if (rowMin_[r] > rowMax_[r]) {
        rowMin_[r] = x0;
        rowMax_[r] = x1;
    } else {
        rowMin_[r] = std::min(rowMin_[r], x0);
        rowMax_[r] = std::max(rowMax_[r], x1);
    }
    if (empty()) {
        minRow_ = maxRow_ = row;
    } else {
        minRow_ = std::min(minRow_, row);
        maxRow_ = std::max(maxRow_, row);
    }
}

bool PaintDirty::contains(int64_t col, int64_t row) const {
    if (row < minRow_ || row > maxRow_) return false;
    const size_t r = static_cast<size_t>(row);
    return col >= rowMin_[r] && col <= rowMax_[r];
}

void PaintDirty::clear() {
    for (int64_t row = minRow_; row <= maxRow_; ++row) {
        rowMin_[static_cast<size_t>(row)] = 1;
        rowMax_[static_cast<size_t>(row)] = 0;
    }
    minRow_ = 0;
    maxRow_ = -1;
}

namespace {

// Beyond this many squared distances a weight table costs more than it saves.
constexpr int64_t kMaxTabledDist2 = int64_t{1} << 20;
// Discs up to this radius (95 x 95 pixels of 8 floats, 282 KiB); the rooms
// use 10 to 30.
constexpr int kMaxDiscRadius = 48;

}  // namespace

bool CoverWeightTable::ensure(int r, int64_t maxDist2) {
    if (r != radius) {
        radius = r;
        pairs.clear();
        discHalf = -1;
        discW.clear();
        discOmw.clear();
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

bool CoverWeightTable::ensureDisc(int r) {
    ensure(r, -1);
    if (r == 0 || r > kMaxDiscRadius || r < -kMaxDiscRadius) return false;
    if (discHalf >= 0) return true;
    const int64_t half = (r < 0 ? -r : r) - 1;
    const int64_t side = 2 * half + 1;
    const int64_t r2 = static_cast<int64_t>(r) * r;
    ensure(r, 2 * half * half);
    discW.assign(static_cast<size_t>(side * side * 4), 0.0f);
    discOmw.assign(static_cast<size_t>(side * side * 4), 1.0f);
    for (int64_t dy = -half; dy <= half; ++dy) {
        for (int64_t dx = -half; dx <= half; ++dx) {
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 >= r2) continue;  // outside the circle: never read
            const size_t i = static_cast<size_t>(4 * ((dy + half) * side + dx + half));
            for (size_t c = 0; c < 4; ++c) {
                discW[i + c] = pairs[static_cast<size_t>(2 * d2)];
                discOmw[i + c] = pairs[static_cast<size_t>(2 * d2 + 1)];
            }
        }
    }
    discHalf = static_cast<int>(half);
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
    std::vector<float> spanW;
    std::vector<float> spanOmw;
    for (size_t i = 0; i < count; ++i) {
        const DrawRect& r = rects[i];
        Clip clip;
        if (!clipStamp(b, r, clip)) continue;
        const bool disc = r.isCircle && weights.ensureDisc(b.radius);
        bool tabled = false;
        if (!disc) {
            const int64_t mdx = std::max(std::llabs(clip.x0 - r.centerX), std::llabs(clip.x1 - r.centerX));
            const int64_t mdy = std::max(std::llabs(clip.y0 - r.centerY), std::llabs(clip.y1 - r.centerY));
            int64_t maxDist2 = mdx * mdx + mdy * mdy;
            if (r.isCircle) maxDist2 = std::min(maxDist2, r2 - 1);
            tabled = weights.ensure(b.radius, maxDist2);
        }
        changed |= forEachSpan(b, r, clip, dirty, [&](int64_t y, int64_t base, int64_t xa, int64_t xb) {
            uint8_t* ip = b.init.data + 4 * (base + xa);
            const uint8_t* dp = b.draw.data + 4 * (base + xa);
            const int64_t n = xb - xa + 1;
            const int64_t dy = y - r.centerY;
            const float* w;
            const float* omw;
            if (disc) {
                // Rows of the disc: index (dy, dx) shifted by its half-side.
                const int64_t half = weights.discHalf;
                const size_t at = static_cast<size_t>(4 * ((dy + half) * (2 * half + 1) + (xa - r.centerX) + half));
                w = weights.discW.data() + at;
                omw = weights.discOmw.data() + at;
            } else {
                spanW.resize(static_cast<size_t>(4 * n));
                spanOmw.resize(static_cast<size_t>(4 * n));
                for (int64_t k = 0; k < n; ++k) {
                    const int64_t dx = xa + k - r.centerX;
                    const int64_t dist2 = dx * dx + dy * dy;
                    float wk;
                    float ok;
                    if (tabled) {
                        wk = weights.pairs[static_cast<size_t>(2 * dist2)];
                        ok = weights.pairs[static_cast<size_t>(2 * dist2 + 1)];
                    } else {
                        const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(dist2)));
                        wk = PaintReference::coverWeight(b.radius, d);
                        ok = 1.0f - wk;
                    }
                    for (size_t c = 0; c < 4; ++c) {
                        spanW[static_cast<size_t>(4 * k) + c] = wk;
                        spanOmw[static_cast<size_t>(4 * k) + c] = ok;
                    }
                }
                w = spanW.data();
                omw = spanOmw.data();
            }
            // Disc and tabled weights are bounded; only computed ones (far
            // outside the brush, degenerate stamps) may need the clamp.
            const bool clamp = !disc && !tabled;
            if (!ranged) {
                PaintBlend::span(ip, dp, w, omw, n, clamp);
                return true;
            }
            const RangeRow range(*b.range, y);
            bool any = false;
            for (int64_t k = 0; k < n; ++k) {
                if (!range.pass(xa + k)) continue;
                PaintBlend::pixel(ip + 4 * k, dp + 4 * k, w[4 * k], omw[4 * k]);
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
            // Constant weights below 1 keep every result within 0..255.
            PaintBlend::spanUniform(ip, dp, 0.4f, 0.6f, xb - xa + 1, false);
            return true;
        });
    }
    return changed;
}
