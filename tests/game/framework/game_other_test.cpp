// GameOther: window scales, hit tests, colour marks, name parsing, press
// feedback and the reward-lock test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/GameOther.h"

namespace {

// Runs the helpers against the bare director, stepping its main loop by hand where an effect needs
// time. The director is a singleton that keeps the window size and the scene, so it is reset
// before and after each test to keep one test's window from changing the scales of the next. Most
// tests place a box with known edges in the scene and compare the answers with its geometry.
class GameOtherTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::getInstance()->reset();
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { eng::Director::getInstance()->reset(); }
    // Turns seconds into whole frames of 1/60. Adding 0.5 rounds to the nearest count, since plain
    // truncation could lose a frame to float error: 1.05 seconds is 63 frames.
    void advance(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.0f + 0.5f); i < n; ++i)
            eng::Director::getInstance()->mainLoop(1.0f / 60.0f);
    }
    // A 100 x 50 box at (200, 300) in the scene.
    eng::Node* box(eng::Node* parent = nullptr) {
        eng::Node* n = eng::Node::create();
        n->setContentSize({100, 50});
        // The position is the lower left corner, so the box spans x 200 to 300 and y 300 to 350.
        n->setPosition(200, 300);
        (parent ? parent : scene)->addChild(n);
        return n;
    }
    eng::Scene* scene = nullptr;
};

// The reference window is 768 x 1024. Width and height have a ratio each; the big scale is the
// larger of the two and the small scale the lesser.
TEST_F(GameOtherTest, WindowScalesFollowTheWindowSize) {
    struct Case {
        float w, h, big, small, width, height;
    };
    // For 1080 x 1920 the ratios are 1080 / 768 = 1.40625 and 1920 / 1024 = 1.875. The last row is
    // wider than high, so there the big scale comes from the width.
    const Case cases[] = {
        {768, 1024, 1, 1, 1, 1},
        {1536, 2048, 2, 2, 2, 2},
        {1080, 1920, 1.875f, 1.40625f, 1.40625f, 1.875f},
        {1024, 768, 1.3333334f, 0.75f, 1.3333334f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        eng::Director::getInstance()->setWinSize({c.w, c.h});
        EXPECT_FLOAT_EQ(GameOther::getWindowBigScale(), c.big);
        EXPECT_FLOAT_EQ(GameOther::getWindowSmallScale(), c.small);
        EXPECT_FLOAT_EQ(GameOther::getWindwoWidthScale(), c.width);
        EXPECT_FLOAT_EQ(GameOther::getWindwoHeightScale(), c.height);
    }
}

// The last argument, when true, makes the test ignore visibility and opacity. A null node is never
// hit, whatever that argument says.
TEST_F(GameOtherTest, ClickTestCountsEdgesAndRespectsVisibility) {
    eng::Node* parent = eng::Node::create();
    scene->addChild(parent);
    eng::Node* n = box(parent);
    struct Case {
        const char* name;
        eng::Vec2 point;
        bool hit;
    };
    const Case points[] = {
        {"inside", {250, 320}, true},  {"bottom left corner", {200, 300}, true}, {"right edge", {300, 320}, true},
        {"top edge", {250, 350}, true}, {"past the right edge", {300.5f, 320}, false}, {"below", {250, 299}, false},
    };
    for (const Case& c : points) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameOther::getIsClickNode(n, c.point, false), c.hit);
    }
    eng::Vec2 inside(250, 320);
    parent->setVisible(false);
    EXPECT_FALSE(GameOther::getIsClickNode(n, inside, false));
    EXPECT_TRUE(GameOther::getIsClickNode(n, inside, true));
    EXPECT_TRUE(GameOther::getIsClickRectNode(n, inside, 15, false));  // ignores the parent
    parent->setVisible(true);
    // Full transparency counts as hidden for both tests, even though the node is still flagged
    // visible.
    n->setOpacity(0);
    EXPECT_FALSE(GameOther::getIsClickNode(n, inside, false));
    EXPECT_FALSE(GameOther::getIsClickRectNode(n, inside, 15, false));
    EXPECT_TRUE(GameOther::getIsClickNode(n, inside, true));
    EXPECT_FALSE(GameOther::getIsClickNode(nullptr, inside, true));
    EXPECT_FALSE(GameOther::getIsClickRectNode(nullptr, inside, 15, true));
}

