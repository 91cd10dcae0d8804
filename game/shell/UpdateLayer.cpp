/*
 * Carries out a house change as two chained timers on the loading layer. setLoading() checks the
 * request, raises the host's isSwitching flag and records the new indices at once; showCover()
 * then puts up the cover, and its timer has the host rebuild the house and lowers the flag. Until
 * then further requests are dropped, so one change runs at a time. The host is looked up again at
 * each stage, since it may be gone when a timer fires.
 */
#include "shell/UpdateLayer.h"

#include <string>

#include "bridge/ADManager.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"
#include "shell/HouseTable.h"

eng::WeakRef<UpdateLayer> UpdateLayer::UpdateLayerInstance;
unsigned UpdateLayer::requestSerial_ = 0;

namespace {
constexpr const char* kCoverKey = "UpdateLayer.cover";
constexpr const char* kReplaceKey = "UpdateLayer.replace";
}  // namespace

UpdateLayer* UpdateLayer::create() {
    auto* layer = new UpdateLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool UpdateLayer::init() {
    if (!eng::Layer::init()) return false;
    UpdateLayerInstance = this;
    return true;
}

void UpdateLayer::setLoading(int house, float delay) {
    GameScene* host = GameScene::gameScene.get();
    UpdateLayer* layer = UpdateLayerInstance.get();
    ENG_FAIL_IF(!host || !layer, , "no room host on stage; switch to house %d dropped", house);
    ENG_FAIL_IF(!findHouseDef(house), , "house %d does not exist; switch dropped", house);
    if (host->isSwitching) return;
    // Raised after the checks, because the replace timer is what lowers it: a request dropped with
    // the flag up would block the ones after it.
    host->isSwitching = true;
    ENG_DEBUG("UpdateLayer", "GameScene::setLoading");
    ++requestSerial_;
    GameScene::selectHouseLastIndex = GameScene::_houseIndex;
    // Replaying a house leaves _lastHouseIndex alone: going from 3 to 5 and then to 5 again keeps
    // it at 3, while selectHouseLastIndex becomes 5.
    if (house != GameScene::_houseIndex) GameScene::_lastHouseIndex = GameScene::_houseIndex;
    GameScene::_houseIndex = house;
    host->loadingParent = host;
    layer->scheduleOnce([layer](float) { layer->showCover(); }, delay < 0 ? 0 : delay, kCoverKey);
}

void UpdateLayer::showCover() {
    ENG_DEBUG("UpdateLayer", "530");
    ADManager::hideBanner();
    GameScene* host = GameScene::gameScene.get();
    eng::Node* parent = host ? host->loadingParent.get() : nullptr;
    ENG_DEBUG("UpdateLayer", "533");
    if (parent) {
        eng::Sprite* cover = eng::Sprite::create("loading.png");
        cover->setName("setloading");
        eng::Size win = GamePlatform::getWinSize();
        cover->setPosition(win.width / 2, win.height / 2);
        ENG_DEBUG("UpdateLayer", "539");
        parent->addChild(cover);
        cover->setScale(GameOther::getWindowBigScale());
        cover->runAction(eng::Sequence::create(eng::DelayTime::create(kCoverSeconds), eng::RemoveSelf::create()));
        ENG_DEBUG("UpdateLayer", "546");
    }
    // Scheduled outside the block above, so the change still completes and the flag is lowered
    // when the host has no loadingParent to hold the cover.
    scheduleOnce(
        [](float) {
            ENG_DEBUG("UpdateLayer", "555");
            GameScene* host = GameScene::gameScene.get();
            if (!host) return;
            // Keeps the host alive through replaceLayer(), because its flag is written afterwards.
            eng::Ref<GameScene> keep(host);
            host->replaceLayer();
            host->isSwitching = false;
        },
        kCoverSeconds, kReplaceKey);
}

void UpdateLayer::delayToShowCB(float seconds) {
    UpdateLayer* layer = UpdateLayerInstance.get();
    ENG_FAIL_IF(!layer, , "no loading layer on stage; interstitial dropped");
    // Each request is its own timer: a second one must not cancel the first.
    std::string key = "UpdateLayer.cb" + std::to_string(layer->cbTimers_++);
    layer->scheduleOnce([](float) { ADManager::showCBInterstial(); }, seconds < 0 ? 0 : seconds, key);
}
