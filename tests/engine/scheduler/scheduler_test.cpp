/*
 * Checks when scheduled callbacks run and what time step they get, along with what pausing,
 * removing a node and stopping the director do to them. The fixture supplies a scene, a node in it
 * and frames(), which steps the engine by kStep unless told otherwise. Callbacks write to local
 * counters, so they must not run after the test that made them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scheduler/scheduler.h"
#include "support/play_harness.h"
#include "support/one_node_fixture.h"

namespace {

using namespace eng;

class SchedulerTest : public test::OneNodeTest {};

TEST_F(SchedulerTest, CallCountsFollowIntervalRepeatAndDelay) {
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        int frames;
        int expectedCalls;
    };
    // Repeat counts the calls after the first, so 0 gives one call and 2 gives three. At 1/60 s a
    // frame, 30 frames are 0.5 s, or 10 calls at 0.05 s. With a delay the first call comes when
    // the delay ends, not one interval later: 59 frames fall just short of 1 s and 60 reach it.
    const Case cases[] = {
        {"every frame", 0, kRepeatForever, 0, 10, 10},
        {"0.05 s, 3 steps each", 0.05f, kRepeatForever, 0, 30, 10},
        {"repeat 2 = 3 calls", 0.1f, 2, 0, 120, 3},
        {"delay then interval", 0.5f, kRepeatForever, 1.0f, 120, 3},  // at 1.0, 1.5, 2.0
        {"delay not reached", 0, 0, 1.0f, 59, 0},
        {"delay reached", 0, 0, 1.0f, 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        node->schedule([&](float) { ++calls; }, c.interval, c.repeat, c.delay, "k");
        frames(c.frames);
        EXPECT_EQ(calls, c.expectedCalls);
        // The callback refers to this round's counter and its key is used again, so it has to go
        // before the next case starts.
        node->unschedule("k");
    }
}

TEST_F(SchedulerTest, ScheduleOnceWithZeroDelayRunsOnNextUpdateOnly) {
    int calls = 0;
    float seen = -1;
    node->scheduleOnce([&](float dt) { ++calls; seen = dt; }, 0, "once");
    // Even with no delay, scheduling does not call back on the spot.
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(seen, kStep);
    frames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(node->isScheduled("once"));
}

TEST_F(SchedulerTest, CallbackReceivesTimeSinceItsLastCall) {
    std::vector<float> seen;
    node->schedule([&](float dt) { seen.push_back(dt); }, 0.25f, "tick");
    // Due times stay multiples of 0.25, and a call lands on the first frame at or after one.
    // Starting again from zero at each call would fire every 0.3 s and give 10 calls, not 12.
    frames(30, 0.1f);  // fires at 0.3, 0.5, 0.8, 1.0, ... with carry-over
    ASSERT_GE(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 0.3f, 1e-5);
    EXPECT_NEAR(seen[1], 0.2f, 1e-5);
    EXPECT_NEAR(seen[2], 0.3f, 1e-5);
    EXPECT_EQ(seen.size(), 12u);  // 3.0 s / 0.25 s, no drift
}

TEST_F(SchedulerTest, RunsInCreationOrderAndNewcomersWaitForNextFrame) {
    std::vector<std::string> log;
    Node* other = Node::create();
    scene->addChild(other);
    other->schedule([&](float) { log.push_back("b"); }, 0, "b");
    node->schedule(
        [&](float) {
            log.push_back("a");
            // Added while the frame's callbacks are running, so "c" first runs in the second
            // frame. The check keeps "a" from adding it again there.
            if (!node->isScheduled("c")) node->schedule([&](float) { log.push_back("c"); }, 0, "c");
        },
        0, "a");
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "b", "a", "c"}));
}

TEST_F(SchedulerTest, UnscheduleFromInsideCallbacksIsSafe) {
    int a = 0, b = 0;
    // Removes the running callback itself and also "b", which would have come later in the same
    // frame and must not run any more.
    node->schedule([&](float) { ++a; node->unscheduleAllCallbacks(); }, 0, "a");
    node->schedule([&](float) { ++b; }, 0, "b");
    frames(3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST_F(SchedulerTest, SchedulesPauseWithTheirNodeAndWaitForTheStage) {
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0, "k");
    node->pause();
    frames(5);
    EXPECT_EQ(calls, 0);
    node->resume();
    frames(2);
    // Two frames give two calls: the five missed while paused are not made up.
    EXPECT_EQ(calls, 2);

    // Without a parent nothing else holds this node, so the Ref keeps it alive until it joins the
    // scene.
    Ref<Node> offStage = Node::create();
    int offCalls = 0;
    offStage->scheduleOnce([&](float) { ++offCalls; }, 0, "x");
    frames(2);
    EXPECT_EQ(offCalls, 0);
    scene->addChild(offStage.get());
    frames(1);
    EXPECT_EQ(offCalls, 1);
}

TEST_F(SchedulerTest, NodeRemovedByItsOwnTimerDiesAndStopsTicking) {
    WeakRef<Node> weak(node);
    int calls = 0;
    // Goes through the weak handle so that the callback doesn't keep its own node alive.
    node->schedule([&](float) { ++calls; if (Node* n = weak.get()) n->removeFromParent(); }, 0, "k");
    // The node dies in the first frame, and clearing the fixture's pointer keeps it from being
    // left dangling.
    node = nullptr;
    frames(3);
    EXPECT_FALSE(weak);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, PerFrameUpdateGetsDt) {
    struct Ticker : Node {
        void update(float dt) override { total += dt; }
        float total = 0;
    };
    auto* t = new Ticker();
    t->autorelease();
    scene->addChild(t);
    t->scheduleUpdate();
    t->scheduleUpdate();  // twice is once
    // 6 frames of 1/60 s add up to 0.1; if the second scheduleUpdate counted, the total would be
    // 0.2.
    frames(6);
    EXPECT_NEAR(t->total, 0.1f, 1e-6);
    t->unscheduleUpdate();
    frames(6);
    EXPECT_NEAR(t->total, 0.1f, 1e-6);
}

TEST_F(SchedulerTest, StoppedAnimationFreezesTimeButRunsMainThreadQueue) {
    Director* d = Director::getInstance();
    int ticks = 0, posted = 0;
    node->schedule([&](float) { ++ticks; }, 0, "k");
    d->stopAnimation();
    // Work queued from other threads still has to run while the game is stopped, so the queue
    // doesn't depend on the animation.
    d->runOnMainThread([&] { ++posted; });
    frames(3);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(posted, 1);
    d->startAnimation();
    frames(1);
    // One frame, one tick: the stopped frames are not caught up on.
    EXPECT_EQ(ticks, 1);
}

}  // namespace
