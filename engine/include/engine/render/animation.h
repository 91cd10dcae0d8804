// Frame animations: a list of sprite frames, each shown for a number of
// delay units. Played on a Sprite by the Animate action (animate.h).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace eng {

class SpriteFrame;

struct AnimationFrame {
    Ref<SpriteFrame> spriteFrame;
    float delayUnits = 1;  // how long it shows, in units of the delay per unit
};

class Animation : public RefCounted {
public:
    // An empty animation (add frames). Autoreleased.
    static Animation* create();
    // Frames shown `delayPerUnit` seconds each, `loops` times. Null frames
    // are skipped with a warning. Autoreleased.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops = 1);

    ~Animation() override;

    void addSpriteFrame(SpriteFrame* frame, float delayUnits = 1);
    // A frame by name: from the SpriteFrameCache, else the whole image file
    // of that name. A name that is neither is recorded as a miss and skipped.
    bool addSpriteFrameWithName(const std::string& name);
    // The whole image of a file; a missing file is recorded and skipped.
    bool addSpriteFrameWithFile(const std::string& fileName);

    const std::vector<AnimationFrame>& getFrames() const { return frames_; }
    size_t getFrameCount() const { return frames_.size(); }

    // Seconds per delay unit (>= 0).
    void setDelayPerUnit(float seconds);
    float getDelayPerUnit() const { return delayPerUnit_; }
    // How many times the frames play in one Animate; 0 counts as 1.
    void setLoops(unsigned loops) { loops_ = loops == 0 ? 1 : loops; }
    unsigned getLoops() const { return loops_; }
    // When set, Animate puts back the frame the sprite showed before it
    // started, once it ends or is stopped.
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }

    float getTotalDelayUnits() const;
    // Seconds of one loop.
    float getDuration() const { return getTotalDelayUnits() * delayPerUnit_; }

    // A copy sharing the frames. Autoreleased.
    Animation* clone() const;

private:
    Animation();
    std::vector<AnimationFrame> frames_;
    float delayPerUnit_ = 0;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

// Animations by name (optional: the game mostly builds them in place).
class AnimationCache {
public:
    static AnimationCache* getInstance();
    void addAnimation(Animation* animation, const std::string& name);
    // The animation of that name, or null.
    Animation* getAnimation(const std::string& name) const;
    void removeAnimation(const std::string& name);
    void removeAllAnimations() { animations_.clear(); }

private:
    AnimationCache() = default;
    std::unordered_map<std::string, Ref<Animation>> animations_;
};

}  // namespace eng
