// The seesaw (house 17) in the room host on the real pack: its dialogue and
// hint, pushes that ride and touches that must not, the wait between rides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/skeleton/animation_state.h"
#include "framework/SpineNode.h"
#include "game/neighborhood/minigame_fixture.h"
#include "neighborhood/UI_qiaoqiaoban.h"

namespace {

class QiaoqiaobanTest : public MiniGameTest {
protected:
    void SetUp() override {
        MiniGameTest::SetUp();
        if (HasFatalFailure()) return;
        start(17);
        ASSERT_NE(room(), nullptr) << "house 17 is not the seesaw";
        ASSERT_NE(room()->getSeesaw(), nullptr);
    }
    static UI_qiaoqiaoban* room() { return dynamic_cast<UI_qiaoqiaoban*>(activity()); }
    static SpineNode* seesaw() { return room()->getSeesaw(); }
    static eng::Node* hintPart(size_t i) { return room()->getHintNode()->getChildren().at(i).get(); }
    static std::string playing() { return seesaw()->getCurrentAnimationName(0); }
    // A point on the plank, near its right end.
    static eng::Vec2 onSeesaw() { return seesaw()->convertToWorldSpace({250, -282}); }
    // Down at `from`, one move by `by`, up.
    void push(eng::Vec2 from, eng::Vec2 by) {
        play.touchDown(from);
        play.advanceFrames(1);
        play.touchMove(from + by);
        play.advanceFrames(1);
        play.touchUp(from + by);
    }
    void readyToPush() {
        skipDialogue();
        play.advance(1.2);  // the hint has popped in
    }
};

TEST_F(QiaoqiaobanTest, StartsWaitingBehindItsDialogueWithTheHintHidden) {
    EXPECT_EQ(UI_qiaoqiaoban::qiaoqiaobanInstance.get(), room());
    EXPECT_EQ(seesaw()->getParent(), room()->getReaderUINode());
    EXPECT_EQ(seesaw()->getPosition(), eng::Vec2(384, 512));
    EXPECT_EQ(playing(), UI_qiaoqiaoban::kIdle);
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(dialogue()->getScript(), UI_qiaoqiaoban::kOpeningScript);
    ASSERT_EQ(room()->getHintNode(), GameMain::gameMainInstance->getSecondNode());
    EXPECT_FALSE(hintPart(0)->isVisible());
    EXPECT_FALSE(hintPart(1)->isVisible());
    // The dialogue takes every touch: a push now does nothing.
    play.advance(1.0);
    push(onSeesaw(), {200, 0});
    EXPECT_FALSE(room()->isRiding());
}

TEST_F(QiaoqiaobanTest, TheDialogueEndPopsTheHintInAndItsSecondPartPulses) {
    play.advanceFrames(1);
    ASSERT_NE(dialogue(), nullptr);
    play.tap(centre(dialogue()->getSkipButton()));
    ASSERT_TRUE(dialogue()->isFinished());
    // The continuation, guide(true), runs 0.5 s after the end.
    play.advance(0.5);
    for (size_t i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(hintPart(i)->getScale(), 0.0f) << i;
    play.advance(0.45);
    EXPECT_FALSE(hintPart(0)->isVisible());
    play.advance(0.1);
    EXPECT_TRUE(hintPart(0)->isVisible());
    EXPECT_TRUE(hintPart(1)->isVisible());
    play.advance(0.5);
    EXPECT_NEAR(hintPart(0)->getScale(), 1.0f, 1e-3);
    float low = 2, high = 0;
    for (int frame = 0; frame < 120; ++frame) {
        play.advanceFrames(1);
        low = std::min(low, hintPart(1)->getScale());
        high = std::max(high, hintPart(1)->getScale());
    }
    EXPECT_NEAR(low, 0.8f, 0.02f);
    EXPECT_NEAR(high, 1.1f, 0.02f);
    EXPECT_NEAR(hintPart(0)->getScale(), 1.0f, 1e-3) << "only the second part pulses";
}

TEST_F(QiaoqiaobanTest, OnlyAFarEnoughDragFromTheSeesawRides) {
    readyToPush();
    const struct {
        const char* what;
        eng::Vec2 from;
        eng::Vec2 by;
        bool rides;
    } cases[] = {
        {"on the seesaw, 40 points", onSeesaw(), {-40, 0}, false},
        {"on the seesaw, exactly 50 points", onSeesaw(), {-30, -40}, false},
        {"on the seesaw, 60 points", onSeesaw(), {-60, 0}, true},
        {"in the sky, 300 points", {384, 800}, {0, -300}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.from, c.by);
        EXPECT_EQ(room()->isRiding(), c.rides);
        EXPECT_EQ(playing(), c.rides ? UI_qiaoqiaoban::kRide : UI_qiaoqiaoban::kIdle);
        EXPECT_EQ(room()->getPushStart(), eng::Vec2(0, 0));
        if (c.rides) play.advance(seesaw()->getAnimationDuration(UI_qiaoqiaoban::kRide) + 0.1);
    }
}

// The push is taken where the seesaw is drawn: inside its bounding box (in
// its parent's space), not in a box of that size from the layout's origin.
TEST_F(QiaoqiaobanTest, APushIsTakenWhereTheSeesawIsDrawn) {
    readyToPush();
    seesaw()->update(0);
    const eng::Rect box = seesaw()->getBoundingBox();
    eng::Node* parent = seesaw()->getParent();
    ASSERT_GT(box.getMinX(), 10.0f) << "the seesaw reaches the layout's corner: the test would see nothing";
    const struct {
        const char* what;
        eng::Vec2 at;  // in the seesaw's parent's space
        bool rides;
    } cases[] = {
        {"inside the drawn box, near its top right", {box.getMaxX() - 6, box.getMaxY() - 6}, true},
        {"inside the drawn box, near its bottom left", {box.getMinX() + 6, box.getMinY() + 6}, true},
        {"in the layout's bottom left corner", {5, 5}, false},
        {"just left of the drawn box", {box.getMinX() - 4, box.getMidY()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        push(parent->convertToWorldSpace(c.at), {0, 120});
        EXPECT_EQ(room()->isRiding(), c.rides);
        if (c.rides) play.advance(seesaw()->getAnimationDuration(UI_qiaoqiaoban::kRide) + 0.1);
    }
}

TEST_F(QiaoqiaobanTest, APushDuringARideIsIgnoredAndAfterItTheSeesawWaitsAgain) {
    readyToPush();
    push(onSeesaw(), {-80, 0});
    ASSERT_TRUE(room()->isRiding());
    // The first ride puts the hint away.
    play.advance(0.6);
    EXPECT_FLOAT_EQ(hintPart(0)->getScale(), 0.0f);
    EXPECT_FLOAT_EQ(hintPart(1)->getScale(), 0.0f);
    const float rideTime = seesaw()->getCurrent(0)->getTrackTime();
    push(onSeesaw(), {-80, 0});
    EXPECT_GT(seesaw()->getCurrent(0)->getTrackTime(), rideTime) << "the ride was restarted";
    const float ride = seesaw()->getAnimationDuration(UI_qiaoqiaoban::kRide);
    play.advance(ride - 0.6 + 0.05);
    EXPECT_FALSE(room()->isRiding());
    EXPECT_EQ(playing(), UI_qiaoqiaoban::kIdle);
    EXPECT_TRUE(seesaw()->getCurrent(0)->getLoop());
    push(onSeesaw(), {-80, 0});
    EXPECT_TRUE(room()->isRiding());
    EXPECT_EQ(playing(), UI_qiaoqiaoban::kRide);
}

// Touches that did not begin on the seesaw reach the move hook too (the HUD
// takes them, or they were cancelled): none of them may start a ride.
TEST_F(QiaoqiaobanTest, TouchesThatDidNotBeginOnTheSeesawNeverRide) {
    readyToPush();
    ASSERT_NE(hud()->menuToggle.get(), nullptr);
    // Taken by the HUD, then dragged far away.
    eng::Vec2 toggle = centre(hud()->menuToggle.get());
    play.touchDown(toggle);
    play.touchMove(toggle + eng::Vec2(0, -300));
    play.touchUp(toggle + eng::Vec2(0, -300));
    EXPECT_FALSE(room()->isRiding());
    // Cancelled on the seesaw: the next touch (off the seesaw) has no push.
    play.touchDown(onSeesaw());
    play.touchCancel();
    EXPECT_EQ(room()->getPushStart(), eng::Vec2(0, 0));
    push({384, 800}, {0, -300});
    EXPECT_FALSE(room()->isRiding());
}

TEST_F(QiaoqiaobanTest, TheWaitingLoopQueuesNoMoreThanOneEntry) {
    play.advance(20.0);
    ASSERT_EQ(playing(), UI_qiaoqiaoban::kIdle);
    eng::TrackEntry* now = seesaw()->getCurrent(0);
    ASSERT_NE(now, nullptr);
    int queued = 0;
    for (eng::TrackEntry* e = now->getNext(); e; e = e->getNext()) ++queued;
    EXPECT_LE(queued, 1);
}

TEST_F(QiaoqiaobanTest, LeavingTheRoomForgetsIt) {
    readyToPush();
    eng::Ref<UI_qiaoqiaoban> kept(room());  // alive, but off the stage
    UpdateLayer::setLoading(1, 0);
    ASSERT_TRUE(waitFor([] { return GameScene::_houseIndex == 1 && !host()->isSwitching; }, 2.0));
    EXPECT_FALSE(kept->isRunning());
    EXPECT_EQ(UI_qiaoqiaoban::qiaoqiaobanInstance.get(), nullptr);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

}  // namespace
