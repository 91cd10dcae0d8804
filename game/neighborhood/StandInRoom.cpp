#include "neighborhood/StandInRoom.h"

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "shell/GameBGLayer.h"
#include "shell/GameScene.h"

StandInRoom* StandInRoom::create() {
    auto* layer = new StandInRoom();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->house_ = GameScene::_houseIndex;
    layer->autorelease();
    return layer;
}

void StandInRoom::onEnter() {
    onRun();
    ButtonMediator::onEnter();
}

void StandInRoom::onExit() {
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

void StandInRoom::onRun() {
    // Every house has its own room now; the stand-in only lets the HUD lead
    // on (and records the hooks, which the shell's tests use).
    instance = this;
    ENG_WARN("StandInRoom", "house %d has no stand-in behaviour; only the HUD leads on", house_);
    isTouchEnabled = true;
}

void StandInRoom::openDuihua(int script) {
    if (getChildByTag(UI_duihua::kTag)) return;
    UI_duihua::createDuihuaNode(this, script);
}

void StandInRoom::openDuihuaLater(int script, float seconds) {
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
        float x = (384 - door->getPositionX()) * root->getScaleX();
        bg->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f),
                                            eng::EaseSineIn::create(eng::MoveTo::create(1.0f, {x, bg->getPositionY()}))));
    }
    openDuihua(4);
}
