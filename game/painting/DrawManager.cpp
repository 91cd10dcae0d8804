#include "painting/DrawManager.h"

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "painting/PaintReference.h"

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
        // Stamps still queued were meant for the old picture: painted now
        // they would land on the restored one (a room left mid-stroke).
        if (initImage_.get() == icon.image.get()) pendingRects_.clear();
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
        // Only the written spans, into the texture in place.
        mirror->prepareForWrite();
        dirty_.forEachRow([&](int64_t row, int64_t x0, int64_t x1) {
            mirror->writeSpan(*face, static_cast<int>(row), static_cast<int>(x0), static_cast<int>(x1));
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
