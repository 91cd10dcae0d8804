/*
 * Plays frame animations on a sprite and checks which frame shows after a known number of steps.
 * The fixture makes four one-pixel pictures: the first is the sprite's own frame and the other
 * three form the animation. Tests advance the scene one sixtieth of a second at a time and turn
 * the displayed frame back into an index, so timing and restoring are both checked by number.
 * Expected switches follow from the delay: 0.1 s is six steps.
 */
#include "engine/render/animate.h"

#include "engine/actions/actions.h"
#include "engine/render/animation.h"
#include "engine/render/render_fixture.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"

namespace {

using namespace eng;
using lumora_test::Pixel;

class AnimateTest : public lumora_test::SceneContentTest {
protected:
    void SetUp() override {
        SceneContentTest::SetUp();
        const char* names[] = {"start.png", "a.png", "b.png", "c.png"};
        for (int i = 0; i < 4; ++i) {
            writePng(names[i], 1, 1, {Pixel{uint8_t(i * 60), 0, 0, 255}});
            frames[i] = SpriteFrameCache::getInstance()->findSpriteFrame(names[i]);
        }
        sprite = Sprite::createWithSpriteFrame(frames[0].get());
        scene->addChild(sprite);
    }
    // Index in `frames` of the frame the sprite shows, -1 for none of them.
    int shown() const {
        for (int i = 0; i < 4; ++i)
            if (sprite->isFrameDisplayed(frames[i].get())) return i;
        return -1;
    }
    // Builds the three-frame animation a, b, c used by most tests. The sprite's own frame is left
    // out, so index 0 can only mean that the original is showing.
    Animation* abc(float delay, unsigned loops, bool restore) {
        Animation* animation = Animation::createWithSpriteFrames({frames[1].get(), frames[2].get(), frames[3].get()},
                                                                 delay, loops);
        animation->setRestoreOriginalFrame(restore);
        return animation;
    }
    Ref<SpriteFrame> frames[4];
    Sprite* sprite = nullptr;
};

TEST_F(AnimateTest, FramesFollowTheClockThroughLoopsAndEndAsAsked) {
    // 0.1 s a frame, three frames, two loops: 0.6 s at 60 frames a second.
    struct Step {
        int frameNumber;  // frames run so far
        int expected;     // 1 a, 2 b, 3 c; 0 the sprite's own frame
    };
    // Samples sit on both sides of each switch in the first loop: 5 still shows a and 6 shows b.
    // Step 18 starts the second loop.
    const std::vector<Step> timeline = {{1, 1}, {5, 1}, {6, 2}, {11, 2}, {12, 3}, {17, 3},
                                        {18, 1}, {24, 2}, {30, 3}, {35, 3}};
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restores" : "keeps the last frame");
        // The pass without restoring leaves c on the sprite. Without this reset the next pass
        // would take c as its original frame and restore to 3 instead of 0.
        sprite->setSpriteFrame(frames[0].get());
        sprite->runAction(Animate::create(abc(0.1f, 2, restore)));
        int ran = 0;
        for (const Step& s : timeline) {
            while (ran < s.frameNumber) frame(), ++ran;
            EXPECT_EQ(shown(), s.expected) << "after " << ran << " frames";
        }
        frame();  // 36 frames = 0.6 s: the action ends
        EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
        EXPECT_EQ(shown(), restore ? 0 : 3);
    }
}

TEST_F(AnimateTest, StoppingEarlyRestoresOnlyWhenAsked) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restores" : "keeps");
        sprite->setSpriteFrame(frames[0].get());
        Action* action = sprite->runAction(Animate::create(abc(0.1f, 1, restore)));
        // Eight steps are about 0.13 s, which is inside b's span of steps 6 to 11.
        for (int i = 0; i < 8; ++i) frame();
        ASSERT_EQ(shown(), 2);
        sprite->stopAction(action);
        EXPECT_EQ(shown(), restore ? 0 : 2);
    }
}

TEST_F(AnimateTest, RepeatForeverCyclesWithoutReturningToTheStart) {
    sprite->runAction(RepeatForever::create(Animate::create(abc(0.3f, 1, false))));
    std::vector<int> seen;
    for (int i = 1; i <= 120; ++i) {  // two seconds
        frame();
        // Each frame lasts 18 steps, so samples fall at 9, 27, 45 and so on up to 117. That makes
        // seven, each far from a switch where rounding could matter.
        if (i % 18 == 9) seen.push_back(shown());  // mid-frame samples every 0.3 s
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
}

TEST_F(AnimateTest, UnequalDelaysAndReverse) {
    // Delays are counted in units: 1 + 3 = 4 units of 0.1 s make 0.4 s.
    Ref<Animation> animation(Animation::create());  // kept across frames
    animation->addSpriteFrame(frames[1].get(), 1);
    animation->addSpriteFrame(frames[2].get(), 3);
    animation->setDelayPerUnit(0.1f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    Animate* forward = Animate::create(animation.get());
    EXPECT_FLOAT_EQ(forward->getDuration(), 0.4f);
    sprite->runAction(forward);
    frame();
    EXPECT_EQ(shown(), 1);
    for (int i = 0; i < 6; ++i) frame();  // 7 frames: past 0.1 s
    EXPECT_EQ(shown(), 2);

    // Only 7 of the forward action's 24 steps have run. Left running, it would set the sprite's
    // frame alongside the reversed one.
    sprite->stopAllActions();
    sprite->runAction(Animate::create(animation.get())->reverse());
    frame();
    EXPECT_EQ(shown(), 2);
    // Reversed, b comes first with its 3 units, or 18 steps, and a follows from there.
    for (int i = 0; i < 18; ++i) frame();  // 19 frames: past 0.3 s
    EXPECT_EQ(shown(), 1);
}

TEST_F(AnimateTest, BadInputIsHarmless) {
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    Node* plain = Node::create();
    scene->addChild(plain);
    warnings_.clear();
    plain->runAction(Animate::create(abc(0.1f, 1, true)));
    // Thirty steps outlast the 18-step animation, so the single warning shows that a node which is
    // not a sprite is reported once and not on each frame.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(warnings_.size(), 1u) << warningsText();
    // Names that are neither frames nor files are skipped.
    Animation* animation = Animation::create();
    EXPECT_TRUE(animation->addSpriteFrameWithName("a.png"));
    EXPECT_FALSE(animation->addSpriteFrameWithName("zoulangzhao_9.png"));
    // The refused name adds no entry, not even an empty one.
    EXPECT_EQ(animation->getFrameCount(), 1u);
    // An empty animation runs its time and changes nothing.
    sprite->setSpriteFrame(frames[0].get());
    Animation* empty = Animation::create();
    empty->setDelayPerUnit(0.1f);
    sprite->runAction(Animate::create(empty));
    frame();
    EXPECT_EQ(shown(), 0);
}

}  // namespace
