/*
 * Checks loading and posing of skeleton data without a scene or a renderer. Documents and atlases
 * are given as text, turned into shared data, and a Skeleton is built on that data to hold the
 * changeable pose. Local values are set first, by the setup pose, an animation or the test itself,
 * and updateWorldTransform then derives the world values. The loading tests separate damage that
 * refuses a whole document from bad entries that are dropped one by one with a warning. Expected
 * numbers are worked out by hand from the small documents in the tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/skeleton/skeleton.h"
#include "skeleton_fixture.h"

using namespace eng;
using skeleton_test::load;
using skeleton_test::WarningCapture;

namespace {

// Room for float rounding on coordinates of a few tens. World angles are compared with the wider
// 1e-3, as they are in degrees.
constexpr float kEps = 1e-4f;

// root at (10, 20) pointing up (90°) and stretched 2x along its own x;
// b at 5 along root's axis, turned back by -90°; c at (3, 1) in b, +45°.
const char* kChain = R"({
  "format": "lumora-skeleton", "version": 1,
  "bones": [
    {"name": "root", "x": 10, "y": 20, "rotation": 90, "scaleX": 2},
    {"name": "b", "parent": "root", "x": 5, "rotation": -90},
    {"name": "c", "parent": "b", "x": 3, "y": 1, "rotation": 45}
  ],
  "slots": [{"name": "plate", "bone": "b", "attachment": "plate", "color": [255, 128, 0, 51]}],
  "skins": [{"name": "default", "attachments": [
    {"slot": "plate", "name": "plate", "x": 4, "rotation": 90, "width": 2, "height": 6}
  ]}]
})";

// Uses an uneven scale on the root on purpose: with equal scales, a wrong order of rotation and
// scale could go unnoticed.
TEST(SkeletonPose, WorldTransformsOfChainFollowParentsRotationAndScale) {
    auto data = load(kChain);
    ASSERT_TRUE(data);
    Skeleton sk(data.get());
    // World values are read below, so they have to be computed first; building the skeleton is not
    // relied on for that.
    sk.updateWorldTransform();
    struct Row {
        const char* bone;
        float x, y, rotation, scaleX, scaleY;
    };
    // Worked by hand: root's linear part maps x to (0, 2) and y to (-1, 0).
    const Row rows[] = {
        {"root", 10, 20, 90, 2, 1},
        {"b", 10, 30, 0, 1, 2},
        {"c", 13, 32, radiansToDegrees(std::atan2(2.0f, 1.0f)), std::sqrt(0.5f + 2.0f), std::sqrt(2.0f + 0.5f)},
    };
    // b's origin (5, 0) maps to (0, 10), giving (10, 30). Its own -90° turns the root's stretch
    // onto its y axis, so the scales swap to 1 and 2. For c, the x axis (0.707, 0.707) becomes
    // (0.707, 1.414): about 63.4° instead of 45° and a length of sqrt(2.5).
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bone);
        Bone* bone = sk.findBone(r.bone);
        ASSERT_NE(bone, nullptr);
        EXPECT_NEAR(bone->getWorldX(), r.x, kEps);
        EXPECT_NEAR(bone->getWorldY(), r.y, kEps);
        EXPECT_NEAR(bone->getWorldRotation(), r.rotation, 1e-3f);
        EXPECT_NEAR(bone->getWorldScaleX(), r.scaleX, kEps);
        EXPECT_NEAR(bone->getWorldScaleY(), r.scaleY, kEps);
    }
    // Changing a parent's local pose moves the children after the next update.
    sk.findBone("root")->rotation = 0;
    sk.updateWorldTransform();
    // With the root turned to 0°, b's offset of 5 is stretched along x: 10 + 2 * 5 = 20, and y
    // stays at the root's 20.
    EXPECT_NEAR(sk.findBone("b")->getWorldX(), 20, kEps);
    EXPECT_NEAR(sk.findBone("b")->getWorldY(), 20, kEps);
}

TEST(SkeletonPose, RegionCornersAreRotatedScaledAndPlacedOnTheBone) {
    auto data = load(kChain);
    Skeleton sk(data.get());
    sk.updateWorldTransform();
    Slot* slot = sk.findSlot("plate");
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->getAttachment(), nullptr);
    Vec2 corners[4];
    // The corners come from the bone's world transform passed in, so they are right only after the
    // update above.
    slot->getAttachment()->computeWorldCorners(slot->getBone().getWorldTransform(), corners);
    // Local: 2x6 turned 90° CCW around (4, 0): BL (7,-1) BR (7,1) TR (1,1) TL (1,-1);
    // bone b maps (x, y) to (10 + x, 30 + 2y).
    const Vec2 expected[4] = {{17, 28}, {17, 32}, {11, 32}, {11, 28}};
    // The order counts as well as the positions. Bottom left starts as (-1, -3), turns to (3, -1),
    // shifts by 4 to (7, -1) and ends at (10 + 7, 30 - 2) = (17, 28).
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(corners[i].x, expected[i].x, kEps);
        EXPECT_NEAR(corners[i].y, expected[i].y, kEps);
    }
    // Colours are bytes in the document and fractions in the slot: 51 / 255 = 0.2.
    EXPECT_NEAR(slot->getColor().g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(slot->getColor().a, 0.2f, 1e-6f);
}

// Loads the chain at half size. Positions and attachment sizes are halved, while angles and the
// root's scale of 2 stay.
TEST(SkeletonPose, LoadScaleMultipliesLengthsButNotAngles) {
    auto data = load(kChain, "", "test", 0.5f);
    Skeleton sk(data.get());
    sk.updateWorldTransform();
    EXPECT_NEAR(sk.findBone("root")->getWorldX(), 5, kEps);
    EXPECT_NEAR(sk.findBone("b")->getWorldY(), 10 + 5, kEps);  // 20*0.5 + 2*(5*0.5)
    // Same angle as at full size, because halving the offsets does not touch the bones' axes.
    EXPECT_NEAR(sk.findBone("c")->getWorldRotation(), radiansToDegrees(std::atan2(2.0f, 1.0f)), 1e-3f);
    // The plate is 6 high in the document, so sizes written there are scaled too.
    EXPECT_NEAR(data->getSkins()[0]->getEntries()[0].attachment->getHeight(), 3, kEps);
}

// Covers faults that leave no skeleton to build. The result is a null Ref, and the warning carries
// the reason and the given name.
TEST(SkeletonData, DamagedDocumentsLoadNothingAndSayWhy) {
    struct Row {
        const char* json;
        const char* why;
    };
    // In order: text that does not parse, valid JSON whose top is not an object, a foreign format,
    // no bone list, an empty list, and a list whose one bone has no name.
    const Row rows[] = {
        {"{ not json", "damaged"},
        {"[1, 2]", "damaged"},
        {R"({"format": "other", "bones": [{"name": "r"}]})", "format"},
        {R"({"slots": []})", "bones"},
        {R"({"bones": []})", "bones"},
        {R"({"bones": [{"length": 3}]})", "no usable bone"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        // One capture per row, so a reason reported for an earlier document cannot count for this
        // one.
        WarningCapture warnings;
        EXPECT_FALSE(load(r.json, "", "broken"));
        EXPECT_TRUE(warnings.saw({r.why}));
        EXPECT_TRUE(warnings.saw({"broken"}));
    }
}

// One dropped entry takes its dependents with it: without "orphan", the slot "b" on it, the
// attachment for that slot and the timeline for that bone go too.
TEST(SkeletonData, BadEntriesAreSkippedAndTheRestLoads) {
    WarningCapture warnings;
    auto data = load(R"({
      "bones": [{"name": "root"}, {"name": "orphan", "parent": "nobody"}, {"name": "arm", "parent": "root", "x": "far"},
                {"name": "root"}],
      "slots": [{"name": "a", "bone": "arm"}, {"name": "b", "bone": "orphan"}, {"name": "c"}],
      "skins": [{"name": "default", "attachments": [{"slot": "b", "name": "x"}, {"slot": "a", "name": "y"},
                                                     {"slot": "a", "name": "y"}]}],
      "animations": [{"name": "go", "timelines": [
          {"bone": "arm", "type": "rotation", "keys": [[0, 0], [2, 10], [1, 5], [3]]},
          {"bone": "orphan", "type": "rotation", "keys": [[0, 0]]},
          {"slot": "a", "type": "wobble", "keys": [[0, 0]]}]}]
    })");
    ASSERT_TRUE(data);
    // Four bones are listed. "orphan" names an unknown parent and the second "root" is a
    // duplicate, so "arm" moves up to index 1.
    ASSERT_EQ(data->getBones().size(), 2u);
    EXPECT_EQ(data->getBones()[1].name, "arm");
    EXPECT_EQ(data->getBones()[1].x, 0);  // wrong type keeps the default
    // Slot "a" remains; "c" names no bone at all.
    ASSERT_EQ(data->getSlots().size(), 1u);
    // The attachment for slot "b" is lost with it, and the second "y" on slot "a" is a repeat.
    EXPECT_EQ(data->getDefaultSkin()->getEntries().size(), 1u);
    const SkeletonAnimation* go = data->findAnimation("go");
    ASSERT_NE(go, nullptr);
    // Of three timelines, one belongs to the dropped bone and one has an unknown type.
    ASSERT_EQ(go->getTimelines().size(), 1u);
    // The key at 1 comes after the one at 2 and is dropped, not sorted in; the key at 3 has a time
    // but no value. Neither may count for the duration, which is why it is 2.
    EXPECT_EQ(go->getTimelines()[0].times, (std::vector<float>{0, 2}));
    EXPECT_EQ(go->getDuration(), 2);  // largest key time when not given
    for (const char* part : {"\"nobody\"", "\"x\" is not a number", "defined twice", "\"orphan\"",
                             "out of time order", "\"wobble\""})
        EXPECT_TRUE(warnings.saw({part})) << part;
}

TEST(SkeletonAtlas, ParsesPagesAndRegionsAndSkipsBadLines) {
    WarningCapture warnings;
    // Reported positions count each row of the text, the header and the comment included.
    // t.atlas:2 is a region before any page, :6 has a field too many, :7 has zero width, :10
    // repeats "a" and :11 starts with an unknown word.
    Ref<Atlas> atlas(Atlas::createFromText(
        "lumora-atlas 1\n"
        "region early 0 0 4 4\n"
        "# comment\n"
        "page one.png\n"
        "  region a 0 0 10 20   # trailing comment\n"
        "region b 10 0 5 5 extra\n"
        "region c 1 2 0 5\n"
        "page two.png\n"
        "region d 3 4 7 8\n"
        "region a 0 0 1 1\n"
        "frobnicate\n",
        "t.atlas"));
    ASSERT_EQ(atlas->getPages().size(), 2u);
    EXPECT_EQ(atlas->getPages()[1].file, "two.png");
    // "a" and "d" are left. The list skips bad rows, so region indexes do not match positions in
    // the text.
    ASSERT_EQ(atlas->getRegions().size(), 2u);
    const AtlasRegion* d = atlas->findRegion("d");
    ASSERT_NE(d, nullptr);
    // A region belongs to the page line last seen above it, stored as an index from 0: "d" follows
    // two.png, so 1.
    EXPECT_EQ(d->page, 1);
    EXPECT_EQ(d->x, 3);
    EXPECT_EQ(d->height, 8);
    // The first definition wins; the repeat under two.png would have given page 1.
    EXPECT_EQ(atlas->findRegion("a")->page, 0);
    EXPECT_EQ(atlas->findRegion("b"), nullptr);
    for (const char* part : {"t.atlas:2", "t.atlas:6", "t.atlas:7", "t.atlas:10", "t.atlas:11"})
        EXPECT_TRUE(warnings.saw({part})) << part;
}

TEST(SkeletonAtlas, AttachmentTakesRegionAndItsSizeFromTheAtlas) {
    WarningCapture warnings;
    // Neither attachment states a size, and "face" states no region either, so its own name is
    // used to look one up.
    auto data = load(R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r", "attachment": "face"}],
      "skins": [{"name": "default", "attachments": [{"slot": "s", "name": "face"},
                                                     {"slot": "s", "name": "gone", "region": "missing"}]}]})",
                     "page p.png\nregion face 2 4 30 40\n");
    ASSERT_TRUE(data);
    const RegionAttachment* face = data->getDefaultSkin()->getAttachment(0, "face");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getRegionIndex(), 0);
    // Without a width or height in the document, the region's 30x40 pixels become the size.
    EXPECT_EQ(face->getWidth(), 30);
    EXPECT_EQ(face->getHeight(), 40);
    // An unknown region does not remove the attachment. It stays available by name with index -1,
    // so code using the index has to check for that.
    EXPECT_EQ(data->getDefaultSkin()->getAttachment(0, "gone")->getRegionIndex(), -1);
    EXPECT_TRUE(warnings.saw({"\"missing\""}));
}

// Skins: "default" holds the setup parts; "red" overrides one of them.
const char* kSkins = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "hair", "bone": "root", "attachment": "hair"},
            {"name": "dress", "bone": "root", "attachment": "dress"},
            {"name": "hat", "bone": "root"}],
  "skins": [
    {"name": "default", "attachments": [{"slot": "hair", "name": "hair", "width": 1},
                                         {"slot": "dress", "name": "dress", "width": 2},
                                         {"slot": "hat", "name": "cap", "width": 3}]},
    {"name": "red", "attachments": [{"slot": "dress", "name": "dress", "width": 20},
                                     {"slot": "hair", "name": "bun", "width": 10}]},
    {"name": "blue", "attachments": [{"slot": "dress", "name": "dress", "width": 200}]}
  ]
})";

// Each attachment in kSkins has its own width, so the width tells which one a slot shows: 1 to 3
// from default, 10 and 20 from red, 200 from blue.
TEST(SkeletonSkins, ActiveSkinOverridesDefaultAndSetAttachmentResolvesThroughBoth) {
    auto data = load(kSkins);
    ASSERT_TRUE(data);
    Skeleton sk(data.get());
    // Attachments are set by slot index, so the names are turned into indexes once. The casts
    // below are needed because the index is a signed int.
    const int hair = data->findSlotIndex("hair"), dress = data->findSlotIndex("dress"), hat = data->findSlotIndex("hat");
    EXPECT_EQ(sk.getSkin(), nullptr);
    EXPECT_EQ(sk.getSlots()[size_t(dress)].getAttachment()->getWidth(), 2);
    EXPECT_EQ(sk.getSlots()[size_t(hat)].getAttachment(), nullptr);  // no setup attachment

    // The dress keeps its name and changes its part, from width 2 to 20.
    sk.setSkin(data->findSkin("red"));
    EXPECT_EQ(sk.getSlots()[size_t(dress)].getAttachment()->getWidth(), 20);
    EXPECT_EQ(sk.getSlots()[size_t(hair)].getAttachment()->getWidth(), 1);  // red has no "hair": default stays
    EXPECT_EQ(sk.getSlots()[size_t(hat)].getAttachment(), nullptr);

    // "bun" exists in red alone and differs from the setup name, so it shows only when asked for
    // by name.
    EXPECT_TRUE(sk.setAttachment(hair, "bun"));
    EXPECT_EQ(sk.getSlots()[size_t(hair)].getAttachment()->getWidth(), 10);
    EXPECT_TRUE(sk.setAttachment(hat, "cap"));  // from the default skin
    EXPECT_EQ(sk.getSlots()[size_t(hat)].getAttachment()->getWidth(), 3);
    // A name that neither red nor default knows is refused, and the slot keeps what it had instead
    // of being emptied.
    EXPECT_FALSE(sk.setAttachment(hat, "crown"));
    EXPECT_EQ(sk.getSlots()[size_t(hat)].getAttachment()->getWidth(), 3);  // unchanged
    EXPECT_TRUE(sk.setAttachment(hat, ""));
    EXPECT_EQ(sk.getSlots()[size_t(hat)].getAttachment(), nullptr);

    // Switching skins re-resolves by name; a skin without the name falls back to default.
    sk.setSkin(data->findSkin("blue"));
    EXPECT_EQ(sk.getSlots()[size_t(dress)].getAttachment()->getWidth(), 200);
    // Null means no active skin, so "dress" resolves in default again.
    sk.setSkin(nullptr);
    EXPECT_EQ(sk.getSlots()[size_t(dress)].getAttachment()->getWidth(), 2);
    // "bun" is only in red: the slot keeps it.
    EXPECT_EQ(sk.getSlots()[size_t(hair)].getAttachment()->getWidth(), 10);

    // Entries keep file order and the per-slot lookup.
    const Skin* red = data->findSkin("red");
    ASSERT_EQ(red->getEntries().size(), 2u);
    // hair is the first slot, yet red lists the dress first, so the entries are not sorted by
    // slot.
    EXPECT_EQ(red->getEntries()[0].name, "dress");
    EXPECT_EQ(red->getEntries()[1].slotIndex, hair);
    EXPECT_EQ(red->getAttachment(hair, "dress"), nullptr);  // same name, other slot
}

// The document has no skins at all, and later code may still rely on getDefaultSkin() not being
// null.
TEST(SkeletonSkins, MissingDefaultSkinIsMadeEmpty) {
    auto data = load(R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r", "attachment": "x"}]})");
    ASSERT_TRUE(data);
    ASSERT_NE(data->getDefaultSkin(), nullptr);
    EXPECT_EQ(data->findSkin("default"), data->getDefaultSkin());
    Skeleton sk(data.get());
    // The setup attachment "x" is not in the empty skin, so the slot starts bare and the load does
    // not fail.
    EXPECT_EQ(sk.getSlots()[0].getAttachment(), nullptr);
}

}  // namespace

namespace {

TEST(SkeletonAnimationApply, KeysInterpolateLinearlyAndHoldOutsideTheirRange) {
    auto data = load(R"({
      "bones": [{"name": "b", "x": 1, "y": 2, "rotation": 10, "scaleX": 2, "scaleY": 1}],
      "slots": [{"name": "s", "bone": "b", "color": [255, 255, 255, 255]}],
      "animations": [{"name": "a", "timelines": [
        {"bone": "b", "type": "rotation", "keys": [[0.5, 0], [1.5, 40]]},
        {"bone": "b", "type": "translation", "keys": [[0.5, 10, -10], [1.5, 20, 10]]},
        {"bone": "b", "type": "scale", "keys": [[0.5, 1, 1], [1.5, 2, 3]]},
        {"slot": "s", "type": "color", "keys": [[0.5, [255, 0, 0, 255]], [1.5, [0, 0, 255, 51]]]}
      ]}]
    })");
    ASSERT_TRUE(data);
    Skeleton sk(data.get());
    const SkeletonAnimation* a = data->findAnimation("a");
    ASSERT_NE(a, nullptr);
    // The duration is the time of the last key, 1.5, and not the span of 1 between the keys.
    EXPECT_FLOAT_EQ(a->getDuration(), 1.5f);
    struct Row {
        float time;
        float rotation, x, y, scaleX, scaleY;
        Color4F color;
    };
    // Rotation and translation add to the setup pose, scale multiplies it.
    const Row rows[] = {
        {0.0f, 10, 11, -8, 2, 1, {1, 0, 0, 1}},                          // before the first key
        {1.0f, 30, 16, 2, 3, 2, {0.5f, 0, 0.5f, 0.6f}},                  // half way
        {1.25f, 40, 18.5f, 7, 3.5f, 2.5f, {0.25f, 0, 0.75f, 0.4f}},
        {9.0f, 50, 21, 12, 4, 3, {0, 0, 1, 0.2f}},                       // after the last key
    };
    // At 1.0 s the keys are half way: rotation 10 + 20 = 30, x 1 + 15 = 16, y 2 + 0 = 2, scaleX 2
    // * 1.5 = 3, and alpha (1 + 0.2) / 2 = 0.6. At 0 s the first key holds, so y is 2 - 10 = -8
    // and not the setup value.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.time);
        // Gives each row the same starting bones. Slot colours are not reset here, so the colour
        // checks expect apply to set the colour outright, whatever the row before left.
        sk.setBonesToSetupPose();
        a->apply(sk, r.time, 1.0f);
        const Bone& b = sk.getBones()[0];
        EXPECT_NEAR(b.rotation, r.rotation, 1e-4f);
        EXPECT_NEAR(b.x, r.x, 1e-4f);
        EXPECT_NEAR(b.y, r.y, 1e-4f);
        EXPECT_NEAR(b.scaleX, r.scaleX, 1e-4f);
        EXPECT_NEAR(b.scaleY, r.scaleY, 1e-4f);
        const Color4F c = sk.getSlots()[0].getColor();
        EXPECT_NEAR(c.r, r.color.r, 1e-4f);
        EXPECT_NEAR(c.b, r.color.b, 1e-4f);
        EXPECT_NEAR(c.a, r.color.a, 1e-4f);
    }
}

// Damage the reader would skip over (under an unknown key) and text that is
// not UTF-8 still refuse the file, with one warning naming it.
TEST(SkeletonData, DamageAnywhereAndBadUtf8LoadNothing) {
    // Holds a std::string because the last row is joined from pieces at run time; a pointer into
    // that temporary would dangle.
    struct Row {
        std::string json;
        const char* why;
    };
    // In order: a misspelt literal under a key the reader does not use, a number with a leading
    // zero, a second value after the document, and the byte 0xFF, which cannot occur in UTF-8.
    const Row rows[] = {
        {R"({"bones": [{"name": "r"}], "editor": {"on": tru}})", "not valid JSON"},
        {R"({"bones": [{"name": "r", "note": [1, 01]}]})", "not valid JSON"},
        {R"({"bones": [{"name": "r"}]} {})", "not valid JSON"},
        {std::string(R"({"bones": [{"name": "r)") + "\xff" + R"("}]})", "not valid UTF-8"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        WarningCapture warnings;
        EXPECT_FALSE(load(r.json, "", "broken"));
        // One warning per refused file. Since there is a single message, the name, "damaged" and
        // the reason asked for below all have to be in it.
        EXPECT_EQ(warnings.messages.size(), 1u) << warnings.all();
        EXPECT_TRUE(warnings.saw({"broken", "damaged", r.why})) << warnings.all();
    }
}

}  // namespace
