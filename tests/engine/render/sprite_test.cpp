/*
 * Draws tiny sprites into images a few pixels wide and compares the pixels with lists written out
 * by hand. A test makes its picture, builds sprites from it by file, frame name, frame or texture,
 * and hands the sprite or its parent to render, whose result lists rows top first. Scene positions
 * count y upwards from the lower left corner, and a centred sprite placed at half the target size
 * fills the target exactly. The sheet tests share one image and plist, which set-up loads into the
 * frame cache before a frame can be asked for by name.
 */
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"

#include "engine/core/asset_misses.h"
#include "engine/render/render_fixture.h"
#include "engine/render/sheet_writer.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

namespace {

using namespace eng;
using lumora_test::describe;
using lumora_test::Pixel;

// Channels are either 0 or 255 here, so a blended or misplaced texel can't pass for its neighbour.
constexpr Pixel R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 255};
constexpr Pixel C{0, 255, 255, 255}, M{255, 0, 255, 255}, Y{255, 255, 0, 255}, K{0, 0, 0, 255};
// Transparent, the value expected wherever a sprite leaves the target uncovered.
constexpr Pixel O{0, 0, 0, 0};

class SpriteTest : public lumora_test::SceneContentTest {};

// Unflipped, the picture reads R G over B W. Flipping x swaps the columns (G R over W B), flipping
// y swaps the rows (B W over R G), and both together turn it by 180 degrees.
TEST_F(SpriteTest, FlipsMirrorThePictureInItsBox) {
    writePng("quad.png", 2, 2, {R, G, B, W});
    struct Case {
        bool flipX, flipY;
        std::vector<Pixel> expected;
    } cases[] = {
        {false, false, {R, G, B, W}},
        {true, false, {G, R, W, B}},
        {false, true, {B, W, R, G}},
        {true, true, {W, B, G, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY);
        Sprite* sprite = Sprite::create("quad.png");
        EXPECT_EQ(sprite->getContentSize(), Size(2, 2));
        EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
        // With the anchor in the middle, (1, 1) lays the 2x2 picture exactly over the 2x2 target.
        // Texel edges then meet pixel edges, so the comparison can be exact.
        sprite->setPosition(1, 1);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        EXPECT_EQ(sprite->isFlippedX(), c.flipX);
        EXPECT_EQ(sprite->isFlippedY(), c.flipY);
        auto pixels = render(sprite, 2, 2);
        EXPECT_EQ(pixels, c.expected) << describe(pixels, 2);
    }
}

// Sheet 5x3: "rot" (a 3x2 picture stored a quarter turn clockwise in
// columns 0-1) and "plain" (3x2 in columns 2-4, rows 0-1); row 2 of columns
// 2-4 is magenta filler that must never show.
class SheetSpriteTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The picture of "rot", as seen: rows top first.
        picture = {R, G, B,  //
                   C, M, Y};
        plain = {W, K, R,  //
                 G, B, C};
        std::vector<Pixel> sheet(15, M);
        // Indexes the 5-wide sheet by column and row, with row 0 on top.
        auto at = [&](int col, int row) -> Pixel& { return sheet[size_t(row * 5 + col)]; };
        // A clockwise turn sends the top row R G B down the right column and C M Y down the left
        // one. For example R, at u 0 and v 0, lands in column 1 of row 0, and C, at u 0 and v 1,
        // in column 0 of row 0.
        for (int u = 0; u < 3; ++u)
            for (int v = 0; v < 2; ++v) at(1 - v, u) = picture[size_t(v * 3 + u)];
        for (int u = 0; u < 3; ++u)
            for (int v = 0; v < 2; ++v) at(2 + u, v) = plain[size_t(v * 3 + u)];
        writePng("sheet.png", 5, 3, sheet);
        // The rotated entry gives its size as seen, 3x2, although it takes up 2 columns and 3 rows
        // of the sheet. The trimmed entry reuses the left 2x2 of the plain picture, W K over G B,
        // and places it in a 6x4 original.
        writeText("sheet.plist", lumora_test::sheetXml({{"rot", "{{0,0},{3,2}}", true, "{0,0}", ""},
                                                        {"plain", "{{2,0},{3,2}}", false, "{0,0}", ""},
                                                        {"trim", "{{2,0},{2,2}}", false, "{1,-1}", "{6,4}"}},
                                                       "sheet.png"));
        // A fatal failure during set-up keeps the test body from running, so no test asks for
        // frames that were not loaded.
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist")) << warningsText();
    }
    // The upright pictures the sheet was built from; tests compare against these rather than
    // against the stored layout.
    std::vector<Pixel> picture, plain;
};

