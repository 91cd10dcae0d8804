/*
 * Checks the scene tree: drawing order, enter and exit order, transforms, opacity, refused edits,
 * scene replacement and node lifetime. The fixture resets the director and runs a fresh scene, so
 * a node added to that scene goes on stage at once, without a frame. Changes that wait for the end
 * of a frame need a call to frame() before they show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

namespace {

using namespace eng;

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { Director::getInstance()->reset(); }
    void frame(float dt = 1.0f / 60) { Director::getInstance()->mainLoop(dt); }
    // A plain pointer that relies on the director to keep the scene alive, so it must not be used
    // once another scene has taken over.
    Scene* scene = nullptr;
};

// Records onEnter/onExit order.
struct ProbeNode : Node {
    // The caller gets an autoreleased node and has to add it to a parent to keep it. The log is
    // not owned and must outlive the probe's last exit, which is why the test removes its probes
    // before the list goes out of scope.
    static ProbeNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* n = new ProbeNode();
        n->log = log;
        n->setName(name);
        n->autorelease();
        return n;
    }
    // Logged where the base call happens: the base recurses into children.
    void onEnter() override {
        log->push_back("enter " + getName());
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        log->push_back("ready " + getName());
        Node::onEnterTransitionDidFinish();
    }
    void onExit() override {
        Node::onExit();
        log->push_back("exit " + getName());
    }
    std::vector<std::string>* log = nullptr;
};

TEST_F(NodeTest, SortedChildrenFollowZThenArrivalAndReorderGoesLast) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    scene->addChild(a, 1);
    scene->addChild(b, 0);
    scene->addChild(c, 1);
    // Lowest z first: b has 0, then a and c share 1 and keep the order they were added in.
    EXPECT_EQ(scene->getSortedChildren(), (std::vector<Node*>{b, a, c}));
    scene->reorderChild(a, 1);  // same z, but re-ordered: behind c now
    EXPECT_EQ(scene->getSortedChildren(), (std::vector<Node*>{b, c, a}));
    c->setLocalZOrder(-1);
    EXPECT_EQ(scene->getSortedChildren(), (std::vector<Node*>{c, b, a}));
    // getChildren keeps arrival order.
    EXPECT_EQ(scene->getChildren()[0].get(), a);
}

TEST_F(NodeTest, EnterRunsParentFirstAndExitChildrenFirst) {
    std::vector<std::string> log;
    ProbeNode* parent = ProbeNode::create(&log, "p");
    parent->addChild(ProbeNode::create(&log, "c"));
    scene->addChild(parent);
    parent->removeFromParent();
    // Adding to a running scene sends both passes at once. The whole subtree enters before the
    // first node is told that the transition has finished.
    EXPECT_EQ(log, (std::vector<std::string>{"enter p", "enter c", "ready p", "ready c", "exit c", "exit p"}));
}

TEST_F(NodeTest, TransformsHonourAnchorScaleAndClockwiseRotation) {
    Node* n = Node::create();
    n->setContentSize({100, 50});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(200, 300);
    scene->addChild(n);
    // The anchor sits on the position.
    Vec2 w = n->convertToWorldSpace({50, 25});
    EXPECT_NEAR(w.x, 200, 1e-4);
    EXPECT_NEAR(w.y, 300, 1e-4);
    n->setScale(2);
    // Scaling keeps the anchor fixed: 200x100 around (200, 300) starts at 200 - 100 = 100 and 300
    // - 50 = 250.
    EXPECT_EQ(n->getBoundingBox(), Rect(100, 250, 200, 100));
    // 90 degrees clockwise: the node's +x axis points down on screen.
    n->setScale(1);
    n->setRotation(90);
    // This point is 50 to the right of the anchor (50, 25), so the turn puts it 50 below the
    // position, at (200, 250).
    w = n->convertToWorldSpace({100, 25});
    EXPECT_NEAR(w.x, 200, 1e-3);
    EXPECT_NEAR(w.y, 250, 1e-3);
    // Converting back has to undo rotation, anchor and position together.
    const Vec2 back = n->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 25, 1e-3);
}

TEST_F(NodeTest, LayerFillsWindowAndSitsAtOrigin) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    EXPECT_EQ(layer->getContentSize(), Size(768, 1024));
    // A box starting at (0, 0) shows that no anchor offset pushes the layer away from the corner.
    EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 768, 1024));
}

TEST_F(NodeTest, CascadedOpacityMultipliesDown) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    child->setOpacity(128);
    // 128 * 128 / 255 is about 64.25, shown as 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setCascadeOpacityEnabled(false);
    // Turning the cascade off must reach the child straight away and leave it with its own
    // opacity.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(NodeTest, BadTreeEditsWarnAndChangeNothing) {
    Node* a = Node::create();
    Node* b = Node::create();
    scene->addChild(a);
    a->addChild(b);
    // Compared as a difference, so warnings counted before this point don't matter.
    const int before = warningCount();
    b->addChild(a);        // cycle (a already has a parent, too)
    scene->addChild(b);    // already has a parent
    a->addChild(nullptr);  // null
    a->addChild(a);        // self
    // One warning per refused call, even for the first, which breaks two rules at once.
    EXPECT_EQ(warningCount() - before, 4);
    EXPECT_EQ(b->getParent(), a);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST_F(NodeTest, ReplaceSceneTakesEffectAtFrameEnd) {
    Scene* next = Scene::create();
    Director::getInstance()->replaceScene(next);
    // The old scene stays current until the frame is over, so code still running in that frame can
    // go on using it.
    EXPECT_EQ(Director::getInstance()->getRunningScene(), scene);
    frame();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), next);
    EXPECT_TRUE(next->isRunning());
}

TEST_F(NodeTest, WeakHandleEmptiesWhenRemovedNodeDies) {
    WeakRef<Node> weak;
    {
        Node* n = Node::create();
        scene->addChild(n);
        weak = n;
        // Passing a frame drops the autoreleased reference from create, which leaves the scene as
        // the node's only owner. Removing it then frees it at once, and the handle is empty
        // without another frame.
        frame();
        ASSERT_TRUE(weak);
        n->removeFromParent();
    }
    EXPECT_FALSE(weak);
}

}  // namespace
