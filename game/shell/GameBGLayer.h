// The background layer of a house (room host tag 11110): the house's layout
// (child tag 1) and, in the shared home panorama, its animated decorations.
// It takes every touch that reaches it, so nothing behind a room reacts.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/input/event_listener.h"
#include "engine/scene/layer.h"

namespace eng {
class SkeletonNode;
}

class GameBGLayer : public eng::Layer {
public:
    static constexpr int kLayoutTag = 1;

    // The house the next background is built for (set by create(house)).
    static int _houseIndex;
    // The background on stage; null once it has left the stage.
    static eng::WeakRef<GameBGLayer> gameBGLayer;

    static GameBGLayer* create(int house);
    static GameBGLayer* create();
    bool init() override;

    // One decoration skeleton in the layout's curtain layer ("chuanglianceng"),
    // at `position` in the layout's coordinates. An empty `animation` plays
    // "animation" looping. Null when the layout has no curtain layer.
    eng::SkeletonNode* createSkeleton(const std::string& name, const eng::Vec2& position, bool flipX,
                                      bool shiftByWidth, const std::string& animation, bool loop);
    // The home decorations; only the house that first builds the shared
    // panorama (3, 15 or 16) gets them.
    void bgSkeletonZhuangshi();

    // The layout root (child tag 1), or null.
    eng::Node* getLayoutRoot() const { return getChildByTag(kLayoutTag); }
    int getHouse() const { return house_; }
    // Where the panorama's front layer ("qianceng_bg") started, in the
    // layout's coordinates; (0, 0) outside the home rooms.
    const eng::Vec2& getFrontLayerHome() const { return frontLayerHome_; }

    void onEnter() override;
    void onExit() override;

protected:
    GameBGLayer() = default;

private:
    int house_ = 0;
    eng::Vec2 frontLayerHome_;
    eng::Ref<eng::EventListenerTouchOneByOne> listener_;
};
