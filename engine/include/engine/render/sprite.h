// A node that shows one picture: a texture, a rectangle of it, or a sprite
// frame (see sprite_frame.h for rect / rotated / offset / original size).
//
//  - Anchor (0.5, 0.5) by default.
//  - Content size: the frame's original size (the rect's size when made
//    from a texture). The picture sits centred in the content box, moved by
//    the frame's offset; flips mirror the whole content box.
//  - Colour and opacity: the node's displayed (cascaded) values tint it.
//  - Program: Normal, Gray (luminance) or White (coverage painted white).
//  - Made from a missing file or frame name it still exists: no texture,
//    content size 0, draws nothing; the miss is recorded.
#pragma once

#include <string>

#include "engine/render/renderer.h"
#include "engine/scene/node.h"

namespace eng {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    // An empty sprite (no texture). Autoreleased, like every factory here.
    static Sprite* create();
    // The whole image of a content file (through the TextureCache).
    static Sprite* create(const std::string& fileName);
    // `rect` of a content file (texels, y down from the top row).
    static Sprite* create(const std::string& fileName, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // A frame of the SpriteFrameCache, else the image file of that name
    // (SpriteFrameCache::findSpriteFrame).
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    ~Sprite() override;

    // ---- picture -------------------------------------------------------
    // Shows the whole image of a file; a missing or damaged file changes
    // nothing.
    void setTexture(const std::string& fileName);
    // Shows `texture`; keeps the current rect unless the sprite had none, in
    // which case the rect becomes the whole texture. Null removes the picture.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }

    // The part of the texture shown (texels, y down). Sets the content size
    // to the rect's size (or `untrimmedSize`) and clears the frame offset.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    // Offset of the picture's centre from the content box's centre (points).
    const Vec2& getFrameOffset() const { return offset_; }

    // Texture, rect, rotation, offset and content size of `frame`. A null
    // frame warns and changes nothing.
    void setSpriteFrame(SpriteFrame* frame);
    // By name, as createWithSpriteFrameName; an unknown name is recorded and
    // changes nothing.
    void setSpriteFrame(const std::string& frameName);
    // The frame the sprite shows. After setTexture / setTextureRect a new
    // frame describing the current picture is made. Null when the sprite has
    // no texture.
    SpriteFrame* getSpriteFrame();
    bool isFrameDisplayed(const SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // The gray and white programs of the game.
    void setShaderProgram(ShaderProgram program) { program_ = program; }
    ShaderProgram getShaderProgram() const { return program_; }
    void setBlendMode(BlendMode blend) { blend_ = blend; }
    BlendMode getBlendMode() const { return blend_; }

    // Where the picture's quad sits in the content box (unflipped), points.
    Rect getPictureRect() const;

    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    // Sprites pivot on their centre by default.
    Sprite();
    void showPicture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset, const Size& size);

    Ref<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Ref<SpriteFrame> frame_;  // what getSpriteFrame() returns while it matches
    bool frameStale_ = true;
    bool flippedX_ = false;
    bool flippedY_ = false;
    ShaderProgram program_ = ShaderProgram::Normal;
    BlendMode blend_ = BlendMode::Normal;
};

}  // namespace eng
