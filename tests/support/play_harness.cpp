/*
 * Drives a headless host with a virtual clock and one finger, so a test can play a scene step by
 * step. Time, touches and keys go to the host, while scenes go straight to the shared Director,
 * which resetEngine clears on each start and when the harness ends. Taps and drags are built from
 * the small touch calls, and those check down_ to refuse a touch out of order.
 */
#include "support/play_harness.h"

#include <gtest/gtest.h>

#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/storage/key_value_store.h"
#include "support/node_path.h"

namespace eng::test {
namespace {

constexpr int kTouchId = 0;

HeadlessConfig configFor(const PlayOptions& o) { return {o.winSize, o.step}; }

}  // namespace

void resetEngine(uint64_t seed) {
    Director* d = Director::getInstance();
    d->reset();
    // Caches are keyed by file name; a test's files must not be answered
    // from an earlier test's pictures of the same name.
    d->purgeCachedData();
    d->random().setSeed(seed);
    KeyValueStore::setInstance(nullptr);
}

PlayHarness::PlayHarness(const PlayOptions& options) : host_(configFor(options)) { start(options); }

PlayHarness::~PlayHarness() { resetEngine(); }

void PlayHarness::start(const PlayOptions& options) {
    resetEngine(options.seed);
    host_ = HeadlessHost(configFor(options));
    down_ = false;
}

void PlayHarness::runScene(Scene* scene) {
    Director* d = Director::getInstance();
    if (d->getRunningScene()) {
        // Immediate switch: a test wants the new scene now, not at frame end.
        d->replaceScene(scene);
        // A frame of zero length carries out the switch without moving time on; the first scene,
        // below, runs no frame at all.
        d->mainLoop(0);
        return;
    }
    d->runWithScene(scene);
}

Scene* PlayHarness::getRunningScene() const { return Director::getInstance()->getRunningScene(); }

void PlayHarness::advance(double seconds) { host_.advance(seconds); }
void PlayHarness::advanceFrames(int frames) { host_.advanceFrames(frames); }

void PlayHarness::touchDown(const Vec2& p) {
    if (down_) {
        ADD_FAILURE() << "touchDown while the finger is already down";
        return;
    }
    host_.touchBegan(kTouchId, p);
    last_ = p;
    down_ = true;
}

void PlayHarness::touchMove(const Vec2& p) {
    if (!down_) {
        ADD_FAILURE() << "touchMove without touchDown";
        return;
    }
    host_.touchMoved(kTouchId, p);
    last_ = p;
}

void PlayHarness::touchUp(const Vec2& p) {
    if (!down_) {
        ADD_FAILURE() << "touchUp without touchDown";
        return;
    }
    host_.touchEnded(kTouchId, p);
    down_ = false;
}

void PlayHarness::touchCancel() {
    if (!down_) return;
    // The caller gives no point, so the cancel is sent at the last place the finger was.
    host_.touchCancelled(kTouchId, last_);
    down_ = false;
}

void PlayHarness::tap(const Vec2& p) {
    touchDown(p);
    advanceFrames(1);
    touchUp(p);
}

void PlayHarness::drag(const Vec2& from, const Vec2& to, int steps) {
    if (steps < 1) steps = 1;
    touchDown(from);
    advanceFrames(1);
    for (int i = 1; i <= steps; ++i) {
        // Counting from 1 makes the last move land on the end point: 4 steps give 0.25, 0.5, 0.75
        // and 1.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        touchMove(from + (to - from) * t);
        advanceFrames(1);
    }
    touchUp(to);
}

bool PlayHarness::tapNode(const std::string& path) {
    Node* n = findNode(path);
    if (!n) {
        ADD_FAILURE() << "tapNode: no node at path '" << path << "'";
        return false;
    }
    // Only the node's centre is used, so true means the node was found and its centre tapped, not
    // that the node took the touch.
    tap(worldCenter(n));
    return true;
}

void PlayHarness::pressKey(KeyCode code) {
    host_.key(code, true);
    advanceFrames(1);
    host_.key(code, false);
}

void PlayHarness::pressBack() { pressKey(KeyCode::Back); }

Node* PlayHarness::findNode(const std::string& path) const { return findNodeByPath(getRunningScene(), path); }

Vec2 PlayHarness::worldCenter(const Node* node) { return worldCenterOf(node); }

bool PlayHarness::isShown(const Node* node) { return isNodeShown(node); }

}  // namespace eng::test
