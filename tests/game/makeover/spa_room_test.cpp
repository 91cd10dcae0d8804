// The spa as a room: its opening (once per launch), the page skeletons and
// the table coming in, the heroine's blinking and closed eyes, and leaving
// through the closing dialogue to the makeup table with the mask wiped.
#include "dialogue/UI_duihua.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/makeover/spa_test_fixture.h"
#include "shell/MenuLayer.h"

namespace {

// Gives null for a room that has gone as well as for a room with no dialogue open, so callers can
// pass room() unchecked.
UI_duihua* dialogueOf(eng::Node* room) {
    return room ? dynamic_cast<UI_duihua*>(room->getChildByTag(UI_duihua::kTag)) : nullptr;
}

// getChildByTag stops at one match, so a second dialogue stacked on the first shows only by
// counting the children. Unlike dialogueOf, this needs a live room.
int dialogueCount(eng::Node* room) {
    int n = 0;
    for (const eng::Ref<eng::Node>& child : room->getChildren()) n += child->getTag() == UI_duihua::kTag;
    return n;
}

}  // namespace

class SpaFirstVisitTest : public SpaTest {
protected:
    // The constructor runs before SetUp, so clearing the flag here makes SetUp install the pack
    // without building a room. Tests on this fixture must call startRoom themselves before using
    // room() or player().
    SpaFirstVisitTest() { autoStart_ = false; }
};

TEST_F(SpaFirstVisitTest, OpeningDialogueComesFirstThenTheFaceAndThePages) {
    startRoom(false);
    EXPECT_TRUE(GameData::getInstance()->getIsMaskDuihua()) << "the opening would run again";
    // startRoom(false) returns without waiting for touches, so these times count from the start of
    // the scene: the dialogue has to appear between 1.4 and 1.6 s.
    play.advance(1.4);
    EXPECT_EQ(dialogueOf(room()), nullptr);
    play.advance(0.2);
    UI_duihua* d = dialogueOf(room());
    ASSERT_NE(d, nullptr) << "no opening dialogue";
    EXPECT_EQ(d->getScript(), MaskMediator::kOpeningScript);
    EXPECT_FALSE(player()->isVisible()) << "the face shows before the dialogue ends";
    EXPECT_FALSE(room()->isTouchEnabled);

    play.advance(1.0);
    ASSERT_NE(d->getSkipButton(), nullptr);
    play.tap(world(d->getSkipButton()));
    play.advance(2.0);
    EXPECT_EQ(dialogueOf(room()), nullptr);
    EXPECT_TRUE(player()->isVisible());
    play.advance(3.1);
    EXPECT_TRUE(room()->isTouchEnabled) << "the pages never started";
}

TEST_F(SpaTest, SecondVisitBringsTheFaceTheHairAndTheTableWithoutADialogue) {
    EXPECT_EQ(dialogueOf(room()), nullptr);
    EXPECT_TRUE(player()->isVisible());
    EXPECT_EQ(opacity(player()), 255);
    // Both page skeletons hang behind the face; the player node sank 17 for each.
    int skeletons = 0;
    for (const eng::Ref<eng::Node>& child : player()->getChildren()) {
        if (!dynamic_cast<eng::SkeletonNode*>(child.get())) continue;
        ++skeletons;
        EXPECT_EQ(child->getLocalZOrder(), -1);
        EXPECT_EQ(child->getPosition(), eng::Vec2(384, 512));
        EXPECT_EQ(opacity(child.get()), 255) << "the hair did not fade in";
    }
    EXPECT_EQ(skeletons, 2);
    EXPECT_FLOAT_EQ(player()->getPositionY(), 512.0f - 34.0f);
    EXPECT_EQ(room()->pageSkeleton.get()->getSkeletonName(), "huazhuangyemian_shangceng");
    EXPECT_FLOAT_EQ(room()->bottomUi.get()->getPositionY(), 512.0f) << "the table is not back up";
    EXPECT_EQ(room()->getReaderUINode(), room()->bottomUi.get());
    // The fixture's tool() looks up its pages under MaskMediator::_node, so this has to be the
    // strip inside the table that was just raised.
    EXPECT_EQ(MaskMediator::_node.get(), room()->bottomUi.get()->getChildByName("page"));
}

