// Rozu's dressing room (house 6) in the room host on the real pack: the
// wheel's colour steps, pieces dragged from the list onto the dress that
// dance with their bones, selecting, scaling and removing them, the wand.
#include <gtest/gtest.h>

#include <string>

#include "dressup/DressUpMediator1.h"
#include "dressup/ListMediator.h"
#include "dressup/ZPMediator.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"
#include "framework/GameOther.h"
#include "framework/SpineNode.h"
#include "game/neighborhood/minigame_fixture.h"

namespace {

// Fixture that opens house 6 and plays it by real touches: a piece is dragged from the list to a
// drop area, and the tests then read the room's decorations, selection and handles. As the helpers
// fetch everything from the running room, they work only after SetUp has passed.
class DressingRoomTest : public MiniGameTest {
protected:
    void SetUp() override {
        MiniGameTest::SetUp();
        if (HasFatalFailure()) return;
        start(6);
        ASSERT_NE(room(), nullptr) << "house 6 is not the dressing room";
    }
    static DressUpMediator1* room() { return dynamic_cast<DressUpMediator1*>(activity()); }
    static ZPMediator* wheelControl() { return dynamic_cast<ZPMediator*>(room()->getChildByTag(ZPMediator::kTag)); }
    static eng::Node* button(int i) { return room()->getBar()->getChildByName(room()->buttonNames.at(static_cast<size_t>(i))); }
    static std::string dressRegion() {
        eng::Slot* s = room()->getFigure()->getSkeleton()->findSlot(DressUpMediator1::kDressSlot);
        return s && s->getAttachment() ? s->getAttachment()->getRegionName() : "";
    }
    // Drop areas are reached by group name and child index under the third node of GameMain, so
    // reordering a group's children changes which area a test aims at.
    static eng::Node* area(const char* group, int child) {
        return GameMain::gameMainInstance->getThirdNode()->getChildByName(group)->getChildren().at(static_cast<size_t>(child)).get();
    }
    // Brings the room to its playable state; the three seconds cover the arrival of the wheel and
    // the bar's buttons.
    void ready() {
        skipDialogue();
        play.advance(3.0);
    }
    // Opens category `c`, then drags item 0 out of the list and drops it on `to`.
    void dropPiece(int c, const eng::Vec2& to) {
        play.tap(centre(button(c)));
        // A failure here or below leaves only dropPiece(), so callers check the number of
        // decorations before they index into them.
        ASSERT_TRUE(waitFor([] { return room()->listReady; }, 2.0));
        auto* list = dynamic_cast<ListMediator*>(room()->listArea->getChildByTag(100));
        ASSERT_NE(list, nullptr);
        // Out of a vertical list sideways first, then onto the dress.
        const eng::Vec2 from = centre(list->icons.at(0).get());
        const eng::Vec2 out = from + eng::Vec2(-80, 0);
        play.touchDown(from);
        play.advanceFrames(2);
        // Four moves of 20 points each, ending exactly 80 points to the left of the icon.
        for (int i = 1; i <= 4; ++i) {
            play.touchMove(from + (out - from) * (static_cast<float>(i) / 4.0f));
            play.advanceFrames(1);
        }
        // Ten equal moves, the last exactly on `to`. One frame runs after each, so the room sees a
        // path and not a jump.
        for (int i = 1; i <= 10; ++i) {
            play.touchMove(out + (to - out) * (static_cast<float>(i) / 10.0f));
            play.advanceFrames(1);
        }
        play.touchUp(to);
        play.advanceFrames(1);
    }
    void tapAt(const eng::Vec2& p) {
        play.tap(p);
        play.advanceFrames(1);
    }
};

TEST_F(DressingRoomTest, TheDialogueEndBringsTheWheelAndTheBar) {
    EXPECT_FALSE(room()->getBar()->isVisible());
    // Read before the dialogue ends, while the wheel still waits 384 points to the right of its
    // resting place.
    const float home = room()->getWheelLayout()->getPositionX() - 384;
    skipDialogue();
    // The bar itself shows at once; its buttons are checked only after another three and a half
    // seconds.
    EXPECT_TRUE(room()->getBar()->isVisible());
    play.advance(1.0);  // the wheel is home and its spin hint starts
    play.advanceFrames(3);
    EXPECT_FLOAT_EQ(room()->getWheelLayout()->getPositionX(), home);
    EXPECT_TRUE(room()->getWheelLayout()->getChildByName("xiaoshou_wanju_lin3")->isVisible());
    play.advance(2.5);
    for (int i = 0; i < DressUpMediator1::kCategoryCount; ++i) EXPECT_TRUE(button(i)->isVisible()) << i;
}

TEST_F(DressingRoomTest, TheWheelsAngleGivesTheDressColour) {
    ready();
    eng::Node* wheel = wheelControl()->getWheel();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(dressRegion(), "huanzhuang13_huanse1");  // at 0 degrees
    // Turning one way from 0 counts down from skin 13 (10 gives 12, 40 gives 11), the other way
    // counts up from 1 (-10 gives 1, -40 gives 2). 350 and -10 are the same angle and must agree.
    // The 0 row comes last, so it proves a return to 13 from another skin.
    const struct {
        float degrees;
        int skin;
    } cases[] = {{10, 12}, {40, 11}, {350, 1}, {-10, 1}, {-40, 2}, {0, 13}};
    for (const auto& c : cases) {
        wheel->setRotation(c.degrees);
        // setRotation() alone does not recolour the dress; the room works out the skin when it is
        // told that the wheel moved.
        room()->zpmTouchMoved();
        EXPECT_EQ(dressRegion(), "huanzhuang" + std::to_string(c.skin) + "_huanse1") << c.degrees;
    }
    // A drag on the wheel turns it a quarter degree per point.
    wheel->setRotation(0);
    // Puts the dress back to skin 13, so the colour change checked below can only come from the
    // drag.
    room()->zpmTouchMoved();
    // Starts 60 points to the right of the centre, where a vertical drag turns the wheel.
    const eng::Vec2 on = centre(wheel) + eng::Vec2(60, 0);
    play.touchDown(on);
    play.advanceFrames(1);
    play.touchMove(on + eng::Vec2(0, -80));
    play.advanceFrames(1);
    play.touchUp(on + eng::Vec2(0, -80));
    // 80 points down at a quarter degree each make -20 degrees, which still lies in the step of
    // skin 1.
    EXPECT_FLOAT_EQ(wheel->getRotation(), -20.0f);
    EXPECT_EQ(dressRegion(), "huanzhuang1_huanse1");
}

TEST_F(DressingRoomTest, APieceOnTheDressFollowsItsBoneWhileSheDances) {
    ready();
    dropPiece(DressUpMediator1::kRoses, centre(area("right_quyu", 2)));
    ASSERT_EQ(room()->getDecorations().size(), 1u);
    // Decorations and their bones are parallel lists: the same index names a piece and the bone it
    // hangs on.
    EXPECT_EQ(room()->getDecorationBones().at(0), "bone42");
    eng::Sprite* rose = room()->getDecorations().at(0).get();
    // The distance kept from the bone at the moment of the drop; it has to stay the same in every
    // later frame.
    const eng::Vec2 offset = rose->getPosition() - room()->boneWorld("bone42");
    float moved = 0;
    const eng::Vec2 start = rose->getPosition();
    for (int f = 0; f < 180; ++f) {  // her reaction, then the dance
        play.advanceFrames(1);
        // Compares whole offset vectors, so a piece that circled its bone at a constant distance
        // would fail too.
        EXPECT_NEAR((rose->getPosition() - room()->boneWorld("bone42")).distance(offset), 0, 0.01f);
        // Keeps the largest distance from the start. Without it the test would also pass if
        // neither bone nor piece ever moved.
        moved = std::max(moved, rose->getPosition().distance(start));
    }
    EXPECT_GT(moved, 3.0f) << "the idle dance should move the piece";
    // Off the dress nothing is placed.
    play.tap({100, 900});
    play.advance(0.5);
    dropPiece(DressUpMediator1::kBows, {700, 950});
    // Still the one rose from before; the bow dropped outside the dress was not added.
    EXPECT_EQ(room()->getDecorations().size(), 1u);
}

TEST_F(DressingRoomTest, TapSelectsOneAtATimeAndTheHandleScalesInSteps) {
    ready();
    dropPiece(DressUpMediator1::kRoses, centre(area("right_quyu", 0)));
    play.tap({100, 900});
    play.advance(0.6);
    dropPiece(DressUpMediator1::kOrnaments, centre(area("left_quyu", 3)));
    play.tap({100, 900});
    play.advance(0.6);
    // Pieces are listed in the order they were dropped: the rose is 0, the ornament 1.
    ASSERT_EQ(room()->getDecorations().size(), 2u);
    eng::Sprite* first = room()->getDecorations()[0].get();
    eng::Sprite* second = room()->getDecorations()[1].get();
    tapAt(centre(first));
    ASSERT_EQ(room()->getSelected(), first);
    // The selection is held twice, as the room's pointer and as the mark in the piece's user int;
    // both must change together.
    EXPECT_EQ(first->getUserInt(), DressUpMediator1::kSelected);
    ASSERT_NE(room()->getSelectionFrame(), nullptr);
    ASSERT_NE(room()->getScaleHandle(), nullptr);
    ASSERT_NE(room()->getRotateHandle(), nullptr);
    // Another piece takes the selection: the first is no longer marked.
    tapAt(centre(second));
    EXPECT_EQ(room()->getSelected(), second);
    EXPECT_EQ(first->getUserInt(), DressUpMediator1::kPlaced);
    // The scale handle pulled away grows the piece by 0.1 a move, up to 1.5.
    const float before = second->getScaleX();
    const eng::Vec2 h = centre(room()->getScaleHandle());
    play.touchDown(h);
    // Twenty moves at 0.1 each would add 2.0, but the limit stops the piece at 1.5, after the
    // first five.
    for (int i = 1; i <= 20; ++i) {
        play.touchMove(h + eng::Vec2(-5.0f * static_cast<float>(i), 0));
        play.advanceFrames(1);
    }
    play.touchUp(h + eng::Vec2(-100, 0));
    EXPECT_NEAR(second->getScaleX(), before + 0.5f, 1e-3);  // 1.0 .. 1.5
    // Dragging the handle must not count as a tap elsewhere, which would drop the selection.
    EXPECT_EQ(room()->getSelected(), second);
    // A tap elsewhere lets go of it.
    tapAt({384, 950});
    EXPECT_EQ(room()->getSelected(), nullptr);
    EXPECT_EQ(room()->getSelectionFrame(), nullptr);
    EXPECT_EQ(second->getUserInt(), DressUpMediator1::kPlaced);
}

TEST_F(DressingRoomTest, APieceDraggedOffTheDressIsGone) {
    ready();
    dropPiece(DressUpMediator1::kBows, centre(area("left_quyu", 1)));
    play.tap({100, 900});
    play.advance(0.6);
    ASSERT_EQ(room()->getDecorations().size(), 1u);
    // Taken from the placed piece rather than the drop area, so the touch is sure to start on it.
    const eng::Vec2 from = centre(room()->getDecorations()[0].get());
    play.touchDown(from);
    for (int i = 1; i <= 10; ++i) {
        // Each move covers 50 points (30 across, 40 up), so the piece ends 500 points from where
        // it lay.
        play.touchMove(from + eng::Vec2(30.0f * static_cast<float>(i), 40.0f * static_cast<float>(i)));
        play.advanceFrames(1);
    }
    play.touchUp(from + eng::Vec2(300, 400));
    play.advanceFrames(1);
    EXPECT_TRUE(room()->getDecorations().empty());
}

TEST_F(DressingRoomTest, TheWandComesAndTwentyFiveMovesLeaveTwoStars) {
    ready();
    play.tap(centre(button(DressUpMediator1::kWand)));
    play.advance(2.2);
    SpineNode* wand = room()->getWand();
    // A point in the wand's own coordinates turned into world space, so the touch lands on the
    // wand wherever it came to rest.
    const eng::Vec2 grip = wand->convertToWorldSpace({30, 60});
    // Counted after the wand has arrived, so the difference below holds only what the moves add.
    const size_t before = room()->getChildrenCount();
    play.touchDown(grip);
    play.advanceFrames(1);
    for (int i = 1; i <= 25; ++i) {
        // Three points a move with a frame after each, so all 25 are counted singly.
        play.touchMove(grip + eng::Vec2(static_cast<float>(3 * i), 0));
        play.advanceFrames(1);
    }
    EXPECT_EQ(room()->getWandMoves(), 25);
    EXPECT_EQ(room()->getChildrenCount() - before, 2u);
    play.touchUp(grip);
    play.advance(2.0);
    EXPECT_LT(wand->getPositionX(), 0.0f) << "the wand goes back off screen";
}

}  // namespace
