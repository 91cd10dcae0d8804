// An off-screen target: draws into its own texture with the same rasterizer
// as the screen, so a capture equals what the screen shows.
//
//   rt->beginWithClear(0, 0, 0, 0);
//   rt->renderNode(layer);        // the layer as it sits in the world
//   rt->end();                    // executes the draws
//   rt->saveToFile("/abs/p.png"); // or newImage(), or show it:
//   parent->addChild(rt);         // a node drawing the texture centred on
//                                 // its position (its sprite, anchor 0.5)
//
// One pixel per point. The texture is an ordinary Texture2D: a Sprite can
// show it, and drawing into the target again later updates every sprite that
// shows it (draws already recorded elsewhere keep the old picture).
#pragma once

#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/render/renderer.h"
#include "engine/scene/node.h"

namespace eng {

class Image;
class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    // A target of width x height pixels, transparent black. A non-positive
    // size warns and gives an empty target that draws nothing. Autoreleased.
    static RenderTexture* create(int width, int height);
    ~RenderTexture() override;

    Texture2D* getTexture() const { return texture_.get(); }
    // The child that shows the texture (anchor (0.5, 0.5) at (0, 0)).
    Sprite* getSprite() const { return sprite_; }
    int getPixelsWide() const;
    int getPixelsHigh() const;

    // Starts drawing into the target, keeping what it holds. Returns the
    // renderer to visit nodes with (points, origin at the bottom left).
    Renderer& begin();
    // begin() after filling the target with a straight-alpha colour.
    Renderer& beginWithClear(float r, float g, float b, float a);
    Renderer& beginWithClear(Color4B color);
    // Draws `node` and its subtree with the transform it has in the world
    // (a detached node: its own transform only). Only between begin and end.
    void renderNode(Node* node);
    // Executes the recorded draws; the texture then holds the picture.
    void end();
    bool isDrawing() const { return drawing_; }
    // Fills the whole target now (outside begin/end too).
    void clear(Color4B color);

    // Straight-alpha RGBA picture of the target, top row first (pending draws
    // are executed first). Autoreleased; empty for an empty target.
    Image* newImage();
    // newImage() written as PNG to an absolute path. False (with a warning
    // naming the path) when the target is empty or the file can't be written.
    bool saveToFile(const std::string& absolutePath);

    Renderer& getRenderer() { return *renderer_; }

protected:
    RenderTexture() = default;
    using Node::init;
    bool init(int width, int height);

private:
    Ref<Texture2D> texture_;
    std::unique_ptr<Renderer> renderer_;
    Sprite* sprite_ = nullptr;  // a child: owned by the children list
    bool drawing_ = false;
};

}  // namespace eng
