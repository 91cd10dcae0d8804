/*
 * Runs the hall scene as a fixed timeline that onRun starts in one go: actions on the layout's
 * nodes move the butler, his blink and the bubble, and two one-shot timers on the room play the
 * voice and leave for the street. The parts do not wait for one another; they agree only through
 * their durations, so a change to one means checking the others.
 */
#include "neighborhood/UI_guanjia.h"

#include "engine/actions/actions.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "shell/GameScene.h"
#include "shell/UpdateLayer.h"

namespace {

struct HallVoice {
    int house;
    const char* voice;
};
constexpr HallVoice kHallVoices[] = {{12, "guanjia1.mp3"}, {13, "guanjia2.mp3"}, {14, "guanjia3.mp3"}};

eng::Node* childOf(eng::Node* layout, const char* name) {
    return GameReaderManager::findRoomNode(layout, name, "butlers' hall");
}

}  // namespace

UI_guanjia* UI_guanjia::create() {
    auto* layer = new UI_guanjia();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

const char* UI_guanjia::voiceOf(int house) {
    for (const HallVoice& v : kHallVoices)
        if (v.house == house) return v.voice;
    return nullptr;
}

void UI_guanjia::onEnter() {
    onRun();
    ButtonMediator::onEnter();
}

void UI_guanjia::onExit() {
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

void UI_guanjia::onRun() {
    instance = this;
    eng::Node* layout = getReaderUINode();
    if (eng::Node* butler = childOf(layout, "guanjia")) {
        eng::Vec2 home = butler->getPosition();
        // Starts him one scaled width left of the origin: 400 points wide at a layout scale of 0.5
        // gives x = -200. His layout position is read first because the slide ends there.
        butler->setPositionX(-(butler->getContentSize().width * layout->getScaleX()));
        butler->runAction(eng::EaseBackOut::create(eng::MoveTo::create(1.0f, home)));
    }
    if (eng::Node* eyes = childOf(layout, "biyan")) {
        eyes->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::DelayTime::create(2.0f), eng::Show::create(), eng::DelayTime::create(0.1f), eng::Hide::create())));
    }
    if (eng::Node* bubble = childOf(layout, "guanjiashuo")) {
        bubble->setScale(0);
        // 1.0 + 0.5 + 13.0 s adds up to kStreetAfter. The last delay changes nothing on screen;
        // the timer below does the leaving.
        bubble->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::Show::create(),
                                                eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, 1.0f)),
                                                eng::DelayTime::create(13.0f)));
    }
    // Copied now, so the voice fits the hall that was entered even if the index changes in the
    // second before it plays.
    const int house = GameScene::_houseIndex;
    scheduleOnce(
        [house](float) {
            if (const char* voice = voiceOf(house)) GameSoundManager::getInstance()->playEffect(voice);
        },
        kVoiceAfter, "UI_guanjia.voice");
    scheduleOnce([](float) { UpdateLayer::setLoading(1, 0); }, kStreetAfter, "UI_guanjia.street");
}
