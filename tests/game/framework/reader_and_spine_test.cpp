// GameReaderManager's fitting of layout roots, and SpineNode's part
// replacement.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/asset_misses.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/SpineNode.h"
#include "game/framework/game_test_env.h"
#include "support/play_harness.h"
#include "support/warning_capture.h"

namespace {

// These tests call static reader functions on small hand-built node trees, so the harness with its
// window and director is the only fixture state they need.
class ReaderManagerTest : public ::testing::Test {
protected:
    eng::test::PlayHarness play;
};

TEST_F(ReaderManagerTest, ScaleModesAndAnchorsFitTheDesignCanvas) {
    // One window, mode and anchor keyword, with the scale and position the root must end up with.
    struct Case {
        const char* name;
        eng::Size win;
        int mode;
        const char* anchor;
        float sx, sy;
        eng::Vec2 position;
        bool centred;  // anchor point set to (0.5, 0.5)
    };
    // The design canvas is 768 x 1024. A 1080 x 1920 window gives the ratios 1080 / 768 = 1.40625
    // and 1920 / 1024 = 1.875: mode 0 takes the smaller, 1 the larger, 2 the width's, 3 the
    // height's, and 4 uses each ratio on its own axis. Side anchors then place the scaled canvas,
    // so left_center in a 768 x 2048 window sits at y = (2048 - 1024) / 2 = 512.
    const Case cases[] = {
        {"bottom, width, 2x screen", {1536, 2048}, 2, "bottom", 2, 2, {768, 1024}, true},
        {"center, small scale", {1080, 1920}, 0, "center", 1.40625f, 1.40625f, {540, 960}, true},
        {"big scale, bottom_left", {1080, 1920}, 1, "bottom_left", 1.875f, 1.875f, {0, 0}, false},
        {"height, bottom_right", {1080, 1920}, 3, "bottom_right", 1.875f, 1.875f, {1080 - 1440, 0}, false},
        {"stretched, right_center", {1536, 1024}, 4, "right_center", 2, 1, {0, 0}, false},
        {"small, left_center", {768, 2048}, 0, "left_center", 1, 1, {0, 512}, false},
        {"unknown keyword and mode", {768, 1024}, 9, "Center", 1, 1, {11, 22}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Director::getInstance()->setWinSize(c.win);
        eng::Ref<eng::Node> root(eng::Node::create());
        // An odd start position shows that an unknown keyword leaves the root where it was, which
        // (0, 0) could not tell from bottom_left.
        root->setPosition(11, 22);
        // The scale has to be set before the anchor, because the anchor offset depends on the
        // scaled size: bottom_right expects 1080 - 768 * 1.875 = -360, while an unscaled root
        // would give 312.
        GameReaderManager::applyScaleMode(root.get(), c.mode);
        GameReaderManager::applyAnchor(root.get(), c.anchor);
        EXPECT_FLOAT_EQ(root->getScaleX(), c.sx);
        EXPECT_FLOAT_EQ(root->getScaleY(), c.sy);
        EXPECT_FLOAT_EQ(root->getPositionX(), c.position.x);
        EXPECT_FLOAT_EQ(root->getPositionY(), c.position.y);
        EXPECT_EQ(root->getAnchorPoint() == eng::Vec2(0.5f, 0.5f), c.centred);
    }
}

TEST_F(ReaderManagerTest, ARoomsLookupReportsAMissingNodeOnceWithTheRoomAndTheParent) {
    // The list of misses is shared beyond this test, so it is emptied before counting and again at
    // the end.
    eng::clearMissingAssets();
    eng::Ref<eng::Node> page(eng::Node::create());
    page->setName("page3");
    eng::Node* tray = eng::Sprite::create();
    tray->setName("zawupan");
    page->addChild(tray);
    eng::Node* plain = eng::Node::create();
    // A plain node under a findable name: the sprite lookup below must treat it as a miss although
    // the name exists.
    plain->setName("kuang");
    page->addChild(plain);
    eng::test::WarningCapture warnings;
    EXPECT_EQ(GameReaderManager::findRoomNode(page.get(), "zawupan", "spa"), tray);
    EXPECT_EQ(GameReaderManager::findRoomSprite(page.get(), "zawupan", "spa"), tray);
    EXPECT_EQ(eng::missingAssetCount(), 0u);
    // Three lookups of the same name must leave one record. With the failed sprite lookup of kuang
    // that makes the two misses expected below.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GameReaderManager::findRoomNode(page.get(), "jiantou", "spa"), nullptr);
    EXPECT_EQ(GameReaderManager::findRoomSprite(page.get(), "kuang", "spa"), nullptr) << "not a sprite";
    EXPECT_EQ(GameReaderManager::findRoomNode(nullptr, "zawupan", "spa"), nullptr);
    ASSERT_EQ(eng::missingAssetCount(), 2u) << "once per node; a null parent reported its own miss";
    EXPECT_EQ(eng::missingAssets()[0].name, "jiantou");
    // The context joins the room passed by the caller and the name of the parent that was
    // searched.
    EXPECT_EQ(eng::missingAssets()[0].context, "spa: page3");
    EXPECT_EQ(warnings.messages.size(), 2u) << warnings.all();
    EXPECT_TRUE(warnings.saw({"jiantou", "spa", "page3"}));
    eng::clearMissingAssets();
}

TEST_F(ReaderManagerTest, MissingLayoutGivesAnEmptyNodeAndChildLookups) {
    // The load is meant to fail, so its log output is swallowed. The sink is restored before the
    // first assertion, since a failing ASSERT leaves the test at once and would keep logging
    // muted.
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    eng::Node* root = GameReaderManager::getNodeReaderFile("no_such_layout.csb", "center", 0);
    eng::setLogSink(nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // Half of 768 x 1024. A root without a size would have its origin here, so the world-space
    // check below also proves that the empty node got the canvas size and a centred anchor.
    EXPECT_EQ(root->getPosition(), eng::Vec2(384, 512));
    // Shaped like the design canvas: its origin is the window's corner.
    EXPECT_EQ(root->convertToWorldSpace({0, 0}), eng::Vec2(0, 0));
    eng::Node* child = eng::Node::create();
    child->setName("bottom");
    root->addChild(child);
    EXPECT_EQ(GameReaderManager::getNodeFromParent(root, "bottom"), child);
    EXPECT_EQ(GameReaderManager::getSpriteFromParent(root, "bottom"), nullptr);  // not a sprite
    EXPECT_EQ(GameReaderManager::getNodeFromParent(nullptr, "bottom"), nullptr);
}

// The hair slot has a setup attachment and the hat slot has none. Skin hair2 offers the same
// attachment name "hair" with another region, dress1 knows the hair slot only under the name
// "long", and plain fills only the hat. Each replacement test relies on one of these differences,
// so edit the skins with all of them in mind.
const char* kHeroJson = R"({
  "format": "lumora-skeleton", "version": 1,
  "bones": [ { "name": "root" } ],
  "slots": [
    { "name": "hair", "bone": "root", "attachment": "hair" },
    { "name": "hat", "bone": "root" }
  ],
  "skins": [
    { "name": "default", "attachments": [
      { "slot": "hair", "name": "hair", "region": "hair1", "width": 10, "height": 10 },
      { "slot": "hat", "name": "hat", "region": "hair1", "width": 10, "height": 10 } ] },
    { "name": "hair2", "attachments": [
      { "slot": "hair", "name": "hair", "region": "hair2", "width": 10, "height": 10 } ] },
    { "name": "plain", "attachments": [
      { "slot": "hat", "name": "hat", "region": "hair2", "width": 10, "height": 10 } ] },
    { "name": "dress1", "attachments": [
      { "slot": "hair", "name": "long", "region": "hair1", "width": 10, "height": 10 } ] }
  ]
})";

// Builds a tiny skeleton from files written at run time, so no content pack is needed. The Ref
// keeps the hero alive while it has no parent, and being declared last it is released before env
// and play.
class SpineNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.providePng("hero_test.png", 20, 10);
        env.provideFile("hero_test.json", kHeroJson);
        // The two regions split the 20 x 10 page into a left and a right half of 10 x 10 each.
        env.provideFile("hero_test.atlas", "lumora-atlas 1\npage hero_test.png\nregion hair1 0 0 10 10\nregion hair2 10 0 10 10\n");
        hero = SpineNode::createWithFile("hero_test.json", "hero_test.atlas", 1.0f);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use hero
        // without checking it.
        ASSERT_TRUE(hero->isLoaded());
    }
    // Returns the region rather than the attachment name, because default and hair2 both call
    // theirs "hair" and only the region tells them apart. An empty slot gives "". The slot must
    // exist in the skeleton, as the lookup result is used directly.
    std::string shown(const std::string& slot) {
        const eng::RegionAttachment* a = hero->findSlot(slot)->getAttachment();
        return a ? a->getRegionName() : "";
    }
    eng::test::PlayHarness play;
    GameTestEnv env;
    eng::Ref<SpineNode> hero;
};

