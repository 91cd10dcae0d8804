// The stone puzzle (house 9) in the room host on the real pack: placing
// pieces, the finale, the spin with its coast, bursts and trail, the swipe
// hint, and the touches that must not disturb it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/input/touch.h"
#include "engine/render/loading_bar.h"
#include "engine/render/sprite.h"
#include "game/neighborhood/minigame_fixture.h"
#include "neighborhood/UI_pintu.h"

namespace {

// Plays the stone puzzle with real touches, starting after the opening dialogue. The helpers build
// on each other: lift() picks a piece up, fingerFor() reads the scale of the floating copy that
// lift() produced, and place() joins both with the release. Tests of the spin skip the puzzle by
// calling rotationStart() themselves. Nodes are found by name or by child order in the pack's
// layout, so a changed layout shows up here as well.
class PintuTest : public MiniGameTest {
protected:
    // House 9 with its opening dialogue skipped: the pieces can be dragged.
    void SetUp() override {
        MiniGameTest::SetUp();
        // A failed ASSERT leaves only the function it stands in, so without this check the set-up
        // would go on with a broken stage.
        if (HasFatalFailure()) return;
        start(9);
        ASSERT_NE(room(), nullptr) << "house 9 is not the stone puzzle";
        ASSERT_EQ(UI_pintu::pintuInstance.get(), room());
        ASSERT_NE(dialogue(), nullptr);
        EXPECT_EQ(dialogue()->getScript(), UI_pintu::kOpeningScript);
        skipDialogue();
    }

    static UI_pintu* room() { return dynamic_cast<UI_pintu*>(activity()); }
    static eng::Node* layout() { return room()->getReaderUINode(); }
    static eng::Node* group(const char* name) { return layout()->getChildByName(name); }
    // Pieces are found by the number in their name, because their child order in the scatter need
    // not follow it.
    static eng::Node* piece(int k) {
        for (const eng::Ref<eng::Node>& c : group("luanshitou")->getChildren())
            if (UI_pintu::pieceNumber(c->getName()) == k) return c.get();
        return nullptr;
    }
    // Areas and outlines, unlike pieces, go by child order: number 1 is child 0. at() throws for a
    // number out of range instead of reading past the end.
    static eng::Node* area(int k) { return group("pengchudian")->getChildren().at(static_cast<size_t>(k - 1)).get(); }
    static eng::Node* outline(int k) { return group("xuxian")->getChildren().at(static_cast<size_t>(k - 1)).get(); }
    static eng::Node* stonePart(const char* format, int k) {
        char name[40];
        std::snprintf(name, sizeof name, format, k);
        return room()->getStone()->getChildByName(name);
    }
    static bool placedInStone(int k) {
        // A piece in the stone consists of two nodes, one of them with a leading underscore in its
        // name, and both have to be shown.
        return stonePart("shitou%d_wanju_lin3", k)->isVisible() && stonePart("_shitou%d_wanju_lin3", k)->isVisible();
    }
    static eng::LoadingBar* bar() { return dynamic_cast<eng::LoadingBar*>(layout()->getChildByName("LoadingBar")); }
    static eng::Node* hand() { return layout()->getChildByName("xiaoshou_wanju_lin3"); }

