/*
 * Combines actions into one that runs them in order, side by side or repeatedly. Sequence, Spawn
 * and Repeat take their duration from their children when created; each update turns the fraction
 * t back into seconds, then into a local fraction for the child. They start and stop the children
 * themselves, on their own target. A child's update may run a callback that stops or restarts the
 * container, so runId_ is noted on entry and checked before the state is touched again.
 * RepeatForever works from frame time instead and passes it on to its inner action.
 */
#include "engine/actions/action_composite.h"

#include <algorithm>

#include "action_util.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace eng {

using detail::atEnd;
using detail::autoreleased;
using detail::kTimeEpsilon;

// Containers under an ease: the eased time may leave [0,1]. The child under
// way at either end takes the overshoot (its local time goes past 0 or 1),
// and the last child ends only when the container's own time is up.

// ---- DelayTime ---------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}
DelayTime* DelayTime::clone() const { return create(duration_); }
DelayTime* DelayTime::reverse() const { return create(duration_); }

// ---- Sequence ----------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    double end = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        s->actions_.emplace_back(a);
        // ends_ holds running totals: children of 1, 0.5 and 2 seconds give 1, 1.5 and 3.5. Null
        // entries are skipped in both lists, so the indexes stay matched.
        end += a->getDuration();
        s->ends_.push_back(end);
    }
    if (s->actions_.empty()) {
        ENG_WARN("Action", "Sequence without actions");
        // Not handed to autoreleased() yet, so it is deleted directly.
        delete s;
        return nullptr;
    }
    s->initWithDuration(static_cast<float>(end));
    return autoreleased(s);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only the child under way needs stopping: earlier ones were stopped by update(), later ones
    // have not started.
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    Node* target = getTarget();
    if (!target) return;
    const uint32_t run = runId_;
    const double time = atEnd(t) ? duration_ : static_cast<double>(t) * duration_;
    // One long frame can finish several children. With ends 1, 1.5 and 3.5 and a time of 1.6, the
    // first two each get update(1), then the third starts and gets (1.6 - 1.5) / 2 = 0.05.
    while (current_ < actions_.size()) {
        FiniteTimeAction* child = actions_[current_].get();
        if (!currentStarted_) {
            child->startWithTarget(target);
            currentStarted_ = true;
        }
        const double start = current_ ? ends_[current_ - 1] : 0.0;
        const double end = ends_[current_];
        const bool last = current_ + 1 == actions_.size();
        if (atEnd(t) || (!last && time >= end - kTimeEpsilon)) {
            child->update(1);
            // After a restart current_ and currentStarted_ belong to the new run, so going on
            // would stop or skip its child.
            if (!stillRunning(run)) return;  // a callback stopped or restarted us
            child->stop();
            currentStarted_ = false;
            ++current_;
            continue;
        }
        // A child without length has no fraction and would divide by zero. As the last child it
        // waits here, already started, until the sequence ends.
        if (end - start > kTimeEpsilon) child->update(static_cast<float>((time - start) / (end - start)));
        return;
    }
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& a : actions_) copies.push_back(a->clone());
    return create(copies);
}

// Reverses both the order and each child. One child without a reverse makes the whole result null,
// as a partial reverse would not undo the sequence.
Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        if (!r) {
            ENG_WARN("Action", "Sequence has no reverse: a child has none");
            return nullptr;
        }
        reversed.push_back(r);
    }
    return create(reversed);
}

// ---- Spawn ---------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    float longest = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        s->actions_.emplace_back(a);
        longest = std::max(longest, a->getDuration());
    }
    if (s->actions_.empty()) {
        ENG_WARN("Action", "Spawn without actions");
        delete s;
        return nullptr;
    }
    // One flag per child, at the same index as in actions_.
    s->finished_.assign(s->actions_.size(), 0);
    s->initWithDuration(longest);
    return autoreleased(s);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(finished_.begin(), finished_.end(), 0);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        // Finished children were already stopped by update().
        if (!finished_[i] && actions_[i]->isRunning()) actions_[i]->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (!getTarget()) return;
    const uint32_t run = runId_;
    const double time = atEnd(t) ? duration_ : static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* child = actions_[i].get();
        const double d = child->getDuration();
        // Children as long as the spawn itself finish only when it does. With children of 1 and 2
        // seconds, t 0.75 is 1.5 seconds: the first gets update(1) and is stopped, the second gets
        // 0.75.
        const bool longest = d >= duration_ - kTimeEpsilon;
        if (atEnd(t) || (!longest && time >= d - kTimeEpsilon)) {
            // Marked first, so that a stop() called from this child's own callback passes over it.
            finished_[i] = 1;
            child->update(1);
            if (!stillRunning(run)) return;
            child->stop();
            continue;
        }
        // Avoids dividing by a zero duration; such a child gets only its final update(1).
        if (d <= kTimeEpsilon) continue;
        child->update(static_cast<float>(time / d));
        if (!stillRunning(run)) return;
    }
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (const auto& a : actions_) copies.push_back(a->clone());
    return create(copies);
}

