/*
 * Checks that nodes, actions and timers die when they should. The first test churns a scene for
 * 300 frames with random changes and watches the nodes through weak handles only, so the test
 * itself keeps none of them alive. It then resets the director and compares the count of live
 * objects with the count at the start. The second removes one small subtree and looks for anything
 * left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actions/actions.h"
#include "engine/core/random.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scheduler/scheduler.h"
#include "support/play_harness.h"

namespace {

using namespace eng;

class NodeLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override { test::resetEngine(); }
    void TearDown() override { test::resetEngine(); }
};

// Random adds, removals, re-parenting, actions that remove their own node and
// timers that remove siblings. Run under ASan it proves nothing is used
// after death; in any build nothing may leak.
TEST_F(NodeLifetimeTest, ChurnLeavesNoLeaksAndNoDanglingHandles) {
    // Taken after SetUp has reset the engine, so what survives a reset is part of the baseline and
    // not reported as a leak.
    const size_t baseline = liveObjectCount();
    {
        Director* d = Director::getInstance();
        Scene* scene = Scene::create();
        d->runWithScene(scene);
        // The fixed seed makes each run take the same random choices, so a failure can be
        // repeated.
        Random rng(99);
        std::vector<WeakRef<Node>> all;
        // 300 frames of 1/60 s make 5 s, well past the longest random delay of 0.3 s, so most
        // delayed removals happen while the churn goes on.
        for (int frame = 0; frame < 300; ++frame) {
            for (int k = 0; k < 5; ++k) {
                // Pick a live parent (or the scene).
                Node* parent = scene;
                // The handle picked may be dead or its node off the stage; the scene then stays
                // the parent.
                if (!all.empty()) {
                    if (Node* p = all[static_cast<size_t>(rng.randomInt(0, static_cast<int>(all.size()) - 1))].get()) {
                        if (p->isRunning()) parent = p;
                    }
                }
                Node* n = Node::create();
                parent->addChild(n, rng.randomInt(-2, 2));
                all.push_back(n);
                switch (rng.randomInt(0, 3)) {
                    case 0: n->runAction(Sequence::create(DelayTime::create(rng.randomReal(0, 0.3f)), RemoveSelf::create())); break;
                    case 1: {
                        // n is already in the list, so the pick can be n itself, one of its
                        // ancestors or a node that is long dead. The weak handle covers the last
                        // case when the timer fires.
                        WeakRef<Node> sibling = all[static_cast<size_t>(rng.randomInt(0, static_cast<int>(all.size()) - 1))];
                        n->scheduleOnce([sibling](float) { if (Node* s = sibling.get()) s->removeFromParent(); },
                                        rng.randomReal(0, 0.2f), "kill");
                        break;
                    }
                    // This never finishes by itself, so its action has to go when the node does.
                    case 2: n->runAction(RepeatForever::create(RotateBy::create(0.1f, 10))); break;
                    default: {
                        WeakRef<Node> self(n);
                        // The callback holds its node weakly: a strong reference would make the
                        // node's own action keep the node alive.
                        n->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([self, scene] {
                            // Re-parent to the scene without cleanup: actions survive the move.
                            if (Node* s = self.get()) {
                                // Removal gives up the parent's reference, which may be the last
                                // one. The hold keeps the node alive until the scene has taken it.
                                Ref<Node> hold(s);
                                s->removeFromParent(false);
                                scene->addChild(s);
                            }
                        })));
                    }
                }
            }
            d->mainLoop(1.0f / 60);
        }
        for (const WeakRef<Node>& w : all) {
            if (Node* n = w.get()) {
                // A live node must be reachable from the scene.
                const Node* root = n;
                while (root->getParent()) root = root->getParent();
                EXPECT_EQ(root, scene);
            }
        }
        d->reset();
        for (const WeakRef<Node>& w : all) EXPECT_FALSE(w);
    }
    // Counted outside the block, once the list of weak handles is gone too.
    EXPECT_EQ(liveObjectCount(), baseline);
}

// The move lasts 5 s and the timer repeats, so neither could have ended by itself in the two 0.1 s
// frames. If they are gone, the removal did it.
TEST_F(NodeLifetimeTest, RemovedSubtreeDiesWithItsActionsAndTimers) {
    Director* d = Director::getInstance();
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    Node* parent = Node::create();
    Node* kid = Node::create();
    parent->addChild(kid);
    scene->addChild(parent);
    Action* move = kid->runAction(MoveBy::create(5, {1, 1}));
    WeakRef<Action> weakMove(move);
    kid->schedule([](float) {}, 0.1f, "tick");
    WeakRef<Node> weakKid(kid);
    d->mainLoop(0.1f);
    parent->removeFromParent();
    d->mainLoop(0.1f);
    EXPECT_FALSE(weakKid);
    EXPECT_FALSE(weakMove);
    // Empty counts show that neither manager keeps an entry for the dead node.
    EXPECT_EQ(d->getActionManager()->targetCount(), 0u);
    EXPECT_EQ(d->getScheduler()->entryCount(), 0u);
}

}  // namespace
