// Plays the engine headless from a test: fresh engine state, a virtual
// clock, touches and keys, nodes found by name paths.
//
//   eng::test::PlayHarness play;           // fresh Director, seed 1, memory store
//   play.runScene(MyScene::create());
//   play.advance(0.5);
//   ASSERT_TRUE(play.tapNode("menu/#11113/next"));
//   EXPECT_TRUE(play.findNode("room/door")->isVisible());
//
// Name paths: segments separated by '/'. A segment is a node name, or '#'
// followed by a tag. Each segment picks a direct child of the current node
// if one matches, otherwise the first match among all descendants in
// breadth-first order. The path starts at the running scene.
//
// Gestures keep to a fixed, documented timing so tests are repeatable:
//  - tap: touch down, one frame, touch up (no frame after the up);
//  - drag: down at `from`, one frame, then `steps` moves each followed by a
//    frame, up at `to`;
//  - pressBack: Back pressed, one frame, Back released.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/geometry.h"
#include "engine/input/key_code.h"
#include "headless/headless_host.h"

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace eng::test {

struct PlayOptions {
    Size winSize{768, 1024};
    uint64_t seed = 1;
    double step = 1.0 / 60.0;
};

// Ends the running scene and clears every engine service (actions,
// schedules, listeners, touches, main-thread queue, pool), installs a fresh
// in-memory store and seeds the generator. Tests that use the Director
// without a harness call it in SetUp and TearDown.
void resetEngine(uint64_t seed = 1);

class PlayHarness {
public:
    explicit PlayHarness(const PlayOptions& options = {});
    // Resets the engine so nothing leaks into the next test.
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Starts over with new options (as if freshly constructed).
    void start(const PlayOptions& options = {});

    // Runs `scene` now (replacing any running one at once).
    void runScene(Scene* scene);
    Scene* getRunningScene() const;

    void advance(double seconds);
    void advanceFrames(int frames);
    double getTime() const { return host_.getTime(); }

    // Single-finger gestures (touch id 0). Points are world points.
    void touchDown(const Vec2& p);
    void touchMove(const Vec2& p);
    void touchUp(const Vec2& p);
    void touchCancel();
    bool isTouchDown() const { return down_; }
    void tap(const Vec2& p);
    void drag(const Vec2& from, const Vec2& to, int steps = 10);

    // Taps the world centre of the node at `path`. Adds a test failure and
    // returns false when there is no such node.
    bool tapNode(const std::string& path);
    void pressBack();
    void pressKey(KeyCode code);

    // The node at `path` from the running scene, or null.
    Node* findNode(const std::string& path) const;
    // The centre of the node's content box in world points (its anchor's
    // world position when it has no size).
    static Vec2 worldCenter(const Node* node);
    // Visible itself and all its ancestors, and on the running scene.
    static bool isShown(const Node* node);

    HeadlessHost& host() { return host_; }

private:
    HeadlessHost host_;
    Vec2 last_;
    bool down_ = false;
};

}  // namespace eng::test
