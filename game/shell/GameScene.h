// The room host: one layer in one scene for as long as the player is in the
// rooms. It holds the current house's background (tag 11110), activity
// (11111), room overlay (11112), menu HUD (11113) and particle effect layer
// (11114).
//
// PLACEHOLDER: this minimal host only carries the statics and the factory the
// title, the bridge and the activity framework use. The room-host owner
// replaces it with the full house switching; keep the names below.
#pragma once

#include "engine/core/ref.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"


class GameScene : public eng::Layer {
public:
    static constexpr int kBackgroundTag = 11110;
    static constexpr int kActivityTag = 11111;
    static constexpr int kOverlayTag = 11112;
    static constexpr int kMenuTag = 11113;
    static constexpr int kEffectTag = 11114;
    static constexpr int kPhotoTag = 11115;

    // The room host on stage; reads null once it has gone.
    static eng::WeakRef<GameScene> gameScene;
    static int _houseIndex;
    static int _lastHouseIndex;
    static int selectHouseLastIndex;
    static bool isrefresh;
    // The HUD's vertical offset, set by the banner callback; never reset.
    static float menuOffY;

    // Sets the current house, makes the room host and wraps it in a new
    // scene with a physics world. Returns the (autoreleased) scene.
    static eng::Scene* createScene(int house, bool refresh);
    static GameScene* create();

    // The menu HUD of the room host on stage (child tag 11113), or null.
    static eng::Node* getMenuLayerNode();
    // The home rooms (they share one background).
    static bool isHomeHouse(int house);

    // The two flags the HUD was built with; passed on with every touch.
    bool menuFlagA = true;
    bool menuFlagB = true;

    bool init() override;
    ~GameScene() override;

    eng::Scene* getOwnScene() const { return scene_.get(); }

protected:
    GameScene() = default;

private:
    eng::WeakRef<eng::Scene> scene_;
};
