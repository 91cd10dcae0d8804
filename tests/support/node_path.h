// Finds nodes by name paths, for tests and the Java host's probe.
//
// Segments are separated by '/'. A segment is a node name, or '#' followed
// by a tag. Each segment picks a direct child of the current node if one
// matches, otherwise the first match among all descendants in breadth-first
// order. An empty segment stays on the current node.
#pragma once

#include <string>

#include "engine/core/geometry.h"

namespace eng {
class Node;
}

namespace eng::test {

// The node at `path` under `root`, or null.
Node* findNodeByPath(Node* root, const std::string& path);
// The centre of the node's content box in world points (its anchor's world
// position when it has no size).
Vec2 worldCenterOf(const Node* node);
// Visible itself and all its ancestors, and on stage.
bool isNodeShown(const Node* node);

}  // namespace eng::test
