/*
 * Easing wraps another interval action and bends its time without touching what it animates. The
 * wrapper starts and stops together with the inner action, and update() hands the inner one
 * easeValue() of the time it gets. The macro gives each concrete class its create, clone and
 * reverse. wrap() goes from a curve back to a class, which is how reverse() can return a different
 * type.
 */
#include "engine/actions/action_ease.h"

#include <cmath>

#include "action_util.h"
#include "engine/core/log.h"

namespace eng {

using detail::autoreleased;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBackOvershoot = 1.70158f;
}  // namespace

// Exact ends matter beyond looks: inner actions snap to their final value only when t == 1
// (detail::atEnd).
float easeValue(EaseCurve curve, float t) {
    // The ends are exact whatever the float rounding of the formulas.
    if (t == 0 || t == 1) return t;
    switch (curve) {
        case EaseCurve::SineIn: return 1 - std::cos(t * kPi / 2);
        case EaseCurve::SineOut: return std::sin(t * kPi / 2);
        case EaseCurve::SineInOut: return -0.5f * (std::cos(kPi * t) - 1);
        case EaseCurve::BackIn: {
            const float s = kBackOvershoot;
            // Goes below 0 first: at t = 0.42 the result is about -0.1, so the inner action must
            // accept times outside [0,1].
            return t * t * ((s + 1) * t - s);
        }
        case EaseCurve::BackOut: {
            const float s = kBackOvershoot;
            const float u = t - 1;
            // BackIn mirrored, 1 - BackIn(1 - t), so it overshoots to about 1.1 before settling.
            return u * u * ((s + 1) * u + s) + 1;
        }
        case EaseCurve::BackInOut: {
            const float s = kBackOvershoot * 1.525f;
            float u = t * 2;
            // Each half is squeezed to half height: t = 0.25 gives u = 0.5 and about -0.1. Both
            // halves meet at 0.5 when t = 0.5.
            if (u < 1) return (u * u * ((s + 1) * u - s)) / 2;
            u -= 2;
            return (u * u * ((s + 1) * u + s)) / 2 + 1;
        }
    }
    return t;
}

// Reads the duration from inner, which must not be null; create() checks that first.
bool ActionEase::initWithAction(ActionInterval* inner, EaseCurve curve) {
    inner_ = inner;
    curve_ = curve;
    return initWithDuration(inner->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action may already have been stopped by itself.
    if (inner_->isRunning()) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(easeValue(curve_, t)); }

// clone() copies the inner action too, as one instance can't run twice. reverse() pairs the
// reversed inner action with the mirrored curve, and passes on nullptr when the inner one has no
// reverse.
#define ENG_DEFINE_EASE(Name, Curve, ReverseCurve)                                   \
    Name* Name::create(ActionInterval* inner) {                                      \
        ENG_FAIL_IF(!inner, nullptr, #Name " of a null action");                     \
        auto* e = new Name();                                                        \
        e->initWithAction(inner, EaseCurve::Curve);                                  \
        return autoreleased(e);                                                      \
    }                                                                                \
    Name* Name::clone() const { return create(inner_->clone()); }                    \
    ActionEase* Name::reverse() const {                                              \
        ActionInterval* r = inner_->reverse();                                       \
        return r ? ActionEase::wrap(r, EaseCurve::ReverseCurve) : nullptr;           \
    }

// A new curve needs a line here, a case in easeValue() and one in wrap().
ENG_DEFINE_EASE(EaseSineIn, SineIn, SineOut)
ENG_DEFINE_EASE(EaseSineOut, SineOut, SineIn)
ENG_DEFINE_EASE(EaseSineInOut, SineInOut, SineInOut)
ENG_DEFINE_EASE(EaseBackIn, BackIn, BackOut)
ENG_DEFINE_EASE(EaseBackOut, BackOut, BackIn)
ENG_DEFINE_EASE(EaseBackInOut, BackInOut, BackInOut)
#undef ENG_DEFINE_EASE

ActionEase* ActionEase::wrap(ActionInterval* inner, EaseCurve curve) {
    switch (curve) {
        case EaseCurve::SineIn: return EaseSineIn::create(inner);
        case EaseCurve::SineOut: return EaseSineOut::create(inner);
        case EaseCurve::SineInOut: return EaseSineInOut::create(inner);
        case EaseCurve::BackIn: return EaseBackIn::create(inner);
        case EaseCurve::BackOut: return EaseBackOut::create(inner);
        case EaseCurve::BackInOut: return EaseBackInOut::create(inner);
    }
    return nullptr;
}

}  // namespace eng
