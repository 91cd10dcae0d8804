/*
 * Holds the live pose of one skeleton, with bones and slots that point into shared setup data.
 * Callers change local bone values and then run updateWorldTransform, because after construction
 * nothing here refreshes the world matrices by itself. Attachments are found by slot index and
 * name, in the current skin first and then in the default one.
 */
#include "engine/skeleton/skeleton.h"

#include <cmath>

namespace eng {

void Bone::setToSetupPose() {
    x = data_->x;
    y = data_->y;
    rotation = data_->rotation;
    scaleX = data_->scaleX;
    scaleY = data_->scaleY;
}

float Bone::getWorldRotation() const { return radiansToDegrees(std::atan2(world_.b, world_.a)); }
// The length of the transformed x axis, so the sign is lost: a = -2, b = 0 gives 2.
float Bone::getWorldScaleX() const { return std::sqrt(world_.a * world_.a + world_.b * world_.b); }
float Bone::getWorldScaleY() const { return std::sqrt(world_.c * world_.c + world_.d * world_.d); }

void Slot::setToSetupPose() { color_ = data_->color; }

Skeleton::Skeleton(SkeletonData* data) : data_(data) {
    const auto& boneData = data->getBones();
    bones_.resize(boneData.size());
    for (size_t i = 0; i < boneData.size(); ++i) {
        // Bones keep pointers into the data's lists and into bones_ itself, so neither may be
        // resized while the skeleton exists.
        bones_[i].data_ = &boneData[i];
        bones_[i].parent_ = boneData[i].parent >= 0 ? &bones_[static_cast<size_t>(boneData[i].parent)] : nullptr;
    }
    const auto& slotData = data->getSlots();
    slots_.resize(slotData.size());
    for (size_t i = 0; i < slotData.size(); ++i) {
        slots_[i].data_ = &slotData[i];
        slots_[i].bone_ = &bones_[static_cast<size_t>(slotData[i].bone)];
    }
    setToSetupPose();
    updateWorldTransform();
}

Bone* Skeleton::findBone(const std::string& name) {
    int i = data_->findBoneIndex(name);
    return i < 0 ? nullptr : &bones_[static_cast<size_t>(i)];
}

Slot* Skeleton::findSlot(const std::string& name) {
    int i = data_->findSlotIndex(name);
    return i < 0 ? nullptr : &slots_[static_cast<size_t>(i)];
}

void Skeleton::updateWorldTransform() {
    // One forward pass is enough because a parent stands before its children in the list, so its
    // world matrix is already new.
    for (Bone& bone : bones_) {
        const float rad = degreesToRadians(bone.rotation);
        const float cs = std::cos(rad), sn = std::sin(rad);
        // Scale is applied before rotation: a rotation of 90 with scaleX 2 gives about a = 0, b =
        // 2.
        Affine local{cs * bone.scaleX, sn * bone.scaleX, -sn * bone.scaleY, cs * bone.scaleY, bone.x, bone.y};
        bone.world_ = bone.parent_ ? bone.parent_->world_ * local : local;
    }
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (Bone& bone : bones_) bone.setToSetupPose();
}

void Skeleton::setSlotsToSetupPose() {
    for (Slot& slot : slots_) {
        slot.setToSetupPose();
        const std::string& name = slot.data_->attachmentName;
        // A setup name that neither the skin nor the default skin knows leaves the slot empty,
        // just like an empty name.
        slot.attachment_ = name.empty() ? nullptr : getAttachment(slot.data_->index, name);
    }
}

void Skeleton::setSkin(const Skin* skin) {
    skin_ = skin;
    for (Slot& slot : slots_) {
        if (!slot.attachment_) continue;
        // Parts are matched by name. One found in neither the new skin nor the default skin stays
        // as it was.
        if (const RegionAttachment* a = getAttachment(slot.data_->index, slot.attachment_->getName()))
            slot.attachment_ = a;
    }
}

const RegionAttachment* Skeleton::getAttachment(int slotIndex, const std::string& name) const {
    if (skin_)
        if (const RegionAttachment* a = skin_->getAttachment(slotIndex, name)) return a;
    return data_->getDefaultSkin()->getAttachment(slotIndex, name);
}

// An empty name clears the slot and succeeds. A bad index or an unknown name returns false and
// leaves the slot unchanged.
bool Skeleton::setAttachment(int slotIndex, const std::string& name) {
    if (slotIndex < 0 || static_cast<size_t>(slotIndex) >= slots_.size()) return false;
    if (name.empty()) {
        slots_[static_cast<size_t>(slotIndex)].attachment_ = nullptr;
        return true;
    }
    const RegionAttachment* a = getAttachment(slotIndex, name);
    if (!a) return false;
    slots_[static_cast<size_t>(slotIndex)].attachment_ = a;
    return true;
}

}  // namespace eng
