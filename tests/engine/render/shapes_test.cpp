/*
 * Renders draw nodes and colour layers into a 4x4 target and checks which pixels they paint. Most
 * checks go through a small text map built from the alpha channel, which compares a whole shape in
 * one string; exact colours and opacities are read from the pixels themselves. Node space has y
 * pointing up while the maps start at the top row, so shapes near y 0 appear at the end of a map.
 */
#include "engine/render/draw_node.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_fixture.h"

namespace {

using namespace eng;
using lumora_test::describe;
using lumora_test::Pixel;

class ShapesTest : public lumora_test::SceneContentTest {
protected:
    // 4x4 coverage map, top row first: '#' painted, '.' clear.
    static std::string coverage(Node* node) {
        std::string map;
        auto pixels = render(node, 4, 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Any alpha above zero counts as painted, so a half transparent shape gives the same
            // map as an opaque one and opacity needs its own check.
            map += pixels[i][3] ? '#' : '.';
            // Rows are parted by a slash, with none after the last pixel, index 15.
            if (i % 4 == 3 && i != 15) map += '/';
        }
        return map;
    }
};

TEST_F(ShapesTest, DrawNodeShapesCoverTheirPixels) {
    const Color4F red(1, 0, 0, 1);
    // The triangle's legs are 4.5 long so that no pixel centre lies on the slanted edge x + y =
    // 4.5. In the bottom row the last centre is 3.5 + 0.5 = 4, inside; one row up it is 3.5 + 1.5
    // = 5, outside, which gives the staircase of 4, 3, 2 and 1 pixels.
    struct Case {
        const char* label;
        std::function<void(DrawNode*)> draw;
        const char* expected;
    } cases[] = {
        {"solid rect", [&](DrawNode* d) { d->drawSolidRect(Vec2(0, 0), Vec2(4, 2), red); }, "..../..../####/####"},
        {"triangle", [&](DrawNode* d) { d->drawTriangle(Vec2(0, 0), Vec2(4.5f, 0), Vec2(0, 4.5f), red); },
         "#.../##../###./####"},
        {"solid circle", [&](DrawNode* d) { d->drawSolidCircle(Vec2(2, 2), 2, red); }, ".##./####/####/.##."},
        {"ring", [&](DrawNode* d) { d->drawCircle(Vec2(2, 2), 2, red, 1); }, ".##./#..#/#..#/.##."},
        {"rect outline", [&](DrawNode* d) { d->drawRect(Vec2(0, 0), Vec2(4, 4), red, 1); }, "####/#..#/#..#/####"},
        {"segment", [&](DrawNode* d) { d->drawSegment(Vec2(1, 2), Vec2(3, 2), 1, red); }, "..../####/####/...."},
        {"polygon with border",
         [&](DrawNode* d) {
             // The border reaches from 0 to 2 on one side and from 2 to 4 on the other, so it
             // meets in the middle and paints all 16 pixels without help from the fill.
             const Vec2 square[] = {Vec2(1, 1), Vec2(3, 1), Vec2(3, 3), Vec2(1, 3)};
             d->drawPolygon(square, 4, Color4F(0, 0, 0, 0), 2, red);  // clear fill, 1 point either side
         },
         "####/####/####/####"},
        {"transparent fill draws nothing", [&](DrawNode* d) { d->drawSolidRect(Vec2(0, 0), Vec2(4, 4), {0, 0, 0, 0}); },
         "..../..../..../...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DrawNode* node = DrawNode::create();
        c.draw(node);
        EXPECT_EQ(coverage(node), c.expected);
    }
}

TEST_F(ShapesTest, DrawNodeFollowsItsTransformOpacityAndClear) {
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(0, 0), Vec2(2, 2), Color4F(0, 0, 1, 1));
    node->setPosition(2, 2);
    EXPECT_EQ(coverage(node), "..##/..##/..../....");
    node->setRotation(90);  // clockwise about its origin: the square swings below it
    EXPECT_EQ(coverage(node), "..../..../..##/..##");
    node->setRotation(0);
    node->setOpacity(128);
    auto pixels = render(node, 4, 4);
    EXPECT_NEAR(pixels[2][3], 128, 1);
    // The pixels are straight, not premultiplied, so half opacity lowers alpha alone and blue
    // stays at 255.
    EXPECT_EQ(pixels[2][2], 255) << describe(pixels, 4);
    node->clear();
    EXPECT_EQ(node->getShapeCount(), 0u);
    EXPECT_EQ(coverage(node), "..../..../..../....");
    warnings_.clear();
    // Two points and a null array make no polygon. Exactly one warning is expected, which is why
    // the log is emptied just before.
    node->drawPolygon(nullptr, 2, Color4F(1, 1, 1, 1));
    EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(ShapesTest, LayerColorFillsItsSizeWithColourAndOpacity) {
    // Set before the layer is created, because a layer made without a size takes the window's
    // size.
    Director::getInstance()->setWinSize(Size(4, 4));
    LayerColor* whole = LayerColor::create(Color4B(10, 20, 30, 255));
    EXPECT_EQ(whole->getContentSize(), Size(4, 4));
    EXPECT_EQ(coverage(whole), "####/####/####/####");
    EXPECT_EQ(render(whole, 4, 4)[5], (Pixel{10, 20, 30, 255}));

    LayerColor* half = LayerColor::create(Color4B(255, 0, 0, 128), 2, 4);
    EXPECT_EQ(half->getOpacity(), 128);
    EXPECT_EQ(coverage(half), "##../##../##../##..");
    Pixel p = render(half, 4, 4)[0];
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[3], 128, 1);
    half->changeWidthAndHeight(4, 1);
    // The strip is now 4x1, and y 3 lifts it to the top row of the target.
    half->setPosition(0, 3);
    EXPECT_EQ(coverage(half), "####/..../..../....");
    half->setOpacity(0);
    EXPECT_EQ(coverage(half), "..../..../..../....");
}

}  // namespace