// The flip has to act on the picture as seen, not on the stored texels: flipped, the turned frame
// reads B G R over Y M C. Mirroring its stored columns instead would swap its rows.
TEST_F(SheetSpriteTest, RotatedAndPlainFramesShowTheirPictureUpright) {
    struct Case {
        const char* frame;
        bool flipX;
        std::vector<Pixel> expected;
    } cases[] = {
        {"rot", false, picture},
        {"rot", true, {B, G, R, Y, M, C}},
        {"plain", false, plain},
        {"plain", true, {R, K, W, C, B, G}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " flipX " << c.flipX);
        Sprite* sprite = Sprite::createWithSpriteFrameName(c.frame);
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size(3, 2));
        sprite->setPosition(1.5f, 1);
        sprite->setFlippedX(c.flipX);
        auto pixels = render(sprite, 3, 2);
        EXPECT_EQ(pixels, c.expected) << describe(pixels, 3);
    }
}

TEST_F(SheetSpriteTest, TrimmedFrameSitsAtItsOffsetInsideTheOriginalSize) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("trim");
    EXPECT_EQ(sprite->getContentSize(), Size(6, 4));
    // Anchored at its lower left corner and left at the origin, the 6x4 box covers the whole
    // target.
    sprite->setAnchorPoint(Vec2(0, 0));
    auto pixels = render(sprite, 6, 4);
    // Centre (3, 2) moved by (1, -1): columns 3-4, the bottom two rows.
    std::vector<Pixel> expected(24, O);
    // Indexes are row * 6 + column with rows counted from the top, so the bottom two rows are 2
    // and 3. W, the upper left texel, sits at 2 * 6 + 3 = 15.
    expected[2 * 6 + 3] = W, expected[2 * 6 + 4] = K;
    expected[3 * 6 + 3] = G, expected[3 * 6 + 4] = B;
    EXPECT_EQ(pixels, expected) << describe(pixels, 6);
    // Flipped, the offset mirrors too: columns 1-2.
    sprite->setFlippedX(true);
    pixels = render(sprite, 6, 4);
    expected.assign(24, O);
    // The picture's centre goes from x = 4 to 3 - 1 = 2, and the texels swap within each row as
    // well. The vertical offset stays as it was.
    expected[2 * 6 + 1] = K, expected[2 * 6 + 2] = W;
    expected[3 * 6 + 1] = B, expected[3 * 6 + 2] = G;
    EXPECT_EQ(pixels, expected) << describe(pixels, 6);
}

