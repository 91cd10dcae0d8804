/*
 * Drives a running scene through a headless host, saves the screen as a PNG and reads that file
 * back by its bare name through the fixture's search path to compare pixels. The fixture supplies
 * the temp folder, the scene and the warning log. The other test takes the scene away and expects
 * a failed save, no file and an empty capture.
 */
#include "engine/render/screenshot.h"

#include "engine/actions/actions.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_fixture.h"
#include "engine/render/sprite.h"
#include "headless/headless_host.h"

namespace {

using namespace eng;
using lumora_test::describe;
using lumora_test::Pixel;

class ScreenshotTest : public lumora_test::SceneContentTest {};

std::vector<Pixel> pixelsOf(const Image& image) {
    // Four bytes make one pixel, top row first, so in a 4 wide image index 3 is the top-right
    // corner and 15 the bottom-right.
    std::vector<Pixel> out(size_t(image.getWidth() * image.getHeight()));
    for (size_t i = 0; i < out.size(); ++i) std::copy(image.getData() + i * 4, image.getData() + i * 4 + 4, out[i].begin());
    return out;
}

TEST_F(ScreenshotTest, HeadlessScreenshotShowsTheRunningSceneOverBlack) {
    HeadlessConfig config;
    config.winSize = Size(4, 4);
    HeadlessHost host(config);
    writePng("blue.png", 2, 2, std::vector<Pixel>(4, Pixel{0, 0, 255, 255}));
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 2, 4));
    Sprite* sprite = Sprite::create("blue.png");
    sprite->setPosition(3, 3);  // top-right quarter
    scene->addChild(sprite);
    sprite->runAction(FadeOut::create(1.0f));

    const Pixel r{255, 0, 0, 255}, k{0, 0, 0, 255};
    host.advanceFrames(1);
    ASSERT_TRUE(host.saveScreenshot(path("first.png"))) << warningsText();
    Image* first = Image::createFromFile("first.png");
    ASSERT_EQ(first->getWidth(), 4);
    ASSERT_EQ(first->getHeight(), 4);
    // The sprite has faded by one 60th: not quite blue any more.
    std::vector<Pixel> got = pixelsOf(*first);
    EXPECT_EQ(got[0], r);
    EXPECT_EQ(got[15], k);
    // One step of 1/60 leaves 255 * 59 / 60, about 251, so the bounds allow for rounding yet fail
    // for an unfaded sprite.
    EXPECT_GT(got[3][2], 240) << describe(got, 4);
    EXPECT_LT(got[3][2], 255) << describe(got, 4);

    host.advance(1.0);
    ASSERT_TRUE(host.saveScreenshot(path("faded.png")));
    // The fade is over, so its quarter shows the black backdrop with alpha still 255, not a
    // transparent hole.
    EXPECT_EQ(pixelsOf(*Image::createFromFile("faded.png")),
              (std::vector<Pixel>{r, r, k, k, r, r, k, k, r, r, k, k, r, r, k, k}));
}

TEST_F(ScreenshotTest, NothingRunningWritesNothing) {
    Director::getInstance()->reset();
    warnings_.clear();
    EXPECT_FALSE(saveScreenshot(path("none.png")));
    // Counted before captureScreen runs below, so only the failed save's warning is included.
    EXPECT_EQ(warnings_.size(), 1u) << warningsText();
    EXPECT_FALSE(std::filesystem::exists(path("none.png")));
    EXPECT_TRUE(captureScreen()->isEmpty());
}

}  // namespace
