// A skeleton in the scene graph: loads "<name>.json" + "<name>.atlas",
// plays animations (AnimationState), poses every frame while on stage and
// draws its region attachments in slot order.
//
// Spaces: the skeleton's space is this node's space; its origin is the
// node's origin (a skeleton node has no content size, so the anchor point
// does not move it). Bone angles are counter-clockwise degrees, node
// rotation clockwise (docs/formats/skeleton.md).
//
// A node whose files are missing or damaged is still a valid node: it draws
// nothing, its lookups return null / defaults, and the load logged one
// warning naming the file. Unknown animation, skin, slot and bone names on a
// loaded node are reported through reportMissingAsset with the skeleton's
// name as context, and change nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/core/asset_misses.h"
#include "engine/scene/node.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"

namespace eng {

class SkeletonNode : public Node {
public:
    // Lengths in the data are multiplied by `scale`. Never null. Autoreleased.
    static SkeletonNode* createWithFile(const std::string& dataFile, const std::string& atlasFile,
                                        float scale = 1.0f);
    // From loaded data (may be null: an empty node). Autoreleased.
    static SkeletonNode* createWithData(SkeletonData* data);
    ~SkeletonNode() override;

    bool isLoaded() const { return skeleton_ != nullptr; }
    // The skeleton's name (the data file's name without extension).
    const std::string& getSkeletonName() const { return skeletonName_; }
    // Null when not loaded. Owned by the node.
    Skeleton* getSkeleton() const { return skeleton_.get(); }
    AnimationState* getState() const { return state_.get(); }
    SkeletonData* getSkeletonData() const { return data_.get(); }

    // ---- animation (see animation_state.h for the timing contract) -------
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    TrackEntry* getCurrent(int trackIndex = 0) const;
    // "" when nothing plays on the track.
    const std::string& getCurrentAnimationName(int trackIndex = 0) const;
    // Seconds; 0 (and a reported miss) for an unknown name.
    float getAnimationDuration(const std::string& name) const;
    bool hasAnimation(const std::string& name) const;
    void clearTrack(int trackIndex = 0);
    void clearTracks();
    void setMix(const std::string& from, const std::string& to, float seconds);
    void setDefaultMix(float seconds);
    void setTimeScale(float scale);
    float getTimeScale() const;
    void setStartListener(TrackEntryListener listener);
    void setCompleteListener(TrackEntryListener listener);
    void setEndListener(TrackEntryListener listener);

    // ---- pose ------------------------------------------------------------
    // Advances the animations by dt, applies them and updates the world
    // transforms. Runs every frame while on stage; update(0) poses at once.
    void update(float dt) override;
    // Recomputes bone world transforms from the current local poses.
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    // ---- bones and slots -----------------------------------------------
    Bone* findBone(const std::string& name) const;
    Slot* findSlot(const std::string& name) const;
    // -1 when unknown (reported).
    int findSlotIndex(const std::string& name) const;
    // The bone's origin in this node's space; (0, 0) when unknown.
    Vec2 getBoneWorldPosition(const std::string& boneName) const;
    // The same in world space (through the node's transform).
    Vec2 getBoneWorldPositionInWorld(const std::string& boneName) const;
    // Counter-clockwise degrees of the bone's x axis in this node's space; 0 when unknown.
    float getBoneWorldRotation(const std::string& boneName) const;

    Color4F getSlotColor(const std::string& slotName) const;
    void setSlotColor(const std::string& slotName, const Color4F& color);
    // "" when the slot has no setup attachment or is unknown.
    std::string getSetupAttachmentName(const std::string& slotName) const;

    // ---- skins and attachments -----------------------------------------
    const Skin* findSkin(const std::string& name) const;
    // Makes the skin active (see Skeleton::setSkin). "" clears the active
    // skin. Returns false for an unknown name (reported; nothing changes).
    bool setSkin(const std::string& name);
    // The active skin, or null.
    const Skin* getSkin() const;
    // Attachment (slot, name) from the active skin, else the default skin.
    const RegionAttachment* getAttachment(int slotIndex, const std::string& name) const;
    // Shows `attachmentName` on the slot ("" shows nothing). False when the
    // slot is unknown (reported) or no skin has that attachment for it.
    bool setAttachment(const std::string& slotName, const std::string& attachmentName);

    // ---- geometry and drawing ------------------------------------------
    // Bounds of the attachments shown (current pose), in this node's space.
    // Empty at the origin when nothing is shown.
    Rect getSkeletonBounds() const;
    // The same in the parent's space.
    Rect getBoundingBox() const override;
    void onEnter() override;
    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    // For subclasses' factories: `new`, init, autorelease. Both return false
    // (the node stays empty and valid) when the data did not load.
    SkeletonNode() = default;
    bool initWithFile(const std::string& dataFile, const std::string& atlasFile, float scale);
    bool initWithData(SkeletonData* data, const std::string& name);

private:
    void reportMiss(AssetKind kind, const std::string& name) const;

    Ref<SkeletonData> data_;
    std::unique_ptr<Skeleton> skeleton_;
    Ref<AnimationState> state_;
    std::string skeletonName_;
};

}  // namespace eng
