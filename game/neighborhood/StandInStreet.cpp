/*
 * Shows the three neighbour houses on one fixed screen and turns a tap into the loading of one of
 * their rooms. Entering loads the layout once and then runs the reveal, which moves at most one
 * newly unlocked house to open and holds taps back while its cover is still grey. A tap goes
 * through chooseHouse, which checks the house state, draws a room by affection and hands its
 * number to UpdateLayer. chosen_ stays set after that, so this object takes no second choice.
 */
#include "neighborhood/StandInStreet.h"

#include <string>

#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/input/touch.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "neighborhood/StreetHouseChoice.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"

namespace {

constexpr const char* kLayout = "street_standin.csb";
constexpr int kOpen = 2;
constexpr int kUnlockedUnseen = 1;

int neighbourState(int k) {
    GameData* data = GameData::getInstance();
    switch (k) {
        case 1: return data->getIsNeighborOpen1();
        case 2: return data->getIsNeighborOpen2();
        case 3: return data->getIsNeighborOpen3();
        default: return 0;
    }
}

void setNeighbourState(int k, int state) {
    GameData* data = GameData::getInstance();
    switch (k) {
        case 1: data->setIsNeighborOpen1(state); break;
        case 2: data->setIsNeighborOpen2(state); break;
        case 3: data->setIsNeighborOpen3(state); break;
        default: break;
    }
}

MenuLayer* hud() {
    GameScene* host = GameScene::gameScene.get();
    return host ? host->getMenu() : nullptr;
}

}  // namespace

StandInStreet* StandInStreet::create() {
    auto* layer = new StandInStreet();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void StandInStreet::onEnter() {
    onRun();
    ButtonMediator::onEnter();
}

void StandInStreet::onExit() {
    // Another activity may have put itself in instance by now, so it is cleared only while it
    // still points here.
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

eng::Node* StandInStreet::getHouseArea(int k) {
    eng::Node* layout = getReaderUINode();
    return layout ? layout->getChildByName("jiejingtouch_" + std::to_string(k)) : nullptr;
}

eng::Node* StandInStreet::coverOf(int k) {
    eng::Node* layout = getReaderUINode();
    eng::Node* covers = layout ? layout->getChildByName("heibaifangzi") : nullptr;
    // Houses count from 1 and children from 0, so house 3 is child 2. A number outside 1 to the
    // child count gives null.
    if (!covers || k < 1 || static_cast<size_t>(k) > covers->getChildrenCount()) return nullptr;
    return covers->getChildren()[static_cast<size_t>(k - 1)].get();
}

void StandInStreet::onRun() {
    instance = this;
    if (!getReaderUINode()) {
        eng::Node* layout = GameReaderManager::getNodeReaderFile(kLayout, "bottom", 3);
        addChild(layout);
        setReaderUINode(layout);
        for (int k = 1; k <= 3; ++k)
            if (!getHouseArea(k)) eng::reportMissingAsset(eng::AssetKind::Node, "jiejingtouch_" + std::to_string(k), kLayout);
        if (!layout->getChildByName("heibaifangzi")) eng::reportMissingAsset(eng::AssetKind::Node, "heibaifangzi", kLayout);
    }
    reveal();
}

void StandInStreet::reveal() {
    int revealed = 0;
    for (int k = 1; k <= 3; ++k) {
        if (neighbourState(k) == kUnlockedUnseen) {
            // Stored as open before the fade, so the same house is not revealed twice. The break
            // leaves a second unlocked house in its old state, covered until a later visit.
            setNeighbourState(k, kOpen);
            revealed = k;
            break;
        }
    }
    for (int k = 1; k <= 3; ++k) {
        eng::Node* cover = coverOf(k);
        if (!cover) continue;
        // The revealed house already counts as open here; without the first test its cover would
        // vanish at once instead of fading.
        cover->setVisible(k == revealed || neighbourState(k) != kOpen);
    }
    if (!revealed) return;
    revealing_ = true;
    eng::WeakRef<StandInStreet> self(this);
    // Runs on the street and not on the cover, so taps come back even when the cover is absent.
    runAction(eng::Sequence::create(eng::DelayTime::create(kRevealSeconds), eng::CallFunc::create([self] {
        if (StandInStreet* street = self.get()) street->revealing_ = false;
    })));
    if (eng::Node* cover = coverOf(revealed)) {
        cover->setOpacity(255);
        // The wait matches the one above, so taps are accepted again as the half-second fade
        // begins.
        cover->runAction(eng::Sequence::create(eng::DelayTime::create(kRevealSeconds), eng::FadeOut::create(0.5f),
                                               eng::Hide::create()));
    }
}

bool StandInStreet::onTouchBeganVirtual(eng::Touch* touch) {
    if (!touch) return false;
    // Claims the touch but does nothing with it.
    if (chosen_ || revealing_) return true;
    for (int k = 1; k <= 3; ++k) {
        if (!GameOther::getIsClickNode(getHouseArea(k), touch->getLocation(), false)) continue;
        chooseHouse(k);
        return true;
    }
    return false;
}

void StandInStreet::chooseHouse(int k) {
    if (chosen_ || k < 1 || k > 3) return;
    if (neighbourState(k) != kOpen) {
        // Neighbour 1 opens on the first visit; the others need affection.
        if (k != 1)
            if (MenuLayer* menu = hud()) menu->youshanduAlertShowOrHide(true);
        return;
    }
    GameSoundManager::getInstance()->playEffect("UIIn.mp3");
    const int r = GamePlatform::randomInt(0, 99);
    // With affection 50, a draw of 40 on house 2 falls in the middle band and gives 17.
    const int house = streetHouseOf(k, streetBandOf(r, GameData::getInstance()->getYoushanduCount()));
    chosen_ = true;
    isTouchEnabled = false;
    if (MenuLayer* menu = hud()) menu->setButtonShow(false);
    UpdateLayer::setLoading(house, 0);
}
