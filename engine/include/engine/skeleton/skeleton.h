// One posed instance of a SkeletonData: bones with local and world
// transforms, slots with colour and current attachment, the active skin.
//
// World transforms are in the skeleton's space (the skeleton node's own
// space); angles are degrees, positive counter-clockwise.
#pragma once

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng {

class Bone {
public:
    const BoneData& getData() const { return *data_; }
    const std::string& getName() const { return data_->name; }
    Bone* getParent() const { return parent_; }

    // Local pose (the animation writes these; updateWorldTransform reads them).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;

    float getRotation() const { return rotation; }
    void setToSetupPose();

    // Valid after Skeleton::updateWorldTransform().
    const Affine& getWorldTransform() const { return world_; }
    float getWorldX() const { return world_.tx; }
    float getWorldY() const { return world_.ty; }
    Vec2 getWorldPosition() const { return {world_.tx, world_.ty}; }
    // Direction of the bone's x axis in skeleton space, counter-clockwise.
    float getWorldRotation() const;
    float getWorldScaleX() const;
    float getWorldScaleY() const;
    // Maps a point of the bone's space into skeleton space.
    Vec2 localToWorld(Vec2 p) const { return world_.apply(p); }

private:
    friend class Skeleton;
    const BoneData* data_ = nullptr;
    Bone* parent_ = nullptr;
    Affine world_;
};

class Slot {
public:
    const SlotData& getData() const { return *data_; }
    const std::string& getName() const { return data_->name; }
    int getIndex() const { return data_->index; }
    Bone& getBone() const { return *bone_; }

    const Color4F& getColor() const { return color_; }
    void setColor(const Color4F& c) { color_ = c; }
    // The attachment shown, or null. Owned by a skin of the data.
    const RegionAttachment* getAttachment() const { return attachment_; }
    // Any attachment of the same data (from any skin), or null for none.
    void setAttachment(const RegionAttachment* a) { attachment_ = a; }
    void setToSetupPose();

private:
    friend class Skeleton;
    const SlotData* data_ = nullptr;
    Bone* bone_ = nullptr;
    Color4F color_;
    const RegionAttachment* attachment_ = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(SkeletonData* data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    SkeletonData& getData() const { return *data_; }
    std::vector<Bone>& getBones() { return bones_; }
    const std::vector<Bone>& getBones() const { return bones_; }
    std::vector<Slot>& getSlots() { return slots_; }
    const std::vector<Slot>& getSlots() const { return slots_; }

    // Lookups by exact name; null when absent (no miss is recorded here).
    Bone* findBone(const std::string& name);
    Slot* findSlot(const std::string& name);

    // Computes every bone's world transform from the local poses (parents
    // come before children in the data, so one pass does it).
    void updateWorldTransform();

    void setToSetupPose();
    void setBonesToSetupPose();
    // Setup colour and setup attachment (resolved through the skins).
    void setSlotsToSetupPose();

    // The active skin, or null when none was set.
    const Skin* getSkin() const { return skin_; }
    // Makes `skin` active (null: none) and re-resolves the attachment name
    // each slot shows (active skin, then default); a name found in neither
    // keeps the slot's current attachment.
    void setSkin(const Skin* skin);
    // Attachment for (slot, name) from the active skin, else the default skin.
    const RegionAttachment* getAttachment(int slotIndex, const std::string& name) const;
    // Shows attachment `name` on slot `slotIndex` ("" clears). Returns false
    // (and changes nothing) when no skin has it.
    bool setAttachment(int slotIndex, const std::string& name);

private:
    Ref<SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    const Skin* skin_ = nullptr;
};

}  // namespace eng
