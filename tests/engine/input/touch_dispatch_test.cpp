/*
 * Drives the event dispatcher by hand and compares what listeners heard, and in what order. The
 * fixture starts a fresh scene; child() puts named nodes into it, listen() ties a logging listener
 * to a node, and touch() sends one whole touch. The log of "name:phase" entries is then compared
 * with the full expected list, so an extra call fails a test just as a missing one does. Other
 * tests write their own callbacks to change the tree in the middle of a touch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/play_harness.h"

namespace {

using namespace eng;

class TouchTest : public ::testing::Test {
protected:
    // The engine is reset first so that no listener or scene from an earlier test takes part.
    void SetUp() override {
        test::resetEngine();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { test::resetEngine(); }
    EventDispatcher& dispatcher() { return *Director::getInstance()->getEventDispatcher(); }

    // A node with a listener that logs "<name>:<phase>" and claims as told.
    EventListenerTouchOneByOne* listen(Node* node, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        // Copied now and captured by value, so the callbacks do not need the node itself. A node
        // must be named before it is passed to listen().
        const std::string name = node->getName();
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ":cancelled"); };
        l->setSwallowTouches(swallow);
        dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    Node* child(Node* parent, const std::string& name, int z = 0) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n, z);
        return n;
    }
    // Sends touch 1 through all three phases. The callbacks from listen() ignore the position, so
    // what is heard depends on order, claims and swallowing.
    void touch() {
        dispatcher().dispatchTouchBegan(1, {10, 10});
        dispatcher().dispatchTouchMoved(1, {12, 10});
        dispatcher().dispatchTouchEnded(1, {12, 10});
    }

    Scene* scene = nullptr;
    std::vector<std::string> log;
};

TEST_F(TouchTest, FrontMostNodeHearsBeganFirst) {
    Node* back = child(scene, "back", 0);
    Node* front = child(scene, "front", 5);
    Node* frontChild = child(back, "backChild", 0);  // drawn after back, before front
    Node* under = child(back, "under", -1);          // drawn before back
    // Listeners are added in an order unlike the expected one, so the result cannot come from the
    // order of registration.
    listen(back, false, false);
    listen(front, false, false);
    listen(frontChild, false, false);
    listen(under, false, false);
    touch();
    // The reverse of the drawing order, which is under, back, backChild, front. Nobody claims, so
    // each listener hears began and nothing more.
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "backChild:began", "back:began", "under:began"}));
}

// A listener hears moved and ended only if its began callback returned true, and swallowing counts
// only together with that claim.
TEST_F(TouchTest, ClaimAndSwallowDecideWhoHearsTheRest) {
    struct Case {
        const char* name;
        bool frontClaims, frontSwallows, backClaims;
        std::vector<std::string> expected;
    };
    // Second row traced: f claims without swallowing, so b is asked too and claims as well. Each
    // later phase then goes to f first and to b after it.
    const Case cases[] = {
        {"swallowing claim stops the touch", true, true, true, {"f:began", "f:moved", "f:ended"}},
        {"claim without swallow lets others claim", true, false, true,
         {"f:began", "b:began", "f:moved", "b:moved", "f:ended", "b:ended"}},
        {"no claim, swallow has no effect", false, true, true, {"f:began", "b:began", "b:moved", "b:ended"}},
        {"nobody claims", false, false, false, {"f:began", "b:began"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetEngine();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // The log belongs to the fixture and resetting the engine does not empty it.
        log.clear();
        listen(child(scene, "b", 0), c.backClaims, false);
        listen(child(scene, "f", 1), c.frontClaims, c.frontSwallows);
        touch();
        EXPECT_EQ(log, c.expected);
    }
}

// The paused and detached listeners would both claim and swallow. If either took part, its own
// entries would show in the log.
TEST_F(TouchTest, PausedAndOffStageNodesAreSkipped) {
    Node* paused = child(scene, "paused");
    listen(paused, true, true);
    paused->pause();
    Node* detached = Node::create();
    detached->setName("detached");
    listen(detached, true, true);
    // Placed behind the paused node, so a paused listener that still swallowed would silence this
    // one.
    Node* live = child(scene, "live", -1);
    listen(live, true, false);
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"live:began", "live:moved", "live:ended"}));
}

TEST_F(TouchTest, RemovingNodesAndListenersDuringDispatchIsSafe) {
    Node* back = child(scene, "back", 0);
    Node* front = child(scene, "front", 1);
    // The callback runs again only if front is touched again, yet back may be dead by then; a weak
    // handle can be asked.
    WeakRef<Node> weakBack(back);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("front:began");
        // Remove the other listener's node and add a new listener: neither
        // may hear this touch.
        if (Node* b = weakBack.get()) b->removeFromParent();
        // At z 9 this node is in front of the one being served, but it joins after the touch began
        // and so must wait for the next one.
        listen(child(scene, "late", 9), true, true);
        return true;
    };
    l->onTouchEnded = [&](Touch*, Event*) {
        log.push_back("front:ended");
        // The listener's node leaves the tree while the listener's own callback is still running.
        front->removeFromParent();  // removes the listener that is running
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, front);
    listen(back, true, false);
    drainAutoreleasePool();  // the tree alone owns the nodes: removal kills them mid-dispatch
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "front:ended"}));
    // back had only the tree as owner, so its removal during began destroyed it.
    EXPECT_FALSE(weakBack);
    log.clear();
    // back went during began and front during ended, so late is the only listener left for the
    // second touch.
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"late:began", "late:moved", "late:ended"}));
}

TEST_F(TouchTest, ASwallowingListenerThatRemovesItselfStillStopsTheTouch) {
    listen(child(scene, "under", 0), true, false);
    Node* overlay = child(scene, "overlay", 1);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("overlay:began");
        // The listener goes away before its callback returns, so the dispatcher learns of the
        // claim from a listener that is already removed.
        overlay->removeFromParent();  // a close button closing its own layer
        return true;
    };
    l->onTouchEnded = [&](Touch*, Event*) { log.push_back("overlay:ended"); };
    l->setSwallowTouches(true);
    dispatcher().addEventListenerWithSceneGraphPriority(l, overlay);
    touch();
    // No ended follows, as the listener is gone. The under node hears nothing either, because the
    // claim and the swallow still hold.
    EXPECT_EQ(log, (std::vector<std::string>{"overlay:began"}));
}

TEST_F(TouchTest, CleanupRemovesListenersOfTheWholeSubtree) {
    Node* parent = child(scene, "p");
    Node* kid = child(parent, "k");
    listen(parent, false, false);
    listen(kid, false, false);
    EXPECT_EQ(dispatcher().listenerCount(), 2u);
    // Removing the parent is enough: the listener of the child goes with it, and at once, without
    // a frame in between.
    parent->removeFromParent();
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(TouchTest, TouchKnowsStartPreviousAndCurrentLocation) {
    Vec2 start, previous, now;
    Node* n = child(scene, "n");
    auto* l = EventListenerTouchOneByOne::create();
    // The claim is needed, since an unclaimed touch brings no moved calls.
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    // Each move overwrites the three values, so the checks see the second one: start stays at (1,
    // 1), previous is (5, 5) and the current location is (9, 7).
    l->onTouchMoved = [&](Touch* t, Event*) {
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        now = t->getLocation();
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, n);
    dispatcher().dispatchTouchBegan(3, {1, 1});
    dispatcher().dispatchTouchMoved(3, {5, 5});
    dispatcher().dispatchTouchMoved(3, {9, 7});
    EXPECT_EQ(start, Vec2(1, 1));
    EXPECT_EQ(previous, Vec2(5, 5));
    EXPECT_EQ(now, Vec2(9, 7));
}

TEST_F(TouchTest, OddHostCallsWarnAndDoNoHarm) {
    Node* n = child(scene, "n");
    listen(n, true, true);
    const int before = warningCount();
    dispatcher().dispatchTouchMoved(7, {0, 0});  // never began
    dispatcher().dispatchTouchEnded(7, {0, 0});
    dispatcher().dispatchTouchBegan(1, {0, 0});
    dispatcher().dispatchTouchBegan(1, {0, 0});  // began twice: old one is cancelled
    // One warning each for the move and the end of touch 7, and one for the second began of touch
    // 1.
    EXPECT_EQ(warningCount() - before, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"n:began", "n:cancelled", "n:began"}));
    dispatcher().addEventListenerWithSceneGraphPriority(nullptr, n);
    // Touch 1 is still down after its second began. Touch 7 never became active, and the null
    // listener changed nothing.
    EXPECT_EQ(dispatcher().activeTouchCount(), 1u);
}

// Escape and Back both reach the listener as code 6. Releases are stored negated, so one list
// shows the code and the phase: {6, -6}.
TEST_F(TouchTest, KeyboardListenersHearBackAsSix) {
    Node* n = child(scene, "n");
    std::vector<int> codes;
    auto* k = EventListenerKeyboard::create();
    k->onKeyPressed = [&](KeyCode c, Event*) { codes.push_back(static_cast<int>(c)); };
    k->onKeyReleased = [&](KeyCode c, Event*) { codes.push_back(-static_cast<int>(c)); };
    dispatcher().addEventListenerWithSceneGraphPriority(k, n);
    dispatcher().dispatchKey(KeyCode::Escape, true);
    dispatcher().dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(codes, (std::vector<int>{6, -6}));
    n->pause();
    dispatcher().dispatchKey(KeyCode::Back, true);
    // Still the two codes from before: a paused node's listener does not hear keys.
    EXPECT_EQ(codes.size(), 2u);
}

}  // namespace