TEST_F(SpineNodeTest, ReplacementSwapsTheSlotPictureForTheOtherSkins) {
    EXPECT_EQ(shown("hair"), "hair1");
    EXPECT_TRUE(hero->replacementParts("hair2", "hair"));
    EXPECT_EQ(shown("hair"), "hair2");
    // A skin without that attachment: true, nothing changes.
    EXPECT_TRUE(hero->replacementParts("dress1", "hair"));
    EXPECT_EQ(shown("hair"), "hair2");
}

TEST_F(SpineNodeTest, BadNamesReturnFalseAndChangeNothing) {
    struct Case {
        const char* name;
        const char* skin;
        const char* slot;
        bool result;
    };
    // The last case succeeds although nothing changes: the hat slot has no setup attachment, so
    // there is no name to look up in the other skin, and the slot stays empty even though plain
    // has a hat.
    const Case cases[] = {
        {"empty skin name", "", "hair", false},
        {"unknown skin", "hair9", "hair", false},
        {"unknown slot", "hair2", "tail", false},
        {"slot without a setup attachment", "plain", "hat", true},
    };
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hero->replacementParts(c.skin, c.slot), c.result);
        // All cases share one hero, so both slots are checked after each case to catch a change at
        // the case that made it.
        EXPECT_EQ(shown("hair"), "hair1");
        EXPECT_EQ(shown("hat"), "");
    }
    eng::setLogSink(nullptr);
}

