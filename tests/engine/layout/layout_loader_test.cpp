/*
 * These tests write layouts, pictures and sprite sheets into a content directory, load them
 * through LayoutLoader, and check three outcomes: the node tree, the warnings raised and the
 * assets recorded as missing. Pictures and sheets have to be on disk before the load, because the
 * nodes take their textures and sizes from them. The tests share the engine's singleton caches and
 * Director, which the fixture clears so that a texture or frame from one test can't satisfy the
 * next. Damaged layouts are expected to give no tree at all, while missing pictures cost only the
 * picture and leave the node in place.
 */
#include <gtest/gtest.h>

#include "engine/core/asset_misses.h"
#include "engine/layout/layout_loader.h"
#include "engine/render/image.h"
#include "engine/render/layer_color.h"
#include "engine/render/loading_bar.h"
#include "engine/render/render_fixture.h"
#include "engine/render/sheet_writer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"

namespace {

using namespace eng;

// The name is fixed and only the rectangle varies, because the frame's size is what the tests read
// back: "{{0,0},{8,6}}" ends up as a sprite of 8 by 6.
lumora_test::SheetFrame star(const char* rect) {
    lumora_test::SheetFrame f;
    f.name = "star.png";
    f.rect = rect;
    return f;
}

// The caches and the Director are reached through getInstance() and outlive a single test, and the
// tests reuse names such as sheet.png and star.png. Without the clean-up a later test could find
// an earlier test's frame under the same name.
class LayoutLoaderTest : public lumora_test::ContentDirTest {
protected:
    void SetUp() override {
        // The base is set up first and torn down last, so the engine's own resets run while the
        // base's set-up is still in force.
        ContentDirTest::SetUp();
        Director::getInstance()->reset();
    }
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        Director::getInstance()->reset();
        ContentDirTest::TearDown();
    }
    // Every byte is 200 because no test looks at the pixels, only at the size. ASSERT_TRUE leaves
    // just this helper, which must return void for it; the calling test runs on after a failed
    // save.
    void writePng(const std::string& name, int w, int h) {
        Image* img = Image::create(w, h);
        for (size_t i = 0; i < img->getDataLen(); ++i) img->getData()[i] = 200;
        ASSERT_TRUE(img->saveToFile(path(name)));
    }
    // The sizes all differ, so a size check also tells which picture a node took: 10 by 20 for
    // pic, 40 by 8 for the bar, 8 by 6 for the star frame cut from the 32 by 32 sheet.
    void writePictures() {
        writePng("pic.png", 10, 20);
        writePng("bar.png", 40, 8);
        writePng("sheet.png", 32, 32);
        writeText("sheet.plist", lumora_test::sheetXml({star("{{0,0},{8,6}}")}, "sheet.png"));
    }
    // Both parts must match exactly. The context is the layout that asked for the asset, and is
    // empty when the layout itself is what could not be found.
    bool recordedMiss(const std::string& name, const std::string& context) const {
        for (const auto& m : missingAssets())
            if (m.name == name && m.context == context) return true;
        return false;
    }
    // One single warning has to contain all the texts; fragments spread over two warnings don't
    // count. This ties a reason to the file it is about.
    bool warned(std::initializer_list<const char*> texts) const {
        for (const auto& w : warnings_) {
            bool all = true;
            for (const char* t : texts) all = all && w.find(t) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
};

// The pic entry claims a size of 999 by 999 while its picture is 10 by 20, so the test can tell
// which one wins. The last child has no type, which asks for a plain node. Changing a value here
// means changing the matching checks, and also the tag of 5 that the fresh-tree test relies on.
const char* kEveryType = R"({
  "format": "lumora-layout", "version": 1,
  "root": { "name": "root", "size": [768, 1024], "children": [
    { "name": "center", "position": [384, 512], "anchor": [0.5, 0.5], "size": [300, 200], "tag": 5,
      "scale": [2, 3], "rotation": 45, "skew": [10, 0], "visible": false, "opacity": 100,
      "color": [10, 20, 30], "z": 4, "cascadeColor": true, "cascadeOpacity": true,
      "userInt": 7, "userFloat": 0.25, "userString": "frame", "children": [
        { "type": "sprite", "name": "pic", "file": "pic.png", "size": [999, 999], "flipX": true, "z": 2 },
        { "type": "sprite", "name": "star", "frame": "star.png", "sheet": "sheet.plist", "flipY": true, "z": -1 },
        { "type": "colorLayer", "name": "shade", "color": [1, 2, 3], "opacity": 64, "size": [50, 60],
          "position": [5, 6] },
        { "type": "loadingBar", "name": "LoadingBar", "file": "bar.png", "percent": 30, "direction": "right" },
        { "name": "jiejingtouch_1", "size": [20, 30] }
      ] }
  ] } })";

