/*
 * Implements the setup data that skeletons refer to: attachments with precomputed corners, skins
 * that find attachments by slot and name, and lookups by name for bones, slots, skins and
 * animations. The lookups go through maps that hold positions in the lists, so a list and its map
 * must be filled together.
 */
#include "engine/skeleton/skeleton_data.h"

#include <cmath>

namespace eng {

RegionAttachment::RegionAttachment(std::string name, std::string regionName, float x, float y, float rotation,
                                   float scaleX, float scaleY, float width, float height)
    : name_(std::move(name)),
      regionName_(std::move(regionName)),
      x_(x),
      y_(y),
      rotation_(rotation),
      scaleX_(scaleX),
      scaleY_(scaleY),
      width_(width),
      height_(height) {
    const float rad = degreesToRadians(rotation);
    const float cs = std::cos(rad), sn = std::sin(rad);
    // The scale goes into the half size: width 10 with scaleX 2 gives hw = 10.
    const float hw = width * 0.5f * scaleX, hh = height * 0.5f * scaleY;
    const Vec2 local[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    // Each corner is turned about the attachment's own centre and then moved by x, y. Doing this
    // once leaves one matrix application per corner in computeWorldCorners.
    for (int i = 0; i < 4; ++i)
        corners_[i] = {x + local[i].x * cs - local[i].y * sn, y + local[i].x * sn + local[i].y * cs};
}

void RegionAttachment::computeWorldCorners(const Affine& boneWorld, Vec2 out[4]) const {
    for (int i = 0; i < 4; ++i) out[i] = boneWorld.apply(corners_[i]);
}

// The first attachment for a slot and name wins. A duplicate is destroyed on return, as this
// function owns it. The pointer must not be null.
bool Skin::addAttachment(int slotIndex, std::unique_ptr<RegionAttachment> attachment) {
    auto key = std::make_pair(slotIndex, attachment->getName());
    if (lookup_.count(key)) return false;
    lookup_.emplace(key, entries_.size());
    // Braced initialisers run left to right, so the name is copied before the pointer is moved
    // away.
    Entry e{slotIndex, attachment->getName(), std::move(attachment)};
    entries_.push_back(std::move(e));
    return true;
}

const RegionAttachment* Skin::getAttachment(int slotIndex, const std::string& name) const {
    auto it = lookup_.find(std::make_pair(slotIndex, name));
    return it == lookup_.end() ? nullptr : entries_[it->second].attachment.get();
}

namespace {
int findIn(const std::unordered_map<std::string, int>& index, const std::string& name) {
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}
}  // namespace

int SkeletonData::findBoneIndex(const std::string& name) const { return findIn(boneIndex_, name); }
int SkeletonData::findSlotIndex(const std::string& name) const { return findIn(slotIndex_, name); }

const Skin* SkeletonData::findSkin(const std::string& name) const {
    int i = findIn(skinIndex_, name);
    return i < 0 ? nullptr : skins_[static_cast<size_t>(i)].get();
}

const SkeletonAnimation* SkeletonData::findAnimation(const std::string& name) const {
    int i = findIn(animationIndex_, name);
    return i < 0 ? nullptr : animations_[static_cast<size_t>(i)].get();
}

}  // namespace eng
