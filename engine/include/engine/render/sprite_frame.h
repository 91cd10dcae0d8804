// A picture inside a texture: what a Sprite shows.
//
//  - rect: the picture's place in the texture, in pixels, origin at the
//    texture's top-left corner, y down (as the rows of an Image), and its
//    size as the picture is seen (not as stored when rotated).
//  - rotated: the picture is stored turned a quarter turn clockwise, so in
//    the texture it covers (rect.x, rect.y, rect.height, rect.width).
//  - originalSize: the untrimmed picture size in points (the sprite's
//    content size).
//  - offset: where the trimmed picture's centre sits relative to the
//    original's centre, in points, y up.
#pragma once

#include <string>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace eng {

class Texture2D;

class SpriteFrame : public RefCounted {
public:
    // The whole texture (or `rect` of it) as one untrimmed frame. A null
    // texture gives a frame that draws nothing. Autoreleased.
    static SpriteFrame* createWithTexture(Texture2D* texture);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    // Same with the texture loaded through the TextureCache; a missing file
    // gives a frame without texture (the miss is recorded).
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect);
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);

    ~SpriteFrame() override;

    Texture2D* getTexture() const { return texture_.get(); }
    void setTexture(Texture2D* texture);
    bool hasTexture() const;

    const Rect& getRect() const { return rect_; }
    void setRect(const Rect& rect) { rect_ = rect; }
    bool isRotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    const Vec2& getOffset() const { return offset_; }
    void setOffset(const Vec2& offset) { offset_ = offset; }
    const Size& getOriginalSize() const { return originalSize_; }
    void setOriginalSize(const Size& size) { originalSize_ = size; }

    // The file the texture came from: the name it was loaded by, else its
    // TextureCache key, else "" (textures made from buffers).
    std::string getTextureFileName() const;
    void setTextureFileName(const std::string& name) { textureFile_ = name; }

    // An independent copy sharing the texture. Autoreleased.
    SpriteFrame* clone() const;

private:
    SpriteFrame();
    Ref<Texture2D> texture_;
    std::string textureFile_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace eng
