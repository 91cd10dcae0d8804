#include "dressup/SlotFade.h"

#include "framework/SpineNode.h"

namespace {

// The slot, or null (quietly: a missing slot is skipped, and the content
// check has heard of it when the room replaced its parts).
eng::Slot* slotOf(const SkeletonSlot& s) {
    SpineNode* node = s.skeleton.get();
    eng::Skeleton* skeleton = node ? node->getSkeleton() : nullptr;
    return skeleton ? skeleton->findSlot(s.name) : nullptr;
}

}  // namespace

void SlotFade::tint(const std::vector<SkeletonSlot>& slots, float grey) {
    for (const SkeletonSlot& s : slots) {
        eng::Slot* slot = slotOf(s);
        if (!slot) continue;
        eng::Color4F c = slot->getColor();
        c.r = c.g = c.b = grey;
        slot->setColor(c);
    }
}

bool SlotFade::step(const std::vector<SkeletonSlot>& slots, float step) {
    bool allBack = true;
    for (const SkeletonSlot& s : slots) {
        eng::Slot* slot = slotOf(s);
        if (!slot) continue;
        eng::Color4F c = slot->getColor();
        if (c.r >= 1.0f) continue;
        c.r += step;
        c.g += step;
        c.b += step;
        if (c.r >= 1.0f) c.r = c.g = c.b = 1.0f;
        slot->setColor(c);
        if (c.r < 1.0f) allBack = false;
    }
    return allBack;
}
