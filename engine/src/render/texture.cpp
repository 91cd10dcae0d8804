#include "engine/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/raster_kernels.h"
#include "raster_internal.h"

namespace eng {
namespace {

// Textures may be released on any thread that drops the last reference.
std::atomic<size_t> gLiveTextures{0};
// Revisions are unique across textures, so a picture freed and another made
// in its place never look the same to a renderer comparing frames.
std::atomic<uint64_t> gLastRevision{0};
uint64_t nextRevision() { return gLastRevision.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace

Texture2D::Texture2D() : revision_(nextRevision()) { ++gLiveTextures; }
Texture2D::~Texture2D() { --gLiveTextures; }
size_t Texture2D::getLiveCount() { return gLiveTextures.load(); }

Texture2D* Texture2D::create(int width, int height) {
    auto* t = new Texture2D();
    if (width > kMaxSize || height > kMaxSize) {
        ENG_WARN("Texture2D", "%dx%d is larger than %d a side; texture left empty", width, height, kMaxSize);
        width = height = 0;
    }
    t->resize(std::max(0, width), std::max(0, height));
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createWithData(const uint8_t* rgba, int width, int height) {
    auto* t = new Texture2D();
    t->autorelease();
    ENG_FAIL_IF(!rgba || width <= 0 || height <= 0, t, "no pixel data (%dx%d); texture left empty", width, height);
    ENG_FAIL_IF(width > kMaxSize || height > kMaxSize, t, "%dx%d is larger than %d a side; texture left empty", width,
                height, kMaxSize);
    t->resize(width, height);
    t->storeRows(rgba, width * 4, 0, 0, width, height);
    t->recomputeOpaque();
    t->findOpaqueInterior();
    return t;
}

Texture2D* Texture2D::createWithImage(const Image& image) {
    ENG_FAIL_IF(image.isEmpty(), create(0, 0), "empty image; texture left empty");
    return createWithData(image.getData(), image.getWidth(), image.getHeight());
}

void Texture2D::resize(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.assign(width > 0 && height > 0 ? static_cast<size_t>(height + 1) * width + 1 : 0, 0);
    opaque_ = false;
    transparent_ = false;
    opaqueInterior_ = {};
}

namespace {

// Straight RGBA bytes to premultiplied words: colour = mul8(colour, alpha),
// alpha kept. mul8 is exact at alpha 0 and 255, so this gives the same words
// as raster::premultiplyRGBA without its per-pixel branches.
void premultiplyRow(const uint8_t* src, uint32_t* dst, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        auto half = [&](__m128i c16) {
            // Alpha of each pixel into its four 16-bit lanes.
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c16, 0xFF), 0xFF);
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c16, a), bias);
            return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(px, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(px, zero));
        const __m128i mul = _mm_packus_epi16(lo, hi);
        const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaMask, mul), _mm_and_si128(alphaMask, px));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) {
        const uint8_t* p = src + 4 * i;
        const uint32_t a = p[3];
        dst[i] = raster::packRGBA(raster::mul8(p[0], a), raster::mul8(p[1], a), raster::mul8(p[2], a), a);
    }
}

}  // namespace

void Texture2D::storeRows(const uint8_t* rgba, int srcStrideBytes, int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row) {
        const uint8_t* src = rgba + static_cast<size_t>(row) * srcStrideBytes + static_cast<size_t>(x) * 4;
        premultiplyRow(src, pixels_.data() + static_cast<size_t>(row) * width_ + x, w);
    }
}

void Texture2D::writeSpan(const Image& image, int row, int x0, int x1) {
    if (image.getWidth() != width_ || image.getHeight() != height_ || row < 0 || row >= height_) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (x0 > x1) return;
    storeRows(image.getData(), width_ * 4, x0, row, x1 - x0 + 1, 1);
}

void Texture2D::recomputeOpaque() {
    const size_t n = static_cast<size_t>(width_) * height_;
    bool opaque = n > 0, transparent = n > 0;
    // One pass, ended once neither can hold. Premultiplied: a fully
    // transparent pixel is the zero word.
    for (size_t k = 0; k < n && (opaque || transparent); ++k) {
        opaque = opaque && pixels_[k] >= 0xff000000u;
        transparent = transparent && pixels_[k] == 0;
    }
    opaque_ = opaque;
    transparent_ = transparent;
    if (opaque_) opaqueInterior_ = {0, 0, width_, height_};
}

