/*
 * Animates scale and rotation from the value the node has when the action starts. Each update
 * writes an absolute value computed from that start, so changes made to the same property in
 * between are overwritten. ScaleBy only works out its end scale and leaves the updating to
 * ScaleTo. The By actions can be reversed, except for a scale factor of 0; the To actions can't.
 */
#include "engine/actions/action_transform.h"

#include <cmath>

#include "action_util.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace eng {

using detail::autoreleased;

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    Node* n = getTarget();
    if (!n) return;
    // Ends on the exact scale, free of rounding.
    if (detail::atEnd(t)) {
        n->setScale(endX_, endY_);
        return;
    }
    n->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

ScaleTo* ScaleTo::clone() const { return create(duration_, endX_, endY_); }
ScaleTo* ScaleTo::reverse() const {
    ENG_WARN("Action", "ScaleTo has no reverse; use ScaleBy");
    return nullptr;
}

ScaleBy* ScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    auto* a = new ScaleBy();
    a->initWithDuration(duration);
    a->factorX_ = factorX;
    a->factorY_ = factorY;
    return autoreleased(a);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Must follow the base call, which reads the start: scale 2 with factor 3 ends at 6. clone()
    // passes the factors, not these ends, so a copy adapts to its own target.
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

ScaleBy* ScaleBy::clone() const { return create(duration_, factorX_, factorY_); }
ScaleBy* ScaleBy::reverse() const {
    // The inverse factor would be a division by zero.
    if (factorX_ == 0 || factorY_ == 0) {
        ENG_WARN("Action", "ScaleBy with a factor of 0 has no reverse");
        return nullptr;
    }
    // A factor of 2 reverses to 0.5.
    return create(duration_, 1 / factorX_, 1 / factorY_);
}

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(duration);
    a->end_ = degrees;
    return autoreleased(a);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // fmod drops whole turns but keeps the sign, so a start of -450 becomes -90.
    start_ = std::fmod(target->getRotation(), 360.0f);
    diff_ = std::fmod(end_, 360.0f) - start_;
    // From 350 to 10 the difference is -340, corrected to +20: the node turns forward through 360
    // instead of almost all the way back.
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

void RotateTo::update(float t) {
    // The final value may differ from end_ by a full turn; the example above finishes at 370, not
    // 10.
    if (Node* n = getTarget()) n->setRotation(start_ + diff_ * t);
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }
RotateTo* RotateTo::reverse() const {
    ENG_WARN("Action", "RotateTo has no reverse; use RotateBy");
    return nullptr;
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(duration);
    a->delta_ = degrees;
    return autoreleased(a);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No fmod here: a delta of 720 really makes two turns.
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (Node* n = getTarget()) n->setRotation(start_ + delta_ * t);
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }
RotateBy* RotateBy::reverse() const { return create(duration_, -delta_); }

}  // namespace eng
