/*
 * Shows a progress bar by drawing only the filled part of one sprite frame. The content size is
 * the frame's untrimmed size, and the percentage is measured against that box, not against the
 * trimmed picture inside it. The picture is cropped, not stretched, from the side set by the
 * direction.
 */
#include "engine/render/loading_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture.h"
#include "frame_draw.h"

namespace eng {

LoadingBar* LoadingBar::create() {
    auto* bar = new LoadingBar();
    bar->init();
    bar->autorelease();
    return bar;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percent) {
    LoadingBar* bar = create();
    bar->loadTexture(textureName);
    bar->setPercent(percent);
    return bar;
}

LoadingBar::LoadingBar() { anchor_ = Vec2(0.5f, 0.5f); }

LoadingBar::~LoadingBar() = default;

void LoadingBar::loadTexture(const std::string& textureName) {
    textureName_ = textureName;
    frame_ = SpriteFrameCache::getInstance()->findSpriteFrame(textureName);
    // An unknown name leaves no frame and a zero size, and draw then does nothing.
    setContentSize(frame_ ? frame_->getOriginalSize() : Size());
}

void LoadingBar::setPercent(float percent) {
    // clamp would let NaN through, since comparisons with it are false.
    if (std::isnan(percent)) percent = 0;
    percent_ = std::clamp(percent, 0.0f, 100.0f);
}

void LoadingBar::draw(Renderer& renderer, const Affine& transform) {
    if (!frame_ || !frame_->hasTexture() || percent_ <= 0) return;
    const Rect& rect = frame_->getRect();
    const Size& box = getContentSize();
    // The bar crops the trimmed picture where it sits in the untrimmed box.
    const Vec2 pictureOrigin((box.width - rect.size.width) * 0.5f + frame_->getOffset().x,
                             (box.height - rect.size.height) * 0.5f + frame_->getOffset().y);
    // A box 200 wide at 25 percent fills 50: from 0 to 50 left to right, or from 150 to 200 the
    // other way.
    const float filled = box.width * percent_ / 100.0f;
    float from = direction_ == Direction::LeftToRight ? 0 : box.width - filled;
    float to = from + filled;
    // Visible span in picture-local x.
    float left = std::max(from - pictureOrigin.x, 0.0f);
    // A picture 180 wide centred in a box of 200 starts at 10, so a fill from 0 to 50 shows its
    // first 40.
    float right = std::min(to - pictureOrigin.x, rect.size.width);
    // The fill may still lie in the trimmed margin: at 4 percent it ends at 8, before that picture
    // starts.
    if (right <= left) return;
    DrawStyle style;
    style.tint = getDisplayedColor();
    style.opacity = getDisplayedOpacity();
    drawTextureRegion(renderer, frame_->getTexture(), rect, frame_->isRotated(),
                      Rect(left, 0, right - left, rect.size.height),
                      transform * Affine::translation(pictureOrigin.x, pictureOrigin.y), style);
}

}  // namespace eng
