#include "engine/render/letterbox.h"

#include <gtest/gtest.h>

namespace {

using eng::fitLetterbox;
using eng::Letterbox;
using eng::letterboxToPoints;
using eng::Vec2;

TEST(Letterbox, PictureKeepsItsAspectCentredBetweenBars) {
    struct Case {
        int pw, ph, ww, wh;
        Letterbox expected;
    } cases[] = {
        {720, 1280, 720, 1280, {0, 0, 720, 1280, 1.0f}},      // exact
        {720, 1280, 576, 1024, {0, 0, 576, 1024, 0.8f}},      // scaled down, same aspect
        {720, 1280, 1000, 1280, {140, 0, 720, 1280, 1.0f}},   // bars left and right
        {768, 1024, 768, 2048, {0, 512, 768, 1024, 1.0f}},    // bars above and below
        {768, 1024, 1536, 1024, {384, 0, 768, 1024, 1.0f}},
        {100, 100, 0, 50, {0, 0, 0, 0, 0.0f}},                // minimised window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh);
        Letterbox box = fitLetterbox(c.pw, c.ph, c.ww, c.wh);
        EXPECT_EQ(box.x, c.expected.x);
        EXPECT_EQ(box.y, c.expected.y);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
        EXPECT_FLOAT_EQ(box.scale, c.expected.scale);
    }
}

TEST(Letterbox, WindowPositionsBecomePointsWithYUp) {
    // 768x1024 picture in a 1536x1024 window: 384-pixel bars left and right.
    const Letterbox box = fitLetterbox(768, 1024, 1536, 1024);
    struct Case {
        float wx, wy;
        bool inside;
        Vec2 expected;
    } cases[] = {
        {384, 0, true, {0, 1024}},        // top-left corner of the picture
        {1152, 1024, true, {768, 0}},     // bottom-right
        {768, 512, true, {384, 512}},     // centre
        {484, 1000, true, {100, 24}},
        {100, 500, false, {0, 524}},      // on the left bar: nearest edge point
        {1400, -20, false, {768, 1024}},  // right bar, above the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.wx << "," << c.wy);
        Vec2 p;
        EXPECT_EQ(letterboxToPoints(box, c.wx, c.wy, 768, 1024, p), c.inside);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
    // Half-size window: every window pixel is two points.
    const Letterbox half = fitLetterbox(720, 1280, 360, 640);
    Vec2 p;
    ASSERT_TRUE(letterboxToPoints(half, 90, 160, 720, 1280, p));
    EXPECT_FLOAT_EQ(p.x, 180);
    EXPECT_FLOAT_EQ(p.y, 960);
}

}  // namespace