TEST_F(SheetSpriteTest, SavedFrameRestoresThePictureItShowed) {
    Sprite* sprite = Sprite::createWithSpriteFrameName("plain");
    // The Ref keeps the frame alive while the sprite shows another one.
    Ref<SpriteFrame> saved(sprite->getSpriteFrame());
    EXPECT_TRUE(sprite->isFrameDisplayed(saved.get()));
    sprite->setSpriteFrame("trim");
    EXPECT_FALSE(sprite->isFrameDisplayed(saved.get()));
    EXPECT_EQ(sprite->getContentSize(), Size(6, 4));
    sprite->setSpriteFrame(saved.get());
    EXPECT_EQ(sprite->getContentSize(), Size(3, 2));
    sprite->setPosition(1.5f, 1);
    EXPECT_EQ(render(sprite, 3, 2), plain);

    // A sprite changed through its rect reports a frame of what it shows now.
    sprite->setTextureRect(Rect(2, 1, 3, 1));
    // The rect counts y from the top of the sheet, so (2, 1, 3, 1) is the lower row of the plain
    // picture, G B C. The reported frame takes the rect's size as its original size, with nothing
    // left of the earlier 3x2.
    SpriteFrame* now = sprite->getSpriteFrame();
    ASSERT_NE(now, saved.get());
    EXPECT_EQ(now->getRect(), Rect(2, 1, 3, 1));
    EXPECT_EQ(now->getOriginalSize(), Size(3, 1));
    Sprite* copy = Sprite::createWithSpriteFrame(now);
    copy->setAnchorPoint(Vec2(0, 0));
    EXPECT_EQ(render(copy, 3, 1), (std::vector<Pixel>{G, B, C}));
}

