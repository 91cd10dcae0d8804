// A hash of what a scene shows: names, tags, transforms, display state of
// every node in drawing order. Two runs that agree on it showed the same
// thing; the `lumora --headless` run prints it.
#pragma once

#include <cstdint>

namespace eng {

class Node;

uint64_t hashSceneState(const Node* root);

}  // namespace eng
