// Plays an Animation on a Sprite: an interval action lasting the
// animation's duration times its loops.
//
// Frame i of a loop shows from the moment the delay units of the frames
// before it have passed (a frame starts exactly on its boundary). At the end
// the last frame stays, unless the animation restores the original frame:
// then the frame the sprite showed before the action started comes back when
// the action ends or is stopped. A target that is not a Sprite gets a
// warning and nothing changes.
#pragma once

#include <vector>

#include "engine/actions/action.h"
#include "engine/core/ref.h"

namespace eng {

class Animation;
class Sprite;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    // Null for a null animation (with a warning). Autoreleased.
    static Animate* create(Animation* animation);

    ~Animate() override;

    Animation* getAnimation() const { return animation_.get(); }
    // Index of the frame last put on the sprite, or -1 before the first.
    int getCurrentFrameIndex() const { return currentFrame_; }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animate* clone() const override;
    // The same frames in the opposite order.
    Animate* reverse() const override;

private:
    Animate();
    Ref<Animation> animation_;
    std::vector<float> splitTimes_;  // start of each frame within one loop, 0..1
    Ref<SpriteFrame> originalFrame_;
    WeakRef<Sprite> sprite_;
    int currentFrame_ = -1;
    unsigned currentLoop_ = 0;
};

}  // namespace eng
