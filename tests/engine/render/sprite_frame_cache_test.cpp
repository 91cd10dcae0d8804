/*
 * Loads sprite sheets from property lists written into the fixture's temp folder and checks the
 * frames and textures that end up in the shared caches. The cases cover the accepted key layouts,
 * sheets that must be refused as a whole, how the texture file is located, and what removal and
 * purging leave behind. Frames come from the sprite frame cache and their pictures from the
 * texture cache, so several tests look at both. Both caches outlive a single test, and the base
 * fixture empties them before and after each one.
 */
#include "engine/render/sprite_frame_cache.h"

#include "engine/core/asset_misses.h"
#include "engine/render/render_fixture.h"
#include "engine/render/sheet_writer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

namespace {

using namespace eng;
using lumora_test::Pixel;
using lumora_test::sheetXml;

class SpriteFrameCacheTest : public lumora_test::SceneContentTest {
protected:
    void SetUp() override {
        // Must come first: it creates the folder that the atlas is written to and empties the
        // caches.
        SceneContentTest::SetUp();
        // The 8x8 size matters to the tests below, whose out-of-range frames are measured against
        // it.
        writePng("atlas.png", 8, 8, std::vector<Pixel>(64, Pixel{255, 255, 255, 255}));
    }
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
};

// Takes raw XML for the frames and the metadata, so a case can use any key layout or a malformed
// rectangle, which sheetXml does not offer for every layout.
std::string plistOf(const std::string& framesBody, const std::string& metadata) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + framesBody +
           "</dict><key>metadata</key><dict>" + metadata + "</dict></dict></plist>";
}

