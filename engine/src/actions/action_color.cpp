/*
 * Changes a node's opacity or colour over time. Starting an action reads the node's current value
 * into from_, so the start has to come before the first update, and updates blend from there to
 * the end value. The fades and TintTo hold a fixed end, while TintBy holds deltas and works out
 * its end from the captured colour.
 */
#include "engine/actions/action_color.h"

#include <algorithm>

#include "action_util.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace eng {

using detail::autoreleased;
using detail::lerpByte;

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    a->to_ = opacity;
    return autoreleased(a);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    // At the end to_ is written as it is, so the final opacity does not depend on rounding in the
    // blend.
    if (Node* n = getTarget()) n->setOpacity(detail::atEnd(t) ? to_ : lerpByte(from_, to_, t));
}

// Copies the settings but not from_: the copy reads its own start opacity when it is started.
FadeTo* FadeTo::clone() const { return create(duration_, to_); }
FadeTo* FadeTo::reverse() const {
    ENG_WARN("Action", "FadeTo has no reverse; use FadeIn / FadeOut");
    return nullptr;
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    a->to_ = 255;
    return autoreleased(a);
}
FadeIn* FadeIn::clone() const { return create(duration_); }
// Fades to 0, not back to the earlier opacity: a node faded in from 100 ends at 0 after the
// reverse.
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->to_ = 0;
    return autoreleased(a);
}
FadeOut* FadeOut::clone() const { return create(duration_); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = new TintTo();
    a->initWithDuration(duration);
    a->to_ = {r, g, b};
    return autoreleased(a);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(float t) {
    Node* n = getTarget();
    if (!n) return;
    if (detail::atEnd(t)) {
        n->setColor(to_);
        return;
    }
    n->setColor({lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

TintTo* TintTo::clone() const { return create(duration_, to_); }
TintTo* TintTo::reverse() const {
    ENG_WARN("Action", "TintTo has no reverse; use TintBy");
    return nullptr;
}

TintBy* TintBy::create(float duration, int16_t dr, int16_t dg, int16_t db) {
    auto* a = new TintBy();
    a->initWithDuration(duration);
    a->dr_ = dr;
    a->dg_ = dg;
    a->db_ = db;
    return autoreleased(a);
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintBy::update(float t) {
    Node* n = getTarget();
    if (!n) return;
    // Blends from the colour captured at the start, so updates do not pile up: red 100 with dr_ 50
    // gives 125 at t 0.5, however many updates came before.
    n->setColor({lerpByte(from_.r, from_.r + dr_, t), lerpByte(from_.g, from_.g + dg_, t),
                 lerpByte(from_.b, from_.b + db_, t)});
}

TintBy* TintBy::clone() const { return create(duration_, dr_, dg_, db_); }
TintBy* TintBy::reverse() const {
    // Negating an int16_t gives an int, hence the casts.
    return create(duration_, static_cast<int16_t>(-dr_), static_cast<int16_t>(-dg_), static_cast<int16_t>(-db_));
}

}  // namespace eng
