// Per-frame updates and timed callbacks.
//
// One list in creation order; every frame the Scheduler first runs the
// ActionManager, then walks the entries that existed when the walk began.
// Rules:
//  - An entry belongs to a target node (or to nobody: target null). It only
//    advances while its node is running and not paused, so schedules pause
//    and resume with their node and wait until it enters the stage.
//  - `delay` > 0: first call after `delay` s, then every `interval` s.
//    `delay` == 0: first call after `interval` s (interval 0 = every frame).
//    scheduleOnce with delay 0 therefore runs on the next update.
//  - `repeat` counts the calls after the first (kRepeatForever = endless).
//  - The callback receives the time since its previous call (or since it
//    was scheduled). Leftover time carries over between calls; when a frame
//    is longer than the interval the entry fires once in that frame and
//    catches up in the following ones.
//  - Scheduling and unscheduling from inside callbacks is safe; new entries
//    start advancing on the next update. Re-scheduling an existing key
//    replaces its callback and timing in place (keeps its order).
// Times are summed in double and compared with a 1 microsecond tolerance, so
// 3 steps of 1/60 s reach an interval of 0.05 s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

class ActionManager;

class Scheduler {
public:
    explicit Scheduler(ActionManager* actions = nullptr) : actions_(actions) {}

    void schedule(const ScheduleCallback& callback, Node* target, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void unschedule(const std::string& key, const Node* target);
    bool isScheduled(const std::string& key, const Node* target) const;

    // Calls target->update(dt) every frame.
    void scheduleUpdate(Node* target);
    void unscheduleUpdate(const Node* target);
    bool isUpdateScheduled(const Node* target) const;

    void unscheduleAllForTarget(const Node* target);
    void unscheduleAll();

    // Scales every dt given to actions and schedules (1 = real time).
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // One frame: actions, then entries in creation order.
    void update(float dt);

    size_t entryCount() const;

private:
    struct Entry {
        Node* target = nullptr;  // null: global; entries die with their node
        std::string key;
        ScheduleCallback callback;
        bool isUpdate = false;
        bool removed = false;
        bool forever = false;
        unsigned remainingCalls = 0;  // after the next one, when !forever
        double interval = 0;
        double untilNext = 0;
        double sinceLast = 0;
    };
    Entry* find(const std::string& key, const Node* target, bool isUpdate);
    const Entry* find(const std::string& key, const Node* target, bool isUpdate) const;
    void compact();

    ActionManager* actions_ = nullptr;
    std::vector<Entry> entries_;
    std::vector<Entry> pending_;  // scheduled during a walk
    int walking_ = 0;
    bool needsCompact_ = false;
    float timeScale_ = 1;
};

}  // namespace eng
