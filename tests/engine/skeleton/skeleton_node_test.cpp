/*
 * Runs skeleton nodes from files on disk to drawn pixels. The fixture writes a skeleton, an atlas
 * and a 4x2 image into a temporary directory that it adds to the search paths, and the tests load
 * them by bare file name. Results are read back from software-visible ends: rendered pixels, bone
 * and box positions, returned pointers, warnings and the list of missing assets. The director, the
 * data cache, the search paths and that list outlive a single test, so they are reset around each
 * one. A node has to be updated once before its pose can be read, which the doll() helper does.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/file_utils.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_data_cache.h"
#include "engine/skeleton/skeleton_node.h"
#include "skeleton_fixture.h"

using namespace eng;
using skeleton_test::hasMiss;
using skeleton_test::WarningCapture;

namespace {

// Page "doll.png" is 4x2: left half red, right half blue. Two slots on one
// bone: "back" (red region, 10x10 at (15, 15)) and "front" (blue region,
// 10x10 at (20, 15), drawn over "back"). Skin "alt" swaps the back's
// "panel" for a wider one. "wave" turns the bone and keys the back's
// attachment by name.
const char* kDoll = R"({
  "format": "lumora-skeleton", "version": 1,
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 15, "y": 15}],
  "slots": [{"name": "back", "bone": "arm", "attachment": "panel"},
            {"name": "front", "bone": "arm", "attachment": "dot"}],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "back", "name": "panel", "region": "red", "width": 10, "height": 10},
      {"slot": "front", "name": "dot", "region": "blue", "x": 5, "width": 10, "height": 10}]},
    {"name": "alt", "attachments": [
      {"slot": "back", "name": "panel", "region": "blue", "width": 30, "height": 10}]}
  ],
  "animations": [
    {"name": "wave", "duration": 1, "timelines": [
      {"bone": "arm", "type": "rotation", "keys": [[0, 0], [1, 90]]},
      {"slot": "back", "type": "attachment", "keys": [[0, "panel"]]}]},
    {"name": "hide", "duration": 1, "timelines": [{"slot": "front", "type": "attachment", "keys": [[0.5, null]]}]}
  ]
})";

// Owns the files and the process-wide state a test touches. SetUp and TearDown mirror each other,
// so a new piece of shared state used here needs a line in both.
class SkeletonNodeTest : public ::testing::Test {
protected:
    // Stale state would answer for this test: cached data could replace the file just written, and
    // an old miss could satisfy a hasMiss check.
    void SetUp() override {
        Director::getInstance()->reset();
        SkeletonDataCache::clear();
        clearMissingAssets();
        // The process id and the test name together keep two runs, or two tests run in parallel
        // processes, from writing and deleting each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("lumora_skel_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // Has to be read before the next line changes the list, because TearDown restores this
        // copy.
        oldPaths_ = FileUtils::getSearchPaths();
        FileUtils::addSearchPath(dir_.string(), true);
        write("doll.json", kDoll);
        // A region is name, x, y, width, height in page pixels: red takes columns 0 and 1, blue
        // columns 2 and 3.
        write("doll.atlas", "lumora-atlas 1\npage doll.png\nregion red 0 0 2 2\nregion blue 2 0 2 2\n");
        Ref<Image> page(Image::create(4, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // Four bytes per pixel with rows packed tightly: pixel (3, 1) starts at byte (1 *
                // 4 + 3) * 4 = 28.
                uint8_t* p = page->getData() + (y * 4 + x) * 4;
                p[0] = x < 2 ? 255 : 0, p[1] = 0, p[2] = x < 2 ? 0 : 255, p[3] = 255;
            }
        // A fatal failure in SetUp makes gtest skip the test body, so no test draws with a page
        // that was not written.
        ASSERT_TRUE(page->saveToFile((dir_ / "doll.png").string()));
    }
    void TearDown() override {
        // Nodes still on a stage are let go before the cache is emptied, and the search path is
        // withdrawn before its directory disappears.
        Director::getInstance()->reset();
        SkeletonDataCache::clear();
        FileUtils::setSearchPaths(oldPaths_);
        std::filesystem::remove_all(dir_);
    }
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // caller's next line loads it. Writing an existing name replaces its content.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // Straight RGBA of the pixel whose centre is at point (x + 0.5, y + 0.5).
    static Color4B pixelAt(Renderer& r, int x, int y) {
        std::vector<uint8_t> px;
        r.readPixels(px);
        // The tests count y upwards while the read-back begins with the top row, hence the flip.
        // In a 64x64 target, (12, 15) is row 48 and starts at byte (48 * 64 + 12) * 4 = 12336. x
        // and y must lie inside the target, as nothing checks them here.
        const size_t i = (static_cast<size_t>(r.getPixelsHigh() - 1 - y) * r.getPixelsWide() + x) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    // Hands back a plain pointer that callers put into a Ref at once. The update by 0 poses the
    // skeleton without moving time on.
    static SkeletonNode* doll() {
        SkeletonNode* n = SkeletonNode::createWithFile("doll.json", "doll.atlas", 1.0f);
        n->update(0);
        return n;
    }

private:
    std::filesystem::path dir_;
    std::vector<std::string> oldPaths_;
};

// Samples one point per case: x 12 lies in back alone, x 17 in the overlap, x 27 beyond both, and
// y 22 above both.
TEST_F(SkeletonNodeTest, DrawsAttachmentsInSlotOrderWithSlotAndNodeColours) {
    Ref<SkeletonNode> node(doll());
    ASSERT_TRUE(node->isLoaded());
    EXPECT_EQ(node->getSkeletonName(), "doll");
    Renderer r(64, 64);
    node->visit(r, Affine::identity());
    // back covers x 10..20, front x 15..25, both y 10..20.
    EXPECT_EQ(pixelAt(r, 12, 15), Color4B(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(r, 17, 15), Color4B(0, 0, 255, 255));  // front drawn over back
    EXPECT_EQ(pixelAt(r, 27, 15).a, 0);
    EXPECT_EQ(pixelAt(r, 12, 22).a, 0);

    // Slot colour times node colour and opacity.
    node->setSlotColor("back", Color4F(0.5f, 1, 1, 1));
    node->setColor(Color3B(255, 255, 0));
    node->setOpacity(128);
    // A fresh target for each drawing, so pixels of the one before cannot show through.
    Renderer r2(64, 64);
    node->visit(r2, Affine::identity());
    const Color4B back = pixelAt(r2, 12, 15);
    // Red is 255 * 0.5 from the slot * 1 from the node = 127.5. Opacity does not lower it, because
    // the pixel is straight colour; it shows in alpha alone, 255 * 128 / 255 = 128. The tolerance
    // of 2 absorbs rounding.
    EXPECT_NEAR(back.r, 128, 2);
    EXPECT_NEAR(back.a, 128, 2);
    EXPECT_EQ(pixelAt(r2, 17, 15).b, 0);  // blue tinted yellow: no blue left

    node->setVisible(false);
    Renderer r3(64, 64);
    node->visit(r3, Affine::identity());
    EXPECT_EQ(pixelAt(r3, 12, 15).a, 0);
}

// A failed load still yields a node, so game code can call it without checking. The loop asks that
// node for one thing after another and expects null, false or empty answers.
TEST_F(SkeletonNodeTest, MissingOrDamagedFilesGiveAnEmptyNodeAndAWarningNamingTheFile) {
    write("broken.json", "{\"bones\": [");
    struct Row {
        const char* data;
        const char* atlas;
    };
    // The first pair fails when the file is read, the second when its text is parsed; its atlas is
    // fine, so the skeleton alone is to blame.
    const Row rows[] = {{"nothere.json", "nothere.atlas"}, {"broken.json", "doll.atlas"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        // Created inside the loop and ahead of the load, so a warning from the first row cannot
        // satisfy the second.
        WarningCapture warnings;
        Ref<SkeletonNode> node(SkeletonNode::createWithFile(row.data, row.atlas, 1.0f));
        ASSERT_TRUE(node);
        EXPECT_FALSE(node->isLoaded());
        EXPECT_TRUE(warnings.saw({row.data}));
        node->update(0.1f);
        EXPECT_EQ(node->setAnimation(0, "wave", true), nullptr);
        EXPECT_EQ(node->addAnimation(0, "wave", true), nullptr);
        EXPECT_EQ(node->findBone("arm"), nullptr);
        EXPECT_EQ(node->findSlot("back"), nullptr);
        EXPECT_EQ(node->findSkin("alt"), nullptr);
        EXPECT_FALSE(node->setSkin("alt"));
        EXPECT_FALSE(node->setAttachment("back", "panel"));
        EXPECT_EQ(node->getCurrentAnimationName(0), "");
        EXPECT_EQ(node->getBoundingBox().size, Size());
        Renderer r(32, 32);
        node->visit(r, Affine::identity());
        // Counts commands instead of looking at pixels, which would also pass if something
        // invisible were submitted.
        EXPECT_EQ(r.getStats().drawCommands, 0);
    }
    EXPECT_TRUE(hasMiss(AssetKind::File, "nothere.json", ""));
    // A missing atlas still poses and answers; it only draws nothing.
    WarningCapture warnings;
    // The skeleton file is good here, so bones exist and the node counts as loaded in spite of the
    // lost atlas.
    Ref<SkeletonNode> noAtlas(SkeletonNode::createWithFile("doll.json", "gone.atlas", 1.0f));
    EXPECT_TRUE(warnings.saw({"gone.atlas"}));
    EXPECT_TRUE(hasMiss(AssetKind::File, "gone.atlas", ""));
    EXPECT_TRUE(noAtlas->isLoaded());
    EXPECT_NE(noAtlas->findBone("arm"), nullptr);
}

// Pairs each failed call with a look at what it might have disturbed: the skin stays null and the
// slot still shows "panel".
TEST_F(SkeletonNodeTest, UnknownNamesAreReportedWithTheSkeletonNameAndChangeNothing) {
    Ref<SkeletonNode> node(doll());
    WarningCapture warnings;
    EXPECT_EQ(node->findBone("leg"), nullptr);
    // An unknown bone answers with the zero vector, which a real bone at the origin would give
    // too; the recorded miss tells them apart.
    EXPECT_EQ(node->getBoneWorldPosition("tail"), Vec2());
    EXPECT_EQ(node->findSlot("hat"), nullptr);
    node->setSlotColor("scarf", Color4F(0, 0, 0, 0));
    EXPECT_FALSE(node->setSkin("party"));
    EXPECT_EQ(node->getSkin(), nullptr);
    EXPECT_EQ(node->setAnimation(0, "dance", true), nullptr);
    EXPECT_FALSE(node->setAttachment("back", "nothing"));
    EXPECT_EQ(node->findSlot("back")->getAttachment()->getName(), "panel");
    struct Row {
        AssetKind kind;
        const char* name;
    };
    const Row rows[] = {{AssetKind::Bone, "leg"},   {AssetKind::Bone, "tail"},  {AssetKind::Slot, "hat"},
                        {AssetKind::Slot, "scarf"}, {AssetKind::Skin, "party"}, {AssetKind::Animation, "dance"}};
    // The context is "doll", the files' base name, since kDoll itself carries no name for the
    // skeleton. The bad attachment is not in this table; its warning is checked on its own below.
    for (const Row& r : rows) EXPECT_TRUE(hasMiss(r.kind, r.name, "doll")) << r.name;
    EXPECT_TRUE(warnings.saw({"\"nothing\""}));
}

TEST_F(SkeletonNodeTest, BonePositionsAndBoundsFollowPoseAndNodeTransform) {
    Ref<SkeletonNode> node(doll());
    node->setPosition(100, 50);
    node->setScale(2);
    EXPECT_EQ(node->getBoneWorldPosition("arm"), Vec2(15, 15));
    // The first call stays in the skeleton's own space and ignores the node. This one adds the
    // node's transform: 100 + 15 * 2 = 130 and 50 + 15 * 2 = 80.
    EXPECT_EQ(node->getBoneWorldPositionInWorld("arm"), Vec2(130, 80));
    // Attachments span x 10..25, y 10..20 in the node's space.
    Rect box = node->getBoundingBox();
    // 100 + 10 * 2 = 120 and 50 + 10 * 2 = 70; the 15x10 area doubles to 30x20.
    EXPECT_NEAR(box.origin.x, 120, 1e-3f);
    EXPECT_NEAR(box.origin.y, 70, 1e-3f);
    EXPECT_NEAR(box.size.width, 30, 1e-3f);
    EXPECT_NEAR(box.size.height, 20, 1e-3f);
    // Mirrored the width stays positive; the box flips around the origin.
    node->setScaleX(-2);
    box = node->getBoundingBox();
    // The edges x 10 and 25 land at 100 - 20 = 80 and 100 - 50 = 50, so the left side is now the
    // former right one.
    EXPECT_NEAR(box.origin.x, 50, 1e-3f);
    EXPECT_NEAR(box.size.width, 30, 1e-3f);

    // Half-way through "wave" the arm has turned 45° counter-clockwise.
    node->setScale(1);
    node->setAnimation(0, "wave", false);
    node->update(0.5f);
    EXPECT_NEAR(node->getBoneWorldRotation("arm"), 45, 1e-3f);
    EXPECT_NEAR(node->findBone("arm")->getRotation(), 45, 1e-3f);
    // The pose changes only through update / updateWorldTransform.
    node->findBone("arm")->rotation = 0;
    // World values are those of the last update. Writing to the local rotation leaves them at 45
    // until updateWorldTransform recomputes them, without applying the animation again.
    EXPECT_NEAR(node->getBoneWorldRotation("arm"), 45, 1e-3f);
    node->updateWorldTransform();
    EXPECT_NEAR(node->getBoneWorldRotation("arm"), 0, 1e-3f);
}

TEST_F(SkeletonNodeTest, PartReplacementFromAnotherSkinSurvivesAnimationKeysOfTheSameName) {
    Ref<SkeletonNode> node(doll());
    node->setAnimation(0, "wave", true);
    node->update(0.1f);
    // What the game's part replacement does: the named slot takes the
    // attachment another skin holds under the name it shows now.
    const Skin* alt = node->findSkin("alt");
    // Must be fatal, since alt is dereferenced below.
    ASSERT_NE(alt, nullptr);
    Slot* back = node->findSlot("back");
    EXPECT_EQ(node->getSetupAttachmentName("back"), "panel");
    // A skin is asked by slot index and name together. Both skins use the name "panel" for this
    // slot, which is what lets the wide part stand in for the normal one.
    const RegionAttachment* wide = alt->getAttachment(back->getIndex(), node->getSetupAttachmentName("back"));
    ASSERT_NE(wide, nullptr);
    // Puts the part straight into the slot without making alt the active skin. Looking up "panel"
    // on the node therefore still finds the default part, as checked after the loop.
    back->setAttachment(wide);
    // From 0.1 s, 90 steps of 1/60 s reach 1.6 s, so the key at 0 is met again after the wrap at 1
    // s.
    for (int i = 0; i < 90; ++i) node->update(1 / 60.0f);  // crosses a loop end and the "panel" key
    EXPECT_EQ(back->getAttachment(), wide);
    EXPECT_EQ(node->getAttachment(back->getIndex(), "panel"), node->getSkeletonData()->getDefaultSkin()->getAttachment(
                                                                   back->getIndex(), "panel"));

    // setSkin and setAttachment through the node.
    EXPECT_TRUE(node->setSkin("alt"));
    EXPECT_EQ(node->getSkin(), alt);
    EXPECT_TRUE(node->setAttachment("front", ""));
    EXPECT_EQ(node->findSlot("front")->getAttachment(), nullptr);
    // alt is active but has no "dot", so the name is found in the default skin.
    EXPECT_TRUE(node->setAttachment("front", "dot"));
    EXPECT_NE(node->findSlot("front")->getAttachment(), nullptr);
    EXPECT_TRUE(node->setSkin(""));
    EXPECT_EQ(node->getSkin(), nullptr);
}

// The director's frames drive the node here; the test does not call update on it after doll().
TEST_F(SkeletonNodeTest, PosesEveryFrameOnStageAndListenersMayRemoveTheNode) {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    Ref<SkeletonNode> node(doll());
    scene->addChild(node.get());
    node->setAnimation(0, "hide", false);
    int completions = 0;
    // The lambda refers to the Ref by reference and so adds no count. A copy would hold the node
    // from its own listener and break the count of 1 expected at the end. The Ref outside keeps
    // the node alive while it is removed in the middle of its update.
    node->setCompleteListener([&](TrackEntry*) {
        ++completions;
        node->removeFromParent();
    });
    // 20 frames are 0.33 s, the next 20 bring 0.67 s, past the key, and the last 40 bring 1.33 s,
    // past the duration of 1 s.
    for (int i = 0; i < 20; ++i) Director::getInstance()->mainLoop(1 / 60.0f);
    EXPECT_NE(node->findSlot("front")->getAttachment(), nullptr);  // key at 0.5 s not reached
    for (int i = 0; i < 20; ++i) Director::getInstance()->mainLoop(1 / 60.0f);
    EXPECT_EQ(node->findSlot("front")->getAttachment(), nullptr);
    for (int i = 0; i < 40; ++i) Director::getInstance()->mainLoop(1 / 60.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1);  // only this test holds it now
}

TEST_F(SkeletonNodeTest, NodesOfTheSameFilesShareData) {
    Ref<SkeletonNode> a(doll()), b(doll());
    EXPECT_EQ(a->getSkeletonData(), b->getSkeletonData());
    // Shared data but separate skeletons: posing one node must not move another.
    EXPECT_NE(a->getSkeleton(), b->getSkeleton());
    // The load scale is part of what identifies the data, because lengths are multiplied by it
    // while loading.
    Ref<SkeletonNode> big(SkeletonNode::createWithFile("doll.json", "doll.atlas", 2.0f));
    EXPECT_NE(big->getSkeletonData(), a->getSkeletonData());
    // A changed file is read again.
    write("doll.json", std::string(kDoll).replace(std::string(kDoll).find("\"x\": 15"), 7, "\"x\": 16"));
    // The edited text has the same length as the old one, and a quick rewrite may get the same
    // timestamp. Moving the time 5 s ahead makes the change visible.
    std::filesystem::last_write_time(std::filesystem::path(FileUtils::fullPathForFilename("doll.json")),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    Ref<SkeletonNode> fresh(doll());
    EXPECT_EQ(fresh->getBoneWorldPosition("arm"), Vec2(16, 15));
    // The nodes and then the pool's pending references have to go before the purge, so nothing
    // still uses the data when the cache is expected to be empty.
    a = nullptr, b = nullptr, big = nullptr, fresh = nullptr;
    drainAutoreleasePool();
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(SkeletonDataCache::size(), 0u);
}

}  // namespace
