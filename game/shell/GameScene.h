// The room host: one layer in one scene for as long as the player is in the
// rooms. It holds, by tag, the current house's background (11110), activity
// (11111), room overlay (11112), menu HUD (11113, z 10) and particle effect
// layer (11114, z 11), plus the untagged loading layer added first. Every
// house change goes through UpdateLayer::setLoading; the host builds the new
// house from the house table (shell/HouseTable.h). It also owns the back key
// and the panning of the shared home panorama.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/input/event_listener.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

class GameBGLayer;
class GameMain;
class GameMediator;
class MenuLayer;

class GameScene : public eng::Layer {
public:
    static constexpr int kBackgroundTag = 11110;
    static constexpr int kActivityTag = 11111;
    static constexpr int kOverlayTag = 11112;
    static constexpr int kMenuTag = 11113;
    static constexpr int kEffectTag = 11114;
    static constexpr int kPhotoTag = 11115;
    static constexpr int kMenuZ = 10;
    static constexpr int kEffectZ = 11;
    // Tag of the pan action on the background layer.
    static constexpr int kPanActionTag = 7301;

    // The room host on stage; reads null once it has gone.
    static eng::WeakRef<GameScene> gameScene;
    static int _houseIndex;
    // The house before the last real change (a reload leaves it).
    static int _lastHouseIndex;
    // The house that was current when the last switch was requested; -1 at start.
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
    // The home rooms 16, 4, 3, 15, 5, 8 (they share one background).
    static bool isHomeHouse(int house);

    // ---- the house on stage (each null when absent) ----------------------
    GameBGLayer* getBackground() const;
    eng::Node* getActivity() const { return getChildByTag(kActivityTag); }
    GameMain* getOverlay() const;
    MenuLayer* getMenu() const;

    // ---- operations --------------------------------------------------------
    // Pans the home panorama so that its spot `name` (in "tingliuquyu") is
    // centred; the activity's touches are off during the pan.
    void bgMove(const std::string& name);
    void setMenuButtonVisiable(bool visible);
    void createMenuLayer(bool flagA, bool flagB);
    // The HUD's arrows for the current house.
    void refreshMenu();
    // The two halves of a switch: take the old house down, build the new one.
    void replaceLayer();
    void initRoomContent();
    // The back key (key released).
    void onBackKey(int keyCode);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    ~GameScene() override;

    eng::Scene* getOwnScene() const { return scene_.get(); }

    // ---- state the HUD and the rooms read and write ----------------------
    // The two flags the HUD was built with; passed on with every touch.
    bool menuFlagA = true;
    bool menuFlagB = true;
    bool isKeyPressed = false;
    // A house switch is in progress; new requests are dropped.
    bool isSwitching = false;
    // Set by the HUD when the player walks home from the street; read by the
    // family tree.
    bool isHomeFromStreet = false;
    eng::WeakRef<eng::Node> loadingParent;
    // The next switch follows new content files (live reload): it rebuilds
    // the shared home background too and, once the old house is down,
    // purges the engine's cached data, so the new house loads the files
    // afresh. Cleared by that switch.
    bool reloadContent = false;

protected:
    GameScene() = default;

private:
    void buildActivity();
    void applySoundVolumes();

    eng::WeakRef<eng::Scene> scene_;
    eng::Ref<eng::EventListenerTouchOneByOne> touchListener_;
    eng::Ref<eng::EventListenerKeyboard> keyListener_;
};
