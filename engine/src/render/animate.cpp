/*
 * Plays a list of sprite frames on a Sprite over the length of an interval action. The start time
 * of a frame within one loop is worked out once at creation, as a fraction from 0 to 1. On update,
 * overall progress is turned into a loop number and a position in that loop, and the sprite is
 * touched only when one of the two results changes. startWithTarget must run before update,
 * because it binds the sprite and resets the progress; stop undoes both.
 */
#include "engine/render/animate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

// Frame starts computed in float drift by a few ulps from the times a 1/60 s
// clock reaches; a frame due within this fraction of the loop starts now.
constexpr float kBoundaryEpsilon = 1e-5f;

}  // namespace

Animate* Animate::create(Animation* animation) {
    ENG_FAIL_IF(!animation, nullptr, "null animation");
    auto* action = new Animate();
    action->animation_ = animation;
    action->initWithDuration(animation->getDuration() * float(animation->getLoops()));
    const float total = animation->getTotalDelayUnits();
    float units = 0;
    for (const AnimationFrame& f : animation->getFrames()) {
        // Delays of 1, 1 and 2 units give starts of 0, 0.25 and 0.5. If the delays add up to 0 the
        // starts are all 0, and update then picks the last frame.
        action->splitTimes_.push_back(total > 0 ? units / total : 0);
        units += f.delayUnits;
    }
    action->autorelease();
    return action;
}

Animate::Animate() = default;
Animate::~Animate() = default;

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No real index equals -1, so the first update sets a frame even when that is frame 0 of loop
    // 0.
    currentFrame_ = -1;
    currentLoop_ = 0;
    originalFrame_ = nullptr;
    auto* sprite = dynamic_cast<Sprite*>(target);
    sprite_ = sprite;
    if (!sprite) {
        ENG_WARN("Animate", "target \"%s\" is not a sprite; the animation does nothing",
                 target ? target->getName().c_str() : "(null)");
        return;
    }
    if (animation_->getRestoreOriginalFrame()) originalFrame_ = sprite->getSpriteFrame();
}

void Animate::stop() {
    Sprite* sprite = sprite_.get();
    if (sprite && animation_->getRestoreOriginalFrame() && originalFrame_) sprite->setSpriteFrame(originalFrame_.get());
    originalFrame_ = nullptr;
    sprite_ = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    Sprite* sprite = sprite_.get();
    const auto& frames = animation_->getFrames();
    if (!sprite || frames.empty()) return;
    const unsigned loops = animation_->getLoops();
    const float position = std::clamp(t, 0.0f, 1.0f) * float(loops);
    // At t = 1 the position equals the loop count; the cap keeps that moment in the last loop, on
    // its last frame.
    unsigned loop = std::min(unsigned(position + kBoundaryEpsilon), loops - 1);
    const float local = position - float(loop);
    // The last frame whose start has been reached.
    auto next = std::upper_bound(splitTimes_.begin(), splitTimes_.end(), local + kBoundaryEpsilon);
    // With starts 0, 0.25 and 0.5, two loops and t = 0.75, the position is 1.5, the loop is 1,
    // local is 0.5 and the index is 2.
    int index = std::max(int(next - splitTimes_.begin()) - 1, 0);
    if (index == currentFrame_ && loop == currentLoop_) return;
    currentFrame_ = index;
    currentLoop_ = loop;
    sprite->setSpriteFrame(frames[size_t(index)].spriteFrame.get());
}

Animate* Animate::clone() const { return create(animation_->clone()); }

Animate* Animate::reverse() const {
    Animation* reversed = Animation::create();
    const auto& frames = animation_->getFrames();
    // A delay moves with its frame, so delays 1, 1, 2 become 2, 1, 1.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) reversed->addSpriteFrame(it->spriteFrame.get(), it->delayUnits);
    reversed->setDelayPerUnit(animation_->getDelayPerUnit());
    reversed->setLoops(animation_->getLoops());
    reversed->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
    return create(reversed);
}

}  // namespace eng
