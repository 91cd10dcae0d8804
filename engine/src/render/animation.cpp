/*
 * Holds the data of a frame animation, which is a list of sprite frames with relative delays, the
 * seconds per delay unit, a loop count and a restore flag, plus a cache of animations by name.
 * Frames come in directly, from the sprite frame cache or from an image file, and the three ways
 * end in addSpriteFrame. An Animation has no playback state of its own.
 */
#include "engine/render/animation.h"

#include "engine/core/log.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

namespace eng {

Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
    ENG_FAIL_IF(!frame, , "null sprite frame skipped");
    // A delay that is not above 0 is stored as 0, so running totals over the list cannot go down.
    frames_.push_back({frame, delayUnits > 0 ? delayUnits : 0});
}

bool Animation::addSpriteFrameWithName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->findSpriteFrame(name);
    // A false result leaves the frame list as it was.
    if (!frame) return false;
    addSpriteFrame(frame);
    return true;
}

bool Animation::addSpriteFrameWithFile(const std::string& fileName) {
    Texture2D* texture = TextureCache::getInstance()->addImage(fileName);
    if (!texture) return false;  // missing or damaged: already reported
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture);
    frame->setTextureFileName(fileName);
    addSpriteFrame(frame);
    return true;
}

void Animation::setDelayPerUnit(float seconds) {
    if (seconds < 0) {
        ENG_WARN("animation", "negative delay %g taken as 0", double(seconds));
        seconds = 0;
    }
    delayPerUnit_ = seconds;
}

// The sum is in units, not seconds: delays 1, 1 and 2 give 4 whatever the delay per unit is.
float Animation::getTotalDelayUnits() const {
    float total = 0;
    for (const AnimationFrame& f : frames_) total += f.delayUnits;
    return total;
}

Animation* Animation::clone() const {
    Animation* copy = create();
    // The copy gets its own list but shares the SpriteFrame objects in it. Fields are copied one
    // by one, so a new field needs a line here too.
    copy->frames_ = frames_;
    copy->delayPerUnit_ = delayPerUnit_;
    copy->loops_ = loops_;
    copy->restoreOriginalFrame_ = restoreOriginalFrame_;
    return copy;
}

AnimationCache* AnimationCache::getInstance() {
    // Built on first use and not deleted, so no destructor runs at exit while other code may still
    // use the cache.
    static AnimationCache* cache = new AnimationCache();
    return cache;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    ENG_FAIL_IF(!animation || name.empty(), , "null animation or empty name");
    // A name already in use has its animation replaced.
    animations_[name] = animation;
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second.get();
}

void AnimationCache::removeAnimation(const std::string& name) { animations_.erase(name); }

}  // namespace eng
