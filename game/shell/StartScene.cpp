/*
 * Brings up the title in stages: init() preloads the sounds and lays out the background and the
 * holder, then a short timer from onEnter() runs start(), which adds the input listeners and both
 * skeletons. The play button comes through buttonShow(), reached from the heroine's first
 * completion or from a fallback timer, whichever fires first. A tap on it spins the button and
 * ends in setLoading(). Nodes are kept as weak references, so the later steps look them up again
 * and stop when they are gone.
 */
#include "shell/StartScene.h"

#include "bridge/ADManager.h"
#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"

bool StartScene::_isNoStart = false;
bool StartScene::isSound = true;

namespace {

const char* const kPreloadedEffects[] = {
    "mianmo.mp3",     "tiedongxi.mp3", "liftbutton.mp3", "shower.mp3",      "buttonclothes.mp3", "buttonup.mp3",
    "takephotos.mp3", "buttonup.mp3",  "jianzi.mp3",     "fenpu.wav",       "jump.mp3",          "chuifengji.mp3",
    "naqiwupin.mp3",  "tupaomo.mp3",   "UIIn.mp3",       "UIOut.mp3",
};
const char* const kDoorBellVoices[] = {
    "menlang_Rozoz1.mp3", "menlang_Rozoz2.mp3", "menlang_Rozoz3.mp3", "menlang_Rozoz4.mp3",
    "menlang_zidov1.mp3", "menlang_zidov2.mp3", "menlang_zidov3.mp3",
};
// The springy pop-in of the play button, 0.125 s a step.
const float kPopScales[] = {1.1f, 0.9f, 1.06f, 0.94f, 1.02f, 0.98f, 1.0f};

constexpr eng::Vec2 kDesignCentre{384, 512};
// When the heroine cannot say when her intro ends (her skeleton is missing or
// damaged, or lacks "kaichang"), the play button comes after this long: a
// little longer than the intro the pack ships.
constexpr float kIntroFallbackSeconds = 1.5f;
constexpr eng::Vec2 kPlayButtonAt{408.5f, 365.5f};

}  // namespace

eng::Scene* StartScene::createScene(bool isNoStart) {
    // init() reads this flag while create() runs, so it has to be set first; a direct call to
    // create() uses whatever value was set last.
    _isNoStart = isNoStart;
    StartScene* layer = create();
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(layer);
    return scene;
}

StartScene* StartScene::create() {
    auto* layer = new StartScene();
    layer->init();
    layer->autorelease();
    return layer;
}

bool StartScene::init() {
    if (!eng::Layer::init()) return false;
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    for (const char* effect : kPreloadedEffects) audio->preloadEffect(effect);
    for (const char* voice : kDoorBellVoices) audio->preloadEffect(voice);
    idleCounter_ = 0;
    // A volume of 0 counts as not set yet and is filled from the audio engine; a nonzero value set
    // earlier is kept.
    if (GameOther::_volume == 0.0f) GameOther::_volume = audio->getEffectsVolume();
    if (_isNoStart) ADManager::hideBanner();
    eng::Node* background = GameReaderManager::getNodeReaderFile("bg_start.csb", "center", 2);
    addChild(background);
    background_ = background;
    eng::Node* holder = GameReaderManager::getNodeReaderFile("null.csb", "center", 0);
    addChild(holder);
    holder_ = holder;
    return true;
}

void StartScene::onEnter() {
    eng::Layer::onEnter();
    scheduleOnce([this](float) { start(); }, 0.05f, "StartScene.start");
}

void StartScene::start() {
    GameSoundManager::getInstance()->playBgSound("rozez_idavezuv2.mp3");
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    auto* touches = eng::EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touches->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        // Holds a reference to the layer until the handler returns, so it cannot be destroyed
        // halfway through its own callback.
        eng::Ref<StartScene> keep(this);
        onTitleTouchEnded(t);
    };
    touches->setSwallowTouches(false);
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [](eng::KeyCode code, eng::Event*) {
        if (code == eng::KeyCode::Back) ADManager::showAlert();
    };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    initAnimation();
}

// The heroine's clips are one-shots chained by her complete listener, while the title skeleton
// needs no listener: its intro is queued with a looping clip behind it.
void StartScene::initAnimation() {
    eng::Node* holder = holder_.get();
    if (!holder) return;
    SpineNode* heroine = SpineNode::createWithFile("kaichang_renwu.json", "kaichang_renwu.atlas", 1.0f);
    holder->addChild(heroine);
    heroine->addAnimation(0, "kaichang", false);
    heroine->setPosition(kDesignCentre);
    heroine->update(0);
    // The listener and the fallback timer share this weak reference, so a call that comes after
    // the layer has gone finds null and does nothing.
    eng::WeakRef<StartScene> self(this);
    heroine->setCompleteListener([self](eng::TrackEntry*) {
        if (StartScene* title = self.get()) title->onHeroineComplete();
    });
    heroine_ = heroine;
    // The button normally comes with the intro's completion; it must come
    // even when that never fires, or the title would be a dead end.
    const float introEnds =
        heroine->hasAnimation("kaichang") ? heroine->getAnimationDuration("kaichang") : kIntroFallbackSeconds;
    scheduleOnce([self](float) {
        if (StartScene* title = self.get()) title->buttonShow();
    }, introEnds, "StartScene.buttonAtTheLatest");

    SpineNode* title = SpineNode::createWithFile("kaichang.json", "kaichang.atlas", 1.0f);
    holder->addChild(title);
    title->addAnimation(0, "kaichang", false);
    title->addAnimation(0, "daiji", true);
    title->setPosition(kDesignCentre);
    title->update(0);
}

