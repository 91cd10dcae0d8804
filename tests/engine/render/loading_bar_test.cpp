/*
 * Checks how a loading bar turns a percentage into painted columns, by drawing small pictures and
 * reading the pixels back. The fixture's base class supplies the helpers that write a picture or a
 * sheet and render a node to RGBA pixels. The tests that compare single columns write their assets
 * first, then create the bar and move its anchor to the corner, so that target columns line up
 * with picture columns. The missing-picture test writes nothing and reads the engine's list of
 * missing assets instead.
 */
#include "engine/render/loading_bar.h"

#include <cmath>

#include "engine/core/asset_misses.h"
#include "engine/render/render_fixture.h"
#include "engine/render/sheet_writer.h"

namespace {

using namespace eng;
using lumora_test::Pixel;

class LoadingBarTest : public lumora_test::SceneContentTest {
protected:
    // Columns of the bar's single row that were painted.
    static int paintedColumns(LoadingBar* bar, int width) {
        int n = 0;
        for (const Pixel& p : render(bar, width, 1)) n += p[3] != 0;
        return n;
    }
};

TEST_F(LoadingBarTest, PercentIsClampedAndFillsFromTheLeft) {
    writePng("bar.png", 8, 1, std::vector<Pixel>(8, Pixel{0, 200, 0, 255}));
    struct Case {
        float asked;
        float kept;
        int columns;
    } cases[] = {
        {-10, 0, 0}, {0, 0, 0}, {25, 25, 2}, {50, 50, 4}, {100, 100, 8}, {150, 100, 8}, {NAN, 0, 0},
    };
    LoadingBar* bar = LoadingBar::create("bar.png");
    EXPECT_EQ(bar->getContentSize(), Size(8, 1));
    EXPECT_EQ(bar->getPercent(), 0);
    bar->setAnchorPoint(Vec2(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked);
        bar->setPercent(c.asked);
        EXPECT_EQ(bar->getPercent(), c.kept);
        EXPECT_EQ(bar->getContentSize(), Size(8, 1)) << "the box never shrinks";
        auto pixels = render(bar, 8, 1);
        for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[size_t(x)][3] != 0, x < c.columns) << "column " << x;
    }
    // Adding 5 per step, as the game's guides do, stops at 100.
    bar->setPercent(0);
    // 25 steps of 5 would reach 125; from the twentieth on, the clamp holds the value at 100.
    for (int i = 0; i < 25; ++i) bar->setPercent(bar->getPercent() + 5);
    EXPECT_EQ(bar->getPercent(), 100);
}

TEST_F(LoadingBarTest, RightToLeftAndRotatedFramesCropTheRightSide) {
    // Picture 4x1 red, green, blue, white; stored rotated in a 1x4 sheet.
    const Pixel r{255, 0, 0, 255}, g{0, 255, 0, 255}, b{0, 0, 255, 255}, w{255, 255, 255, 255};
    writePng("turned.png", 1, 4, {r, g, b, w});
    writeText("turned.plist",
              lumora_test::sheetXml({{"bar_frame", "{{0,0},{4,1}}", true, "{0,0}", ""}}, "turned.png"));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("turned.plist"));
    LoadingBar* bar = LoadingBar::create("bar_frame", 50);
    bar->setAnchorPoint(Vec2(0, 0));
    EXPECT_EQ(render(bar, 4, 1), (std::vector<Pixel>{r, g, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    bar->setDirection(LoadingBar::Direction::RightToLeft);
    // Cropping leaves the kept half where it stands: blue and white stay in columns 2 and 3
    // instead of moving to the left edge.
    EXPECT_EQ(render(bar, 4, 1), (std::vector<Pixel>{{0, 0, 0, 0}, {0, 0, 0, 0}, b, w}));
}

TEST_F(LoadingBarTest, MissingPictureKeepsTheNameAndDrawsNothing) {
    LoadingBar* bar = LoadingBar::create("nengliangtiao_missing.png", 100);
    EXPECT_EQ(bar->getTextureFile(), "nengliangtiao_missing.png");
    EXPECT_EQ(bar->getPercent(), 100);
    EXPECT_EQ(paintedColumns(bar, 4), 0);
    // ASSERT stops the test here if the list is empty, since the next line indexes its first
    // entry.
    ASSERT_EQ(missingAssetCount(), 1u);
    EXPECT_EQ(missingAssets()[0].name, "nengliangtiao_missing.png");
}

}  // namespace
