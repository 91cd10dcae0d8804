/*
 * Draws a strip with a message and a footnote under one node, and keeps that node on whichever
 * scene is running. show() stores a new message, rebuilds the node's children and attaches it;
 * update() only moves the finished node when the scene has changed, so a frame without a change
 * costs a comparison. An empty message is the hidden state.
 */
#include "error_banner.h"

#include <algorithm>
#include <climits>

#include "engine/core/log.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "text_sprite.h"

namespace live {
namespace {

// Under the desktop's stand-in cards (INT_MAX - 1), over everything else.
constexpr int kBannerZ = INT_MAX - 2;
constexpr const char* kBannerName = "live.errorBanner";
constexpr const char* kFootnote = "The game keeps the last good pack. Save the file again to retry.";

}  // namespace

ErrorBanner::ErrorBanner() : node_(eng::Node::create()) { node_->setName(kBannerName); }

ErrorBanner::~ErrorBanner() { node_->removeFromParent(); }

void ErrorBanner::show(const std::string& message) {
    // The same error reported again must not rebuild the text sprites.
    if (message == message_) return;
    message_ = message;
    redraw();
    update();
}

void ErrorBanner::update() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!isShown() || !scene) {
        node_->removeFromParent();
        return;
    }
    if (node_->getParent() == scene) return;
    // The node has to leave its old scene before the new one takes it; node_ keeps it alive in
    // between.
    node_->removeFromParent(false);
    scene->addChild(node_.get(), kBannerZ);
}

void ErrorBanner::redraw() {
    node_->removeAllChildren();
    if (!isShown()) return;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // A 960 x 640 window gives 640 / 30 = 21.3 for text size and margin, and a wrap width of 960 -
    // 42.7 = 917.3.
    const float unit = std::min(win.width, win.height) / 30;  // about 25 points on a phone
    const float margin = unit;
    cg::TextStyle style;
    style.size = unit;
    style.color = {1, 1, 1, 1};
    style.bold = true;
    style.wrapWidth = win.width - 2 * margin;
    std::string why;
    eng::Sprite* text = cg::textSprite(message_, style, style.wrapWidth, why);
    style.size = unit * 0.7;
    style.bold = false;
    eng::Sprite* footnote = cg::textSprite(kFootnote, style, style.wrapWidth, why);
    if (!text || !footnote) ENG_WARN("live", "the error banner has no text (%s): %s", why.c_str(), message_.c_str());
    const float textH = text ? text->getBoundingBox().size.height : unit;
    const float noteH = footnote ? footnote->getBoundingBox().size.height : 0;
    // Three margins: under the footnote, between the two texts and above the message. With neither
    // sprite made, the strip is still 1 + 0 + 3 = 4 units high.
    const float height = textH + noteH + 3 * margin;
    auto* strip = eng::LayerColor::create({150, 20, 30, 230}, win.width, height);
    node_->addChild(strip);
    if (text) {
        text->setPosition(win.width / 2, height - margin - textH / 2);
        node_->addChild(text);
    }
    if (footnote) {
        footnote->setPosition(win.width / 2, margin + noteH / 2);
        node_->addChild(footnote);
    }
}

}  // namespace live
