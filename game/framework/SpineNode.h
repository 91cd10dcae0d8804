// The game's skeleton node: the engine's skeleton plus part replacement,
// which shows on one slot the picture another skin defines for it (the
// heroine's hair, clothes and jewels).
#pragma once

#include <string>

#include "engine/skeleton/skeleton_node.h"

class SpineNode : public eng::SkeletonNode {
public:
    // Never null; a node whose files are missing draws nothing. Autoreleased.
    static SpineNode* createWithFile(const std::string& dataFile, const std::string& atlasFile, float scale);

    // Shows on `slotName` the attachment that skin `skinName` has under the
    // name the slot uses now (the active skin's entry, else the setup pose).
    // False for an empty or unknown skin, or an unknown slot; true otherwise,
    // also when the skin has no such attachment and nothing changed.
    bool replacementParts(const std::string& skinName, const std::string& slotName);

protected:
    SpineNode() = default;
};
