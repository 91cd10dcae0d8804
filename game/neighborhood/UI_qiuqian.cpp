/*
 * Turns the microphone level into a swing cycle. update() polls the level, maps it to a band and
 * starts the first forward swing; onSwingComplete() then moves on with each finished animation,
 * queueing more forward swings, a return, an entry of nearNames and finally the idle loop. The two
 * share the cycle's state (started, detecting, rising, level, target, extra, completions), and
 * endCycle() makes it ready for another breath. Switching girls stores the static girlIndex and
 * loads the house again, where onRun() derives the animation names from it before creating the
 * skeleton.
 */
#include "neighborhood/UI_qiuqian.h"

#include <algorithm>

#include "bridge/ADManager.h"
#include "bridge/HostBridge.h"
#include "bridge/NativeEntryPoints.h"
#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "shell/GameMain.h"
#include "shell/UpdateLayer.h"

eng::WeakRef<UI_qiuqian> UI_qiuqian::qiuqianInstance;
// -1 means no girl has been chosen: onRun then plays the opening with dialogue, music and ads, and
// shows Vadud. Being static, a choice outlives the layer.
int UI_qiuqian::girlIndex = -1;
// A reference to the atomic that microphoneLevel() returns, so storing 0 here resets that same
// value.
std::atomic<int>& UI_qiuqian::lowPassResults = microphoneLevel();

namespace {

// Must stay in descending order, because bandOf takes the first threshold the level exceeds.
constexpr int kThresholds[UI_qiuqian::kBands] = {60, 55, 50, 45, 40};
constexpr int kBarShowTag = 7401;
constexpr float kPopWait = 0.2f;
constexpr float kPopSeconds = 0.5f;
constexpr float kHintFade = 0.5f;
constexpr float kHintStays = 2.0f;
constexpr int kHouse = 11;
constexpr int kZidov = 0;
constexpr int kVadudByButton = 1;

// Builds a new action on each call, since every node needs its own.
eng::FiniteTimeAction* popIn() { return eng::EaseBackOut::create(eng::ScaleTo::create(kPopSeconds, 1.0f)); }

}  // namespace

