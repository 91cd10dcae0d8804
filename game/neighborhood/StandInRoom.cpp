/*
 * Runs a simple room driven by a table that maps a house number to an optional pan target and an
 * opening dialogue. Entering the room publishes it as the shared instance, then looks up its house
 * and queues the dialogue after a delay. The later hooks log their names in hookCalls, and two of
 * them open a further dialogue.
 */
#include "neighborhood/StandInRoom.h"

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "shell/GameBGLayer.h"
#include "shell/GameScene.h"

namespace {

struct StandInDef {
    int house;
    const char* spot;   // the panorama spot the room pans to; null outside home
    int openingScript;  // the dialogue the room opens on entering; -1 none
};
constexpr StandInDef kStandIns[] = {
    {6, nullptr, 6}, {10, nullptr, 1},
};

// Returns null for a house without a row, so callers must check.
const StandInDef* standInOf(int house) {
    for (const StandInDef& d : kStandIns)
        if (d.house == house) return &d;
    return nullptr;
}

}  // namespace

StandInRoom* StandInRoom::create() {
    auto* layer = new StandInRoom();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // The house is read once here; a later change of the scene's index does not affect this room.
    layer->house_ = GameScene::_houseIndex;
    layer->autorelease();
    return layer;
}

void StandInRoom::onEnter() {
    onRun();
    ButtonMediator::onEnter();
}

void StandInRoom::onExit() {
    // Clears the pointer only if it is still ours, so a room that entered meanwhile stays
    // registered.
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

void StandInRoom::onRun() {
    instance = this;
    const StandInDef* def = standInOf(house_);
    if (!def) {
        ENG_WARN("StandInRoom", "house %d has no stand-in behaviour; only the HUD leads on", house_);
        isTouchEnabled = true;
        return;
    }
    GameScene* host = GameScene::gameScene.get();
    if (def->spot && host) host->bgMove(def->spot);

    if (def->openingScript >= 0) openDuihuaLater(def->openingScript, kIntroSeconds);
}

void StandInRoom::openDuihua(int script) {
    // A request made while a dialogue is up is dropped, not queued.
    if (getChildByTag(UI_duihua::kTag)) return;
    UI_duihua::createDuihuaNode(this, script);
}

void StandInRoom::openDuihuaLater(int script, float seconds) {
    // Held weakly, so the pending callback does not keep the room alive.
    eng::WeakRef<StandInRoom> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::CallFunc::create([self, script] {
        if (StandInRoom* room = self.get()) room->openDuihua(script);
    })));
}

// ---- hooks ------------------------------------------------------------------------

void StandInRoom::enterMakeupAndOpenDuihua() {
    hookCalls.push_back("enterMakeupAndOpenDuihua");
    openDuihua(3);
}

void StandInRoom::decodePrintScreenFace() { hookCalls.push_back("decodePrintScreenFace"); }

void StandInRoom::enterDressupAndOpenDoorAnimation() {
    hookCalls.push_back("enterDressupAndOpenDoorAnimation");
    GameScene* host = GameScene::gameScene.get();
    GameBGLayer* bg = host ? host->getBackground() : nullptr;
    eng::Node* root = bg ? bg->getLayoutRoot() : nullptr;
    eng::Node* spots = root ? root->getChildByName("tingliuquyu") : nullptr;
    if (eng::Node* door = spots ? spots->getChildByName("makeup_door") : nullptr) {
        // With scale 1 and the door at 1000, x is -616, which brings the door to 384.
        float x = (384 - door->getPositionX()) * root->getScaleX();
        bg->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f),
                                            eng::EaseSineIn::create(eng::MoveTo::create(1.0f, {x, bg->getPositionY()}))));
    }
    // Opens at once, before the pan starts, and even when no door was found.
    openDuihua(4);
}
