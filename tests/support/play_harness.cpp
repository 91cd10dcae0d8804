#include "support/play_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/storage/key_value_store.h"

namespace eng::test {
namespace {

constexpr int kTouchId = 0;

HeadlessConfig configFor(const PlayOptions& o) { return {o.winSize, o.step}; }

Node* findSegment(Node* from, const std::string& segment) {
    if (segment.empty()) return from;
    if (segment[0] == '#') {
        char* end = nullptr;
        const long tag = std::strtol(segment.c_str() + 1, &end, 10);
        if (*end || segment.size() == 1) return nullptr;
        if (Node* direct = from->getChildByTag(static_cast<int>(tag))) return direct;
        // breadth first
        std::vector<Node*> level{from};
        while (!level.empty()) {
            std::vector<Node*> next;
            for (Node* n : level) {
                for (const Ref<Node>& c : n->getChildren()) {
                    if (c->getTag() == tag) return c.get();
                    next.push_back(c.get());
                }
            }
            level.swap(next);
        }
        return nullptr;
    }
    if (Node* direct = from->getChildByName(segment)) return direct;
    return from->findDescendantByName(segment);
}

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
    tap(worldCenter(n));
    return true;
}

void PlayHarness::pressKey(KeyCode code) {
    host_.key(code, true);
    advanceFrames(1);
    host_.key(code, false);
}

void PlayHarness::pressBack() { pressKey(KeyCode::Back); }

Node* PlayHarness::findNode(const std::string& path) const {
    Node* n = getRunningScene();
    size_t pos = 0;
    while (n && pos <= path.size()) {
        const size_t slash = path.find('/', pos);
        const std::string segment = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        n = findSegment(n, segment);
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return n;
}

Vec2 PlayHarness::worldCenter(const Node* node) {
    const Size s = node->getContentSize();
    if (s.width > 0 && s.height > 0) return node->convertToWorldSpace({s.width / 2, s.height / 2});
    return node->convertToWorldSpaceAR({0, 0});
}

bool PlayHarness::isShown(const Node* node) {
    if (!node || !node->isRunning()) return false;
    for (const Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

}  // namespace eng::test