UI_qiuqian* UI_qiuqian::create() {
    auto* layer = new UI_qiuqian();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

SpineNode* UI_qiuqian::getSwing() const { return static_cast<SpineNode*>(swing.get()); }

eng::Node* UI_qiuqian::control(const char* name) const {
    eng::Node* controls = controls_.get();
    return controls ? controls->getChildByName(name) : nullptr;
}

// Returns kBands for the loudest levels and 0 for silence. A level of 52 fails 60 and 55 but
// exceeds 50 at index 2, giving kBands - 2; a level of exactly 40 does not exceed the threshold
// 40.
int UI_qiuqian::bandOf(float a) const {
    for (size_t i = 0; i < thresholds.size(); ++i)
        if (a > static_cast<float>(thresholds[i])) return kBands - static_cast<int>(i);
    return 0;
}

// ---- stage -----------------------------------------------------------------------

void UI_qiuqian::onEnter() {
    onRun();
    ButtonMediator::onEnter();
}

void UI_qiuqian::onExit() {
    // Recording stops before the level is zeroed, so that the reset comes last.
    HostBridge::callVoid(HostMethods::stopAudioRecord);
    lowPassResults.store(0, std::memory_order_relaxed);
    if (qiuqianInstance.get() == this) qiuqianInstance = nullptr;
    instance = nullptr;
    ButtonMediator::onExit();
}

void UI_qiuqian::initScene() {
    if (!controls_.get())
        if (GameMain* overlay = GameMain::gameMainInstance.get()) controls_ = overlay->getSecondNode();
    bars = control(kBars);
    for (const char* name : {kBars, kBarFrame, kZidovButton, kVadudButton, kHint})
        if (!control(name)) eng::reportMissingAsset(eng::AssetKind::Node, name, "huayuan1_lin1.csb");
}

void UI_qiuqian::onRun() {
    qiuqianInstance = this;
    instance = this;
    initScene();

    const bool zidov = girlIndex == kZidov;
    const std::string girl = zidov ? "Zidov" : "Vadud";
    forwardNames.clear();
    returnNames.clear();
    nearNames.clear();
    for (int i = 1; i <= kBands; ++i) {
        forwardNames.push_back(girl + "_yuan1_" + std::to_string(i));
        returnNames.push_back(girl + "_yuan2_" + std::to_string(i));
        nearNames.push_back(girl + "_jin_" + std::to_string(i));
    }
    idleName = girl + "_daiji";
    eng::Node* toZidov = control(kZidovButton);
    eng::Node* toVadud = control(kVadudButton);
    if (toZidov) toZidov->setVisible(!zidov);
    if (toVadud) toVadud->setVisible(zidov);
    // The button of the girl not on the swing; initUI(true) reveals this one alone.
    otherGirlButton = zidov ? toVadud : toZidov;

    initUI(false);
    thresholds.assign(std::begin(kThresholds), std::end(kThresholds));
    createSkeleton(kSkeleton, getReaderUINode() ? getReaderUINode() : this, 1, {0, 0});

    // A level left over from an earlier visit must not push this swing.
    lowPassResults.store(0, std::memory_order_relaxed);
    HostBridge::callVoid(HostMethods::startAudioRecord);

    if (girlIndex == -1) {
        runAction(eng::Sequence::create(eng::DelayTime::create(kAdsAfter), eng::CallFunc::create([] {
                                            ADManager::showBanner();
                                            ADManager::showCBInterstial();
                                        })));
        GameSoundManager::getInstance()->playBgSound(kMusic);
        UI_duihua::createDuihuaNode(this, kOpeningScript);
    } else {
        // After a switch of girls the controls come at once, without dialogue or hint.
        qiuqianStart(false);
    }
    scheduleUpdate();
}

void UI_qiuqian::createSkeleton(const std::string& name, eng::Node* parent, int z, const eng::Vec2& position) {
    SpineNode* node = SpineNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
    parent->addChild(node, z);
    node->setAnimation(0, idleName, true);
    // Positions are relative to (384, 512), so the {0, 0} passed by onRun lands there.
    node->setPosition(position.x + 384, position.y + 512);
    node->setTimeScale(kTimeScale);
    eng::WeakRef<UI_qiuqian> self(this);
    node->setCompleteListener([self](eng::TrackEntry*) {
        if (UI_qiuqian* room = self.get()) room->onSwingComplete();
    });
    node->update(0);
    swing = node;
}

// ---- controls ----------------------------------------------------------------------

void UI_qiuqian::initUI(bool show) {
    eng::Node* frame = control(kBarFrame);
    eng::Node* barsNode = bars.get();
    if (!show) {
        for (eng::Node* n : {control(kZidovButton), control(kVadudButton), frame, barsNode})
            if (n) n->setVisible(false);
        return;
    }
    for (eng::Node* n : {frame, barsNode}) {
        if (!n) continue;
        n->setScale(0);
        // The bars and their frame reach full size after 0.7 seconds: 0.2 waiting, then 0.5
        // popping. The button below pops without the wait.
        n->runAction(eng::Sequence::create(eng::DelayTime::create(kPopWait), eng::Show::create(), popIn()));
    }
    if (eng::Node* button = otherGirlButton.get()) {
        button->setScale(0);
        button->setVisible(true);
        button->runAction(popIn());
    }
}

// Brings in the controls, after the hint if one is wanted and found; a missing hint must not keep
// them away.
void UI_qiuqian::qiuqianStart(bool hintFirst) {
    eng::Node* hint = hintFirst ? control(kHint) : nullptr;
    if (!hint) {
        initUI(true);
        return;
    }
    hint->setOpacity(0);
    hint->setVisible(true);
    eng::WeakRef<UI_qiuqian> self(this);
    // The controls follow after 3 seconds (0.5 + 2 + 0.5). The callback stands before RemoveSelf
    // so that it does not depend on the sequence outliving the hint's removal. With the hint gone,
    // a later call goes straight to the controls.
    hint->runAction(eng::Sequence::create(eng::FadeIn::create(kHintFade), eng::DelayTime::create(kHintStays),
                                          eng::FadeOut::create(kHintFade), eng::CallFunc::create([self] {
                                              if (UI_qiuqian* room = self.get()) room->initUI(true);
                                          }),
                                          eng::RemoveSelf::create()));
}

void UI_qiuqian::xinhaoRestore() {
    eng::Node* barsNode = bars.get();
    if (!barsNode) return;
    for (const eng::Ref<eng::Node>& bar : barsNode->getChildren()) {
        bar->stopAllActionsByTag(kBarShowTag);  // a bar about to light stays dark
        bar->setVisible(false);
    }
}

// Lights bars first to last, both counted from 0 and inclusive, cut to the children that exist.
void UI_qiuqian::lightBars(int first, int last) {
    eng::Node* barsNode = bars.get();
    if (!barsNode) return;
    const auto& all = barsNode->getChildren();
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(all.size()); ++i) {
        eng::Node* bar = all[static_cast<size_t>(i)].get();
        // update() asks for the same bars frame after frame; without the tag check each frame
        // would add another delayed show to a waiting bar.
        if (bar->isVisible() || bar->getActionByTag(kBarShowTag)) continue;
        eng::Action* show = eng::Sequence::create(eng::DelayTime::create(kBarDelay), eng::Show::create());
        show->setTag(kBarShowTag);
        bar->runAction(show);
    }
}

void UI_qiuqian::changeGirl() { UpdateLayer::setLoading(kHouse, 0); }

