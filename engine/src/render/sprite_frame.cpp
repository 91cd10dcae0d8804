/*
 * Describes a region of a texture together with its rotation, trim offset and untrimmed size, for
 * sprites to copy from. The factories funnel into the five-argument createWithTexture, which fills
 * the fields and autoreleases the frame. It checks nothing, so a frame may exist without a
 * texture; hasTexture tells.
 */
#include "engine/render/sprite_frame.h"

#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

namespace eng {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture) {
    Rect rect;
    if (texture) rect = Rect(Vec2(), texture->getContentSize());
    return createWithTexture(texture, rect);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->texture_ = texture;
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect) {
    return create(textureFile, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    // If the picture cannot be loaded, a frame still comes back, with no texture but with its file
    // name recorded.
    SpriteFrame* frame =
        createWithTexture(TextureCache::getInstance()->addImage(textureFile), rect, rotated, offset, originalSize);
    frame->textureFile_ = textureFile;
    return frame;
}

SpriteFrame::SpriteFrame() = default;
SpriteFrame::~SpriteFrame() = default;

// A sprite copied the texture pointer when it was given this frame, so it goes on drawing the old
// texture until the frame is set again.
void SpriteFrame::setTexture(Texture2D* texture) { texture_ = texture; }

bool SpriteFrame::hasTexture() const { return texture_ && !texture_->isEmpty(); }

std::string SpriteFrame::getTextureFileName() const {
    // The recorded name wins; the cache's reverse lookup serves frames made straight from a
    // texture.
    if (!textureFile_.empty()) return textureFile_;
    return TextureCache::getInstance()->getKeyForTexture(texture_.get());
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = createWithTexture(texture_.get(), rect_, rotated_, offset_, originalSize_);
    // createWithTexture takes no file name, so it is copied separately. The texture itself is
    // shared.
    copy->textureFile_ = textureFile_;
    return copy;
}

}  // namespace eng
