/*
 * Shows one region of a texture inside a content box that may be larger, as when a packed picture
 * had its empty border trimmed. The setters go through showPicture, which replaces texture,
 * region, rotation, offset and box together; swapping just the texture under an existing region is
 * the exception. getPictureRect places the region in the box, and draw adds flips, tint and
 * blending. getSpriteFrame builds a SpriteFrame of this state on demand, and frameStale_ tells
 * whether the held one still fits.
 */
#include "engine/render/sprite.h"

#include "engine/core/log.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "frame_draw.h"

namespace eng {

// The sprite is autoreleased, so a caller must retain it to keep it. The other factories start
// here and return a sprite even when the file, texture or frame is missing; draw() then skips it.
Sprite* Sprite::create() {
    auto* sprite = new Sprite();
    sprite->init();
    sprite->autorelease();
    return sprite;
}

Sprite* Sprite::create(const std::string& fileName) {
    Sprite* sprite = create();
    sprite->setTexture(fileName);
    return sprite;
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rect) {
    Sprite* sprite = create();
    if (Texture2D* texture = TextureCache::getInstance()->addImage(fileName)) {
        sprite->texture_ = texture;
        sprite->setTextureRect(rect);
    }
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* sprite = create();
    sprite->setTexture(texture);
    return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    Sprite* sprite = create();
    if (texture) sprite->showPicture(texture, rect, rotated, Vec2(), rect.size);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* sprite = create();
    sprite->setSpriteFrame(frame);
    return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    Sprite* sprite = create();
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->findSpriteFrame(frameName))
        sprite->setSpriteFrame(frame);
    return sprite;
}

Sprite::Sprite() { anchor_ = Vec2(0.5f, 0.5f); }

Sprite::~Sprite() = default;

void Sprite::showPicture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset, const Size& size) {
    texture_ = texture;
    rect_ = rect;
    rotated_ = rotated;
    offset_ = offset;
    frameStale_ = true;
    setContentSize(size);
}

void Sprite::setTexture(const std::string& fileName) {
    // A missing or damaged file changes nothing (it has been reported).
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) return;
    showPicture(texture, Rect(Vec2(), texture->getContentSize()), false, Vec2(), texture->getContentSize());
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        showPicture(nullptr, Rect(), false, Vec2(), Size());
        return;
    }
    // A sprite already showing a region keeps region, offset and box, so a 32x32 cell stays the
    // same cell of the new texture. The file name overload switches to the whole picture instead.
    if (texture_ && rect_.size.width > 0 && rect_.size.height > 0) {
        texture_ = texture;
        frameStale_ = true;
        return;
    }
    showPicture(texture, Rect(Vec2(), texture->getContentSize()), false, Vec2(), texture->getContentSize());
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    showPicture(texture_.get(), rect, rotated, Vec2(), untrimmedSize);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    ENG_FAIL_IF(!frame, , "null sprite frame for sprite \"%s\"", getName().c_str());
    showPicture(frame->getTexture(), frame->getRect(), frame->isRotated(), frame->getOffset(),
                frame->getOriginalSize());
    // showPicture has just marked the frame stale, so these two lines must follow it; otherwise
    // getSpriteFrame would build a copy instead of returning this object.
    frame_ = frame;
    frameStale_ = false;
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->findSpriteFrame(frameName)) setSpriteFrame(frame);
}

SpriteFrame* Sprite::getSpriteFrame() {
    if (!texture_) return nullptr;
    if (frameStale_ || !frame_) {
        frame_ = SpriteFrame::createWithTexture(texture_.get(), rect_, rotated_, offset_, getContentSize());
        frameStale_ = false;
    }
    return frame_.get();
}

// Compares by value, so a different frame object with the same texture, region, rotation and
// offset counts as displayed. The original size is not compared.
bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    if (!frame || frame->getTexture() != texture_.get()) return false;
    return frame->getRect() == rect_ && frame->isRotated() == rotated_ && frame->getOffset() == offset_;
}

// Centres the region in the box, then shifts it by the trim offset. A 60x40 region with offset (5,
// -3) in a 100x80 box starts at (25, 17).
Rect Sprite::getPictureRect() const {
    const Size& box = getContentSize();
    return Rect((box.width - rect_.size.width) * 0.5f + offset_.x, (box.height - rect_.size.height) * 0.5f + offset_.y,
                rect_.size.width, rect_.size.height);
}

void Sprite::draw(Renderer& renderer, const Affine& transform) {
    if (!texture_ || texture_->isEmpty() || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    const Size& box = getContentSize();
    Affine flip;
    // Mirrors about the whole box, not the region, so the trim offset is mirrored too: in a box
    // 100 wide, a picture spanning x 25 to 85 lands on 15 to 75.
    if (flippedX_) flip.a = -1, flip.tx = box.width;
    if (flippedY_) flip.d = -1, flip.ty = box.height;
    const Rect picture = getPictureRect();
    DrawStyle style;
    style.tint = getDisplayedColor();
    style.opacity = getDisplayedOpacity();
    style.program = program_;
    style.blend = blend_;
    drawTextureRegion(renderer, texture_.get(), rect_, rotated_, Rect(Vec2(), rect_.size),
                      transform * flip * Affine::translation(picture.origin.x, picture.origin.y), style);
}

}  // namespace eng
