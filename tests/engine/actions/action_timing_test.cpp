/*
 * Pins down the frame on which actions end and callbacks fire. Several tests step to one frame
 * before the expected end, check that nothing has finished, then step once more. Time left over
 * when a step ends inside a frame has to pass into the next step or loop, or long chains would
 * drift. The rest cover callbacks that stop their own sequence or remove their own node.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/one_node_fixture.h"

namespace {

using namespace eng;

class ActionTest : public test::OneNodeTest {};

TEST_F(ActionTest, SequenceLosesNoTimeAtBoundaries) {
    // 0.5 s + 0.5 s with steps that do not divide the boundary.
    struct Case {
        float dt;
        int framesToEnd;
    };
    // The frame count is 1 s divided by the step and rounded up: 1 / 0.03 = 33.3 gives 34, and 1 /
    // 0.7 gives 2.
    for (Case c : {Case{kStep, 60}, Case{0.03f, 34}, Case{0.1f, 10}, Case{0.7f, 2}}) {
        SCOPED_TRACE(c.dt);
        node->setPosition(0, 0);
        node->runAction(Sequence::create(MoveBy::create(0.5f, {100, 0}), MoveBy::create(0.5f, {0, 100})));
        frames(c.framesToEnd - 1, c.dt);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1);
        frames(1, c.dt);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
        EXPECT_NEAR(node->getPositionY(), 100, 1e-3);
    }
}

TEST_F(ActionTest, MoveToIsExactlyOnTargetAfterItsDuration) {
    node->runAction(MoveTo::create(1.0f, {123.4f, 56.7f}));
    frames(59);
    EXPECT_NE(node->getPosition(), Vec2(123.4f, 56.7f));
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(123.4f, 56.7f));
}

TEST_F(ActionTest, CallFuncsInSequenceRunInOrderInOneFrame) {
    std::vector<int> order;
    node->runAction(Sequence::create(CallFunc::create([&] { order.push_back(1); }),
                                     CallFunc::create([&] { order.push_back(2); }),
                                     CallFunc::create([&] { order.push_back(3); }), nullptr));
    frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    frames(3);
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(ActionTest, DelayThenCallFiresOnTheFrameTheDelayEnds) {
    int fired = 0;
    node->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create([&] { ++fired; })));
    // 0.2 s are 12 frames, so after 11 the call must still be waiting.
    frames(11);
    EXPECT_EQ(fired, 0);
    frames(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(ActionTest, CallbackMayStopItsOwnSequence) {
    int after = 0;
    node->runAction(Sequence::create(CallFunc::create([&] { node->stopAllActions(); }),
                                     CallFunc::create([&] { ++after; }), MoveBy::create(1, {10, 0})));
    frames(2);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getPositionX(), 0);
}

TEST_F(ActionTest, NodeRemovedInsideItsOwnCallbackDiesSafely) {
    WeakRef<Node> weak(node);
    int after = 0;
    node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                     CallFunc::create([&] { ++after; })));
    // Lets go of the fixture's pointer before the node is removed; `weak` watches the node without
    // keeping it alive.
    node = nullptr;
    frames(10);
    EXPECT_FALSE(weak);
    EXPECT_EQ(after, 0);
}

TEST_F(ActionTest, RepeatForeverCarriesLeftoverAcrossLoops) {
    int calls = 0;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++calls; }))));
    frames(60);  // 1 s: exactly 4 loops
    EXPECT_EQ(calls, 4);
    // 12 s / 0.25 s = 48 loops. If the leftover were dropped, each loop would take three steps,
    // 0.3 s, and 40 calls would come.
    frames(120, 0.1f);  // 12 s more in steps that straddle the loop ends
    EXPECT_EQ(calls, 4 + 48);
}

}  // namespace
