// Skeleton slots that flash grey and fade back to their full colour: the
// dress-up rooms' flash on a changed part, the makeup table's hair fade-in.
// Slots a skeleton lacks are skipped. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/ref.h"

class SpineNode;

struct SkeletonSlot {
    eng::WeakRef<SpineNode> skeleton;
    std::string name;
};

class SlotFade {
public:
    // Sets red, green and blue of every slot found to `grey` (alpha stays).
    static void tint(const std::vector<SkeletonSlot>& slots, float grey);
    // One frame of the fade: a slot below full red gains `step` on red,
    // green and blue, and is set to exactly 1 once it gets there. True when
    // every slot found is back at 1.
    static bool step(const std::vector<SkeletonSlot>& slots, float step);
};
