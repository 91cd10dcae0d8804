/*
 * Samples keyed timelines at a given time and blends the result into a skeleton's bones and slots.
 * In apply, each timeline is read between the two keys around the time, and the current value then
 * moves toward the result by alpha. applyMixOut instead moves bones back to their setup pose,
 * except for channels the next animation keys, which it learns from a per-bone mask built at
 * construction. Both change local values only, so world transforms must be updated afterwards.
 */
#include "engine/skeleton/skeleton_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/skeleton/skeleton.h"

namespace eng {

// This is also the stride of a timeline's flat value list. Attachment keys have no numbers, as
// they use the name list.
int SkeletonTimeline::valueCount(SkeletonTimelineType type) {
    switch (type) {
        case SkeletonTimelineType::Rotation: return 1;
        case SkeletonTimelineType::Translation:
        case SkeletonTimelineType::Scale: return 2;
        case SkeletonTimelineType::Attachment: return 0;
        case SkeletonTimelineType::Color: return 4;
    }
    return 0;
}

SkeletonAnimation::SkeletonAnimation(std::string name, float duration, std::vector<SkeletonTimeline> timelines, int boneCount)
    : name_(std::move(name)), duration_(duration), timelines_(std::move(timelines)),
      boneMask_(static_cast<size_t>(std::max(boneCount, 0)), 0) {
    for (const SkeletonTimeline& t : timelines_) {
        // These two types target slots, so their index would mark an unrelated bone.
        if (t.type == SkeletonTimelineType::Attachment || t.type == SkeletonTimelineType::Color) continue;
        // One bit per timeline type: a bone with rotation and scale timelines gets both bits.
        if (t.target >= 0 && t.target < boneCount) boneMask_[static_cast<size_t>(t.target)] |= 1u << unsigned(t.type);
    }
}

bool SkeletonAnimation::keysBone(int boneIndex, SkeletonTimelineType type) const {
    if (boneIndex < 0 || static_cast<size_t>(boneIndex) >= boneMask_.size()) return false;
    return boneMask_[static_cast<size_t>(boneIndex)] & (1u << unsigned(type));
}

namespace {

// Index of the last key at or before `time` (0 when time is before the first).
size_t keyAt(const std::vector<float>& times, float time) {
    // upper_bound gives the first key after the time, and one step back is the key in force. For
    // times 0, 1, 2 and time 1 it finds index 2, so the result is 1. Of keys with equal times the
    // last one wins.
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return it == times.begin() ? 0 : static_cast<size_t>(it - times.begin()) - 1;
}

void sample(const SkeletonTimeline& t, float time, float* out) {
    const int n = SkeletonTimeline::valueCount(t.type);
    const size_t i = keyAt(t.times, time);
    const float* a = &t.values[i * size_t(n)];
    // Outside the keyed range, and exactly on a key, the key's values are used as they are. The
    // timeline needs at least one key.
    if (i + 1 >= t.times.size() || time <= t.times[i]) {
        std::copy(a, a + n, out);
        return;
    }
    const float* b = a + n;
    const float span = t.times[i + 1] - t.times[i];
    // With keys at 1 and 3 and a time of 1.5, f is 0.25, so values 10 and 20 give 12.5. Rotation
    // keys are blended as plain numbers too, so 0 to 720 makes two full turns.
    const float f = span > 0 ? (time - t.times[i]) / span : 1.0f;
    for (int k = 0; k < n; ++k) out[k] = a[k] + (b[k] - a[k]) * f;
}

// Shortest signed difference between two angles, in [-180, 180).
float angleDelta(float from, float to) {
    // From 350 to 10 the sum is -160, fmod keeps the minus sign, adding 360 gives 200, and the
    // result is 20: forward over zero instead of 340 back.
    float d = std::fmod(to - from + 180.0f, 360.0f);
    if (d < 0) d += 360.0f;
    return d - 180.0f;
}

void mixValue(float& current, float target, float alpha) {
    // Full weight assigns the target directly, which avoids rounding and keeps an alpha above 1
    // from overshooting.
    current = alpha >= 1.0f ? target : current + (target - current) * alpha;
}

void mixRotation(float& current, float target, float alpha) {
    current = alpha >= 1.0f ? target : current + angleDelta(current, target) * alpha;
}

}  // namespace

void SkeletonAnimation::apply(Skeleton& skeleton, float time, float alpha) const {
    if (alpha <= 0) return;
    auto& bones = skeleton.getBones();
    auto& slots = skeleton.getSlots();
    float v[4];
    for (const SkeletonTimeline& t : timelines_) {
        // Targets are used as indexes without a check, so the skeleton must be built from the data
        // this animation was loaded with.
        const size_t target = static_cast<size_t>(t.target);
        switch (t.type) {
            case SkeletonTimelineType::Rotation: {
                Bone& bone = bones[target];
                sample(t, time, v);
                // Rotation and translation keys are offsets from the setup pose: setup 30 with key
                // 15 aims at 45.
                mixRotation(bone.rotation, bone.getData().rotation + v[0], alpha);
                break;
            }
            case SkeletonTimelineType::Translation: {
                Bone& bone = bones[target];
                sample(t, time, v);
                mixValue(bone.x, bone.getData().x + v[0], alpha);
                mixValue(bone.y, bone.getData().y + v[1], alpha);
                break;
            }
            case SkeletonTimelineType::Scale: {
                Bone& bone = bones[target];
                sample(t, time, v);
                // Scale keys multiply the setup scale: setup 2 with key 1.5 aims at 3.
                mixValue(bone.scaleX, bone.getData().scaleX * v[0], alpha);
                mixValue(bone.scaleY, bone.getData().scaleY * v[1], alpha);
                break;
            }
            case SkeletonTimelineType::Color: {
                Slot& slot = slots[target];
                sample(t, time, v);
                // Colour keys replace the slot's colour and are not relative to the setup colour.
                Color4F c = slot.getColor();
                mixValue(c.r, v[0], alpha);
                mixValue(c.g, v[1], alpha);
                mixValue(c.b, v[2], alpha);
                mixValue(c.a, v[3], alpha);
                slot.setColor(c);
                break;
            }
            case SkeletonTimelineType::Attachment: {
                if (time < t.times.front()) break;  // before its first key the slot keeps its part
                Slot& slot = slots[target];
                // Names can't be blended, so the latest key's name applies in full at any alpha
                // above 0.
                const std::string& name = t.names[keyAt(t.times, time)];
                // Same name: keep the slot's attachment, which may be another
                // skin's version of it (a replaced part).
                const RegionAttachment* current = slot.getAttachment();
                if (current ? current->getName() == name : name.empty()) break;
                slot.setAttachment(name.empty() ? nullptr : skeleton.getAttachment(slot.getIndex(), name));
                break;
            }
        }
    }
}

void SkeletonAnimation::applyMixOut(Skeleton& skeleton, float alpha, const SkeletonAnimation* next) const {
    if (alpha <= 0) return;
    auto& bones = skeleton.getBones();
    for (const SkeletonTimeline& t : timelines_) {
        // Slot colours and attachments are left as they are; only bone channels return to setup.
        if (t.type == SkeletonTimelineType::Attachment || t.type == SkeletonTimelineType::Color) continue;
        // The next animation sets this channel itself, and pulling it toward setup here would
        // disturb that blend.
        if (next && next->keysBone(t.target, t.type)) continue;
        Bone& bone = bones[static_cast<size_t>(t.target)];
        const BoneData& setup = bone.getData();
        switch (t.type) {
            case SkeletonTimelineType::Rotation: mixRotation(bone.rotation, setup.rotation, alpha); break;
            case SkeletonTimelineType::Translation:
                mixValue(bone.x, setup.x, alpha);
                mixValue(bone.y, setup.y, alpha);
                break;
            case SkeletonTimelineType::Scale:
                mixValue(bone.scaleX, setup.scaleX, alpha);
                mixValue(bone.scaleY, setup.scaleY, alpha);
                break;
            default: break;
        }
    }
}

}  // namespace eng
