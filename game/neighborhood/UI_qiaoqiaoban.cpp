/*
 * Drives the seesaw from touch to animation and back. Entering the stage registers the room,
 * builds the skeleton and opens the dialogue. An accepted touch records its start point, the move
 * hook measures from there and switches the skeleton to the ride, and the skeleton's complete
 * listener clears riding so that the next push is accepted. A move counts only while pushing_ is
 * set and riding is clear.
 */
#include "neighborhood/UI_qiaoqiaoban.h"

#include <string>
#include <vector>

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "framework/GameOther.h"
#include "framework/SpineNode.h"
#include "shell/GameMain.h"

eng::WeakRef<UI_qiaoqiaoban> UI_qiaoqiaoban::qiaoqiaobanInstance;

namespace {

const eng::Vec2 kSeesawAt{384, 512};
constexpr float kHintStep = 0.5f;  // waits, pops and pulses
constexpr float kPulseLow = 0.8f;
constexpr float kPulseHigh = 1.1f;

}  // namespace

// A layer whose init fails is deleted directly, as it has not been handed to the autorelease pool
// yet.
UI_qiaoqiaoban* UI_qiaoqiaoban::create() {
    auto* layer = new UI_qiaoqiaoban();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->pushStart = eng::Vec2(0, 0);
    layer->autorelease();
    return layer;
}

SpineNode* UI_qiaoqiaoban::getSeesaw() const { return static_cast<SpineNode*>(seesaw.get()); }

// ---- stage -----------------------------------------------------------------------

void UI_qiaoqiaoban::onEnter() {
    qiaoqiaobanInstance = this;
    onRun();
    ButtonMediator::onEnter();
}

void UI_qiaoqiaoban::onExit() {
    // Cleared only while it still points here, so a room that registered in the meantime keeps its
    // entry.
    if (qiaoqiaobanInstance.get() == this) qiaoqiaobanInstance = nullptr;
    instance = nullptr;
    ButtonMediator::onExit();
}

void UI_qiaoqiaoban::onRun() {
    instance = this;
    riding = false;
    // A node given through setHintNode before the room starts is kept.
    if (!hint_.get()) {
        GameMain* overlay = GameMain::gameMainInstance.get();
        if (overlay) hint_ = overlay->getSecondNode();
    }
    initSkeleton();
    UI_duihua::createDuihuaNode(this, kOpeningScript);
}

void UI_qiaoqiaoban::initSkeleton() {
    SpineNode* node = SpineNode::createWithFile(std::string(kSkeleton) + ".json", std::string(kSkeleton) + ".atlas", 1.0f);
    eng::Node* layout = getReaderUINode();
    (layout ? layout : this)->addChild(node);
    node->setAnchorPoint({0.5f, 0.5f});
    // Played once only; its completion reaches the listener below, which queues the looping idle.
    node->addAnimation(0, kIdle, false);
    node->setPosition(kSeesawAt);
    node->update(0);
    eng::WeakRef<UI_qiaoqiaoban> self(this);
    eng::WeakRef<eng::Node> weakNode(node);
    // The listener does not ask which animation completed: the end of a ride and the end of an
    // idle both clear riding and queue the idle. Weak references cover a room or skeleton that is
    // already gone.
    node->setCompleteListener([self, weakNode](eng::TrackEntry*) {
        if (UI_qiaoqiaoban* room = self.get()) room->riding = false;
        if (auto* s = static_cast<SpineNode*>(weakNode.get())) s->addAnimation(0, kIdle, true);
    });
    seesaw = node;
}

// ---- hint ------------------------------------------------------------------------

void UI_qiaoqiaoban::guide(bool show) {
    eng::Node* hint = hint_.get();
    if (!hint) return;
    const auto& children = hint->getChildren();
    for (size_t i = 0; i < 2 && i < children.size(); ++i) {
        eng::Node* part = children[i].get();
        // Ends a running pulse or pop first, which would otherwise keep changing the scale against
        // the new action.
        part->stopAllActions();
        if (!show) {
            part->runAction(eng::EaseBackIn::create(eng::ScaleTo::create(kHintStep, 0)));
            continue;
        }
        part->setScale(0);
        eng::WeakRef<eng::Node> weak(part);
        // The pulse repeats without end, so it is started by a callback after the pop instead of
        // being a step of the sequence. Only the second child gets it, 1 second after guide(true):
        // 0.5 waiting plus 0.5 popping.
        auto pulse = [weak] {
            if (eng::Node* n = weak.get())
                n->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::ScaleTo::create(kHintStep, kPulseLow),
                                                                              eng::ScaleTo::create(kHintStep, kPulseHigh))));
        };
        std::vector<eng::FiniteTimeAction*> steps = {eng::DelayTime::create(kHintStep), eng::Show::create(),
                                                     eng::EaseBackOut::create(eng::ScaleTo::create(kHintStep, 1.0f))};
        if (i == 1) steps.push_back(eng::CallFunc::create(pulse));
        part->runAction(eng::Sequence::create(steps));
    }
}

// ---- touches ---------------------------------------------------------------------

bool UI_qiaoqiaoban::onTouchBeganVirtual(eng::Touch* touch) {
    if (riding) return false;
    SpineNode* s = getSeesaw();
    const eng::Vec2 p = touch->getLocation();
    if (!s || !GameOther::getIsSkeletonDrawnBox(s, p)) return false;
    pushStart = p;
    pushing_ = true;
    return true;
}

void UI_qiaoqiaoban::onTouchMovedVirtual(eng::Touch* touch) {
    if (!pushing_ || riding) return;
    SpineNode* s = getSeesaw();
    if (!s) return;
    // The distance must be exceeded, not just reached: at a window scale of 1.5 a drag of exactly
    // 75 does nothing yet.
    if (touch->getLocation().distance(pushStart) <= GameOther::getWindowBigScale() * kPushDistance) return;
    guide(false);
    // An unknown ride (reported) must not leave the seesaw refusing pushes.
    riding = s->setAnimation(0, kRide, false) != nullptr;
}

void UI_qiaoqiaoban::onTouchEndedVirtual(eng::Touch*) {
    pushStart = eng::Vec2(0, 0);
    pushing_ = false;
}

// Resets the push just as a normal end does, so later moves cannot count as part of it.
void UI_qiaoqiaoban::onTouchCancelled(eng::Touch* touch, eng::Event* event) {
    pushStart = eng::Vec2(0, 0);
    pushing_ = false;
    ButtonMediator::onTouchCancelled(touch, event);
}
