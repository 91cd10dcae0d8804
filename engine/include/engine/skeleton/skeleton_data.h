// The shared, read-only part of a skeleton: bones, slots, skins and
// animations as loaded from "<name>.json" (format: docs/formats/skeleton.md).
// Many skeleton instances may share one SkeletonData.
//
// Angles are degrees, positive counter-clockwise (bone convention; nodes
// use clockwise). Lengths are points, already multiplied by the load scale.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/atlas.h"

namespace eng {

struct BoneData {
    std::string name;
    int index = 0;
    int parent = -1;  // index of the parent bone, -1 for a root
    float length = 0;
    float x = 0, y = 0;
    float rotation = 0;  // degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int index = 0;
    int bone = 0;
    Color4F color;                // setup colour
    std::string attachmentName;   // setup attachment; "" = none
};

// A textured rectangle fixed to a bone.
class RegionAttachment {
public:
    RegionAttachment(std::string name, std::string regionName, float x, float y, float rotation, float scaleX,
                     float scaleY, float width, float height);

    const std::string& getName() const { return name_; }
    const std::string& getRegionName() const { return regionName_; }
    float getX() const { return x_; }
    float getY() const { return y_; }
    float getRotation() const { return rotation_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    float getWidth() const { return width_; }
    float getHeight() const { return height_; }
    // Index of the atlas region drawn, -1 when the atlas lacks it.
    int getRegionIndex() const { return regionIndex_; }
    void setRegionIndex(int i) { regionIndex_ = i; }

    // The four corners in the bone's space: bottom-left, bottom-right,
    // top-right, top-left (as seen when the bone points along +x).
    const Vec2* getLocalCorners() const { return corners_; }
    // The corners in skeleton space for a bone world transform.
    void computeWorldCorners(const Affine& boneWorld, Vec2 out[4]) const;

private:
    std::string name_;
    std::string regionName_;
    float x_, y_, rotation_, scaleX_, scaleY_, width_, height_;
    int regionIndex_ = -1;
    Vec2 corners_[4];
};

// A named set of attachments keyed by (slot index, attachment name).
class Skin {
public:
    struct Entry {
        int slotIndex;
        std::string name;
        std::unique_ptr<RegionAttachment> attachment;
    };

    explicit Skin(std::string name) : name_(std::move(name)) {}
    const std::string& getName() const { return name_; }

    // Adds an entry; a second entry for the same (slot, name) is refused and
    // returns false.
    bool addAttachment(int slotIndex, std::unique_ptr<RegionAttachment> attachment);
    // The attachment for (slotIndex, name), or null. Owned by the skin.
    const RegionAttachment* getAttachment(int slotIndex, const std::string& name) const;
    // Entries in file order.
    const std::vector<Entry>& getEntries() const { return entries_; }

private:
    std::string name_;
    std::vector<Entry> entries_;
    std::map<std::pair<int, std::string>, size_t> lookup_;  // (slot, name) -> entry
};

class SkeletonData : public RefCounted {
public:
    // Loads "<dataFile>" with its atlas "<atlasFile>", lengths multiplied by
    // `scale`. A missing or damaged data file logs one warning naming it and
    // returns null (a missing file is also recorded as a miss). A missing
    // atlas still loads the data; nothing can be drawn. Autoreleased.
    static SkeletonData* createFromFile(const std::string& dataFile, const std::string& atlasFile, float scale);
    // Parses JSON text; `name` names the skeleton in warnings and misses.
    // `atlas` may be null. Returns null on a damaged document. Autoreleased.
    static SkeletonData* createFromJson(const std::string& json, Atlas* atlas, float scale, const std::string& name);

    // The skeleton's name: the data file name without its extension.
    const std::string& getName() const { return name_; }
    Atlas* getAtlas() const { return atlas_.get(); }

    const std::vector<BoneData>& getBones() const { return bones_; }
    const std::vector<SlotData>& getSlots() const { return slots_; }
    const std::vector<std::unique_ptr<Skin>>& getSkins() const { return skins_; }
    const std::vector<std::unique_ptr<SkeletonAnimation>>& getAnimations() const { return animations_; }

    // Lookups by exact name; -1 / null when absent. They do not record misses.
    int findBoneIndex(const std::string& name) const;
    int findSlotIndex(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const SkeletonAnimation* findAnimation(const std::string& name) const;
    // Never null (an empty "default" skin is made when the file has none).
    const Skin* getDefaultSkin() const { return defaultSkin_; }

private:
    friend class SkeletonJsonReader;
    SkeletonData() = default;

    std::string name_;
    Ref<Atlas> atlas_;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<std::unique_ptr<Skin>> skins_;
    std::vector<std::unique_ptr<SkeletonAnimation>> animations_;
    std::unordered_map<std::string, int> boneIndex_, slotIndex_, skinIndex_, animationIndex_;
    const Skin* defaultSkin_ = nullptr;
};

}  // namespace eng