TEST_F(SpriteFrameCacheTest, EverySheetLayoutGivesTheSameFrame) {
    const std::string meta = "<key>textureFileName</key><string>atlas.png</string>";
    struct Case {
        const char* label;
        std::string body;
    } cases[] = {
        {"x/y/width/height keys",
         "<key>f.png</key><dict><key>x</key><integer>1</integer><key>y</key><integer>2</integer>"
         "<key>width</key><integer>3</integer><key>height</key><integer>4</integer>"
         "<key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>"
         "<key>originalWidth</key><integer>5</integer><key>originalHeight</key><integer>-6</integer></dict>"},
        {"frame/offset/rotated/sourceSize",
         "<key>f.png</key><dict><key>frame</key><string>{{1,2},{3,4}}</string><key>offset</key>"
         "<string>{0.5,-1}</string><key>rotated</key><true/><key>sourceSize</key><string>{5,6}</string>"
         "<key>sourceColorRect</key><string>{{1,1},{3,4}}</string></dict>"},
        {"textureRect/spriteOffset/spriteSourceSize with aliases",
         "<key>f.png</key><dict><key>textureRect</key><string>{{1,2},{3,4}}</string><key>spriteOffset</key>"
         "<string>{0.5,-1}</string><key>textureRotated</key><true/><key>spriteSourceSize</key>"
         "<string>{5,6}</string><key>aliases</key><array><string>alias.png</string></array></dict>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every pass rewrites and reloads the same file name. Loading a sheet that is already
        // loaded changes nothing, so without this the lookup would return the previous layout's
        // frame.
        cache->removeSpriteFrames();
        writeText("layout.plist", plistOf(c.body, meta));
        ASSERT_TRUE(cache->addSpriteFramesWithFile("layout.plist")) << warningsText();
        SpriteFrame* frame = cache->getSpriteFrameByName("f.png");
        ASSERT_NE(frame, nullptr);
        // The rectangle keeps its unrotated width and height even for the rotated layouts. There
        // the 3x4 frame takes up 4x3 in the atlas, ending at x 5 and y 5, within the 8x8 picture.
        EXPECT_EQ(frame->getRect(), Rect(1, 2, 3, 4));
        EXPECT_EQ(frame->getOffset(), Vec2(0.5f, -1));
        // The first layout gives an original height of -6 and still has to yield 6, so the sign is
        // dropped here, while the offset's -1 above keeps its sign.
        EXPECT_EQ(frame->getOriginalSize(), Size(5, 6));
        EXPECT_EQ(frame->getTextureFileName(), "atlas.png");
        // Same pointer, not just an equal picture: the frame shares the texture held by the
        // texture cache.
        EXPECT_EQ(frame->getTexture(), TextureCache::getInstance()->getTextureForKey("atlas.png"));
        // The first layout has no rotation key.
        EXPECT_EQ(frame->isRotated(), std::string(c.label) != "x/y/width/height keys");
    }
    // The cache now holds only the last layout, the one that lists an alias. Both names must lead
    // to the same frame object.
    EXPECT_EQ(cache->getSpriteFrameByName("alias.png"), cache->getSpriteFrameByName("f.png"));
}

TEST_F(SpriteFrameCacheTest, DamagedOrMissingSheetsWarnAndLoadNothing) {
    const std::string meta = "<key>textureFileName</key><string>atlas.png</string>";
    // Placed beside a faulty entry, this valid frame shows that one bad entry refuses the whole
    // sheet: the frame count must stay 0 instead of becoming 1. In outside.plist the fault is 6 +
    // 3 = 9, one past the atlas width of 8.
    const std::string good = "<key>good</key><dict><key>frame</key><string>{{0,0},{2,2}}</string></dict>";
    struct Case {
        const char* file;
        std::string text;  // "" = do not write the file
    } cases[] = {
        {"absent.plist", ""},
        {"not_xml.plist", "<plist><dict><key>frames</key>"},
        {"not_plist.plist", "<plist><dict><key>frames</key><frob/></dict></plist>"},
        {"no_frames.plist", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        {"bad_rect.plist", plistOf(good + "<key>bad</key><dict><key>frame</key><string>{{0,0}}</string></dict>", meta)},
        {"outside.plist",
         plistOf(good + "<key>wide</key><dict><key>frame</key><string>{{6,0},{3,2}}</string></dict>", meta)},
        // Rotated, {2 x 7} is stored 7 wide: past the 8-pixel edge from x 2.
        {"rotated_outside.plist",
         plistOf(good + "<key>turned</key><dict><key>frame</key><string>{{2,0},{2,7}}</string>"
                        "<key>rotated</key><true/></dict>",
                 meta)},
        {"texture_missing.plist", plistOf(good, "<key>textureFileName</key><string>nope.png</string>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!std::string(c.text).empty()) writeText(c.file, c.text);
        // Leaves only this sheet's warnings for the checks on their text and number.
        warnings_.clear();
        EXPECT_FALSE(cache->addSpriteFramesWithFile(c.file));
        EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(c.file));
        // Nothing empties the cache between cases, so a frame left behind by an earlier sheet
        // would show up here as well.
        EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
        ASSERT_FALSE(warnings_.empty());
        EXPECT_NE(warningsText().find(c.file), std::string::npos) << warningsText();
        EXPECT_LE(warnings_.size(), 2u) << warningsText();  // the sheet, plus the texture's own miss
    }
}

TEST_F(SpriteFrameCacheTest, TextureIsFoundBesideASheetInAFolder) {
    std::filesystem::create_directories(dir_ / "sheets");
    // The fixture's white atlas.png also exists in the root folder, so the name in the sheet
    // matches two files and the one in the sheet's own folder has to win.
    writePng("sheets/atlas.png", 2, 2, std::vector<Pixel>(4, Pixel{0, 0, 255, 255}));
    writeText("sheets/a.plist", sheetXml({{"blue", "{{0,0},{2,2}}", false, "{0,0}", ""}}, "atlas.png"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheets/a.plist")) << warningsText();
    EXPECT_EQ(cache->getSpriteFrameByName("blue")->getTextureFileName(), "sheets/atlas.png");
    // Without metadata the texture is the sheet's name with ".png".
    writeText("atlas.plist", sheetXml({{"white", "{{0,0},{8,8}}", false, "{0,0}", ""}}, ""));
    // This finds the fixture's 8x8 atlas, and a frame of {8,8} that ends exactly on the picture's
    // edge is accepted.
    ASSERT_TRUE(cache->addSpriteFramesWithFile("atlas.plist")) << warningsText();
    EXPECT_EQ(cache->getSpriteFrameByName("white")->getTextureFileName(), "atlas.png");
}

TEST_F(SpriteFrameCacheTest, RemovalAndPurgeKeepFramesStillInUse) {
    writeText("two.plist", sheetXml({{"a", "{{0,0},{2,2}}", false, "{0,0}", ""},
                                     {"b", "{{2,0},{2,2}}", false, "{0,0}", ""}},
                                    "atlas.png"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("two.plist"));
    EXPECT_TRUE(cache->addSpriteFramesWithFile("two.plist"));  // a second load changes nothing
    EXPECT_EQ(cache->getSpriteFrameCount(), 2u);

    // Removal by file also forgets that the sheet was loaded, so the next load brings the frames
    // back instead of counting as a repeat.
    cache->removeSpriteFramesFromFile("two.plist");
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
    ASSERT_TRUE(cache->addSpriteFramesWithFile("two.plist"));

    // The sprite holds on to frame a, and the scene holds the sprite. Nothing holds b, so the
    // purge below may drop b but not a.
    Sprite* user = Sprite::createWithSpriteFrameName("a");
    scene->addChild(user);
    frame();  // end of frame: autoreleased objects are dropped
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(cache->getSpriteFrameByName("b"), nullptr);
    EXPECT_NE(cache->getSpriteFrameByName("a"), nullptr);
    // Frame a still needs the atlas, so the texture has to survive the purge along with it.
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey("atlas.png"), nullptr);

    // Loading the sheet again after the purge restores the dropped frame.
    ASSERT_TRUE(cache->addSpriteFramesWithFile("two.plist"));
    // After a partial purge the sheet must no longer count as fully loaded, or the load above
    // would be taken for a repeat and b would stay missing.
    EXPECT_NE(cache->getSpriteFrameByName("b"), nullptr);

    // With no user left, the purge empties both caches.
    user->removeFromParent();
    // The scene kept the sprite alive, so the user pointer must not be used from here on.
    frame();
    Director::getInstance()->purgeCachedData();
    // One purge has to empty both caches, so a frame it drops must no longer keep the atlas in
    // use.
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 0u);
}

}  // namespace
