/*
 * Keeps one scene on stage and swaps the house inside it. createScene() stores the house number,
 * and init() adds the loading layer and the HUD before initRoomContent() builds the rest: arrows,
 * background, overlay and, from the house table, the activity with its music and ads. On a switch
 * replaceLayer() removes the old layers by tag and runs the same initRoomContent(), so _houseIndex
 * must already name the new house; the loading layer and the HUD stay. The activity's touch flag
 * gates the back key, and bgMove() turns it off while it pans.
 */
#include "shell/GameScene.h"

#include "bridge/ADManager.h"
#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/layout/layout_loader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/skeleton/skeleton_node.h"
#include "framework/ButtonMediator.h"
#include "framework/GameEffectLayer.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "shell/GameBGLayer.h"
#include "shell/GameMain.h"
#include "shell/HouseTable.h"
#include "shell/MenuLayer.h"
#include "shell/RoomHooks.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"

eng::WeakRef<GameScene> GameScene::gameScene;
int GameScene::_houseIndex = 0;
int GameScene::_lastHouseIndex = 0;
int GameScene::selectHouseLastIndex = -1;
bool GameScene::isrefresh = false;
float GameScene::menuOffY = 0.0f;

namespace {

constexpr int kHomeHouses[] = {16, 4, 3, 15, 5, 8};
constexpr int kWardrobeDoorTag = 199;  // the door skeleton the makeup table leaves
constexpr int kDoorCoverTag = 99;
constexpr int kTitleHouse = 0;         // "back to the title" in the table below

struct BackStep {
    int from;
    int to;
};
// One press takes one step: 8 leads to 5, then to 3, 4 and 15. Houses 15 and 16 have no row, so
// from them the key goes to the title.
constexpr BackStep kBackTable[] = {
    {1, 15}, {4, 15}, {3, 4}, {5, 3}, {8, 5},
    {6, 1},  {7, 1},  {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {17, 1},
};

int backTarget(int from) {
    for (const BackStep& step : kBackTable)
        if (step.from == from) return step.to;
    return kTitleHouse;
}

// The flag that gates the back key: the router's, or the one a room without
// the router answers with. Null when the activity has neither.
bool* touchEnabledOf(eng::Node* activity) {
    // The router comes first, so an activity that is both a ButtonMediator and a RoomHooks is
    // gated by the router's flag. A null activity fails both casts and gives null.
    if (auto* router = dynamic_cast<ButtonMediator*>(activity)) return &router->isTouchEnabled;
    if (auto* hooks = dynamic_cast<RoomHooks*>(activity)) return hooks->touchEnabledFlag();
    return nullptr;
}

void setTouchEnabled(eng::Node* activity, bool on) {
    if (bool* flag = touchEnabledOf(activity)) *flag = on;
}

}  // namespace

// ---- factory and lifecycle ---------------------------------------------------

GameScene* GameScene::create() {
    auto* layer = new GameScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

eng::Scene* GameScene::createScene(int house, bool refresh) {
    // Both statics are set before create(), because init() builds the first house at once and
    // reads _houseIndex on the way.
    _houseIndex = house;
    isrefresh = refresh;
    GameScene* host = create();
    eng::Scene* scene = eng::Scene::createWithPhysics();
    ENG_FAIL_IF(!host || !scene, scene, "room host could not be made");
    scene->addChild(host);
    // Set only after init() has built the first house, so getOwnScene() is still null while that
    // house is being made.
    host->scene_ = scene;
    return scene;
}

bool GameScene::init() {
    if (!eng::Layer::init()) return false;
    gameScene = this;
    isKeyPressed = false;
    isSwitching = false;
    isHomeFromStreet = false;
    selectHouseLastIndex = -1;
    addChild(UpdateLayer::create());
    loadingParent = this;
    // The HUD must exist before initRoomContent(), whose refreshMenu() finds it by tag to set the
    // arrows for the first house.
    createMenuLayer(true, true);
    initRoomContent();
    return true;
}

GameScene::~GameScene() = default;

void GameScene::onEnter() {
    eng::Layer::onEnter();
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    // The host takes every touch no room swallowed, so nothing goes stray.
    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode, eng::Event*) { isKeyPressed = true; };
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event*) {
        // The key may replace the whole scene and so release the host; this reference keeps it
        // alive until the handler returns.
        eng::Ref<GameScene> keep(this);
        onBackKey(static_cast<int>(code));
    };
    // onExit() clears both, so they are set here only after an enter without an exit. Dropping the
    // old pair keeps one key release from being handled twice.
    if (touchListener_) dispatcher->removeEventListener(touchListener_.get());
    if (keyListener_) dispatcher->removeEventListener(keyListener_.get());
    dispatcher->addEventListenerWithSceneGraphPriority(touch, this);
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    touchListener_ = touch;
    keyListener_ = keys;
}

