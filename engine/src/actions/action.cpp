/*
 * Keeps the run state of actions and turns frame time into progress. A step adds dt to the elapsed
 * time and passes update() the fraction reached. The last fraction is exactly 1, and the time not
 * needed goes back to the caller.
 */
#include "engine/actions/action.h"

#include <algorithm>

#include "action_util.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace eng {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    running_ = true;
    ++runId_;
}

void Action::stop() {
    target_ = nullptr;
    running_ = false;
}

bool ActionInterval::initWithDuration(float d) {
    // Written as a negation so that NaN is replaced by 0 too.
    if (!(d >= 0)) {
        ENG_WARN("Action", "duration %g is negative; using 0", d);
        d = 0;
    }
    duration_ = d;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    finished_ = false;
}

bool ActionInterval::isDone() const { return finished_; }

float ActionInterval::step(float dt) {
    if (finished_) return dt;
    elapsed_ += dt;
    const bool done = elapsed_ >= duration_ - detail::kTimeEpsilon;
    const float t = done ? 1.0f : static_cast<float>(elapsed_ / duration_);
    // Set before update(): a callback that restarts the action clears this flag, and setting it
    // afterwards would end the new run at once.
    if (done) finished_ = true;
    update(t);
    return done ? static_cast<float>(std::max(0.0, elapsed_ - duration_)) : 0.0f;
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::fire() {
    if (done_) return;
    done_ = true;
    update(1);
}

float ActionInstant::step(float dt) {
    fire();
    return dt;
}

}  // namespace eng