    // Touches piece k and waits until its floating copy follows the finger.
    void lift(int k) {
        ASSERT_NE(piece(k), nullptr) << "no piece " << k;
        play.touchDown(centre(piece(k)));
        // The floating copy does not appear in the same instant as the touch, hence the few frames
        // before looking for it.
        play.advanceFrames(4);
        ASSERT_EQ(room()->getDropTargetNode(), piece(k));
        ASSERT_NE(room()->getDropIcon(), nullptr);
    }
    // Where the finger must be for the point above it to sit on `target`.
    eng::Vec2 fingerFor(eng::Node* target, int k) {
        // The distance between the finger and the deciding point is the piece's height at the
        // copy's scale: a height of 100 at scale 0.8 puts the finger 80 points below the target.
        // Needs a lifted piece, because there is no copy otherwise.
        float lift = piece(k)->getContentSize().height * room()->getDropIcon()->getScaleY();
        return centre(target) - eng::Vec2(0, lift);
    }
    void place(int k) {
        lift(k);
        eng::Vec2 at = fingerFor(area(k), k);
        // The move alone places the piece; the release after it finds nothing held and only ends
        // the touch.
        play.touchMove(at);
        play.touchUp(at);
    }
    void placeAll() {
        for (int k = 1; k <= UI_pintu::kPieceCount; ++k) {
            place(k);
            // Longer than the flight into the stone, so each piece has landed before the next is
            // lifted.
            play.advance(0.6);
        }
    }
    void restart() {
        // Takes the stage down and then drops the saved data, so house 9 begins as it did in
        // SetUp, with the opening dialogue that skipDialogue() requires.
        eng::Director::getInstance()->reset();
        GameData::discardInstance();
        start(9);
        ASSERT_NE(room(), nullptr);
        skipDialogue();
    }
    // An empty point of the room (no piece, no HUD).
    static eng::Vec2 emptyPoint() { return {700, 820}; }
};

TEST_F(PintuTest, PieceNumbersComeFromTheSeventhCharacter) {
    // The number is the seventh character, from 1 to 7, and what follows it is ignored. "stones3"
    // has a 3 in that place and still gives 0, so the beginning of the name counts too; "_shitou3"
    // is shifted by one and gives 0 as well.
    const struct {
        const char* name;
        int k;
    } cases[] = {{"shitou3_luan", 3}, {"shitou1", 1}, {"shitou7x", 7}, {"shitou", 0},       {"shitou0_luan", 0},
                 {"shitou8_luan", 0}, {"_shitou3", 0}, {"stones3", 0},  {"shitouA_luan", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(UI_pintu::pieceNumber(c.name), c.k) << c.name;
}

TEST_F(PintuTest, APieceGoesOnlyIntoItsOwnAreaAndAtOnce) {
    lift(3);
    // Over area 2: nothing.
    play.touchMove(fingerFor(area(2), 3));
    play.advanceFrames(1);
    EXPECT_EQ(room()->getPlaced(), 0);
    EXPECT_EQ(room()->getDropTargetNode(), piece(3));
    // The finger itself on area 3: the point above the finger decides.
    play.touchMove(centre(area(3)));
    EXPECT_EQ(room()->getPlaced(), 0);
    // The point above the finger enters area 3: placed without releasing.
    const eng::Vec2 over3 = fingerFor(area(3), 3);
    play.touchMove(over3);
    EXPECT_EQ(room()->getPlaced(), 1);
    EXPECT_EQ(effectsPlayed("tiedongxi.mp3"), 1);
    // The piece is let go while the finger is still down, so further moves of this touch hold
    // nothing.
    EXPECT_EQ(room()->getDropTargetNode(), nullptr);
    EXPECT_EQ(room()->getDropIcon(), nullptr);
    EXPECT_FALSE(piece(3)->isVisible());
    EXPECT_FALSE(placedInStone(3)) << "the piece is still flying";
    play.advance(0.55);
    EXPECT_TRUE(placedInStone(3));
    for (int k : {1, 2, 4, 5, 6, 7}) EXPECT_FALSE(placedInStone(k)) << k;
    // The late release must not start the flight back. The half second that follows is longer than
    // that flight takes, so a returning piece would be visible by then.
    play.touchUp(over3);
    play.advance(0.5);
    EXPECT_FALSE(piece(3)->isVisible()) << "a placed piece never comes back";
    EXPECT_EQ(room()->getPlaced(), 1);
}

TEST_F(PintuTest, APieceReleasedElsewhereFliesBackAndCanBeDraggedAgain) {
    lift(5);
    // The hand blinks on piece 5's outline while it is dragged.
    ASSERT_TRUE(hand()->isVisible());
    // The hand and the outline have different parents, so their positions can be compared only in
    // world coordinates.
    EXPECT_LT(hand()->getParent()->convertToWorldSpace(hand()->getPosition()).distance(
                  outline(5)->getParent()->convertToWorldSpace(outline(5)->getPosition())),
              0.5f);
    EXPECT_GT(hand()->getNumberOfRunningActions(), 0);
    play.touchMove(emptyPoint());
    play.touchUp(emptyPoint());
    // The hint goes with the release itself, before the piece is back in its place.
    EXPECT_FALSE(hand()->isVisible());
    EXPECT_EQ(hand()->getNumberOfRunningActions(), 0);
    play.advance(0.4);
    EXPECT_TRUE(piece(5)->isVisible());
    EXPECT_EQ(room()->getPlaced(), 0);
    place(5);
    play.advance(0.6);
    EXPECT_EQ(room()->getPlaced(), 1);
    EXPECT_TRUE(placedInStone(5));
}

TEST_F(PintuTest, OfPiecesOnTopOfEachOtherOnlyTheLastInChildOrderIsLifted) {
    // Piece 2 comes before piece 3 in the scatter; lay it under piece 3.
    piece(2)->setPosition(piece(3)->getPosition());
    lift(3);
    // Only one piece can be the drop target. If the touch had hidden both, nothing would bring the
    // lower one back.
    EXPECT_TRUE(piece(2)->isVisible()) << "the piece underneath must not be hidden for good";
    play.touchMove(emptyPoint());
    play.touchUp(emptyPoint());
    play.advance(0.4);
    EXPECT_TRUE(piece(3)->isVisible());
    // Both pieces share one position, so piece 3 has to leave before a touch there can reach piece
    // 2.
    piece(3)->setPosition(emptyPoint());  // out of the way
    lift(2);
    play.touchUp(emptyPoint());
}

TEST_F(PintuTest, OnlyTheSeventhPlacementEndsThePuzzle) {
    for (int k = 1; k <= 6; ++k) {
        place(k);
        play.advance(0.6);
        ASSERT_TRUE(placedInStone(k)) << k;
        EXPECT_EQ(dialogue(), nullptr) << "after piece " << k;
        EXPECT_EQ(group("xuxian")->getOpacity(), 255) << "after piece " << k;
    }
    EXPECT_EQ(effectsPlayed("buttonclothes.mp3"), 0);
    place(7);
    // The seventh piece counts as placed at once, but the closing dialogue waits for its landing,
    // about half a second later.
    EXPECT_EQ(dialogue(), nullptr) << "the finale waits for the last piece to land";
    play.advance(0.55);
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(dialogue()->getScript(), UI_pintu::kClosingScript);
    EXPECT_EQ(particlesFrom(layout(), "cloth_stars.plist"), 1);
    EXPECT_EQ(effectsPlayed("buttonclothes.mp3"), 1);
    play.advance(0.5);
    EXPECT_EQ(group("xuxian")->getOpacity(), 0);
    EXPECT_FALSE(room()->isSpinEnabled()) << "the spin waits for the dialogue";
    // Dialogue 11: one line of 6 s, the end, then rotationStart.
    ASSERT_TRUE(waitFor([] { return room()->isSpinEnabled(); }, 9.0));
    EXPECT_TRUE(room()->isHintRunning());
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(PintuTest, TwoPiecesInTheAirEndThePuzzleOnce) {
    for (int k = 1; k <= 5; ++k) {
        place(k);
        play.advance(0.6);
    }
    place(6);
    // The count reaches 7 with two flights still under way, so both landings find the puzzle
    // complete. The dialogue and the stars must nevertheless come only once.
    place(7);  // while piece 6 still flies
    EXPECT_EQ(room()->getPlaced(), 7);
    play.advance(0.6);
    EXPECT_EQ(dialogueCount(), 1);
    EXPECT_EQ(particlesFrom(layout(), "cloth_stars.plist"), 1);
    EXPECT_TRUE(placedInStone(6));
    EXPECT_TRUE(placedInStone(7));
}

TEST_F(PintuTest, TheWholePuzzleFitsThePack) {
    placeAll();
    EXPECT_EQ(room()->getPlaced(), 7);
    for (int k = 1; k <= 7; ++k) {
        EXPECT_TRUE(placedInStone(k)) << k;
        EXPECT_FALSE(piece(k)->isVisible()) << k;
    }
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(PintuTest, BeforeTheSpinPhaseSwipesTurnNothingAndShowNoTrail) {
    // In the spin phase this swipe would turn the stone by (200 + 150) / 4 = 87.5 degrees, so a
    // rotation of 0 is not just a small turn missed.
    play.drag(emptyPoint(), emptyPoint() - eng::Vec2(200, 150), 10);
    play.advanceFrames(10);
    EXPECT_FLOAT_EQ(room()->getStone()->getRotation(), 0.0f);
    ASSERT_NE(room()->getTrail(), nullptr);
    EXPECT_FALSE(room()->getTrail()->isVisible());
    EXPECT_FALSE(room()->isCoasting());
    EXPECT_EQ(particlesFrom(room(), "circle.plist"), 0);
}

TEST_F(PintuTest, ASwipeTurnsTheStoneAndTheTrailFollowsTheFinger) {
    room()->rotationStart();
    eng::Vec2 p = emptyPoint();
    play.touchDown(p);
    ASSERT_TRUE(room()->getTrail()->isVisible());
    EXPECT_TRUE(room()->getTrail()->isActive());
    // c = (last x - x) + (last y - y) = 20 + 10: a quarter degree per point.
    play.touchMove(p - eng::Vec2(20, 10));
    EXPECT_FLOAT_EQ(room()->getStone()->getRotation(), 7.5f);
    // The size of the spin is the length of the step cut to a whole number: the root of 400 + 100
    // is about 22.4, which gives 22. The sign comes from c.
    EXPECT_EQ(room()->getSpin(), static_cast<int>(std::sqrt(500.0f)));
    EXPECT_LT(room()->getTrail()->getPosition().distance(room()->convertToNodeSpace(p - eng::Vec2(20, 10))), 0.01f);
    // The other way round: the spin is negative.
    play.touchMove(p + eng::Vec2(10, -10));
    // This step runs from (-20, -10) to (10, -10), so c is -30 and the turn -7.5 degrees, which
    // cancels the first one exactly. Its length of 30 gives a spin of -30.
    EXPECT_FLOAT_EQ(room()->getStone()->getRotation(), 0.0f);
    EXPECT_EQ(room()->getSpin(), -30);
    play.touchUp(p + eng::Vec2(10, -10));
    EXPECT_FALSE(room()->getTrail()->isActive());
}

TEST_F(PintuTest, OnlyAFastLastStepCoastsAndTheCoastSlowsToAStop) {
    room()->rotationStart();
    // A step of exactly 10 points does not coast. The second case has c = 14 but a length of 10,
    // so the length decides. A step of 12 turns 1.1 degrees first and 0.1 less each time, eleven
    // turns in all; the last case has a negative c and runs the other way.
    const struct {
        eng::Vec2 lastStep;
        std::vector<double> turns;  // degrees per coast step
    } cases[] = {
        {{-10, 0}, {}},
        {{-6, -8}, {}},  // 10 points long
        {{-12, 0}, {1.1, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}},
        {{0, 12}, {-1.1, -1.0, -0.9, -0.8, -0.7, -0.6, -0.5, -0.4, -0.3, -0.2, -0.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "last step " << c.lastStep.x << "," << c.lastStep.y);
        eng::Vec2 p = emptyPoint();
        play.touchDown(p);
        // A long first step in every case: if the coast went by anything but the last step, the
        // two slow cases would turn as well.
        play.touchMove(p + eng::Vec2(-30, 0));
        play.advanceFrames(1);
        p = p + eng::Vec2(-30, 0) + c.lastStep;
        play.touchMove(p);
        // Read after the last move, so that only turns made after the release are collected.
        double before = room()->getStone()->getRotation();
        play.touchUp(p);
        std::vector<double> turns;
        // Twenty frames leave room for the eleven turns of the longest coast; frames without a
        // change are skipped.
        for (int frame = 0; frame < 20; ++frame) {
            double now = room()->getStone()->getRotation();
            if (std::fabs(now - before) > 1e-9) turns.push_back(now - before);
            before = now;
            play.advanceFrames(1);
        }
        ASSERT_EQ(turns.size(), c.turns.size());
        for (size_t i = 0; i < turns.size(); ++i) EXPECT_NEAR(turns[i], c.turns[i], 1e-4) << "step " << i;
        EXPECT_FALSE(room()->isCoasting());
        if (!c.turns.empty()) {
            EXPECT_EQ(room()->getSpin(), 0);
        }
    }
}

TEST_F(PintuTest, ATouchStopsTheCoast) {
    room()->rotationStart();
    eng::Vec2 p = emptyPoint();
    play.touchDown(p);
    // A step of 40 points is well above the limit and coasts far longer than the three frames
    // before the check.
    play.touchMove(p - eng::Vec2(40, 0));
    play.touchUp(p - eng::Vec2(40, 0));
    play.advanceFrames(3);
    ASSERT_TRUE(room()->isCoasting());
    play.touchDown(p);
    play.advanceFrames(1);
    // Read one frame after the touch and compared five frames later: the stone must stay where the
    // finger caught it.
    float held = room()->getStone()->getRotation();
    play.advanceFrames(5);
    EXPECT_FALSE(room()->isCoasting());
    EXPECT_FLOAT_EQ(room()->getStone()->getRotation(), held);
    play.touchUp(p);
}

TEST_F(PintuTest, TheFirstSpinTouchBurstsThreeRingsAroundTheStone) {
    room()->rotationStart();
    play.touchDown(emptyPoint());
    ASSERT_EQ(particlesFrom(room(), "circle.plist"), 1);
    // The stone sits in the layout and the burst in the room itself, so both are taken to world
    // coordinates.
    eng::Vec2 stoneAt = layout()->convertToWorldSpace(room()->getStone()->getPosition());
    EXPECT_LT(room()->convertToWorldSpace(room()->getCircle()->getPosition()).distance(stoneAt), 0.01f);
    EXPECT_FLOAT_EQ(room()->getCircle()->getScaleX(), layout()->getScaleX());
    // The second burst follows about 0.2 s after the first and the third after another 0.2 s, even
    // though the finger does not move.
    play.advance(0.21);
    EXPECT_EQ(particlesFrom(room(), "circle.plist"), 2);
    play.advance(0.2);
    EXPECT_EQ(particlesFrom(room(), "circle.plist"), 3);
    play.touchUp(emptyPoint());
    play.advance(2.0);
    EXPECT_EQ(particlesFrom(room(), "circle.plist"), 0) << "the bursts end by themselves";
    play.tap(emptyPoint());
    play.advance(0.5);
    EXPECT_EQ(particlesFrom(room(), "circle.plist"), 0) << "only the first touch bursts";
}

// The hint: the bar fills by 5 % a frame while the hand moves down 10
// points; after a fill both fade, then the hint restarts after a pause.
TEST_F(PintuTest, TheSwipeHintFillsFourTimesUnlessTheStoneIsTouched) {
    // Left alone, the hint fills four times. A touch during the first fill lets that fill run to
    // its end but prevents the next.
    const struct {
        int touchAtFrame;  // frame of the first fill at which the stone is touched; -1 none
        int fills;
    } cases[] = {{-1, 4}, {5, 1}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch at frame " << c.touchAtFrame);
        if (!first) restart();
        first = false;
        room()->rotationStart();
        ASSERT_TRUE(bar()->isVisible());
        EXPECT_EQ(hand()->getOpacity(), 255);
        const float handStartY = hand()->getPositionY();
        int fills = 0;
        int fillStart = 0;
        float lastPercent = 0;
        // The frame limit makes a hint that never ends fail the test instead of hanging it.
        for (int frame = 0; frame < 600 && room()->isHintRunning(); ++frame) {
            if (frame == c.touchAtFrame) play.touchDown(emptyPoint());
            if (c.touchAtFrame >= 0 && frame == c.touchAtFrame + 1) play.touchUp(emptyPoint());
            play.advanceFrames(1);
            const float percent = bar()->getPercent();
            // A fill begins where the bar leaves 0, which works only because the bar goes back to
            // 0 between fills.
            if (lastPercent == 0 && percent > 0) {
                fillStart = frame;
                EXPECT_NEAR(hand()->getPositionY(), handStartY - 10, 0.01f) << "fill " << fills + 1;
                EXPECT_TRUE(bar()->isVisible() && hand()->isVisible());
            }
            if (lastPercent < 100 && percent >= 100) {
                ++fills;
                // At 5 % a frame a fill takes 20 frames. The first already shows 5 %, so the full
                // bar is seen 19 frames later, with the hand 20 times 10 = 200 points down.
                EXPECT_EQ(frame - fillStart, 19) << "fill " << fills;
                EXPECT_NEAR(hand()->getPositionY(), handStartY - 200, 0.01f) << "fill " << fills;
            }
            lastPercent = percent;
        }
        EXPECT_FALSE(room()->isHintRunning());
        EXPECT_EQ(fills, c.fills);
        // Four in both cases, so after a touch this number is no count of the fills that were
        // shown.
        EXPECT_EQ(room()->getGuideRuns(), 4);
        play.advance(0.6);
        EXPECT_EQ(bar()->getOpacity(), 0);
        EXPECT_EQ(hand()->getOpacity(), 0);
    }
}

// Touches the HUD takes also reach the room's move hook: they must not
// spin the stone.
TEST_F(PintuTest, ATouchTheHudTakesDoesNotSpinTheStone) {
    room()->rotationStart();
    // Leaves the remembered touch point at the empty spot. If the HUD's touch were measured from
    // there, the long step would turn the stone visibly.
    play.tap(emptyPoint());  // the last touch is now far from the HUD
    ASSERT_NE(hud(), nullptr);
    ASSERT_NE(hud()->menuToggle.get(), nullptr);
    eng::Vec2 p = centre(hud()->menuToggle.get());
    play.touchDown(p);
    play.touchMove(p + eng::Vec2(0, -60));
    play.touchUp(p + eng::Vec2(0, -60));
    play.advanceFrames(3);
    EXPECT_FLOAT_EQ(room()->getStone()->getRotation(), 0.0f);
    EXPECT_FALSE(room()->isCoasting());
}

TEST_F(PintuTest, LeavingTheRoomForgetsIt) {
    room()->rotationStart();
    play.tap(emptyPoint());
    ASSERT_NE(room()->getCircle(), nullptr);
    eng::Ref<UI_pintu> kept(room());  // alive, but off the stage
    UpdateLayer::setLoading(1, 0);
    ASSERT_TRUE(waitFor([] { return GameScene::_houseIndex == 1 && !host()->isSwitching; }, 2.0));
    EXPECT_FALSE(kept->isRunning());
    // The room object still exists here, so the cleared instance and the dropped burst must come
    // from leaving the stage, not from the destructor.
    EXPECT_EQ(UI_pintu::pintuInstance.get(), nullptr);
    EXPECT_EQ(kept->getCircle(), nullptr);
}

}  // namespace
