/*
 * Moves a node along a line or in hops, as a function of the time fraction. The By actions carry a
 * relative delta and can be reversed; the To actions derive from them and work out the delta from
 * an absolute end once the start position is known. MoveBy and JumpBy keep outside movement by
 * comparing the node's position with the one they last wrote. MoveTo writes its path outright.
 */
#include "engine/actions/action_move.h"

#include <algorithm>
#include <cmath>

#include "action_util.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace eng {

using detail::autoreleased;

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->delta_ = delta;
    return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Equal at the start, so the first update sees no outside movement.
    startPosition_ = previousPosition_ = target->getPosition();
}

void MoveBy::update(float t) {
    Node* n = getTarget();
    if (!n) return;
    // Stacking: whatever moved the node since our last update is kept.
    startPosition_ += n->getPosition() - previousPosition_;
    // With start 0 and delta 100, t = 0.25 writes 25. If something then shifts the node to 35, the
    // start becomes 10 and t = 0.5 writes 60.
    const Vec2 p = startPosition_ + delta_ * t;
    n->setPosition(p);
    previousPosition_ = p;
}

MoveBy* MoveBy::clone() const { return create(duration_, delta_); }
MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->end_ = position;
    return autoreleased(a);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Needs the start position the base call has just read.
    delta_ = end_ - startPosition_;
}

void MoveTo::update(float t) {
    Node* n = getTarget();
    if (!n) return;
    // Writing end_ itself avoids a rounding error at the finish; eased times beyond 1 still follow
    // the formula.
    n->setPosition(detail::atEnd(t) ? end_ : startPosition_ + delta_ * t);
}

MoveTo* MoveTo::clone() const { return create(duration_, end_); }
MoveTo* MoveTo::reverse() const {
    ENG_WARN("Action", "MoveTo has no reverse; use MoveBy");
    return nullptr;
}

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* a = new JumpBy();
    a->initWithDuration(duration);
    a->delta_ = delta;
    a->height_ = height;
    // At least one hop, or the upper bound of the clamp in update() would fall below its lower
    // one.
    if (jumps < 1) {
        ENG_WARN("Action", "JumpBy with %d jumps; using 1", jumps);
        jumps = 1;
    }
    a->jumps_ = jumps;
    return autoreleased(a);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startPosition_ = previousPosition_ = target->getPosition();
}

void JumpBy::update(float t) {
    Node* n = getTarget();
    if (!n) return;
    // The hop under way; before the first and after the last (eased time
    // outside [0,1]) the first and last hop's arcs carry on.
    const float hops = t * static_cast<float>(jumps_);
    // With 3 jumps, t = 0.5 gives hops 1.5, hop 1 and frac 0.5. At t = 1 the clamp keeps hop at 2,
    // so frac is 1 and the last arc lands.
    const float hop = std::clamp(std::floor(hops), 0.0f, static_cast<float>(jumps_ - 1));
    const float frac = hops - hop;
    // 4 * frac * (1 - frac) is 0 at both ends of a hop and 1 in the middle, where the arc reaches
    // height_.
    const float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    startPosition_ += n->getPosition() - previousPosition_;
    const Vec2 p = startPosition_ + Vec2(delta_.x * t, y);
    n->setPosition(p);
    previousPosition_ = p;
}

JumpBy* JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }
// The height keeps its sign, so the way back hops to the same side.
JumpBy* JumpBy::reverse() const { return create(duration_, -delta_, height_, jumps_); }

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* a = new JumpTo();
    a->initWithDuration(duration);
    a->end_ = position;
    a->height_ = height;
    a->jumps_ = jumps < 1 ? 1 : jumps;
    return autoreleased(a);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    delta_ = end_ - startPosition_;
}

void JumpTo::update(float t) {
    // The last update lands on end_ even if the node was pushed meanwhile; earlier ones keep such
    // pushes through JumpBy.
    if (detail::atEnd(t)) {
        if (Node* n = getTarget()) n->setPosition(end_);
        return;
    }
    JumpBy::update(t);
}

JumpTo* JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }
JumpTo* JumpTo::reverse() const {
    ENG_WARN("Action", "JumpTo has no reverse; use JumpBy");
    return nullptr;
}

}  // namespace eng
