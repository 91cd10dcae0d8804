#include "painting/DrawManager.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/render/raster_kernels.h"
#include "engine/render/sprite.h"
#include "painting/PaintReference.h"

namespace {

// Straight RGBA bytes to the texture's premultiplied words, exactly as
// Texture2D stores them: colour = mul8(colour, alpha), alpha kept. mul8 is
// exact, so alpha 255 and 0 need no special case and the loop has no branch.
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
        dst[i] = eng::raster::packRGBA(eng::raster::mul8(p[0], a), eng::raster::mul8(p[1], a),
                                       eng::raster::mul8(p[2], a), a);
    }
}

}  // namespace

DrawManager::DrawManager() = default;

// The caches hold the only strong references to decoded images (besides the
// current stroke's three fields); dropping the vectors frees them.
DrawManager::~DrawManager() = default;

eng::Image* DrawManager::cachedImage(std::vector<DrawImageIcon>& cache, const std::string& name) {
    for (const DrawImageIcon& icon : cache) {
        if (icon.name == name) return icon.image.get();
    }
    // createFromFile warns about a missing or damaged file and gives an empty
    // image, which is cached like any other so the file is not retried.
    eng::Ref<eng::Image> image = eng::Image::createFromFile(name);
    cache.push_back(DrawImageIcon{name, image});
    return image.get();
}

eng::Image* DrawManager::getInitImageIcon(const std::string& name) { return cachedImage(initIcons_, name); }

eng::Image* DrawManager::getDrawImageIcon(const std::string& name) { return cachedImage(drawIcons_, name); }

eng::Image* DrawManager::getRangeImageIcon(const std::string& name) {
    if (name.empty() || name.find(".png") == std::string::npos) return nullptr;
    return cachedImage(rangeIcons_, name);
}

bool DrawManager::getIsRange(int x, int y) const {
    const PaintView range = PaintView::of(rangeImage_.get());
    return PaintReference::isRange(&range, x, y);
}

void DrawManager::clearDrawImage(const std::string& name) {
    for (DrawImageIcon& icon : initIcons_) {
        if (icon.name != name) continue;
        eng::Ref<eng::Image> fresh = eng::Image::createFromFile(name);
        // Same object, new pixels: the stroke's field and the cache keep it.
        icon.image->reset(fresh->getWidth(), fresh->getHeight());
        icon.image->pixels().swap(fresh->pixels());
        if (mirrorImage_.get() == icon.image.get()) mirrorTexture_.reset();
    }
}

eng::Sprite* DrawManager::getSprite() const { return sprite_.get(); }

void DrawManager::setSprite(eng::Sprite* sprite) { sprite_ = sprite; }

PaintKernels::Batch DrawManager::makeBatch(PaintView& range) {
    PaintKernels::Batch b;
    b.init = PaintView::of(initImage_.get());
    b.draw = PaintView::of(drawImage_.get());
    range = PaintView::of(rangeImage_.get());
    b.range = &range;
    b.radius = radius_;
    return b;
}

void DrawManager::markPixel(int x, int y) {
    if (!initImage_) return;
    dirty_.add(x, x, static_cast<int64_t>(initImage_->getHeight()) - y);
}

void DrawManager::addSpriteTexture() {
    if (!changed_) return;
    eng::Sprite* sprite = sprite_.get();
    eng::Image* face = initImage_.get();
    if (!sprite || !face) {
        // Pixels changed that no texture shows: any mirror is stale now.
        mirrorTexture_.reset();
        dirty_.clear();
        return;
    }
    eng::Texture2D* mirror = mirrorTexture_.get();
    if (mirror && sprite->getTexture() == mirror && mirrorImage_.get() == face &&
        mirror->getPixelsWide() == face->getWidth() && mirror->getPixelsHigh() == face->getHeight()) {
        // Only the written spans, straight into the texture's pixels.
        mirror->prepareForWrite();
        uint32_t* texels = mirror->mutablePremultipliedPixels();
        const uint8_t* bytes = face->getData();
        const int64_t w = face->getWidth();
        dirty_.forEachRow([&](int64_t row, int64_t x0, int64_t x1) {
            premultiplyRow(bytes + 4 * (row * w + x0), texels + row * w + x0, x1 - x0 + 1);
        });
        mirror->markModified();
        dirty_.clear();
        return;
    }
    dirty_.clear();
    eng::Texture2D* texture = eng::Texture2D::createWithImage(*face);
    sprite->setTexture(texture);
    mirrorTexture_ = texture;
    mirrorImage_ = face;
}