// The gray case works out as (77 * 200 + 150 * 100 + 29 * 50 + 128) >> 8 = 31978 >> 8 = 124. The
// white program drops the texture's colour and leaves the tint, so (0, 128, 255) comes out as
// itself. Half opacity lowers alpha alone: the colours read back are not multiplied by it.
TEST_F(SpriteTest, ProgramsTintAndCascadedOpacityColourThePixels) {
    writePng("dot.png", 1, 1, {{200, 100, 50, 255}});
    struct Case {
        const char* label;
        ShaderProgram program;
        Color3B color;
        uint8_t parentOpacity;
        bool cascade;
        Pixel expected;
    } cases[] = {
        {"normal", ShaderProgram::Normal, Color3B::white(), 255, true, {200, 100, 50, 255}},
        // L = (77 R + 150 G + 29 B + 128) >> 8
        {"gray", ShaderProgram::Gray, Color3B::white(), 255, true, {124, 124, 124, 255}},
        {"white", ShaderProgram::White, Color3B::white(), 255, true, {255, 255, 255, 255}},
        {"white tinted", ShaderProgram::White, Color3B(0, 128, 255), 255, true, {0, 128, 255, 255}},
        {"parent half, cascading", ShaderProgram::Normal, Color3B::white(), 128, true, {200, 100, 50, 128}},
        {"parent half, not cascading", ShaderProgram::Normal, Color3B::white(), 128, false, {200, 100, 50, 255}},
        {"parent invisible", ShaderProgram::Normal, Color3B::white(), 0, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* parent = Node::create();
        parent->setCascadeOpacityEnabled(c.cascade);
        // Set before the sprite joins, so the child has to pick up the parent's opacity without a
        // later setter call to push it down.
        parent->setOpacity(c.parentOpacity);
        Sprite* sprite = Sprite::create("dot.png");
        sprite->setPosition(0.5f, 0.5f);
        sprite->setShaderProgram(c.program);
        sprite->setColor(c.color);
        parent->addChild(sprite);
        EXPECT_EQ(sprite->getShaderProgram(), c.program);
        auto pixels = render(parent, 1, 1);
        // One step of tolerance per channel leaves room for rounding.
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(pixels[0][size_t(ch)], c.expected[size_t(ch)], 1) << describe(pixels, 1);
    }
}

TEST_F(SpriteTest, MissingPictureGivesAnEmptySpriteThatDrawsNothing) {
    struct Case {
        const char* label;
        std::function<Sprite*()> make;
        const char* missName;
        const char* context;
    } cases[] = {
        {"file", [] { return Sprite::create("absent.png"); }, "absent.png", ""},
        {"frame name", [] { return Sprite::createWithSpriteFrameName("absent_frame"); }, "absent_frame",
         "sprite frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts the record afresh, so the single miss counted below belongs to this case alone.
        clearMissingAssets();
        Sprite* sprite = c.make();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size());
        EXPECT_EQ(sprite->getSpriteFrame(), nullptr);
        sprite->setPosition(1, 1);
        RenderStats stats;
        render(sprite, 2, 2, &stats);
        // Counting commands tells a sprite that submits nothing from one that draws transparent
        // pixels; the image alone could not.
        EXPECT_EQ(stats.drawCommands, 0);
        // Checked after drawing, so a second miss recorded by render would fail here too.
        ASSERT_EQ(missingAssetCount(), 1u);
        EXPECT_EQ(missingAssets()[0].name, c.missName);
        EXPECT_EQ(missingAssets()[0].context, c.context);
    }
    // A sprite that shows something keeps it when told to show a missing file.
    writePng("kept.png", 1, 1, {R});
    Sprite* kept = Sprite::create("kept.png");
    kept->setTexture("absent_too.png");
    kept->setSpriteFrame("absent_frame_too");
    kept->setPosition(0.5f, 0.5f);
    EXPECT_EQ(render(kept, 1, 1), std::vector<Pixel>{R});
    // Asking for a frame by a file's name falls back to the file itself.
    writePng("loose.png", 1, 1, {G});
    Sprite* loose = Sprite::createWithSpriteFrameName("loose.png");
    loose->setPosition(0.5f, 0.5f);
    EXPECT_EQ(render(loose, 1, 1), std::vector<Pixel>{G});
}

TEST_F(SpriteTest, TextureUpdatedInPlaceShowsNewPixelsAndKeepsTheRect) {
    const uint8_t red[] = {255, 0, 0, 255, 255, 0, 0, 255};
    Texture2D* texture = Texture2D::createWithData(red, 2, 1);
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(1, 0, 1, 1));
    EXPECT_EQ(sprite->getContentSize(), Size(1, 1));
    sprite->setPosition(0.5f, 0.5f);
    EXPECT_EQ(render(sprite, 1, 1), std::vector<Pixel>{R});
    const uint8_t blue[] = {0, 0, 255, 255, 0, 0, 255, 255};
    // The texture object stays the same and only its contents change, so the next render must not
    // reuse the red pixels from the first.
    texture->updateRegion(blue, 0, 0, 2, 1);
    EXPECT_EQ(render(sprite, 1, 1), std::vector<Pixel>{B});

    // A new texture keeps the rect the sprite already had.
    const uint8_t greenThenWhite[] = {0, 255, 0, 255, 255, 255, 255, 255};
    // Green sits at x = 0 and white at x = 1, so W below shows that the sprite still reads the
    // second texel.
    sprite->setTexture(Texture2D::createWithData(greenThenWhite, 2, 1));
    EXPECT_EQ(sprite->getTextureRect(), Rect(1, 0, 1, 1));
    EXPECT_EQ(render(sprite, 1, 1), std::vector<Pixel>{W});
}

TEST_F(SpriteTest, TextureCacheSharesLoadsAndWarnsOnceForBadFiles) {
    writePng("one.png", 1, 1, {R});
    writeText("broken.png", "not a picture");
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* first = cache->addImage("one.png");
    ASSERT_NE(first, nullptr);
    // Equal pointers show that the second request got the texture already loaded.
    EXPECT_EQ(cache->addImage("one.png"), first);
    EXPECT_EQ(cache->getKeyForTexture(first), "one.png");
    // The first file exists but holds no picture, the second is not there at all. Each is asked
    // for twice, and the remembered failure keeps the second request silent.
    for (const char* bad : {"broken.png", "gone.png"}) {
        SCOPED_TRACE(bad);
        // Drops earlier warnings so that the count of one is for this file.
        warnings_.clear();
        EXPECT_EQ(cache->addImage(bad), nullptr);
        EXPECT_EQ(cache->addImage(bad), nullptr);
        EXPECT_EQ(warnings_.size(), 1u) << warningsText();
    }
    // Once the purge forgot the failure, a file that appeared is loaded.
    writePng("gone.png", 1, 1, {G});
    Director::getInstance()->purgeCachedData();
    EXPECT_NE(cache->addImage("gone.png"), nullptr);
}

}  // namespace
