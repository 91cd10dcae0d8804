/*
 * Plays skeletal animation on a scene node and draws the resulting pose as textured quads. The
 * init step builds a Skeleton, which holds the pose, and an AnimationState, which drives it, from
 * one SkeletonData. On each update the state advances, writes its pose into the skeleton and has
 * the world transforms recomputed; drawing, bounds and bone queries then read that result. A node
 * whose data is null stays usable: its calls do nothing or return neutral values. Failed bone,
 * slot and skin lookups are reported under the skeleton's name.
 */
#include "engine/skeleton/skeleton_node.h"

#include <algorithm>
#include <limits>

#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/skeleton/skeleton_data_cache.h"

namespace eng {
namespace {

// Gives getCurrentAnimationName() something to refer to when there is no state; it returns a
// reference, so a temporary would dangle.
const std::string kEmpty;

// Drops the directory and the last extension: "a/hero.skel.json" becomes "hero.skel". A leading
// dot doesn't count as an extension, so ".json" stays whole.
std::string stem(const std::string& file) {
    size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace

// The init result is ignored, so a failed load still yields a node, one that draws nothing. The
// node is autoreleased: a caller that wants to keep it must retain it or give it to an owner.
SkeletonNode* SkeletonNode::createWithFile(const std::string& dataFile, const std::string& atlasFile, float scale) {
    auto* node = new SkeletonNode();
    node->autorelease();
    node->initWithFile(dataFile, atlasFile, scale);
    return node;
}

bool SkeletonNode::initWithFile(const std::string& dataFile, const std::string& atlasFile, float scale) {
    // Written as a negated test so that NaN, which fails every comparison, is also replaced by 1.
    if (!(scale > 0)) {
        ENG_WARN("skeleton", "\"%s\": scale %g is not positive; using 1", dataFile.c_str(), scale);
        scale = 1;
    }
    SkeletonData* data = SkeletonDataCache::get(dataFile, atlasFile, scale);
    if (!data) ENG_WARN("skeleton", "skeleton \"%s\" did not load; the node draws nothing", dataFile.c_str());
    return initWithData(data, stem(dataFile));
}

SkeletonNode* SkeletonNode::createWithData(SkeletonData* data) {
    auto* node = new SkeletonNode();
    node->autorelease();
    node->initWithData(data, data ? data->getName() : std::string());
    return node;
}

SkeletonNode::~SkeletonNode() = default;

bool SkeletonNode::initWithData(SkeletonData* data, const std::string& name) {
    // Names are set before the null check, so a node whose data failed to load still carries one.
    skeletonName_ = name;
    setName(name);
    if (!data) return false;
    // These three members are set together. Other methods rely on this and test only one of them
    // before using another.
    data_ = data;
    skeleton_ = std::make_unique<Skeleton>(data);
    state_ = AnimationState::create(data);
    return true;
}

void SkeletonNode::reportMiss(AssetKind kind, const std::string& name) const {
    reportMissingAsset(kind, name, skeletonName_);
}

// ---- animation ---------------------------------------------------------

TrackEntry* SkeletonNode::setAnimation(int trackIndex, const std::string& name, bool loop) {
    if (!state_) return nullptr;
    // The extra reference lasts until the return, so state_ isn't destroyed with the node while
    // its own method is still running.
    Ref<SkeletonNode> keep(this);  // listeners may remove this node
    return state_->setAnimation(trackIndex, name, loop);
}

TrackEntry* SkeletonNode::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    if (!state_) return nullptr;
    Ref<SkeletonNode> keep(this);
    return state_->addAnimation(trackIndex, name, loop, delay);
}

TrackEntry* SkeletonNode::getCurrent(int trackIndex) const { return state_ ? state_->getCurrent(trackIndex) : nullptr; }

const std::string& SkeletonNode::getCurrentAnimationName(int trackIndex) const {
    return state_ ? state_->getCurrentAnimationName(trackIndex) : kEmpty;
}

float SkeletonNode::getAnimationDuration(const std::string& name) const {
    return state_ ? state_->getAnimationDuration(name) : 0.0f;
}

// Unlike findSkin(), an unknown name is not reported here, so this suits probing for optional
// animations.
bool SkeletonNode::hasAnimation(const std::string& name) const {
    return data_ && data_->findAnimation(name) != nullptr;
}

void SkeletonNode::clearTrack(int trackIndex) {
    if (!state_) return;
    Ref<SkeletonNode> keep(this);
    state_->clearTrack(trackIndex);
}

void SkeletonNode::clearTracks() {
    if (!state_) return;
    Ref<SkeletonNode> keep(this);
    state_->clearTracks();
}

void SkeletonNode::setMix(const std::string& from, const std::string& to, float seconds) {
    if (state_) state_->setMix(from, to, seconds);
}
void SkeletonNode::setDefaultMix(float seconds) {
    if (state_) state_->setDefaultMix(seconds);
}
void SkeletonNode::setTimeScale(float scale) {
    if (state_) state_->setTimeScale(scale);
}
float SkeletonNode::getTimeScale() const { return state_ ? state_->getTimeScale() : 1.0f; }
// Without a state the listener is dropped, not stored for later; the other two listener setters do
// the same.
void SkeletonNode::setStartListener(TrackEntryListener listener) {
    if (state_) state_->setStartListener(std::move(listener));
}
void SkeletonNode::setCompleteListener(TrackEntryListener listener) {
    if (state_) state_->setCompleteListener(std::move(listener));
}
void SkeletonNode::setEndListener(TrackEntryListener listener) {
    if (state_) state_->setEndListener(std::move(listener));
}

// ---- pose ----------------------------------------------------------------

void SkeletonNode::update(float dt) {
    if (!state_) return;
    Ref<SkeletonNode> keep(this);  // a listener may remove this node mid-update
    // The order matters: advance time, write the new pose into the bones, then derive world
    // transforms from it. Skipping the last step would leave draw() and the bone queries on the
    // previous pose.
    state_->update(dt);
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

// update() already does this; call it when bones were changed by other means and positions are
// needed before the next update.
void SkeletonNode::updateWorldTransform() {
    if (skeleton_) skeleton_->updateWorldTransform();
}

void SkeletonNode::setToSetupPose() {
    if (skeleton_) skeleton_->setToSetupPose();
}
void SkeletonNode::setBonesToSetupPose() {
    if (skeleton_) skeleton_->setBonesToSetupPose();
}
void SkeletonNode::setSlotsToSetupPose() {
    if (skeleton_) skeleton_->setSlotsToSetupPose();
}

void SkeletonNode::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// ---- bones and slots -----------------------------------------------------

Bone* SkeletonNode::findBone(const std::string& name) const {
    // No skeleton returns null silently; a miss is reported only when a loaded skeleton lacks the
    // name.
    if (!skeleton_) return nullptr;
    Bone* b = skeleton_->findBone(name);
    if (!b) reportMiss(AssetKind::Bone, name);
    return b;
}

Slot* SkeletonNode::findSlot(const std::string& name) const {
    if (!skeleton_) return nullptr;
    Slot* s = skeleton_->findSlot(name);
    if (!s) reportMiss(AssetKind::Slot, name);
    return s;
}

// Returns -1 both for an unknown slot and for a node without a skeleton.
int SkeletonNode::findSlotIndex(const std::string& name) const {
    Slot* s = findSlot(name);
    return s ? s->getIndex() : -1;
}

// "World" here means the skeleton's own space, not the scene's; getBoneWorldPositionInWorld() adds
// the node's transform. An unknown bone gives Vec2(), which can't be told apart from a bone at
// that point.
Vec2 SkeletonNode::getBoneWorldPosition(const std::string& boneName) const {
    Bone* b = findBone(boneName);
    return b ? b->getWorldPosition() : Vec2();
}

Vec2 SkeletonNode::getBoneWorldPositionInWorld(const std::string& boneName) const {
    return convertToWorldSpace(getBoneWorldPosition(boneName));
}

float SkeletonNode::getBoneWorldRotation(const std::string& boneName) const {
    Bone* b = findBone(boneName);
    return b ? b->getWorldRotation() : 0.0f;
}

Color4F SkeletonNode::getSlotColor(const std::string& slotName) const {
    Slot* s = findSlot(slotName);
    return s ? s->getColor() : Color4F();
}

void SkeletonNode::setSlotColor(const std::string& slotName, const Color4F& color) {
    if (Slot* s = findSlot(slotName)) s->setColor(color);
}

// Read from the slot's data, not from its current attachment, which setAttachment() may have
// changed.
std::string SkeletonNode::getSetupAttachmentName(const std::string& slotName) const {
    Slot* s = findSlot(slotName);
    return s ? s->getData().attachmentName : std::string();
}

// ---- skins and attachments -------------------------------------------------

const Skin* SkeletonNode::findSkin(const std::string& name) const {
    if (!data_) return nullptr;
    const Skin* skin = data_->findSkin(name);
    if (!skin) reportMiss(AssetKind::Skin, name);
    return skin;
}

bool SkeletonNode::setSkin(const std::string& name) {
    if (!skeleton_) return false;
    // An empty name removes the skin and counts as success, with no lookup and no miss reported.
    if (name.empty()) {
        skeleton_->setSkin(nullptr);
        return true;
    }
    const Skin* skin = findSkin(name);
    // An unknown skin leaves the current one in place.
    if (!skin) return false;
    skeleton_->setSkin(skin);
    return true;
}

const Skin* SkeletonNode::getSkin() const { return skeleton_ ? skeleton_->getSkin() : nullptr; }

const RegionAttachment* SkeletonNode::getAttachment(int slotIndex, const std::string& name) const {
    return skeleton_ ? skeleton_->getAttachment(slotIndex, name) : nullptr;
}

bool SkeletonNode::setAttachment(const std::string& slotName, const std::string& attachmentName) {
    Slot* s = findSlot(slotName);
    if (!s) return false;
    // A non-null slot proves skeleton_ exists. An unknown slot was already reported by findSlot(),
    // so only a missing attachment is warned about below.
    if (skeleton_->setAttachment(s->getIndex(), attachmentName)) return true;
    ENG_WARN("skeleton", "skeleton \"%s\": no attachment \"%s\" for slot \"%s\"", skeletonName_.c_str(),
             attachmentName.c_str(), slotName.c_str());
    return false;
}

// ---- geometry and drawing --------------------------------------------------

Rect SkeletonNode::getSkeletonBounds() const {
    if (!skeleton_) return {};
    // The box starts inside out, so the first corner replaces all four limits.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = -minX, maxY = -minX;
    bool any = false;
    Vec2 c[4];
    for (const Slot& slot : skeleton_->getSlots()) {
        const RegionAttachment* a = slot.getAttachment();
        if (!a) continue;
        a->computeWorldCorners(slot.getBone().getWorldTransform(), c);
        for (const Vec2& p : c) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        any = true;
    }
    // With no attachment the limits are still inside out and would give a meaningless size.
    if (!any) return {};
    // Corners spanning x from -20 to 30 give an origin x of -20 and a width of 50.
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect SkeletonNode::getBoundingBox() const {
    const Rect local = getSkeletonBounds();
    const Affine toParent = getNodeToParentTransform();
    // Only a box with no extent in both directions collapses to a point; one that is flat in a
    // single direction still goes through applyRect().
    if (local.size.width <= 0 && local.size.height <= 0) return Rect(toParent.apply(local.origin), Size());
    return toParent.applyRect(local);
}

// Quads are submitted in getSlots() order. Slots with no attachment, region, texture or visible
// alpha are skipped.
void SkeletonNode::draw(Renderer& renderer, const Affine& transform) {
    if (!skeleton_) return;
    Atlas* atlas = data_->getAtlas();
    if (!atlas) return;
    const Color3B tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity() / 255.0f;
    if (opacity <= 0) return;
    const auto& regions = atlas->getRegions();
    Vec2 corners[4];
    Vec2 uv[4];
    for (const Slot& slot : skeleton_->getSlots()) {
        const RegionAttachment* a = slot.getAttachment();
        // The negative index must be rejected before the cast to size_t below, which would turn -1
        // into a huge index.
        if (!a || a->getRegionIndex() < 0) continue;
        const Color4F& sc = slot.getColor();
        // Slot alpha 0.5 at displayed opacity 128 gives 0.5 * 128 / 255, about 0.25. Testing the
        // converted byte also drops slots too faint to register.
        const uint8_t alpha = unitToByte(sc.a * opacity);
        if (alpha == 0) continue;
        const AtlasRegion& r = regions[static_cast<size_t>(a->getRegionIndex())];
        // Looked up per slot because regions of one atlas may lie on different pages.
        Texture2D* texture = atlas->getPageTexture(r.page);
        if (!texture || texture->isEmpty()) continue;
        // The bone's transform acts on the corners first, then the node's.
        const Affine m = transform * slot.getBone().getWorldTransform();
        const Vec2* local = a->getLocalCorners();
        for (int i = 0; i < 4; ++i) corners[i] = m.apply(local[i]);
        // Corners go BL, BR, TR, TL; texels count down from the region's top.
        const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
        const float x1 = x0 + static_cast<float>(r.width), y1 = y0 + static_cast<float>(r.height);
        // Coordinates are in texels, not 0 to 1. A region at (10, 20) sized 30 by 40 gives (10,
        // 60) for BL and (40, 20) for TR.
        uv[0] = {x0, y1}, uv[1] = {x1, y1}, uv[2] = {x1, y0}, uv[3] = {x0, y0};
        // Slot channels are fractions while the tint runs to 255, hence the division: red 0.5 with
        // tint 200 gives about 0.39. Alpha is passed separately and not multiplied into the
        // colour.
        const Color4B color(unitToByte(sc.r * tint.r / 255.0f), unitToByte(sc.g * tint.g / 255.0f),
                            unitToByte(sc.b * tint.b / 255.0f), alpha);
        renderer.drawTexturedQuad(texture, corners, uv, color);
    }
}

}  // namespace eng
