// Easing wrappers: they drive an inner interval with a reshaped clock. Every
// curve maps 0 to 0 and 1 to 1 exactly, so eased actions end on their target.
// Back curves overshoot (t below 0 or above 1 in between).
#pragma once

#include "engine/actions/action.h"
#include "engine/core/ref.h"

namespace eng {

enum class EaseCurve { SineIn, SineOut, SineInOut, BackIn, BackOut, BackInOut };

// The curve itself (for tests and custom actions).
float easeValue(EaseCurve curve, float t);

class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    EaseCurve getCurve() const { return curve_; }

protected:
    bool initWithAction(ActionInterval* inner, EaseCurve curve);
    // Builds the same wrapper type around `inner` with `curve`.
    static ActionEase* wrap(ActionInterval* inner, EaseCurve curve);
    Ref<ActionInterval> inner_;
    EaseCurve curve_ = EaseCurve::SineIn;
};

// One tiny class per curve so game code reads as it always has.
#define ENG_DECLARE_EASE(Name)                                  \
    class Name : public ActionEase {                            \
    public:                                                     \
        static Name* create(ActionInterval* inner);             \
        Name* clone() const override;                           \
        ActionEase* reverse() const override;                   \
    };
ENG_DECLARE_EASE(EaseSineIn)
ENG_DECLARE_EASE(EaseSineOut)
ENG_DECLARE_EASE(EaseSineInOut)
ENG_DECLARE_EASE(EaseBackIn)
ENG_DECLARE_EASE(EaseBackOut)
ENG_DECLARE_EASE(EaseBackInOut)
#undef ENG_DECLARE_EASE

}  // namespace eng