void GameScene::onExit() {
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    if (touchListener_) dispatcher->removeEventListener(touchListener_.get());
    if (keyListener_) dispatcher->removeEventListener(keyListener_.get());
    touchListener_ = nullptr;
    keyListener_ = nullptr;
    eng::Layer::onExit();
}

// ---- lookups -------------------------------------------------------------------

eng::Node* GameScene::getMenuLayerNode() {
    GameScene* host = gameScene.get();
    return host ? host->getChildByTag(kMenuTag) : nullptr;
}

bool GameScene::isHomeHouse(int house) {
    for (int h : kHomeHouses)
        if (h == house) return true;
    return false;
}

GameBGLayer* GameScene::getBackground() const { return dynamic_cast<GameBGLayer*>(getChildByTag(kBackgroundTag)); }
GameMain* GameScene::getOverlay() const { return dynamic_cast<GameMain*>(getChildByTag(kOverlayTag)); }
MenuLayer* GameScene::getMenu() const { return dynamic_cast<MenuLayer*>(getChildByTag(kMenuTag)); }

// ---- HUD -------------------------------------------------------------------------

void GameScene::setMenuButtonVisiable(bool visible) {
    if (MenuLayer* menu = getMenu()) menu->setVisible(visible);
}

void GameScene::createMenuLayer(bool flagA, bool flagB) {
    menuFlagA = flagA;
    menuFlagB = flagB;
    MenuLayer* menu = MenuLayer::create();
    addChild(menu, kMenuZ);
    // initData() empties the HUD's fields, then menuButton() with a null touch builds the
    // pictures. The other order would lose the references to what was just built.
    menu->initData();
    menu->setTag(kMenuTag);
    menu->menuButton(nullptr, false, flagA, flagB);
}

void GameScene::refreshMenu() {
    MenuLayer* menu = getMenu();
    if (!menu) return;
    ENG_DEBUG("GameScene", "menuLayerInstance1:%p", static_cast<void*>(menu));
    menu->refreshForHouse(_houseIndex);
}

// ---- switching -------------------------------------------------------------------

void GameScene::replaceLayer() {
    ENG_DEBUG("GameScene", "562");
    GameSoundManager::getInstance()->stopAllEffect();
    // The panorama stays only when the house left and the house entered are both home rooms: 3 to
    // 5 keeps it, 1 to 15 and 16 to 1 do not.
    bool keepBackground = !reloadContent && isHomeHouse(_houseIndex) && isHomeHouse(selectHouseLastIndex);
    if (!keepBackground) {
        ENG_DEBUG("GameScene", "577");
        removeChildByTag(kBackgroundTag);
    }
    ENG_DEBUG("GameScene", "583");
    removeChildByTag(kActivityTag);
    ENG_DEBUG("GameScene", "594");
    removeChildByTag(kOverlayTag);
    ENG_DEBUG("GameScene", "600");
    removeChildByTag(kEffectTag);
    ENG_DEBUG("GameScene", "602");
    if (reloadContent) {
        reloadContent = false;
        eng::Director::getInstance()->purgeCachedData();
    }
    initRoomContent();
}

