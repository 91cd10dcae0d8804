#include "neighborhood/StandInRoom.h"

#include "bridge/ADManager.h"
#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "framework/GameSoundManager.h"
#include "shell/GameBGLayer.h"
#include "shell/GameScene.h"
#include "state/GameData.h"

namespace {

struct StandInDef {
    int house;
    const char* spot;   // the panorama spot the room pans to; null outside home
    int openingScript;  // the dialogue the room opens on entering; -1 none
    bool pageStrip;     // the room has pages: give it an empty strip so the
                        // router's page intro runs and enables its touches
};
constexpr StandInDef kStandIns[] = {
    {3, "makeup", -1, true}, {4, "spa", 2, true},   {5, "dress", -1, false}, {8, "shop", -1, false},
    {6, nullptr, 6, false},  {7, nullptr, 7, false}, {9, nullptr, 10, false}, {10, nullptr, 1, false},
    {11, nullptr, 8, false}, {17, nullptr, 9, false},
};
constexpr int kSolvedPuzzleScript = 11;
constexpr const char* kSwingMusic = "rozez_idavezuv1.mp3";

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
    instance = this;
    const StandInDef* def = standInOf(house_);
    if (!def) {
        ENG_WARN("StandInRoom", "house %d has no stand-in behaviour; only the HUD leads on", house_);
        isTouchEnabled = true;
        return;
    }
    if (def->pageStrip && !getReaderUINode()) {
        eng::Node* layout = eng::Node::create();
        layout->setName("standin");
        eng::Node* strip = eng::Node::create();
        strip->setName("page");
        layout->addChild(strip);
        addChild(layout);
        setReaderUINode(layout);
    }
    GameScene* host = GameScene::gameScene.get();
    if (def->spot && host) host->bgMove(def->spot);

    eng::WeakRef<StandInRoom> self(this);
    switch (house_) {
        case 3:
            // The makeup table starts its pages after its own intro.
            runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::CallFunc::create([self] {
                if (StandInRoom* room = self.get()) room->onInitPage();
            })));
            break;
        case 4: {
            GameData* data = GameData::getInstance();
            if (!data->getIsMaskDuihua()) {
                data->setIsMaskDuihua(true);
                openDuihuaLater(def->openingScript, kIntroSeconds);
            } else if (host) {
                host->runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::CallFunc::create([self] {
                    StandInRoom* room = self.get();
                    if (!room) return;
                    if (eng::Node* player = room->getPlayerNode()) {
                        player->setOpacity(0);
                        player->setVisible(true);
                        player->runAction(eng::FadeIn::create(0.5f));
                    }
                    room->onInitPage();
                })));
            }
            break;
        }
        case 11:
            // The swing asks for its own ads and music.
            runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::CallFunc::create([] {
                ADManager::showBanner();
                ADManager::showCBInterstial();
                GameSoundManager::getInstance()->playBgSound(kSwingMusic);
            })));
            openDuihuaLater(def->openingScript, kIntroSeconds);
            break;
        default:
            if (def->openingScript >= 0) openDuihuaLater(def->openingScript, kIntroSeconds);
            break;
    }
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

bool StandInRoom::onTouchBeganVirtual(eng::Touch* touch) {
    // The toy room's stand-in puzzle is solved by a tap once its opening
    // dialogue is over.
    if (house_ != 9 || puzzleSolved_ || getChildByTag(UI_duihua::kTag)) return false;
    if (getNumberOfRunningActions() > 0) return false;  // the opening is still to come
    puzzleSolved_ = true;
    openDuihua(kSolvedPuzzleScript);
    return true;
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

void StandInRoom::enterShopAndOpenDuihua() {
    hookCalls.push_back("enterShopAndOpenDuihua");
    openDuihua(5);
}
