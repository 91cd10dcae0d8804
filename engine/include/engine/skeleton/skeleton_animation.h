// A skeleton animation: timelines of keyed bone and slot values, linearly
// interpolated. Applying one poses a Skeleton; AnimationState decides which
// animations apply, at which times and with which mix weights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class Skeleton;

enum class SkeletonTimelineType : uint8_t { Rotation, Translation, Scale, Attachment, Color };

struct SkeletonTimeline {
    SkeletonTimelineType type = SkeletonTimelineType::Rotation;
    int target = 0;                   // bone index (rotation, translation, scale) or slot index
    std::vector<float> times;         // seconds, ascending
    std::vector<float> values;        // times.size() * valueCount(type)
    std::vector<std::string> names;   // attachment keys; "" = none
    static int valueCount(SkeletonTimelineType type);
};

class SkeletonAnimation {
public:
    SkeletonAnimation(std::string name, float duration, std::vector<SkeletonTimeline> timelines, int boneCount);

    const std::string& getName() const { return name_; }
    float getDuration() const { return duration_; }
    const std::vector<SkeletonTimeline>& getTimelines() const { return timelines_; }

    // Poses `skeleton` at `time` (seconds into the animation, already wrapped
    // or clamped by the caller). alpha 1 sets the keyed values; below 1 it
    // moves the current pose that far towards them (mixing). Attachment keys
    // apply whenever alpha > 0.
    void apply(Skeleton& skeleton, float time, float alpha) const;
    // For mixing out: moves every bone value this animation keys and `next`
    // does not back towards the setup pose by `alpha`.
    void applyMixOut(Skeleton& skeleton, float alpha, const SkeletonAnimation* next) const;
    // True when a timeline of this animation keys that bone property.
    bool keysBone(int boneIndex, SkeletonTimelineType type) const;

private:
    std::string name_;
    float duration_;
    std::vector<SkeletonTimeline> timelines_;
    std::vector<uint8_t> boneMask_;  // per bone: bit (1 << type) for each keyed property
};

}  // namespace eng