void GameScene::initRoomContent() {
    ENG_DEBUG("GameScene", "133");
    // Comes before the activity is made, so this refresh cannot undo what a room does to the HUD
    // during its own setup.
    refreshMenu();
    eng::TextureCache::getInstance()->addImage("getfree.png");

    // The wardrobe door the makeup table left on the shared panorama closes
    // behind the player on the way to the wardrobe, and goes otherwise.
    if (GameBGLayer* bg = getBackground()) {
        if (_houseIndex == 5 && _lastHouseIndex == 3) {
            if (auto* door = dynamic_cast<eng::SkeletonNode*>(bg->getChildByTag(kWardrobeDoorTag)))
                door->setAnimation(0, "guanmen", true);
            bg->removeChildByTag(kDoorCoverTag);
        } else {
            bg->removeChildByTag(kWardrobeDoorTag);
        }
    }

    ENG_DEBUG("GameScene", "156");
    // A background still here in a home house is the one replaceLayer() kept, and it is reused. On
    // the first build there is none, so one is created.
    if (!(isHomeHouse(_houseIndex) && getBackground())) {
        removeChildByTag(kBackgroundTag);
        GameBGLayer* bg = GameBGLayer::create(_houseIndex);
        addChild(bg, 0, kBackgroundTag);
    }

    if (_houseIndex == 8) {
        eng::Node* root = getBackground() ? getBackground()->getLayoutRoot() : nullptr;
        eng::Node* file = eng::LayoutLoader::load("wupin.csb");
        eng::Node* items = file ? file->findDescendantByName("wupin") : nullptr;
        if (file && !items) eng::reportMissingAsset(eng::AssetKind::Node, "wupin", "wupin.csb");
        if (root && items) {
            // removeFromParent() drops the old parent's reference, which may be the last, so this
            // one holds the node until root has taken it.
            eng::Ref<eng::Node> keep(items);
            items->removeFromParent();
            while (eng::Node* old = root->getChildByName("wupin")) old->removeFromParent();
            // The loop above has cleared what earlier visits left on the kept panorama; without it
            // each return to house 8 would stack another set.
            root->addChild(items);
        }
    }

    ENG_DEBUG("GameScene", "167");
    GameMain* overlay = GameMain::create();
    addChild(overlay, 0, kOverlayTag);

    buildActivity();
    applySoundVolumes();
    ENG_DEBUG("GameScene", "459");
}

void GameScene::buildActivity() {
    const HouseDef* def = findHouseDef(_houseIndex);
    // The previous effect layer left with the old house, so the static pointer is cleared before
    // this house asks for its own.
    GameEffectLayer::_s_instance = nullptr;
    GameEffectLayer* effects = GameEffectLayer::getInstance();
    addChild(effects, kEffectZ, kEffectTag);
    // The effect layer is already in place, so a house without a row or a factory still has its
    // background, overlay and effects.
    if (!def || !def->createActivity) {
        ENG_WARN("GameScene", "house %d has no activity; the room stays empty", _houseIndex);
        return;
    }
    ENG_DEBUG("GameScene", "177 %s", def->activityName);
    GameMediator* activity = def->createActivity();
    if (!activity) {
        ENG_WARN("GameScene", "the activity of house %d (%s) could not be made", _houseIndex, def->activityName);
        return;
    }
    if (def->pages > 0) {
        if (auto* router = dynamic_cast<ButtonMediator*>(activity)) router->setPageMaxNum(def->pages);
    }
    activity->setTag(kActivityTag);
    GameMain* overlay = getOverlay();
    eng::Node* main = overlay ? overlay->getMainNode() : nullptr;
    // The street's row says None and gets no layout. For the other two kinds the setter is called
    // even when main is null.
    if (def->overlay == OverlayHandOver::PlayerNode)
        activity->setPlayerNode(main);
    else if (def->overlay == OverlayHandOver::LayoutNode)
        activity->setReaderUINode(main);
    if (def->music) GameSoundManager::getInstance()->playBgSound(def->music);
    if (def->banner) ADManager::showBanner();
    if (def->cbAfter >= 0) UpdateLayer::delayToShowCB(def->cbAfter);
    if (def->admob) ADManager::showAmobInterstial();
    if (def->bannerAndAdmobAfter >= 0) {
        // The timer belongs to the host, not to the activity, so removing the activity does not
        // cancel it.
        scheduleOnce(
            [](float) {
                ADManager::showBanner();
                ADManager::showAmobInterstial();
            },
            def->bannerAndAdmobAfter, "GameScene.lateAds");
    }
    ENG_DEBUG("GameScene", "196");
    // Added last, so the page count, the layout and the tag are set before the activity enters.
    // Until this line getActivity() returns null.
    addChild(activity, 0, kActivityTag);
}

