/*
 * Extends the engine's skeleton node with a swap of single parts: one slot gets the attachment
 * that another skin holds for the same slot and name. The active skin stays selected.
 */
#include "framework/SpineNode.h"

SpineNode* SpineNode::createWithFile(const std::string& dataFile, const std::string& atlasFile, float scale) {
    auto* node = new SpineNode();
    node->initWithFile(dataFile, atlasFile, scale);
    node->autorelease();
    return node;
}

bool SpineNode::replacementParts(const std::string& skinName, const std::string& slotName) {
    if (skinName.empty()) return false;
    eng::Skeleton* skeleton = getSkeleton();
    if (!skeleton) return false;
    const eng::Skin* skin = findSkin(skinName);
    if (!skin) return false;

    int slotIndex = -1;
    std::string attachmentName;
    // The first entry of the active skin for this slot supplies the attachment name. Without an
    // active skin the slot's setup data does.
    if (const eng::Skin* active = getSkin()) {
        for (const eng::Skin::Entry& entry : active->getEntries()) {
            if (entry.slotIndex < 0 || static_cast<size_t>(entry.slotIndex) >= skeleton->getSlots().size()) continue;
            if (skeleton->getSlots()[static_cast<size_t>(entry.slotIndex)].getName() != slotName) continue;
            slotIndex = entry.slotIndex;
            attachmentName = entry.name;
            break;
        }
        if (slotIndex < 0) return false;
    } else {
        eng::Slot* slot = findSlot(slotName);
        if (!slot) return false;
        slotIndex = slot->getIndex();
        attachmentName = slot->getData().attachmentName;
    }
    // A slot that shows nothing in its setup pose has nothing to replace.
    if (attachmentName.empty()) return true;
    // If the other skin has no such attachment, the slot keeps its present one and the result is
    // still true, so true does not prove a swap.
    if (const eng::RegionAttachment* replacement = skin->getAttachment(slotIndex, attachmentName))
        skeleton->getSlots()[static_cast<size_t>(slotIndex)].setAttachment(replacement);
    return true;
}
