// Delays and containers: Sequence, Spawn, Repeat, RepeatForever.
//
// Containers are driven by their own clock and place each child on it, so
// a Sequence of a 0.5 s and a 0.5 s move finishes in exactly 1 s whatever
// the frame length. Instant children fire exactly once, in order, in the
// frame their start time is reached; a Sequence made only of instants fires
// all of them in one frame. When a child's callback stops the container (or
// removes its node), the container does not touch further children.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/ref.h"

namespace eng {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
};

class Sequence : public ActionInterval {
public:
    // Null entries are skipped (a trailing nullptr is allowed). Returns null
    // only when no action is left.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Sequence* create(A... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b) {
        return create(std::vector<FiniteTimeAction*>{a, b});
    }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* clone() const override;
    // The reversed children in reverse order; null if one has no reverse.
    Sequence* reverse() const override;

private:
    std::vector<Ref<FiniteTimeAction>> actions_;
    std::vector<double> ends_;  // child i covers [ends_[i-1], ends_[i]]
    size_t current_ = 0;
    bool currentStarted_ = false;
};

// Runs its children together; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Spawn* create(A... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b) {
        return create(std::vector<FiniteTimeAction*>{a, b});
    }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;

private:
    std::vector<Ref<FiniteTimeAction>> actions_;
    std::vector<char> finished_;
};

// Runs `inner` `times` times in a row (times 0 is taken as 1).
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* inner, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

private:
    Ref<FiniteTimeAction> inner_;
    unsigned times_ = 1;
    unsigned completed_ = 0;  // runs of inner finished so far
    bool innerRunning_ = false;
};

// Restarts `inner` for ever, carrying leftover time into the next run. An
// inner of duration 0 runs once per frame.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* inner);
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    float step(float dt) override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    Ref<ActionInterval> inner_;
};

}  // namespace eng