void GameScene::applySoundVolumes() {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    if (StartScene::isSound) {
        ENG_DEBUG("GameScene", "250: sound = true");
        audio->setEffectsVolume(GameOther::_volume);
        audio->setBackgroundMusicVolume(GameOther::bgVolume);
    } else {
        ENG_DEBUG("GameScene", "254: sound = false");
        audio->setEffectsVolume(0);
        audio->setBackgroundMusicVolume(0);
    }
    ENG_DEBUG("GameScene", "481");
}

// ---- back key and panning ----------------------------------------------------

void GameScene::onBackKey(int keyCode) {
    // A release counts only if this host also saw the press, so letting go of a key that was
    // pressed before the scene came up does nothing.
    if (!isKeyPressed) return;
    eng::Scene* scene = scene_.get();
    if (scene && scene->getChildByTag(kPhotoTag)) return;
    isKeyPressed = false;
    if (keyCode != static_cast<int>(eng::KeyCode::Back)) return;
    eng::Node* activity = getActivity();
    bool* enabled = touchEnabledOf(activity);
    // A room without a flag, or with its flag off, ignores the key. The flag goes off before the
    // step is taken, so a second press during the loading is dropped.
    if (!enabled || !*enabled) return;
    *enabled = false;
    int to = backTarget(_houseIndex);
    if (to == kTitleHouse) {
        eng::Director::getInstance()->replaceScene(StartScene::createScene(true));
        return;
    }
    UpdateLayer::setLoading(to, 0);
}

void GameScene::bgMove(const std::string& name) {
    eng::Node* activity = getActivity();
    setTouchEnabled(activity, false);
    GameBGLayer* bg = getBackground();
    eng::Node* root = bg ? bg->getLayoutRoot() : nullptr;
    eng::Node* spots = root ? root->getChildByName("tingliuquyu") : nullptr;
    eng::Node* spot = spots ? spots->getChildByName(name) : nullptr;
    // For houses 3 and 4 neither path below turns the touches back on; their flag stays off until
    // other code sets it.
    bool selfEnabling = _houseIndex == 3 || _houseIndex == 4;
    if (!spot) {
        // A room whose spot is missing must not stay deaf for good.
        if (root) eng::reportMissingAsset(eng::AssetKind::Node, spots ? name : "tingliuquyu", root->getName());
        if (!selfEnabling) setTouchEnabled(activity, true);
        return;
    }
    // The layer moves to (384 - x) * s: a spot at x 384 brings it to 0, one at x 1000 with scale
    // 1.5 to -924. Its y is kept.
    float x = spot->getPositionX();
    float s = root->getScaleX();
    // The pan runs on the background, which can outlive the activity. The weak reference then
    // reads null, and setTouchEnabled() does nothing with null.
    eng::WeakRef<eng::Node> room(activity);
    // Stopping an unfinished pan also drops its callback, so two moves never pull at the layer
    // together and the touches wait for the newer one.
    bg->stopActionByTag(kPanActionTag);
    eng::Action* pan = bg->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.5f), eng::EaseSineIn::create(eng::MoveTo::create(1.0f, {(384 - x) * s, bg->getPositionY()})),
        eng::CallFunc::create([room, selfEnabling] {
            if (!selfEnabling) setTouchEnabled(room.get(), true);
        })));
    pan->setTag(kPanActionTag);
}