TEST_F(SpineNodeTest, WithAnActiveSkinTheSkinsEntryNamesTheAttachment) {
    ASSERT_TRUE(hero->setSkin("dress1"));
    // The active skin names "long" for the hair slot; hair2 has no "long".
    EXPECT_TRUE(hero->replacementParts("hair2", "hair"));
    // Had the setup name "hair" been used instead of "long", the swap would have succeeded and
    // shown hair2.
    EXPECT_EQ(shown("hair"), "hair1");
    // Without an active skin a slot that has no attachment name returns true; with one, the lack
    // of an entry for the slot is a failure.
    EXPECT_FALSE(hero->replacementParts("hair2", "hat"));  // no entry for the slot in the active skin
}

TEST_F(SpineNodeTest, SkeletonHitTestsUseTheBoundingBoxSizeFromTheOrigin) {
    eng::Node* parent = eng::Node::create();
    play.runScene(eng::Scene::create());
    play.getRunningScene()->addChild(parent);
    parent->addChild(hero.get());
    hero->setPosition(100, 100);
    hero->update(0);
    // The box is 10 x 10 with its lower left corner at the hero's position, so it covers 100 to
    // 110 on both axes, and the next check shows that the far corner still counts.
    EXPECT_TRUE(GameOther::getIsSkeletonRectNode(hero.get(), {105, 105}, 0));
    EXPECT_TRUE(GameOther::getIsSkeletonRectNode(hero.get(), {110, 110}, 0));
    EXPECT_FALSE(GameOther::getIsSkeletonRectNode(hero.get(), {95, 95}, 0));  // below the origin
    // Here the point counts from the hero's own origin: (5, 5) hits while the hero stands at (100,
    // 100).
    EXPECT_TRUE(GameOther::getIsSkeletonNode(hero.get(), parent, {5, 5}));
    EXPECT_FALSE(GameOther::getIsSkeletonNode(hero.get(), nullptr, {5, 5}));
    // The hero's own visible flag stays true, so the hit test has to take its ancestors into
    // account.
    parent->setVisible(false);
    EXPECT_FALSE(GameOther::getIsSkeletonRectNode(hero.get(), {105, 105}, 0));
    parent->setVisible(true);
    hero->setOpacity(0);
    EXPECT_FALSE(GameOther::getIsSkeletonNode(hero.get(), parent, {5, 5}));
    EXPECT_FALSE(GameOther::getIsSkeletonRectNode(nullptr, {5, 5}, 0));
    // Opacity is restored so that the misses below can only come from the zero scale.
    hero->setOpacity(255);
    // Grown from scale 0: not hit anywhere until it has a size.
    hero->setScale(0);
    EXPECT_FALSE(GameOther::getIsSkeletonRectNode(hero.get(), {100, 100}, 0));
    // A zero scale has no inverse, so converting a point into the node's space cannot be relied
    // on; a distant point is checked as well as the hero's own position.
    EXPECT_FALSE(GameOther::getIsSkeletonRectNode(hero.get(), {300, 40}, 0));
    hero->setScale(1);
    // The hero is back at scale 1, so this time the zero size comes from the parent alone.
    parent->setScale(0);
    EXPECT_FALSE(GameOther::getIsSkeletonNode(hero.get(), parent, {0, 0}));
    EXPECT_FALSE(GameOther::getIsSkeletonNode(hero.get(), parent, {5, 5}));
}

}  // namespace
