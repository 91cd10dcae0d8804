/*
 * Exercises the director's main thread queue, its reset and its purge callbacks, and separately
 * the seeded random generator. The director is a single shared object, so its fixture resets the
 * engine on both sides of a test. Work posted to the queue runs when mainLoop is called, which the
 * tests do by hand with a step of 0.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scheduler/scheduler.h"
#include "support/play_harness.h"

namespace {

using namespace eng;

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override { test::resetEngine(); }
    void TearDown() override { test::resetEngine(); }
};

TEST_F(DirectorTest, MainThreadQueueTakesWorkFromManyThreadsInOrderPerThread) {
    Director* d = Director::getInstance();
    // One list per posting thread. The threads only post; the lists are filled later, inside
    // mainLoop on the test's own thread, so they need no lock.
    std::vector<int> seen[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([d, t, &seen] {
            for (int i = 0; i < 200; ++i) d->runOnMainThread([t, i, &seen] { seen[t].push_back(i); });
        });
    }
    // Joining first makes the count exact: 4 threads * 200 posts = 800.
    for (auto& th : threads) th.join();
    EXPECT_EQ(d->pendingMainThreadWork(), 800u);
    d->mainLoop(0);
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(seen[t].size(), 200u);
        // Order is promised within a thread only, so how the four streams interleave is not
        // checked.
        for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[t][i], i);
    }
    EXPECT_EQ(d->pendingMainThreadWork(), 0u);
}

TEST_F(DirectorTest, WorkPostedByWorkRunsNextFrame) {
    Director* d = Director::getInstance();
    int second = 0;
    // The inner post arrives while the queue is being run. Leaving it for the next frame means
    // that work which reposts itself can't hold up a frame forever.
    d->runOnMainThread([&] { d->runOnMainThread([&] { ++second; }); });
    d->mainLoop(0);
    EXPECT_EQ(second, 0);
    d->mainLoop(0);
    EXPECT_EQ(second, 1);
}

TEST_F(DirectorTest, ResetEndsSceneAndFreesEverything) {
    Director* d = Director::getInstance();
    // The baseline is taken before the scene exists, so scene, node and timer must all be gone for
    // the counts to match.
    const size_t before = liveObjectCount();
    Scene* s = Scene::create();
    WeakRef<Scene> weak(s);
    d->runWithScene(s);
    Node* n = Node::create();
    s->addChild(n);
    // Due in 5 seconds and no frame is run, so the timer is still pending when reset comes.
    n->scheduleOnce([](float) {}, 5, "k");
    d->reset();
    EXPECT_FALSE(weak);
    EXPECT_EQ(d->getRunningScene(), nullptr);
    EXPECT_EQ(d->getScheduler()->entryCount(), 0u);
    EXPECT_EQ(liveObjectCount(), before);
}

TEST_F(DirectorTest, PurgeCallbacksRunInOrderAndCanBeRemoved) {
    Director* d = Director::getInstance();
    std::vector<int> order;
    const int a = d->addPurgeCallback([&] { order.push_back(1); });
    const int b = d->addPurgeCallback([&] { order.push_back(2); });
    d->purgeCachedData();
    d->removePurgeCallback(a);
    d->purgeCachedData();
    // The callback holds a reference to the local order, so it is taken off before that list goes
    // away. The first purge logged 1 and 2, the second only 2.
    d->removePurgeCallback(b);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

TEST(RandomTest, SameSeedSameSequenceAndBoundsInclusive) {
    Random a(42), b(42);
    bool sawLo = false, sawHi = false;
    // Both generators draw an int and a real each round, so they stay in step only if each kind of
    // draw advances them equally.
    for (int i = 0; i < 2000; ++i) {
        const int va = a.randomInt(-3, 3);
        ASSERT_EQ(va, b.randomInt(-3, 3));
        ASSERT_GE(va, -3);
        ASSERT_LE(va, 3);
        sawLo |= va == -3;
        sawHi |= va == 3;
        const float r = a.randomReal(2.0f, 2.5f);
        ASSERT_EQ(r, b.randomReal(2.0f, 2.5f));
        ASSERT_GE(r, 2.0f);
        // Unlike the int range, the real range leaves out its upper bound.
        ASSERT_LT(r, 2.5f);
    }
    EXPECT_TRUE(sawLo && sawHi);
    // Extreme range and reversed bounds do not crash.
    Random c(7);
    (void)c.randomInt(INT32_MIN, INT32_MAX);
    // Reversed int bounds give back the first argument, and equal real bounds give that value
    // although the upper end is otherwise excluded.
    EXPECT_EQ(c.randomInt(5, 1), 5);
    EXPECT_EQ(c.randomReal(3, 3), 3);
}

}  // namespace
