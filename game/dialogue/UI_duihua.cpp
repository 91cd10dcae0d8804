/*
 * Plays one conversation over a room: figures fade in, bubbles grow and clips start line by line,
 * then the room moves on. createDuihuaNode stores the script and layout name, onEnter loads the
 * layout and fills the queues, and duihuaLogic sets a timer for each remaining line. A step
 * removes the front of the speaker, bubble and voice queues, while durations stay whole and are
 * read by lineIndex. Timers, advancing taps and the skip button all lead to playerMoveInOrOut,
 * which calls finish when no speaker is left; finish starts the closing fade and the room's
 * continuation.
 */
#include "dialogue/UI_duihua.h"

#include <algorithm>
#include <iterator>

#include "dialogue/DuihuaScript.h"
#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "framework/ButtonMediator.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "platform/GamePlatform.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/RoomHooks.h"
#include "shell/UpdateLayer.h"

// The number of the script last asked for. A running layer goes by its own script_, so a later
// request does not change it.
int UI_duihua::duihuaType = 0;

namespace {

constexpr const char* kFrameName = "dikuang_wanju_lin3";
constexpr const char* kSkipPicture = "skip_chushi.png";
constexpr eng::Vec2 kSkipAt{670, 320};
constexpr float kStep = 0.5f;  // fades, bubble growth and waits

// ---- continuations ---------------------------------------------------------------

RoomHooks* hooksOf(eng::Node* activity) { return dynamic_cast<RoomHooks*>(activity); }

// The overlay's main node fades in over half a second, and only then does the room get onInitPage;
// without that node the pages start at once. The room is held weakly, so one that is gone by then
// gets no call.
void startSpaPages(eng::Node* parent) {
    GameMain* overlay = GameMain::gameMainInstance.get();
    eng::Node* main = overlay ? overlay->getMainNode() : nullptr;
    eng::WeakRef<eng::Node> room(parent);
    auto startPages = [room] {
        if (auto* router = dynamic_cast<ButtonMediator*>(room.get())) router->onInitPage();
    };
    if (!main) {
        startPages();
        return;
    }
    main->setOpacity(0);
    main->setVisible(true);
    main->runAction(eng::Sequence::create(eng::FadeIn::create(kStep), eng::CallFunc::create(startPages)));
}

void switchTo(int house) { UpdateLayer::setLoading(house, UI_duihua::kSwitchDelay); }

enum class Test { Script, House, Otherwise };
struct Continuation {
    Test test;
    int value;
    void (*run)(eng::Node* parent);
};
// Tested in this order; the first match runs.
const Continuation kContinuations[] = {
    {Test::Script, 2, startSpaPages},
    {Test::House, 11, [](eng::Node* p) { if (RoomHooks* h = hooksOf(p)) h->qiuqianStart(true); }},
    {Test::House, 3, [](eng::Node*) { switchTo(5); }},
    {Test::House, 16, [](eng::Node*) { switchTo(15); }},
    {Test::Script, 3, [](eng::Node*) { switchTo(3); }},
    {Test::House, 5,
     [](eng::Node*) {
         eng::Director::getInstance()->purgeCachedData();
         switchTo(8);
     }},
    {Test::House, 17, [](eng::Node* p) { if (RoomHooks* h = hooksOf(p)) h->guide(true); }},
    {Test::House, 6, [](eng::Node* p) { if (RoomHooks* h = hooksOf(p)) h->duihuaOK(); }},
    {Test::House, 10, [](eng::Node* p) { if (RoomHooks* h = hooksOf(p)) h->funcButtonShow(); }},
    {Test::House, 7, [](eng::Node* p) { if (RoomHooks* h = hooksOf(p)) h->faxingMoveIn(); }},
    {Test::Script, 11, [](eng::Node* p) { if (RoomHooks* h = hooksOf(p)) h->rotationStart(); }},
    {Test::Otherwise, 0, nullptr},  // script 10: the puzzle starts by itself
};

// Script and house rows are mixed, so their order decides. Script 3 ending in house 3 goes to
// house 5, because that house row comes first; ending in house 5 it goes to house 3, because the
// script row comes before that of house 5. A row without a function still ends the search.
void runContinuation(int script, int house, eng::Node* parent) {
    for (const Continuation& c : kContinuations) {
        bool match = c.test == Test::Otherwise || (c.test == Test::Script && c.value == script) ||
                     (c.test == Test::House && c.value == house);
        if (!match) continue;
        if (c.run) c.run(parent);
        return;
    }
}

}  // namespace

