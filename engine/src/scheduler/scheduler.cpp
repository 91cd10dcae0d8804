/*
 * Calls timed callbacks and per-frame node updates, after first advancing the actions by the same
 * scaled time. Entries sit in one list that update walks by index, so while a walk is under way
 * new entries wait in pending_ and dropped ones are only marked as removed. compact then erases
 * the marked entries and appends the waiting ones. An entry is identified by its target together
 * with its key, or by the target alone for a per-frame update.
 */
#include "engine/scheduler/scheduler.h"

#include <algorithm>

#include "engine/actions/action_manager.h"
#include "engine/core/log.h"

namespace eng {
namespace {

// Time left up to this amount counts as due, so rounding does not push a call into the next frame.
constexpr double kEpsilon = 1e-6;

// Entries without a target are not tied to the stage and count as active.
bool isActive(const Node* target) { return !target || (target->isRunning() && !target->isPaused()); }

}  // namespace

// Skips removed entries, so a key that was just unscheduled can be registered again before
// compaction. The key is ignored for per-frame updates.
Scheduler::Entry* Scheduler::find(const std::string& key, const Node* target, bool isUpdate) {
    for (auto* list : {&entries_, &pending_}) {
        for (Entry& e : *list) {
            if (!e.removed && e.target == target && e.isUpdate == isUpdate && (isUpdate || e.key == key)) return &e;
        }
    }
    return nullptr;
}

const Scheduler::Entry* Scheduler::find(const std::string& key, const Node* target, bool isUpdate) const {
    return const_cast<Scheduler*>(this)->find(key, target, isUpdate);
}

void Scheduler::schedule(const ScheduleCallback& callback, Node* target, float interval, unsigned repeat,
                         float delay, const std::string& key) {
    ENG_FAIL_IF(!callback, , "schedule '%s' with an empty callback", key.c_str());
    if (interval < 0) {
        ENG_WARN("Scheduler", "schedule '%s': negative interval %g taken as 0", key.c_str(), interval);
        interval = 0;
    }
    if (delay < 0) {
        ENG_WARN("Scheduler", "schedule '%s': negative delay %g taken as 0", key.c_str(), delay);
        delay = 0;
    }
    Entry fresh;
    fresh.target = target;
    fresh.key = key;
    fresh.callback = callback;
    fresh.forever = repeat == kRepeatForever;
    // Calls still owed after the first: repeat 2 fires with 2, 1 and 0 left, three times in all.
    fresh.remainingCalls = fresh.forever ? 0 : repeat;
    fresh.interval = interval;
    // With interval 0.5 and delay 2 the first call is due at 2 s and the next at 2.5 s. Without a
    // delay the first call waits one interval.
    fresh.untilNext = delay > 0 ? delay : interval;
    // Scheduling a key again replaces the callback and restarts the timer instead of adding a
    // second entry.
    if (Entry* existing = find(key, target, false)) {
        *existing = std::move(fresh);
        return;
    }
    (walking_ ? pending_ : entries_).push_back(std::move(fresh));
}

void Scheduler::unschedule(const std::string& key, const Node* target) {
    if (Entry* e = find(key, target, false)) {
        e->removed = true;
        e->callback = nullptr;
        needsCompact_ = true;
    }
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    return find(key, target, false) != nullptr;
}

void Scheduler::scheduleUpdate(Node* target) {
    ENG_FAIL_IF(!target, , "scheduleUpdate with a null node");
    // Scheduling the same node twice would otherwise update it twice per frame.
    if (find({}, target, true)) return;
    Entry e;
    e.target = target;
    e.isUpdate = true;
    e.forever = true;
    (walking_ ? pending_ : entries_).push_back(std::move(e));
}

void Scheduler::unscheduleUpdate(const Node* target) {
    if (Entry* e = find({}, target, true)) {
        e->removed = true;
        needsCompact_ = true;
    }
}

bool Scheduler::isUpdateScheduled(const Node* target) const { return find({}, target, true) != nullptr; }

// Also reached from the node destructor, so no live entry may keep the pointer afterwards. During
// a walk the entries are only marked, because erasing would shift the index in use.
void Scheduler::unscheduleAllForTarget(const Node* target) {
    for (auto* list : {&entries_, &pending_}) {
        for (Entry& e : *list) {
            if (e.target == target && !e.removed) {
                e.removed = true;
                e.callback = nullptr;
                needsCompact_ = true;
            }
        }
    }
    if (!walking_) compact();
}

void Scheduler::unscheduleAll() {
    for (auto* list : {&entries_, &pending_}) {
        for (Entry& e : *list) {
            e.removed = true;
            e.callback = nullptr;
        }
    }
    needsCompact_ = true;
    if (!walking_) compact();
}

size_t Scheduler::entryCount() const {
    size_t n = 0;
    for (auto* list : {&entries_, &pending_}) {
        for (const Entry& e : *list) n += e.removed ? 0 : 1;
    }
    return n;
}

// Must not run during a walk, as it moves entries. Waiting entries are appended in the order they
// were scheduled.
void Scheduler::compact() {
    if (needsCompact_) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; }),
                       entries_.end());
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Entry& e) { return e.removed; }),
                       pending_.end());
        needsCompact_ = false;
    }
    if (!pending_.empty()) {
        for (Entry& e : pending_) entries_.push_back(std::move(e));
        pending_.clear();
    }
}

// With interval 0.1 and frames of 0.04, the third frame leaves -0.02, so the callback runs with
// 0.12 elapsed. The next wait is then 0.08, which carries the lateness over instead of letting it
// add up.
void Scheduler::update(float rawDt) {
    const float dt = rawDt * timeScale_;
    if (actions_) actions_->update(dt);

    ++walking_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        // entries_ does not grow during the walk (newcomers go to pending_),
        // so index i stays valid; re-read the entry after every callback.
        Entry& e = entries_[i];
        // removed is tested first: the target of a removed entry may already be destroyed and must
        // not be followed. Inactive entries keep their timers frozen.
        if (e.removed || !isActive(e.target)) continue;
        // A strong ref keeps the node alive through its own callback even if
        // the callback removes it from the tree.
        Ref<Node> hold(e.target);
        if (e.isUpdate) {
            e.target->update(dt);
            continue;
        }
        e.sinceLast += dt;
        e.untilNext -= dt;
        if (e.untilNext > kEpsilon) continue;
        const float since = static_cast<float>(e.sinceLast);
        e.sinceLast = 0;
        bool last = !e.forever && e.remainingCalls == 0;
        if (!last && !e.forever) --e.remainingCalls;
        e.untilNext += e.interval;
        // A frame longer than the interval gives one call, not several: after 0.35 s with interval
        // 0.1 the backlog is dropped and the next call is due in the next frame.
        if (e.untilNext < 0) e.untilNext = 0;
        if (last) {
            e.removed = true;  // before the call: the callback may schedule the key again
            needsCompact_ = true;
        }
        // The call runs on a local function object, because the callback may replace or unschedule
        // its own entry and so destroy the stored one.
        ScheduleCallback cb = last ? std::move(e.callback) : e.callback;
        if (last) e.callback = nullptr;
        cb(since);
    }
    --walking_;
    if (!walking_) compact();
}

}  // namespace eng