// A node grown from scale 0 (the title's play button, the spa's tools) must
// not be hit before it has a size: a transform that cannot be inverted would
// otherwise map every point onto the node's origin, inside its box.
TEST_F(GameOtherTest, ANodeWhoseTransformCannotBeInvertedIsHitByNothing) {
    eng::Node* parent = eng::Node::create();
    scene->addChild(parent);
    eng::Node* n = box(parent);
    struct Case {
        const char* name;
        float parentScaleX, parentScaleY, scaleX, scaleY;
    };
    const Case cases[] = {
        {"scale 0", 1, 1, 0, 0},
        {"x scale 0", 1, 1, 0, 1},
        {"parent at scale 0", 0, 0, 1, 1},
    };
    // The box's corner, a point inside it, the scene's origin and a point far away: if points did
    // collapse onto the node's origin, all four would be reported as hits.
    const eng::Vec2 points[] = {{200, 300}, {250, 320}, {0, 0}, {700, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both scales are set in every row, so nothing carries over from the row before.
        parent->setScale(c.parentScaleX, c.parentScaleY);
        n->setScale(c.scaleX, c.scaleY);
        for (const eng::Vec2& p : points) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_FALSE(GameOther::getIsClickNode(n, p, false));
            EXPECT_FALSE(GameOther::getIsClickNode(n, p, true));
            EXPECT_FALSE(GameOther::getIsClickRectNode(n, p, 15, false));
        }
    }
    // The last row left the parent at scale 0, which would hide the effect of the node's own
    // scale.
    parent->setScale(1);
    // At 0.01 the 100 x 50 box covers 1 x 0.5, from (200, 300) to (201, 300.5). The first point
    // lies in it, while (250, 320), inside at full size, is now far outside.
    n->setScale(0.01f);  // tiny but invertible: hit where it is drawn
    EXPECT_TRUE(GameOther::getIsClickNode(n, {200.5f, 300.2f}, false));
    EXPECT_FALSE(GameOther::getIsClickNode(n, {250, 320}, false));
}

// Half of 15 is 7 in integer division, so the square isn't centred on the point. Touching edges
// count as a hit.
TEST_F(GameOtherTest, RectTestUsesTheIntegerHalfSideAndTheScaledBox) {
    eng::Node* n = box();
    // Side 15: the square starts 7 units before the point and ends 8 after.
    EXPECT_TRUE(GameOther::getIsClickRectNode(n, {192, 320}, 15, false));
    // At x 192 the square ends at 200, right on the box's left edge; at 191.5 it ends at 199.5 and
    // misses. On the other side, 307 starts at 300 and touches, while 307.5 starts at 300.5 and
    // doesn't.
    EXPECT_FALSE(GameOther::getIsClickRectNode(n, {191.5f, 320}, 15, false));
    EXPECT_TRUE(GameOther::getIsClickRectNode(n, {307, 320}, 15, false));
    EXPECT_FALSE(GameOther::getIsClickRectNode(n, {307.5f, 320}, 15, false));
    n->setScale(2);  // the box is content size times the node's own scale
    eng::Vec2 local(150, 20);  // outside 100 wide content, inside 200 wide box
    // The point becomes (200 + 150 * 2, 300 + 20 * 2) = (500, 340). Mapped back into the node it
    // is x 150 again, and that is compared with the width of 200.
    eng::Vec2 world = n->convertToWorldSpace(local);
    EXPECT_TRUE(GameOther::getIsClickRectNode(n, world, 2, false));
}

// Reading stops at the first character that isn't a digit, so "eye_box7_mask" gives 7. A missing
// number and a missing prefix both give 0, so a caller can't tell them apart from the result.
TEST_F(GameOtherTest, StrNumberReadsLeadingDigitsAfterThePrefix) {
    struct Case {
        std::string text, prefix;
        int expected;
    };
    const Case cases[] = {
        {"eye_box12", "eye_box", 12}, {"eye_box", "eye_box", 0}, {"eye_box7_mask", "eye_box", 7},
        {"eye_boxx", "eye_box", 0},   {"eye", "eye_box", 0},      {"", "eye_box", 0},
    };
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GameOther::getStrNumber(c.text, c.prefix), c.expected);
    }
    eng::setLogSink(nullptr);
}

