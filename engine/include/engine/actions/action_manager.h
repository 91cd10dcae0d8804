// Runs every node's actions once a frame (the Scheduler calls update()).
//
// Actions live on their node (Node::getActions); the manager keeps the list
// of nodes that have any, in the order they first got one, and walks it each
// frame. Nodes that are not running or are paused are skipped.
//
// Safe from inside an action's callback: stopping any action, removing or
// deleting any node, running new actions (they start next frame). The walk
// holds a strong ref on the node and on the action being stepped.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    // Starts `action` on `target`. Returns `action`, or null (with a warning)
    // when either is null or the action is already running somewhere.
    Action* addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    // Stops the first running action with that tag / all of them.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    int getNumberOfRunningActionsInTarget(const Node* target) const;

    void update(float dt);

    // Number of nodes currently listed (for tests).
    size_t targetCount() const;
    // Drops every action of every node (Director reset).
    void removeAllActions();

    // Called from ~Node.
    void forgetTarget(Node* target);

private:
    void listTarget(Node* target);
    void compactTarget(Node* target);
    void compactTargets();

    std::vector<Node*> targets_;  // null = died during a walk
    int walking_ = 0;
};

}  // namespace eng