// After recomputeOpaque(), which gives an opaque picture its whole area.
void Texture2D::findOpaqueInterior() {
    if (opaque_) return;
    opaqueInterior_ = {};
    if (transparent_ || isEmpty()) return;
    // Grows a rectangle row by row from the centre texel: each step takes
    // the row above or below whose opaque run around the centre column keeps
    // the rectangle wider, and the largest area seen is kept. Soft-edged
    // pictures (an opaque body inside a feathered rim) give their body.
    const int cx = width_ / 2, cy = height_ / 2;
    auto opaqueAt = [&](int row, int col) { return pixels_[static_cast<size_t>(row) * width_ + col] >= 0xff000000u; };
    // The opaque run through the centre column on `row`, within [x0, x1).
    auto runWithin = [&](int row, int x0, int x1, int& l, int& r) {
        if (!opaqueAt(row, cx)) {
            l = r = cx;
            return;
        }
        l = cx;
        while (l > x0 && opaqueAt(row, l - 1)) --l;
        r = cx + 1;
        while (r < x1 && opaqueAt(row, r)) ++r;
    };
    int left = 0, right = 0;
    runWithin(cy, 0, width_, left, right);
    if (left == right) return;
    int top = cy, bottom = cy + 1;
    raster::IRect best{left, top, right, bottom};
    int64_t bestArea = right - left;
    while (true) {
        int upL = cx, upR = cx, downL = cx, downR = cx;
        if (top > 0) runWithin(top - 1, left, right, upL, upR);
        if (bottom < height_) runWithin(bottom, left, right, downL, downR);
        if (upR - upL == 0 && downR - downL == 0) break;
        if (upR - upL >= downR - downL) {
            --top;
            left = upL;
            right = upR;
        } else {
            ++bottom;
            left = downL;
            right = downR;
        }
        const int64_t area = static_cast<int64_t>(right - left) * (bottom - top);
        if (area > bestArea) {
            bestArea = area;
            best = {left, top, right, bottom};
        }
    }
    opaqueInterior_ = best;
}

void Texture2D::prepareForWrite() {
    if (pendingUses_ > 0) detail::flushDrawsReading(this);
}

void Texture2D::markModified() {
    opaqueInterior_ = {};  // written directly: any texel may have changed
    recomputeOpaque();
    revision_ = nextRevision();
}

void Texture2D::updateWithImage(const Image& image) {
    prepareForWrite();
    if (image.isEmpty()) {
        ENG_WARN("Texture2D", "updateWithImage: empty image; texture now empty");
        resize(0, 0);
        revision_ = nextRevision();
        return;
    }
    if (image.getWidth() > kMaxSize || image.getHeight() > kMaxSize) {
        ENG_WARN("Texture2D", "updateWithImage: %dx%d is larger than %d a side; texture now empty", image.getWidth(),
                 image.getHeight(), kMaxSize);
        resize(0, 0);
        revision_ = nextRevision();
        return;
    }
    if (image.getWidth() != width_ || image.getHeight() != height_) resize(image.getWidth(), image.getHeight());
    storeRows(image.getData(), width_ * 4, 0, 0, width_, height_);
    markModified();
    findOpaqueInterior();
}

bool Texture2D::updateRegion(const Image& image, int x, int y, int w, int h) {
    ENG_FAIL_IF(image.getWidth() != width_ || image.getHeight() != height_, false,
                "image is %dx%d but the texture is %dx%d", image.getWidth(), image.getHeight(), width_, height_);
    return updateRegion(image.getData(), x, y, w, h);
}

bool Texture2D::updateRegion(const uint8_t* rgba, int x, int y, int w, int h) {
    ENG_FAIL_IF(!rgba, false, "no pixel data");
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width_, x + std::max(0, w)), y1 = std::min(height_, y + std::max(0, h));
    if (x0 >= x1 || y0 >= y1) return true;  // nothing inside: nothing to do
    prepareForWrite();
    storeRows(rgba, width_ * 4, x0, y0, x1 - x0, y1 - y0);
    // Opacity and transparency can only be lost inside the rectangle, but be
    // gained only by a full scan; skip it when neither can have been gained.
    bool regionOpaque = true, regionClear = true;
    for (int row = y0; row < y1 && (regionOpaque || regionClear); ++row)
        for (int col = x0; col < x1 && (regionOpaque || regionClear); ++col) {
            const uint32_t px = pixels_[static_cast<size_t>(row) * width_ + col];
            regionOpaque = regionOpaque && px >= 0xff000000u;
            regionClear = regionClear && px == 0;
        }
    if (!regionOpaque) {
        opaque_ = false;
        const raster::IRect cut = raster::intersect(opaqueInterior_, {x0, y0, x1, y1});
        if (!cut.empty()) opaqueInterior_ = {};
    }
    if (!regionClear) transparent_ = false;
    if ((regionOpaque && !opaque_) || (regionClear && !transparent_)) recomputeOpaque();
    revision_ = nextRevision();
    return true;
}

void Texture2D::readPixels(std::vector<uint8_t>& out) const {
    const size_t n = static_cast<size_t>(width_) * height_;
    out.resize(n * 4);
    for (size_t k = 0; k < n; ++k) raster::unpremultiplyRGBA(pixels_[k], out.data() + k * 4);
}

Image* Texture2D::newImage() const {
    Image* image = Image::create(width_, height_);
    if (width_ > 0 && height_ > 0) readPixels(image->pixels());
    return image;
}

}  // namespace eng