TEST_F(LayoutLoaderTest, BuildsEveryNodeTypeWithEveryField) {
    writePictures();
    writeText("all.csb", kEveryType);
    Node* root = LayoutLoader::load("all.csb");
    ASSERT_NE(root, nullptr) << warningsText();
    EXPECT_TRUE(warnings_.empty()) << warningsText();
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getReferenceCount(), 1) << "only the autorelease pool holds it";
    EXPECT_EQ(root->getContentSize(), Size(768, 1024));

    Node* center = root->getChildByName("center");
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->getTag(), 5);
    EXPECT_EQ(center->getPosition(), Vec2(384, 512));
    EXPECT_EQ(center->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(center->getContentSize(), Size(300, 200));
    EXPECT_EQ(center->getScaleX(), 2);
    EXPECT_EQ(center->getScaleY(), 3);
    EXPECT_EQ(center->getRotation(), 45);
    EXPECT_EQ(center->getSkewX(), 10);
    EXPECT_FALSE(center->isVisible());
    EXPECT_EQ(center->getOpacity(), 100);
    EXPECT_EQ(center->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(center->getLocalZOrder(), 4);
    EXPECT_TRUE(center->isCascadeColorEnabled());
    EXPECT_TRUE(center->isCascadeOpacityEnabled());
    EXPECT_EQ(center->getUserInt(), 7);
    EXPECT_EQ(center->getUserFloat(), 0.25f);
    EXPECT_EQ(center->getUserString(), "frame");

    // getChildren keeps the order of the document, while getSortedChildren follows z. The star is
    // second in the file but first when sorted, since its z is -1.
    std::vector<std::string> names;
    for (const auto& c : center->getChildren()) names.push_back(c->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"pic", "star", "shade", "LoadingBar", "jiejingtouch_1"}))
        << "children in file order";
    EXPECT_EQ(center->getSortedChildren().front()->getName(), "star") << "z -1 draws first";

    auto* pic = center->getChildByName<Sprite>("pic");
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(pic->getTexture(), nullptr);
    EXPECT_EQ(pic->getContentSize(), Size(10, 20)) << "a picture gives the size";
    EXPECT_EQ(pic->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(pic->isFlippedX());
    EXPECT_EQ(pic->getLocalZOrder(), 2);
    // The document gives pic no opacity of its own, so the 100 can only come from center, which
    // has cascadeOpacity set.
    EXPECT_EQ(pic->getDisplayedOpacity(), 100) << "cascaded from the parent";

    auto* star = center->getChildByName<Sprite>("star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->getContentSize(), Size(8, 6));
    EXPECT_TRUE(star->isFlippedY());
    // This compares pointers: the frame must share the very texture cached under the name that the
    // plist gives, not hold a second copy.
    EXPECT_EQ(star->getSpriteFrame()->getTexture(), TextureCache::getInstance()->getTextureForKey("sheet.png"));

    auto* shade = center->getChildByName<LayerColor>("shade");
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getContentSize(), Size(50, 60));
    // getColor and getOpacity report the layer's own values even though center cascades both, so
    // 64 is expected here and not 64 scaled by 100.
    EXPECT_EQ(shade->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(shade->getOpacity(), 64);
    EXPECT_FALSE(shade->isIgnoreAnchorPointForPosition());
    // With the anchor at (0, 0) the box starts at the position itself. An anchor of (0.5, 0.5)
    // would move it by half the size, to (5 - 25, 6 - 30).
    EXPECT_EQ(shade->getBoundingBox().origin, Vec2(5, 6)) << "placed by its anchor (0, 0)";

    auto* bar = center->getChildByName<LoadingBar>("LoadingBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 30);
    // The document's "right" names the side the bar starts from, hence RightToLeft.
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RightToLeft);
    EXPECT_EQ(bar->getContentSize(), Size(40, 8));
    EXPECT_EQ(bar->getTextureFile(), "bar.png");

    Node* touch = center->getChildByName("jiejingtouch_1");
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(dynamic_cast<Sprite*>(touch), nullptr);
    EXPECT_EQ(touch->getContentSize(), Size(20, 30));
    EXPECT_EQ(touch->getAnchorPoint(), Vec2(0, 0));
}

TEST_F(LayoutLoaderTest, EachLoadBuildsAFreshTree) {
    writePictures();
    writeText("all.csb", kEveryType);
    Ref<Node> a = LayoutLoader::load("all.csb");
    Ref<Node> b = LayoutLoader::load("all.csb");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    // Tag 99 is set on one tree only; the other still reading 5 shows that the two loads share no
    // nodes, not even below the root.
    a->getChildByName("center")->setTag(99);
    EXPECT_EQ(b->getChildByName("center")->getTag(), 5);
}

TEST_F(LayoutLoaderTest, MissingOrDamagedLayoutGivesNothing) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;  // null: not written
        // True only for the file that does not exist. A file that is there but can't be used gives
        // a warning and no recorded miss.
        bool recorded;
    };
    const Case cases[] = {
        {"missing", "bg_start.csb", nullptr, true},
        {"truncated", "cut.csb", R"({"root": {"name": "a", "children": [)", false},
        {"not a layout", "other.csb", R"({"format": "pictures", "root": {}})", false},
        {"binary junk", "junk.csb", "\x01\x02\xff\xfe", false},
    };
    for (const Case& c : cases) {
        // Warnings and misses pile up across loads, so both are emptied to judge each row by its
        // own load.
        warnings_.clear();
        clearMissingAssets();
        if (c.text) writeText(c.file, c.text);
        EXPECT_EQ(LayoutLoader::load(c.file), nullptr) << c.what;
        EXPECT_TRUE(warned({c.file})) << c.what << "\n" << warningsText();
        EXPECT_EQ(recordedMiss(c.file, ""), c.recorded) << c.what;
    }
}