TEST_F(SpaTest, SheBlinksEveryTwoSecondsButKeepsHerEyesShutUnderAMask) {
    const char* lids[] = {"biyan1_mask", "biyan2_mask", "biyan3_mask"};
    // Packs the three lids into bits: the first is 1, the second 2, the third 4. Two lids down
    // give 3, and 7 means the eyes are fully shut.
    auto shown = [&] {
        int mask = 0;
        for (int i = 0; i < 3; ++i) mask |= face(lids[i])->isVisible() ? 1 << i : 0;
        return mask;
    };
    // One blink: the lids come down one after the other, then all go up.
    std::vector<int> seen;
    // Only changes are recorded, so the time each lid stays down does not matter. The 150 frames
    // make 2.5 s, longer than the two seconds between blinks.
    for (int i = 0; i < 150; ++i) {
        play.advanceFrames(1);
        if (seen.empty() || seen.back() != shown()) seen.push_back(shown());
    }
    const std::vector<int> blink{0, 1, 3, 7, 0};
    bool found = false;
    // The sequence may begin anywhere in the record, since recording can start in the middle of a
    // blink. The bound keeps std::equal inside `seen` and skips the loop if fewer than five states
    // were recorded.
    for (size_t i = 0; i + blink.size() <= seen.size(); ++i)
        found = found || std::equal(blink.begin(), blink.end(), seen.begin() + static_cast<long>(i));
    EXPECT_TRUE(found) << "no blink in 2.5 s";

    showPage(2);
    lift(tool(2, "spone2_mask"));
    // 180 frames are 3 s, so at least one blink would fall due while the sponge is held.
    for (int i = 0; i < 180; ++i) {
        play.advanceFrames(1);
        ASSERT_EQ(shown(), 7) << "she opened her eyes under the mask at frame " << i;
    }
    release();
    // Read with no frame played after the release: the eyes must open on the touch-up itself.
    EXPECT_EQ(shown(), 0);
    play.advance(2.1);
    EXPECT_NE(shown(), 0) << "the blinking did not come back";
}

TEST_F(SpaTest, NextArrowLeavesThroughTheClosingDialogueWithTheMaskWiped) {
    // Some mask on the face first.
    showPage(2);
    lift(tool(2, "spone2_mask"));
    slideFinger(world(face("lian_spa")));
    moveFinger(world(face("lian_spa")) + eng::Vec2(5, 0));
    release();
    drain();
    ASSERT_EQ(maskAlphaAt(world(face("lian_spa"))), 255);

    MenuLayer* menu = GameScene::gameScene.get()->getMenu();
    ASSERT_TRUE(menu && menu->nextButton.get());
    play.tap(world(menu->nextButton.get()));
    play.advance(0.1);
    UI_duihua* d = dialogueOf(room());
    ASSERT_NE(d, nullptr) << "the next arrow opened no dialogue";
    EXPECT_EQ(d->getScript(), MaskMediator::kClosingScript);
    // Calls the exit directly while its dialogue is still open, as a repeated press would; the
    // call must add nothing.
    room()->enterMakeupAndOpenDuihua();
    EXPECT_EQ(dialogueCount(room()), 1) << "a second closing dialogue over the first";

    play.advance(1.0);
    play.tap(world(d->getSkipButton()));
    for (int i = 0; i < 300 && GameScene::_houseIndex != 3; ++i) play.advanceFrames(1);
    EXPECT_EQ(GameScene::_houseIndex, 3) << "the dialogue did not lead to the makeup table";
    play.advance(0.5);
    EXPECT_EQ(MaskMediator::maskInstance.get(), nullptr);
    // The painter outlives the room: the next visit must start unpainted.
    for (const DrawImageIcon& icon : DrawImageManager::getInstance()->getInitIcons()) {
        if (icon.name != "mianmo_kongbai.png") continue;
        // Alpha is the fourth byte of each pixel, so the walk starts at 3 and steps by 4. ASSERT
        // stops at the first painted pixel instead of reporting every one.
        for (size_t i = 3; i < icon.image->pixels().size(); i += 4) ASSERT_EQ(icon.image->pixels()[i], 0);
    }
}