// ---- factory -----------------------------------------------------------------------

UI_duihua* UI_duihua::create() {
    auto* layer = new UI_duihua();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

UI_duihua* UI_duihua::createDuihuaNode(eng::Node* parent, int script) {
    ENG_FAIL_IF(!parent, nullptr, "no parent for dialogue %d", script);
    ENG_FAIL_IF(script < 0 || script >= kDuihuaScriptCount, nullptr, "dialogue script %d does not exist (0..11)",
                script);
    duihuaType = script;
    UI_duihua* layer = create();
    if (!layer) return nullptr;
    // The script and the layout name must be set before addChild, since onEnter reads both to
    // build the conversation.
    layer->script_ = script;
    layer->parentActivity_ = parent;
    layer->setCsbStr();
    parent->addChild(layer, 0, kTag);
    return layer;
}

void UI_duihua::setCsbStr() {
    const DuihuaScriptDef* def = findDuihuaScript(script_);
    csbStr = def ? def->layout : "";
}

eng::Sprite* UI_duihua::getSkipButton() const { return dynamic_cast<eng::Sprite*>(skipButton.get()); }

// ---- building ------------------------------------------------------------------------

void UI_duihua::onEnter() {
    instance = this;
    finished = false;
    lineIndex = 0;
    if (!layoutNode) {
        eng::Node* layout = GameReaderManager::getNodeReaderFile(csbStr, "bottom", 2);
        // The skip fades the whole conversation out.
        layout->setCascadeOpacityEnabled(true);
        addChild(layout);
        layoutNode = layout;
        initDuihuaContent();
        duihuaLogic(true);
    }
    GameMediator::onEnter();
}

void UI_duihua::onExit() {
    GameMediator::onExit();
}

void UI_duihua::initDuihuaContent() {
    eng::Node* layout = layoutNode.get();
    if (!layout) return;
    // Drawn once per conversation, so a bubble and its clip come from the same number.
    draw_ = duihuaScriptHasDraw(script_) ? GamePlatform::randomInt(1, 3) : 0;
    speakers.clear();
    bubbles.clear();
    voices.clear();
    durations.clear();
    speakerPositions.clear();
    for (const DuihuaLine& line : resolveDuihuaLines(script_, draw_)) {
        eng::Node* figure = layout->getChildByName(line.figure);
        eng::Node* container = layout->getChildByName(line.container);
        eng::Node* bubble = container ? container->getChildByName(line.bubble) : nullptr;
        if (!figure) eng::reportMissingAsset(eng::AssetKind::Node, line.figure, csbStr);
        if (!container)
            eng::reportMissingAsset(eng::AssetKind::Node, line.container, csbStr);
        else if (!bubble)
            eng::reportMissingAsset(eng::AssetKind::Node, line.bubble, csbStr + ":" + line.container);
        // A line the layout cannot show is left out; the others keep in step.
        if (!figure || !bubble) continue;
        // Opacity is handed down level by level, from layout to container to bubble; without this
        // link the skip's fade would not reach the bubbles.
        container->setCascadeOpacityEnabled(true);
        speakers.emplace_back(figure);
        bubbles.emplace_back(bubble);
        voices.push_back(line.voice);
        durations.push_back(line.seconds);
    }
    frame_ = layout->getChildByName(kFrameName);
    if (!frame_) eng::reportMissingAsset(eng::AssetKind::Node, kFrameName, csbStr);
    eng::Sprite* skip = eng::Sprite::create(kSkipPicture);
    skip->setPosition(kSkipAt);
    layout->addChild(skip);
    skipButton = skip;
    // Copied now because speakers is emptied as the lines play, while endPoint needs the positions
    // at the end.
    for (const eng::Ref<eng::Node>& speaker : speakers) speakerPositions.push_back(speaker->getPosition());
}

// ---- playing -------------------------------------------------------------------------

void UI_duihua::duihuaLogic(bool first) {
    // The delays add up because all timers start now: script 0, played from its start, has them
    // fire at 6, 11, 15, 17, 23 and 26 seconds, and the last one finds no further speaker and ends
    // the conversation. After a tap on the first line, t starts afresh with the second line's 5
    // seconds.
    float t = 0;
    eng::WeakRef<UI_duihua> self(this);
    for (size_t i = static_cast<size_t>(lineIndex); i < durations.size(); ++i) {
        t += durations[i];
        runAction(eng::Sequence::create(eng::DelayTime::create(t), eng::CallFunc::create([self] {
            UI_duihua* d = self.get();
            if (!d) return;
            ++d->lineIndex;
            d->duihua(false);
        })));
    }
    duihua(first);
}

// Moves the conversation on by one line. When the last line leaves, the first call empties the
// queues and the second finds no speaker and finishes; the opening line has nothing to move out.
void UI_duihua::duihua(bool first) {
    bubbleShown = false;
    if (!first) playerMoveInOrOut(false);
    playerMoveInOrOut(true);
}

void UI_duihua::playerMoveInOrOut(bool in) {
    // Timers still pending after the end arrive here and do nothing, so finish is not run twice.
    if (finished) return;
    if (speakers.empty()) {
        finish();
        return;
    }
    eng::Node* figure = speakers.front().get();
    if (in) {
        figure->setVisible(true);
        figure->setOpacity(0);
        figure->runAction(eng::FadeIn::create(kStep));
    } else {
        // Holds the node past the erase, which drops the queue's reference while figure is still
        // in use.
        eng::Ref<eng::Node> keep = speakers.front();
        speakers.erase(speakers.begin());
        figure->runAction(eng::FadeOut::create(kStep));
    }
    duihuaMoveInOrOut(in);
}

void UI_duihua::duihuaMoveInOrOut(bool in) {
    if (bubbles.empty()) return;
    eng::Node* bubble = bubbles.front().get();
    if (in) {
        if (eng::Node* frame = frame_.get()) frame->setVisible(true);
        // The bubble waits half a second, then appears at scale 0 and grows for another half, so
        // bubbleShown, and with it the tap, comes one second into the line. A line of 1 second,
        // like the second of script 2, ends at exactly that moment.
        bubble->setScale(0);
        eng::WeakRef<UI_duihua> self(this);
        std::string voice = voices.empty() ? std::string() : voices.front();
        // The grow may end in the frame the next line starts (a line as long
        // as the grow): its callbacks speak for this line only.
        const int line = lineIndex;
        bubble->runAction(eng::Sequence::create(
            eng::DelayTime::create(kStep), eng::Show::create(), eng::CallFunc::create([self, voice, line] {
                UI_duihua* d = self.get();
                if (d && d->lineIndex == line) d->startVoice(voice);
            }),
            eng::EaseBackOut::create(eng::ScaleTo::create(kStep, 1.0f)), eng::CallFunc::create([self, line] {
                UI_duihua* d = self.get();
                if (d && d->lineIndex == line) d->bubbleShown = true;
            })));
    } else {
        if (!voices.empty()) voices.erase(voices.begin());
        eng::Ref<eng::Node> keep = bubbles.front();
        bubbles.erase(bubbles.begin());
        bubble->stopAllActions();  // a grow still under way
        bubble->runAction(eng::EaseBackIn::create(eng::ScaleTo::create(kStep, 0)));
    }
}

void UI_duihua::startVoice(const std::string& voice) {
    // A bubble still growing when the player skipped must not start talking.
    if (finished || voice.empty()) return;
    GameSoundManager::getInstance()->playEffect(voice.c_str());
}

// ---- touches -------------------------------------------------------------------------

bool UI_duihua::onTouchBegan(eng::Touch* touch, eng::Event*) {
    if (finished || !touch) return true;
    eng::Ref<UI_duihua> keep(this);
    if (GameOther::getIsClickNode(skipButton.get(), touch->getLocation(), false)) {
        skip();
        return true;
    }
    // Until the bubble has its full size a tap is taken but moves nothing, so quick taps cannot
    // race through several lines.
    if (!bubbleShown) return true;
    // Cancels the timers of the old schedule; left running, they would advance lines in addition
    // to the new ones.
    stopAllActions();
    for (const eng::Ref<eng::Node>& bubble : bubbles) bubble->stopAllActions();
    // This also silences a clip meant to carry on: after a tap on the fourth line of script 0 the
    // fifth, which has no clip, stays quiet.
    GameSoundManager::getInstance()->stopAllEffect();
    ++lineIndex;
    duihuaLogic(false);
    return true;
}

void UI_duihua::skip() {
    GameSoundManager* sound = GameSoundManager::getInstance();
    // The stop comes before the click sound, which it would otherwise cut off.
    sound->stopAllEffect();
    sound->playEffect("buttonup.mp3");
    GameOther::anniuEffect1(skipButton.get());
    if (eng::Node* layout = layoutNode.get()) layout->runAction(eng::FadeOut::create(kStep));
    // With the queue empty, the next call goes straight to finish.
    speakers.clear();
    playerMoveInOrOut(false);
}

// ---- ending ----------------------------------------------------------------------------

void UI_duihua::finish() {
    // Set first, so that taps and timers arriving during the closing second are ignored.
    finished = true;
    heidiOut();
    GameScene* host = GameScene::gameScene.get();
    MenuLayer* menu = host ? host->getMenu() : nullptr;
    if (menu) menu->addYoushandu(true, endPoint());
}

eng::Vec2 UI_duihua::endPoint() const {
    const int n = static_cast<int>(speakerPositions.size());
    eng::Node* layout = layoutNode.get();
    if (n == 0 || !layout) {
        eng::Size win = GamePlatform::getWinSize();
        return {win.width / 2, win.height / 2};
    }
    // A full run leaves lineIndex one past the last line: with six lines it is 6, is lowered to 5
    // and so picks the sixth position.
    int index = lineIndex;
    if (index > 0 && index >= n - 1) --index;
    index = std::clamp(index, 0, n - 1);
    return layout->convertToWorldSpace(speakerPositions[static_cast<size_t>(index)]);
}

void UI_duihua::heidiOut() {
    GameScene* host = GameScene::gameScene.get();
    if (host) {
        // The continuation belongs to the room the conversation ended in: a
        // player who has left it, or asked to, must not be moved on from
        // wherever they are now.
        const int house = GameScene::_houseIndex;
        const unsigned serial = UpdateLayer::getRequestSerial();
        const bool switching = host->isSwitching;
        const int script = script_;
        eng::WeakRef<eng::Node> parent = parentActivity_;
        // Run by the host, because this layer removes itself about a second from now and the
        // continuation must not depend on it. The callback compares the house and the request
        // serial with the values taken here.
        host->runAction(eng::Sequence::create(
            eng::DelayTime::create(kContinuationDelay), eng::CallFunc::create([house, serial, switching, script, parent] {
                if (switching || GameScene::_houseIndex != house || UpdateLayer::getRequestSerial() != serial) {
                    ENG_DEBUG("UI_duihua", "continuation of dialogue %d dropped: the room changed", script);
                    return;
                }
                runContinuation(script, house, parent.get());
            })));
    }
    eng::WeakRef<UI_duihua> self(this);
    auto leave = eng::CallFunc::create([self] {
        UI_duihua* d = self.get();
        if (!d) return;
        // removeFromParent may drop the last reference while this callback is still using d.
        eng::Ref<UI_duihua> keep(d);
        d->bubbleShown = true;
        if (eng::Node* frame = d->frame_.get()) {
            frame->setVisible(false);
            frame->setOpacity(255);
        }
        // A newer dialogue may already have put itself here in its onEnter; that one is left in
        // place.
        if (instance.get() == d) instance = nullptr;
        d->removeFromParent();
    });
    if (eng::Node* frame = frame_.get()) {
        frame->runAction(eng::Sequence::create(eng::DelayTime::create(kStep), eng::FadeTo::create(kStep, 0), leave));
    } else {
        runAction(eng::Sequence::create(eng::DelayTime::create(2 * kStep), leave));
    }
}
