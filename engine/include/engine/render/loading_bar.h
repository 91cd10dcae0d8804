// The layouts' progress bar: a picture shown from its left edge up to
// `percent` of its width (0 to 100, clamped). The content size is the whole
// picture's, whatever the percent; the anchor is (0.5, 0.5) by default.
#pragma once

#include <string>

#include "engine/render/renderer.h"
#include "engine/scene/node.h"

namespace eng {

class SpriteFrame;

class LoadingBar : public Node {
public:
    enum class Direction { LeftToRight, RightToLeft };

    // An empty bar (no picture). Autoreleased, like every factory here.
    static LoadingBar* create();
    // A bar showing the picture of a sprite-frame name or image file
    // (SpriteFrameCache::findSpriteFrame); a missing one is recorded and the
    // bar draws nothing.
    static LoadingBar* create(const std::string& textureName, float percent = 0);

    ~LoadingBar() override;

    void loadTexture(const std::string& textureName);
    // The name given to create()/loadTexture(), also when it was missing.
    const std::string& getTextureFile() const { return textureName_; }

    // Clamped to [0, 100]; NaN counts as 0.
    void setPercent(float percent);
    float getPercent() const { return percent_; }

    // LeftToRight fills from the left edge (the default).
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }

    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    LoadingBar();

    std::string textureName_;
    Ref<SpriteFrame> frame_;
    float percent_ = 0;
    Direction direction_ = Direction::LeftToRight;
};

}  // namespace eng