bool UI_qiuqian::onTouchBeganVirtual(eng::Touch* touch) {
    if (!touch) return false;
    const eng::Vec2 p = touch->getLocation();
    // A touch on a bar is taken but changes nothing.
    if (eng::Node* barsNode = bars.get())
        for (const eng::Ref<eng::Node>& bar : barsNode->getChildren())
            if (GameOther::getIsClickNode(bar.get(), p, true)) return true;
    eng::Node* toZidov = control(kZidovButton);
    eng::Node* toVadud = control(kVadudButton);
    const bool onZidov = GameOther::getIsClickNode(toZidov, p, false);
    if (!onZidov && !GameOther::getIsClickNode(toVadud, p, false)) return false;
    GameSoundManager::getInstance()->playEffect("buttonup.mp3");
    if (toZidov) toZidov->setVisible(!onZidov);
    if (toVadud) toVadud->setVisible(onZidov);
    // Must be set before changeGirl(), as the room loaded next reads it in onRun.
    girlIndex = onZidov ? kZidov : kVadudByButton;
    changeGirl();
    return true;
}

// ---- the swing ---------------------------------------------------------------------

void UI_qiuqian::update(float) {
    // Relaxed order is enough: the number stands alone and no other data is read on the strength
    // of it.
    const float a = static_cast<float>(lowPassResults.load(std::memory_order_relaxed));
    const int band = bandOf(a);
    if (detecting && target > 0) {
        // Louder breath during the forward swings adds more of them.
        if (band < 2) return;
        // With target 2 and band 4, extra becomes 2 and bars 2 and 3 light up. extra keeps the
        // loudest surplus until the next completion uses it.
        if (band > target) {
            extra = std::max(extra, band - target);
            lightBars(target, band - 1);
        }
        return;
    }
    // started blocks a new swing until endCycle(), so breath during the return is ignored. If the
    // animation cannot be set, the state stays untouched and the next frame tries again.
    if (!started && band >= 1) {
        SpineNode* s = getSwing();
        if (!s || !s->setAnimation(0, forwardNames[0], false)) return;
        detecting = started = rising = true;
        played = 0;
        level = 1;
        // Counts the first forward swing in advance, as its completion takes the rising branch,
        // which adds nothing when more swings follow.
        completions = 1;
        extra = 0;
        lightBars(0, 0);
    }
    // While the first swing runs, level only climbs: a peak of band 3 still counts after the
    // breath fades.
    if (rising && band >= 2) {
        level = std::max(level, band);
        lightBars(0, level - 1);
    }
}

// Appends an animation to track 0. Callers queueing the idle loop call endCycle() themselves, so
// only a failing one-shot ends the cycle here.
void UI_qiuqian::queue(const std::string& name, bool loop) {
    SpineNode* s = getSwing();
    if (s && s->addAnimation(0, name, loop, 0)) return;
    // A swing that cannot go on rests, ready for the next breath.
    if (!loop) {
        if (s) s->addAnimation(0, idleName, true, 0);
        endCycle();
    }
}

// completions may keep its value, because the next start sets it to 1.
void UI_qiuqian::endCycle() {
    started = false;
    detecting = false;
    target = 0;
    xinhaoRestore();
}

void UI_qiuqian::onSwingComplete() {
    if (rising) {
        // The first forward swing has ended: the band reached decides how many follow.
        rising = false;
        // For level 3, forward entries 1 and 2 are queued and completions stays 1. They raise it
        // to 2 and 3, then 3 == target queues the return, 4 the nearNames entry and 5 the idle.
        target = level - played;
        if (target > 1) {
            for (int i = played + 1; i <= target - 1; ++i) queue(forwardNames[static_cast<size_t>(i)]);
            played = target;
            return;
        }
        completions += 1;
        // A single swing returns at once; detecting ends here, so it cannot gain extra swings.
        if (target == 1 && completions == 2) {
            detecting = false;
            queue(returnNames[0]);
        }
        return;
    }
    completions += 1;
    // Must run before the comparisons below. With target 2, extra 2 and completions 2, entries 2
    // and 3 are queued and target becomes 4, which postpones the return until completions reaches
    // 4. The cap keeps target within the name lists.
    if (extra > 0) {
        for (int i = target; i <= target + extra - 1 && i < kBands; ++i) queue(forwardNames[static_cast<size_t>(i)]);
        target = std::min(target + extra, kBands);
        extra = 0;
    }
    if (target == 1) {
        if (completions == 3) {
            queue(nearNames[1]);
        } else if (completions == 4) {
            queue(idleName, true);
            endCycle();
        }
        return;
    }
    // Target 0 (resting) follows the same rule: the idle loop is queued again.
    if (completions == target && target >= 2) {
        // The last forward swing has ended, so louder breath can no longer lengthen this cycle.
        detecting = false;
        queue(returnNames[static_cast<size_t>(target - 1)]);
    } else if (completions == target + 1 && target >= 2) {
        queue(nearNames[static_cast<size_t>(target - 1)]);
    } else if (completions == target + 2) {
        queue(idleName, true);
        endCycle();
    }
}
