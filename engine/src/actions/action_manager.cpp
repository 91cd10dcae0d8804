/*
 * Steps the actions of all listed nodes once per update. Each node owns its actions in actions_,
 * while targets_ holds plain node pointers and actionListIndex_ is the node's slot there, or -1.
 * Removing an action only stops it; stopped entries are erased later by compaction, which waits
 * while walking_ is non-zero because update() is using the indices. Since targets_ owns nothing, a
 * dying node has to pass through forgetTarget().
 */
#include "engine/actions/action_manager.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace eng {

void ActionManager::listTarget(Node* target) {
    // Already listed: a second slot would step the node's actions twice per update.
    if (target->actionListIndex_ >= 0) return;
    target->actionListIndex_ = static_cast<int>(targets_.size());
    targets_.push_back(target);
}

Action* ActionManager::addAction(Action* action, Node* target) {
    ENG_FAIL_IF(!action || !target, nullptr, "addAction with a null %s", action ? "target" : "action");
    ENG_FAIL_IF(action->isRunning(), nullptr, "action is already running (on '%s'); run a clone() instead",
                action->getOriginalTarget() ? action->getOriginalTarget()->getName().c_str() : "a dead node");
    // The list takes its Ref before the start, so the action is owned while startWithTarget()
    // runs.
    target->actions_.emplace_back(action);
    listTarget(target);
    action->startWithTarget(target);
    return action;
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->isRunning()) return;
    Node* target = action->getOriginalTarget();
    // With the node gone there is no list to clean up, only the action's own state.
    if (!target) {
        action->stop();
        return;
    }
    for (Ref<Action>& a : target->actions_) {
        if (a.get() == action) {
            action->stop();
            // Leave the loop at once: stop() may run code that changes the list and invalidates
            // the iterator.
            break;
        }
    }
    compactTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    // Copy: stop() of a container may run code that touches the list.
    std::vector<Ref<Action>> actions = target->actions_;
    for (Ref<Action>& a : actions) {
        // Stopping an earlier action may have stopped this one as well.
        if (a->isRunning()) {
            a->stop();
        }
    }
    compactTarget(target);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (!target) return;
    // Only the first running match, in the order of adding, is stopped. The Ref copy keeps it
    // alive through stop().
    for (size_t i = 0; i < target->actions_.size(); ++i) {
        Ref<Action> a = target->actions_[i];
        if (a->isRunning() && a->getTag() == tag) {
            a->stop();
            break;
        }
    }
    compactTarget(target);
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (!target) return;
    std::vector<Ref<Action>> actions = target->actions_;
    for (Ref<Action>& a : actions) {
        if (a->isRunning() && a->getTag() == tag) {
            a->stop();
        }
    }
    compactTarget(target);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (!target) return nullptr;
    for (const Ref<Action>& a : target->actions_) {
        // Stopped actions can linger in the list during a walk, so a tag match alone isn't enough.
        // The pointer returned is borrowed from the node's list.
        if (a->isRunning() && a->getTag() == tag) return a.get();
    }
    return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    if (!target) return 0;
    int n = 0;
    for (const Ref<Action>& a : target->actions_) n += a->isRunning() ? 1 : 0;
    return n;
}

void ActionManager::compactTarget(Node* target) {
    // During a walk the lists stay as they are (indices in use); the walk
    // compacts when it is done.
    if (walking_) return;
    auto& list = target->actions_;
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Action>& a) { return !a->isRunning(); }),
               list.end());
    if (list.empty() && target->actionListIndex_ >= 0) {
        // Leave the slot empty; the next update closes the gaps in order
        // (closing them here would make a scene teardown quadratic).
        targets_[target->actionListIndex_] = nullptr;
        target->actionListIndex_ = -1;
    }
}

// Closes the gaps in place and keeps the order: {A, null, C} becomes {A, C}, and C's index changes
// from 2 to 1.
void ActionManager::compactTargets() {
    size_t out = 0;
    for (size_t i = 0; i < targets_.size(); ++i) {
        Node* n = targets_[i];
        if (!n) continue;
        n->actionListIndex_ = static_cast<int>(out);
        targets_[out++] = n;
    }
    targets_.resize(out);
}

void ActionManager::forgetTarget(Node* target) {
    for (Ref<Action>& a : target->actions_) {
        if (a->isRunning()) a->stop();
    }
    // Unlike compactTarget(), this empties the slot even in mid-walk, so that update() skips the
    // node instead of reading a dead pointer.
    if (target->actionListIndex_ >= 0) {
        targets_[target->actionListIndex_] = nullptr;
        target->actionListIndex_ = -1;
    }
    // The node is dying: its own list goes with it.
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets = targets_;
    for (Node* n : targets) {
        if (n) removeAllActionsFromTarget(n);
    }
}

size_t ActionManager::targetCount() const {
    size_t n = 0;
    // Emptied slots stay until the next compaction, so targets_.size() may be too high.
    for (Node* t : targets_) n += t ? 1 : 0;
    return n;
}

void ActionManager::update(float dt) {
    // A counter rather than a flag, since a callback may call update() again; only the outermost
    // call compacts.
    ++walking_;
    // Nodes listed during this pass get their first step in the next update. The list can grow
    // meanwhile but not shrink, so i stays valid.
    const size_t count = targets_.size();
    for (size_t i = 0; i < count; ++i) {
        Node* raw = targets_[i];
        if (!raw || !raw->isRunning() || raw->isPaused()) continue;
        Ref<Node> target(raw);  // alive through its own callbacks
        // Likewise, actions added to this node by a callback wait for the next update.
        const size_t actionCount = target->actions_.size();
        for (size_t j = 0; j < actionCount && j < target->actions_.size(); ++j) {
            // A Ref copy, not a reference: a callback that adds an action may reallocate the
            // vector.
            Ref<Action> action = target->actions_[j];
            if (!action->isRunning()) continue;
            action->step(dt);
            // The step may have stopped it (a callback) or paused the node.
            if (action->isRunning() && action->isDone()) {
                action->stop();
            }
            if (targets_[i] != raw) break;  // the node died or lost all actions
        }
    }
    --walking_;
    if (walking_) return;
    // Compact every listed node, then close the gaps.
    for (Node*& n : targets_) {
        if (!n) continue;
        auto& list = n->actions_;
        list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Action>& a) { return !a->isRunning(); }),
                   list.end());
        if (list.empty()) {
            n->actionListIndex_ = -1;
            n = nullptr;
        }
    }
    compactTargets();
}

}  // namespace eng