// Runs when a heroine clip ends and queues the next one, which keeps her idling without a loop.
// Completion 1 queues "daiji" and shows the button, 2 queues "daiji2", 3 sets the counter back to
// 0 and queues "daiji3", and the fourth counts as 1 again. The repeated buttonShow() calls return
// early while the button exists.
void StartScene::onHeroineComplete() {
    // The cast holds because initAnimation() is the one place that sets heroine_, and it stores a
    // SpineNode.
    auto* heroine = static_cast<SpineNode*>(heroine_.get());
    if (!heroine) return;
    ++idleCounter_;
    switch (idleCounter_) {
        case 1:
            heroine->addAnimation(0, "daiji", false);
            buttonShow();
            break;
        case 2: heroine->addAnimation(0, "daiji2", false); break;
        default:
            idleCounter_ = 0;
            heroine->addAnimation(0, "daiji3", false);
            break;
    }
}

// The button starts at scale 0 and runs through the seven pop scales in 0.875 s; a callback at the
// end of that sequence starts the breathing. The first check makes the later of the two callers
// harmless.
void StartScene::buttonShow() {
    if (playButton_.get()) return;
    eng::Node* holder = holder_.get();
    if (!holder) return;
    eng::Sprite* button = eng::Sprite::create("button_start.png");
    holder->addChild(button);
    button->setPosition(kPlayButtonAt);
    button->setScale(0);
    playButton_ = button;
    GameSoundManager::getInstance()->playEffect("tiedongxi.mp3");
    std::vector<eng::FiniteTimeAction*> steps;
    for (float s : kPopScales) steps.push_back(eng::ScaleTo::create(0.125f, s));
    eng::WeakRef<eng::Node> weakButton(button);
    steps.push_back(eng::CallFunc::create([weakButton] {
        eng::Node* b = weakButton.get();
        if (!b) return;
        // Next frame: breathe around the scale the pop-in ended at.
        b->scheduleOnce(
            [weakButton](float) {
                eng::Node* n = weakButton.get();
                if (!n) return;
                // s is 1.0, the last entry of kPopScales, so the button swells to 1.1 and back in
                // 3 s. Changing that last entry moves the breathing range with it.
                float s = n->getScale();
                n->runAction(eng::RepeatForever::create(
                    eng::Sequence::create(eng::ScaleTo::create(1.5f, s + 0.1f), eng::ScaleTo::create(1.5f, s))));
            },
            0.0f, "StartScene.breathe");
    }));
    button->runAction(eng::Sequence::create(steps));
}

// The opacity doubles as the pressed state: 255 lets a tap through, 254 looks the same but blocks
// the next one, so one hand-over starts. After the tap come 0.5 s of spin, 1 s of pause and 0.2 s
// of cover, about 1.7 s until the scene changes.
void StartScene::onTitleTouchEnded(eng::Touch* touch) {
    eng::Node* button = playButton_.get();
    if (!button || button->getOpacity() != 255) return;
    if (!GameOther::getIsClickNode(button, touch->getLocation(), false)) return;
    button->setOpacity(254);  // pressed: later taps are ignored
    GameSoundManager::getInstance()->playEffect("buttonup.mp3");
    eng::WeakRef<StartScene> self(this);
    button->runAction(eng::Sequence::create(eng::RotateBy::create(0.5f, 360), eng::DelayTime::create(1.0f),
                                            eng::CallFunc::create([self] {
                                                if (StartScene* title = self.get()) title->setLoading(kHomeIntroHouse);
                                            })));
}

void StartScene::setLoading(int house) {
    eng::Size win = GamePlatform::getWinSize();
    eng::Sprite* cover = eng::Sprite::create("loading.png");
    cover->setPosition(win.width / 2, win.height / 2);
    addChild(cover, 1000);
    cover->setScale(GameOther::getWindowBigScale());
    // The new scene is created inside the timer, not before it, so the cover has time to appear
    // before the room host is built.
    scheduleOnce(
        [house](float) { eng::Director::getInstance()->replaceScene(GameScene::createScene(house, false)); }, 0.2f,
        "StartScene.setLoading");
}

// Null before buttonShow() has made the button and after the button is gone.
eng::Sprite* StartScene::getPlayButton() { return static_cast<eng::Sprite*>(playButton_.get()); }
SpineNode* StartScene::getHeroine() { return static_cast<SpineNode*>(heroine_.get()); }