Spawn* Spawn::reverse() const {
    // Shorter children are padded in front so that every reversed child ends
    // together, as the forward ones started together.
    std::vector<FiniteTimeAction*> reversed;
    for (const auto& a : actions_) {
        FiniteTimeAction* r = a->reverse();
        if (!r) {
            ENG_WARN("Action", "Spawn has no reverse: a child has none");
            return nullptr;
        }
        // Children of 1 and 3 seconds: the shorter one waits 2 seconds before its reverse runs.
        const float pad = duration_ - a->getDuration();
        reversed.push_back(pad > 0 ? Sequence::create(DelayTime::create(pad), r) : r);
    }
    return create(reversed);
}

// ---- Repeat ----------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* inner, unsigned times) {
    ENG_FAIL_IF(!inner, nullptr, "Repeat of a null action");
    if (times == 0) {
        ENG_WARN("Action", "Repeat 0 times; running once");
        times = 1;
    }
    auto* r = new Repeat();
    r->inner_ = inner;
    r->times_ = times;
    r->initWithDuration(inner->getDuration() * static_cast<float>(times));
    return autoreleased(r);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    Node* target = getTarget();
    if (!target) return;
    const uint32_t run = runId_;
    const double d = inner_->getDuration();
    const double time = atEnd(t) ? duration_ : static_cast<double>(t) * duration_;
    // Catches up on whole runs within one update. With an inner action of 0.5 seconds run 4 times,
    // t 0.65 is 1.3 seconds: two runs are finished and the third gets (1.3 - 1) / 0.5 = 0.6. At
    // the end every remaining run still gets its update(1), so none is lost to a long frame.
    while (completed_ < times_) {
        if (!innerRunning_) {
            inner_->startWithTarget(target);
            innerRunning_ = true;
        }
        // Worked out from the count rather than added up run by run, so rounding errors do not
        // build up.
        const double start = completed_ * d;
        const double end = start + d;
        const bool last = completed_ + 1 == times_;
        if (atEnd(t) || (!last && time >= end - kTimeEpsilon)) {
            inner_->update(1);
            if (!stillRunning(run)) return;
            // The inner action is one object used for all the runs, so each run is closed before
            // the next start.
            inner_->stop();
            innerRunning_ = false;
            ++completed_;
            continue;
        }
        if (d > kTimeEpsilon) inner_->update(static_cast<float>((time - start) / d));
        return;
    }
}

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = inner_->reverse();
    if (!r) return nullptr;
    return create(r, times_);
}

// ---- RepeatForever -----------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    ENG_FAIL_IF(!inner, nullptr, "RepeatForever of a null action");
    auto* r = new RepeatForever();
    r->inner_ = inner;
    return autoreleased(r);
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    // The inner action is stopped while this one still has its target, the same order as in the
    // other containers.
    if (inner_->isRunning()) inner_->stop();
    Action::stop();
}

float RepeatForever::step(float dt) {
    const uint32_t run = runId_;
    // Time the inner action did not need. If 0.1 seconds are left when it ends, the next run
    // begins with them, so the loop keeps its pace whatever the frame rate.
    float left = inner_->step(dt);
    // Bounded so that a frame far longer than the inner action cannot spin.
    for (int loops = 0; stillRunning(run) && inner_->isDone() && loops < 1000; ++loops) {
        Node* target = getTarget();
        if (!target) break;
        inner_->stop();
        // Starting again makes the inner action read its start values afresh: a repeated TintBy
        // builds on the colour reached so far.
        inner_->startWithTarget(target);
        // Leaves after the restart, so the inner action is ready to run again on the next frame.
        if (inner_->getDuration() <= 0) break;  // instant content: once a frame
        left = inner_->step(left);
    }
    // Reports no unused time; what remains after an early exit from the loop is dropped.
    return 0;
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = inner_->reverse();
    // Checked here because create() treats a null inner action as an error.
    if (!r) return nullptr;
    return create(r);
}

}  // namespace eng