// The mark is the colour itself: isCanMove() is true for 165 in each channel and for no other gray
// tried here. Tinting a node with the engine's gray therefore doesn't mark it.
TEST_F(GameOtherTest, GrayMarkIsExactly165AndWhiteningFadesFromTheEngineGray) {
    eng::Node* n = box();
    eng::Node* child = eng::Node::create();
    n->addChild(child);
    n->setColor(eng::Color3B::gray());
    EXPECT_FALSE(GameOther::isCanMove(n));
    GameOther::setGray(n);
    EXPECT_TRUE(GameOther::isCanMove(n));
    EXPECT_EQ(n->getColor(), eng::Color3B(165, 165, 165));
    EXPECT_FALSE(GameOther::isCanMove(nullptr));

    // The node jumps to the engine's gray first, which already removes the mark, and then fades to
    // white within 1.05 seconds. The child goes through the same steps.
    GameOther::changeGRAYNodeToWhite(n);
    EXPECT_EQ(n->getColor(), eng::Color3B::gray());
    EXPECT_EQ(child->getColor(), eng::Color3B::gray());
    advance(1.05f);
    EXPECT_EQ(n->getColor(), eng::Color3B::white());
    EXPECT_EQ(child->getColor(), eng::Color3B::white());
}

TEST_F(GameOtherTest, ScaleProductAndPlatformPlist) {
    eng::Node* parent = eng::Node::create();
    parent->setScale(2, 3);
    scene->addChild(parent);
    eng::Node* n = box(parent);
    n->setScale(0.5f, 2);
    // The scales multiply per axis: 2 * 0.5 = 1 for x and 3 * 2 = 6 for y.
    eng::Vec2 s = GameOther::getNodeToParentScale(n);
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_FLOAT_EQ(s.y, 6.0f);
    EXPECT_EQ(GameOther::getPlatformPlist("bigstar"), "bigstar_android.plist");
}

// The squeeze goes down to nine tenths of the button's own scale, 0.8 * 0.9 = 0.72, and back to
// 0.8 within 18 frames.
TEST_F(GameOtherTest, PressFeedbackSqueezesOnceAndReturnsToTheScale) {
    eng::Node* button = box();
    button->setScale(0.8f);
    GameOther::anniuEffect1(button);
    // Starts above every scale the button takes, so the first frame already replaces it.
    float smallest = 1;
    for (int frame = 1; frame <= 18; ++frame) {
        advance(1.0f / 60.0f);
        // A second press while squeezing shows nothing (it would squeeze
        // from the already smaller scale, below 0.72).
        if (frame == 6) GameOther::anniuEffect1(button);
        smallest = std::min(smallest, button->getScale());
    }
    EXPECT_GE(smallest, 0.72f - 1e-5f);
    // The lower bound catches a second squeeze on top of the first; this upper bound proves that
    // the button was squeezed at all.
    EXPECT_LT(smallest, 0.73f);
    // A second press that took the shrunken scale as its start would leave the button too small
    // for good.
    EXPECT_FLOAT_EQ(button->getScale(), 0.8f);
    EXPECT_EQ(button->getNumberOfRunningActions(), 0);
}

// The grandchild carries the right name and still doesn't count, so a badge has to be added to the
// tool itself to lock it.
TEST_F(GameOtherTest, RewardLockLooksAtDirectChildrenOnly) {
    eng::Node* tool = box();
    eng::Node* part = eng::Node::create();
    tool->addChild(part);
    eng::Node* deepBadge = eng::Node::create();
    deepBadge->setName("RewardLock");
    part->addChild(deepBadge);
    EXPECT_FALSE(GameOther::isRewardLock(tool));
    eng::Node* badge = eng::Node::create();
    badge->setName("RewardLock");
    tool->addChild(badge);
    EXPECT_TRUE(GameOther::isRewardLock(tool));
    EXPECT_FALSE(GameOther::isRewardLock(nullptr));
}

}  // namespace
