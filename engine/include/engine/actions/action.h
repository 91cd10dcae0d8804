// Actions: time-driven changes applied to one node.
//
// Class tree:
//   Action                   step(dt) based; RepeatForever lives here
//   └ FiniteTimeAction       has a duration
//     ├ ActionInterval       update(t) with t in [0,1]; most actions
//     └ ActionInstant        duration 0; fires once in update(1)
//
// Timing rules (the contract every action keeps):
//  - An action started by runAction() before the frame's update gets that
//    frame's whole dt on its first step (nothing is thrown away on the first
//    frame). One started from inside the ActionManager's walk (a callback)
//    waits for the next frame.
//  - step(dt) returns the time it did not use (non-zero only when the action
//    finished inside this dt), so repeats and sequences lose nothing at their
//    boundaries.
//  - An interval reaches update(1) exactly once, on the step where its
//    elapsed time reaches the duration (within 1 microsecond).
//  - The target is held weakly: when the node dies the action does nothing.
//
// Writing a new interval action (frame animations, custom tweens):
//     class MyAction : public ActionInterval {
//     public:
//         static MyAction* create(float d) { auto* a = new MyAction(); a->initWithDuration(d); a->autorelease(); return a; }
//         void startWithTarget(Node* t) override { ActionInterval::startWithTarget(t); /* read start state */ }
//         void update(float t) override { if (Node* n = getTarget()) { /* apply state at t */ } }
//         MyAction* clone() const override { return create(getDuration()); }
//         MyAction* reverse() const override { return nullptr; }  // or a reversed copy
//     };
// update(t) may be called with t outside [0,1] under back easing; clamp
// where that would be wrong (indices, colours). Snap to exact end values only
// on t == 1 (the action's own time is up), never on t >= 1: an overshooting
// ease passes 1 long before its end.
#pragma once

#include <cstdint>

#include "engine/core/ref.h"
#include "engine/scene/node.h"

namespace eng {

class Action : public RefCounted {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh copy that is not running (autoreleased).
    virtual Action* clone() const = 0;
    // The action that undoes this one (autoreleased), or null when there is
    // none (the *To actions); a null reverse logs a warning.
    virtual Action* reverse() const = 0;

    // Called by the ActionManager (or a container) when the action starts on
    // `target`. Containers call it again when they restart a child.
    virtual void startWithTarget(Node* target);
    // Ends the action early or after it is done; the target is forgotten.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Advances by dt seconds and returns the unused part (see above).
    virtual float step(float dt) = 0;
    // Applies the state at normalised time t (containers and easing use it).
    virtual void update(float /*t*/) {}

    // The node this action runs on, or null once it stopped or the node died.
    Node* getTarget() const { return target_.get(); }
    // The node runAction() was called on (even while a container drives a
    // child on it); null once it died.
    Node* getOriginalTarget() const { return originalTarget_.get(); }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // True between startWithTarget() and stop().
    bool isRunning() const { return running_; }

protected:
    Action() = default;
    WeakRef<Node> target_;
    WeakRef<Node> originalTarget_;
    int tag_ = kInvalidTag;
    bool running_ = false;
    // Bumped by every start: a container that calls out (a child's update
    // may run a callback) compares it afterwards to learn whether it was
    // stopped or restarted meanwhile and must not touch its children.
    uint32_t runId_ = 0;
    bool stillRunning(uint32_t run) const { return running_ && runId_ == run; }
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    float duration_ = 0;
};

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    float step(float dt) override;
    // Seconds since the action started.
    double getElapsed() const { return elapsed_; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

protected:
    // Negative durations are taken as 0 (with a warning).
    bool initWithDuration(float d);
    double elapsed_ = 0;
    bool finished_ = false;  // update(1) has been applied
};

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    // Fires update(1) once and hands back all of dt.
    float step(float dt) override;
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

    // Runs the action's effect at most once per start (containers call this).
    void fire();

protected:
    bool done_ = false;
};

}  // namespace eng