// Only the sheet is written, so gone.png and nobar.png are missing files, while nostar.png is a
// frame name missing from a sheet that does load. All three are recorded as misses with the layout
// as context.
TEST_F(LayoutLoaderTest, MissingPictureGivesTheNodeWithoutItAndTheRestBuilds) {
    writePng("sheet.png", 32, 32);
    writeText("sheet.plist", lumora_test::sheetXml({star("{{0,0},{8,6}}")}, "sheet.png"));
    writeText("holes.csb", R"({"root": {"name": "root", "children": [
        { "type": "sprite", "name": "gone", "file": "gone.png", "size": [40, 50], "tag": 3 },
        { "type": "sprite", "name": "noframe", "frame": "nostar.png", "sheet": "sheet.plist" },
        { "type": "loadingBar", "name": "bar", "file": "nobar.png", "percent": 40 },
        { "type": "sprite", "name": "star", "frame": "star.png", "sheet": "sheet.plist" },
        { "name": "typo", "tag": "seven", "position": [1, 2] }
    ]}})");
    Node* root = LayoutLoader::load("holes.csb");
    ASSERT_NE(root, nullptr);
    // Every entry still gives a child; this has to hold before the lookups by name below are
    // dereferenced.
    ASSERT_EQ(root->getChildrenCount(), 5u);

    auto* gone = root->getChildByName<Sprite>("gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->getTexture(), nullptr);
    EXPECT_EQ(gone->getContentSize(), Size(40, 50)) << "the file's size stands in for the picture";
    EXPECT_EQ(gone->getTag(), 3);
    EXPECT_TRUE(warned({"holes.csb", "gone.png"})) << warningsText();
    EXPECT_TRUE(recordedMiss("gone.png", "holes.csb"));

    EXPECT_EQ(root->getChildByName<Sprite>("noframe")->getTexture(), nullptr);
    EXPECT_TRUE(recordedMiss("nostar.png", "holes.csb"));
    auto* bar = root->getChildByName<LoadingBar>("bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 40);
    EXPECT_TRUE(recordedMiss("nobar.png", "holes.csb"));

    EXPECT_NE(root->getChildByName<Sprite>("star")->getTexture(), nullptr) << "the rest builds as usual";
    Node* typo = root->getChildByName("typo");
    EXPECT_EQ(typo->getTag(), -1) << "a mistyped field keeps the default";
    // The position comes after the bad tag in the entry and is still applied, so one mistyped
    // field does not end the reading of the node.
    EXPECT_EQ(typo->getPosition(), Vec2(1, 2));
    EXPECT_TRUE(warned({"holes.csb", "\"tag\""})) << warningsText();
}

// The sprite names a frame but no sheet, so star.png can only be found if the top-level "sheets"
// list was loaded first. The sprite is also the root itself, which shows that a root may be of any
// described type, and the layout omits "format", which is accepted.
TEST_F(LayoutLoaderTest, DocumentSheetsAreLoadedBeforeTheNodes) {
    writePng("sheet.png", 32, 32);
    writeText("sheet.plist", lumora_test::sheetXml({star("{{8,8},{4,4}}")}, "sheet.png"));
    writeText("sheets.csb", R"({"sheets": ["sheet.plist"], "root": {"type": "sprite", "name": "s", "frame": "star.png"}})");
    Node* root = LayoutLoader::load("sheets.csb");
    auto* sprite = dynamic_cast<Sprite*>(root);
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->getTexture(), nullptr) << warningsText();
    EXPECT_EQ(sprite->getContentSize(), Size(4, 4));
}

}  // namespace
