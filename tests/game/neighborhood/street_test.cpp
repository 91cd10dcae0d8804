// The street (house 1) in the room host on the real pack: the reveal, the
// draw of a neighbour's room and its odds, the drift, the parallax, the
// saved position and the touches that must enter no room.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/input/touch.h"
#include "game/shell/rooms_fixture.h"
#include "neighborhood/StreetHouseChoice.h"
#include "neighborhood/StreetMediator.h"
#include "neighborhood/UI_qiuqian.h"

namespace {

// Runs the street in the room host and reads it through the table view that scrolls it. What the
// street finds on entering comes from GameData, so tests set the neighbours' states there before
// start() or switchTo(1). The static helpers look the room up again on each call and need the
// street to be the current activity.
class StreetTest : public RoomsTest {
protected:
    // Null when another room is up, which is why tests assert on it before using table() or
    // offsetX().
    static StreetMediator* street() { return dynamic_cast<StreetMediator*>(activity()); }
    static eng::TableView* table() { return street()->getTableView(); }
    static float offsetX() { return table()->getContentOffset().x; }
    static GameData* data() { return GameData::getInstance(); }
    // The street with neighbour 1 already shown (no reveal, it drifts).
    void startOpen() {
        // Has to come before start(), because the street chooses on entering whether there is a
        // neighbour to reveal, and a reveal would hold back the drift.
        GameData::getInstance()->setIsNeighborOpen1(kNeighbourOpen);
        start(1);
        play.advanceFrames(1);
        ASSERT_NE(street(), nullptr);
        ASSERT_FALSE(street()->isRevealing());
    }
    void dragBy(const eng::Vec2& from, float dx) { play.drag(from, from + eng::Vec2(dx, 0), 10); }
    // Puts the street at `x` at once, its drift stopped.
    static void scrollTo(float x) {
        // In this flag true means that the drift is stopped. Stopping the table as well ends a
        // step in progress, which could otherwise carry the street away from x.
        street()->setIsAutoStreet(true);
        table()->stopScrolling();
        table()->setContentOffset({x, 0});
    }
};

TEST_F(StreetTest, TheDrawsBandsMoveFromTheHallTowardsTheRooms) {
    struct Case {
        int affection;
        int r;
        StreetBand band;
    };
    // The pairs sit on both sides of each border. At affection 0 the Hall takes r 0 to 49, the
    // Middle 50 to 73 and the Top 74 to 99. At 96 the borders move to 2 and 50, and at 98 to 1 and
    // 51, which leaves the Hall a single draw.
    const Case cases[] = {
        {0, 0, StreetBand::Hall},    {0, 49, StreetBand::Hall},   {0, 50, StreetBand::Middle},
        {0, 73, StreetBand::Middle}, {0, 74, StreetBand::Top},    {0, 99, StreetBand::Top},
        {96, 1, StreetBand::Hall},   {96, 2, StreetBand::Middle}, {96, 49, StreetBand::Middle},
        {96, 50, StreetBand::Top},   {98, 0, StreetBand::Hall},   {98, 1, StreetBand::Middle},
        {98, 50, StreetBand::Middle}, {98, 51, StreetBand::Top},  {500, 51, StreetBand::Top},
    };
    // The function takes the draw first and the affection second, the reverse of the order in the
    // table.
    for (const Case& c : cases)
        EXPECT_EQ(streetBandOf(c.r, c.affection), c.band) << "Y " << c.affection << " r " << c.r;
    // One row for each neighbour, with columns Hall, Middle and Top: neighbour 2 in the Middle
    // band is rooms[1][1], house 17.
    const int rooms[3][3] = {{12, 11, 7}, {13, 17, 10}, {14, 9, 6}};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(streetHouseOf(k, StreetBand::Hall), rooms[k - 1][0]);
        EXPECT_EQ(streetHouseOf(k, StreetBand::Middle), rooms[k - 1][1]);
        EXPECT_EQ(streetHouseOf(k, StreetBand::Top), rooms[k - 1][2]);
    }
    // Neighbours are numbered 1 to 3; the numbers just outside on either side give house 0, which
    // stands for no room.
    EXPECT_EQ(streetHouseOf(0, StreetBand::Hall), 0);
    EXPECT_EQ(streetHouseOf(4, StreetBand::Top), 0);
}

TEST_F(StreetTest, TheFirstVisitRevealsVadudsHouseAndTapsWaitForIt) {
    // The rest depends on this starting state: only a neighbour that is unlocked but not yet seen
    // gets a reveal.
    ASSERT_EQ(data()->getIsNeighborOpen1(), kNeighbourUnlockedUnseen);
    start(1);
    play.advanceFrames(1);
    ASSERT_NE(street(), nullptr);
    EXPECT_EQ(StreetMediator::streetMediatorInstance.get(), street());
    // Recorded as open as soon as the reveal begins, not when it ends.
    EXPECT_EQ(data()->getIsNeighborOpen1(), kNeighbourOpen);
    EXPECT_EQ(street()->getRevealedHouse(), 1);
    EXPECT_TRUE(street()->isRevealing());
    EXPECT_TRUE(street()->getIsAutoStreet()) << "a reveal stops the drift";
    eng::Node* layout = street()->getStreetLayout();
    // Covers are indexed by neighbour number minus one. For neighbour 1 the ring and the padlock
    // are the first two children of the lock group.
    eng::Node* cover = layout->getChildByName("heibaifangzi")->getChildren()[0].get();
    eng::Node* ring = layout->getChildByName("suoding")->getChildren()[0].get();
    eng::Node* padlock = layout->getChildByName("suoding")->getChildren()[1].get();
    EXPECT_TRUE(cover->isVisible() && ring->isVisible() && padlock->isVisible());
    // The house is brought to the middle of the window.
    EXPECT_NEAR(eng::test::PlayHarness::worldCenter(street()->getHouseArea(1)).x, 384, 1.0f);
    // Still locked ones keep their covers.
    EXPECT_TRUE(layout->getChildByName("heibaifangzi")->getChildren()[1]->isVisible());

    tapNode(street()->getHouseArea(1));
    EXPECT_FALSE(host()->isSwitching) << "taps wait for the padlock";
    // Touches come back before the picture is finished: the reveal counts as over here, while the
    // shrinking lock and the fading cover need the next 0.6 s.
    play.advance(1.05);
    EXPECT_FALSE(street()->isRevealing());
    play.advance(0.6);
    EXPECT_FLOAT_EQ(padlock->getScale(), 0.0f);
    EXPECT_FLOAT_EQ(ring->getScale(), 0.0f);
    EXPECT_EQ(cover->getOpacity(), 0);

    // A locked neighbour needs affection: the alert says so, nothing switches.
    tapNode(street()->getHouseArea(3));
    EXPECT_FALSE(host()->isSwitching);
    EXPECT_TRUE(hud()->alertNode->isVisible());
    // The alert gets time to come up before the tap that closes it, and time to go before house 1
    // is tapped.
    play.advance(0.6);
    play.tap({384, 100});  // closes the alert
    play.advance(0.4);
    // The open one leads into one of its rooms, once.
    const int clicks = effectsPlayed("UIIn.mp3");
    tapNode(street()->getHouseArea(1));
    ASSERT_TRUE(host()->isSwitching);
    // The house index already names the new room while the switch is still running. The draw is
    // random, so any of neighbour 1's three rooms is right.
    const int room = GameScene::_houseIndex;
    EXPECT_TRUE(room == 12 || room == 11 || room == 7) << room;
    EXPECT_FALSE(hud()->isVisible());
    EXPECT_EQ(effectsPlayed("UIIn.mp3"), clicks + 1);
    // A second tap during the switch must neither draw another room nor play the sound again.
    tapNode(street()->getHouseArea(1));
    EXPECT_EQ(GameScene::_houseIndex, room);
    EXPECT_EQ(effectsPlayed("UIIn.mp3"), clicks + 1);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(StreetTest, TwoNeighboursUnlockedAreRevealedOnTwoVisits) {
    // With neighbour 1 already open, two candidates remain. The lower number is revealed first,
    // and neighbour 3 has to stay unseen until the next visit.
    data()->setIsNeighborOpen1(kNeighbourOpen);
    data()->setIsNeighborOpen2(kNeighbourUnlockedUnseen);
    data()->setIsNeighborOpen3(kNeighbourUnlockedUnseen);
    start(1);
    play.advanceFrames(1);
    EXPECT_EQ(street()->getRevealedHouse(), 2);
    EXPECT_EQ(data()->getIsNeighborOpen3(), kNeighbourUnlockedUnseen);
    EXPECT_NEAR(eng::test::PlayHarness::worldCenter(street()->getHouseArea(2)).x, 384, 1.0f);
    eng::Node* covers = street()->getStreetLayout()->getChildByName("heibaifangzi");
    EXPECT_FALSE(covers->getChildren()[0]->isVisible()) << "house 1 was open before";
    switchTo(15);
    switchTo(1);
    play.advanceFrames(1);
    EXPECT_EQ(street()->getRevealedHouse(), 3);
    EXPECT_EQ(data()->getIsNeighborOpen3(), kNeighbourOpen);
    // Looked up again because the switch built a new street; the earlier pointer belongs to the
    // one that was left.
    covers = street()->getStreetLayout()->getChildByName("heibaifangzi");
    EXPECT_FALSE(covers->getChildren()[1]->isVisible());
    EXPECT_TRUE(covers->getChildren()[2]->isVisible()) << "the cover being revealed stays until it fades";
}

// A seeded run of many taps on each open house: the rooms come up with the
// shares the draw gives at each affection.
TEST_F(StreetTest, ManyTapsLandInTheRoomsWithTheDrawsShares) {
    struct Band {
        int affection;
        int hall, middle, top;  // of 100 draws
    };
    // Each row adds up to 100 and follows from the borders: at affection 98 the Hall has r 0, the
    // Middle r 1 to 50 and the Top r 51 to 99, hence 1, 50 and 49.
    const Band bands[] = {{0, 50, 24, 26}, {50, 25, 37, 38}, {98, 1, 50, 49}};
    const int rooms[3][3] = {{12, 11, 7}, {13, 17, 10}, {14, 9, 6}};
    constexpr int kTaps = 600;
    // All three are opened before the street starts, so no reveal gets in the way of the taps.
    for (int k = 1; k <= 3; ++k) setNeighbourState(k, kNeighbourOpen);
    start(1);
    for (const Band& b : bands) {
        data()->setYoushanduCount(b.affection);
        // The distance of the loop's reference from the array's start is 0, 1 or 2, so the row
        // with affection 50 is played on neighbour 2.
        const int k = 1 + static_cast<int>(&b - bands);  // a different house at each affection
        std::map<int, int> landed;
        for (int i = 0; i < kTaps; ++i) {
            // Every tap ends in some room, so the street has to be entered again before the next
            // one. Only the very first tap finds it already there.
            if (GameScene::_houseIndex != 1 || host()->isSwitching) switchTo(1);
            play.advanceFrames(1);
            ASSERT_NE(street(), nullptr);
            // Shifts the street by the distance between the house and x 384: a house at 900 with
            // an offset of -200 needs -716. The lower limit keeps the street from being pulled
            // past its far end, in which case the house stays off centre and is tapped where it
            // is.
            table()->setContentOffset({std::max(table()->getMinContainerOffset().x,
                                                384 - eng::test::PlayHarness::worldCenter(street()->getHouseArea(k)).x +
                                                    offsetX()),
                                       0});
            tapNode(street()->getHouseArea(k));
            ASSERT_TRUE(host()->isSwitching) << "tap " << i;
            ++landed[GameScene::_houseIndex];
            ASSERT_TRUE(waitFor([] { return !host()->isSwitching; }, 1.0));
        }
        const int expected[3] = {b.hall, b.middle, b.top};
        std::printf("affection %d, neighbour %d, %d taps:", b.affection, k, kTaps);
        for (int j = 0; j < 3; ++j) {
            const int room = rooms[k - 1][j];
            const double share = expected[j] / 100.0;
            const double mean = kTaps * share;
            // The spread of a count of independent draws. For a share of 50 % the mean is 300 and
            // sd about 12.2, so some 50 either way is accepted; for 1 % the mean is 6 and about
            // 10.7 is accepted. The extra 1 gives small counts a little room.
            const double sd = std::sqrt(kTaps * share * (1 - share));
            std::printf(" house %d %d (expected %.0f)", room, landed[room], mean);
            EXPECT_NEAR(landed[room], mean, 4 * sd + 1) << "affection " << b.affection << " house " << room;
        }
        std::printf("\n");
        // Together the three rooms must account for all taps, so none led to a room outside the
        // neighbour's row.
        EXPECT_EQ(landed[rooms[k - 1][0]] + landed[rooms[k - 1][1]] + landed[rooms[k - 1][2]], kTaps);
    }
}

TEST_F(StreetTest, TheStreetDriftsLeftUntilItsFarEndThenStops) {
    startOpen();
    const float start = offsetX();
    play.advance(1.0);
    // Drifting left makes the offset smaller, so the far end is the table's minimum offset.
    EXPECT_NEAR(offsetX(), start - 50, 6) << "50 points a second";
    // Near the far end it stops with the end at the window's right edge.
    const float end = table()->getMinContainerOffset().x;
    table()->stopScrolling();  // the step in progress
    // Twelve points before the end take about a quarter of a second at 50 points a second, so the
    // two seconds that follow are ample.
    table()->setContentOffset({end + 12, 0});
    play.advance(2.0);
    // The drift moves in steps, so it may pass the end by one step at most. The second look a
    // second later shows that it really stands still.
    EXPECT_GE(offsetX(), end - StreetMediator::kDriftStep);
    const float stopped = offsetX();
    play.advance(1.0);
    EXPECT_FLOAT_EQ(offsetX(), stopped);
    // The far background follows at a third of the speed.
    EXPECT_FLOAT_EQ(street()->getFarBackground()->getPositionX(), offsetX() / 3);
}

TEST_F(StreetTest, ADragScrollsStopsTheDriftEntersNoHouseAndIsRemembered) {
    startOpen();
    // The drag starts on an open house on purpose: if its release were taken for a tap, the room
    // would switch.
    const eng::Vec2 onHouse = eng::test::PlayHarness::worldCenter(street()->getHouseArea(1));
    const float before = offsetX();
    dragBy(onHouse, -300);
    // Compared before waiting, because the glide after the release can still move the offset.
    EXPECT_FLOAT_EQ(data()->getStreetVec2().x, offsetX()) << "saved when the drag ended";
    ASSERT_TRUE(waitFor([] { return !table()->isScrolling(); }, 3.0)) << "the flick glides to a stop";
    EXPECT_TRUE(street()->getIsAutoStreet()) << "a drag stops the drift as a tap does";
    EXPECT_FALSE(host()->isSwitching) << "a drag that scrolled is no tap";
    EXPECT_LT(offsetX(), before - 200);
    EXPECT_FLOAT_EQ(street()->getFarBackground()->getPositionX(), offsetX() / 3);
    const float left = offsetX();
    play.advance(1.0);
    EXPECT_FLOAT_EQ(offsetX(), left) << "no more drifting";
}

TEST_F(StreetTest, LeavingByTheBackKeyOrTheHudKeepsThePositionForTheNextVisit) {
    for (bool byBackKey : {true, false}) {
        SCOPED_TRACE(byBackKey ? "back key" : "HUD");
        startOpen();
        scrollTo(-700);
        play.advanceFrames(1);
        if (byBackKey)
            play.pressBack();
        else
            tapNode(hud()->nextButton.get());
        // Both ways out lead to house 15, and the offset has to be stored by the time the switch
        // is over.
        ASSERT_TRUE(waitFor([] { return GameScene::_houseIndex == 15 && !host()->isSwitching; }, 1.0));
        EXPECT_FLOAT_EQ(data()->getStreetVec2().x, -700);
        switchTo(1);
        play.advanceFrames(1);
        EXPECT_FLOAT_EQ(offsetX(), -700);
        // A saved place beyond the street (a smaller window last time) is brought back into range.
        data()->setStreetVec2({-90000, 0});
        switchTo(15);
        // Set a second time because leaving the street stores its current offset over the first
        // value. Only what is written while house 15 is up reaches the next visit.
        data()->setStreetVec2({-90000, 0});
        switchTo(1);
        play.advanceFrames(1);
        EXPECT_FLOAT_EQ(offsetX(), table()->getMinContainerOffset().x);
        eng::Director::getInstance()->reset();
    }
}

// A second finger reaches the street's own listener (the table view follows
// one touch). Its end enters a house only when it stayed a tap on it.
TEST_F(StreetTest, TheStreetsOwnListenerEntersNoHouseForADragOrACancel) {
    startOpen();
    StreetMediator* s = street();
    const eng::Vec2 onHouse = eng::test::PlayHarness::worldCenter(s->getHouseArea(1));
    struct Case {
        const char* what;
        float moveBy;  // 0: no move
        bool cancel;
        bool enters;
    };
    // The real tap comes last because it starts a switch; the two cases before it must leave the
    // host at rest. A move of 60 points counts as a drag, one of 3 still as a tap.
    const Case cases[] = {{"dragged", 60, false, false}, {"cancelled", 0, true, false}, {"a tap", 3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The touch is made by hand and passed straight to the handlers, so the table view never
        // sees it and cannot scroll.
        eng::Ref<eng::Touch> touch(eng::Touch::create(1, onHouse));
        ASSERT_TRUE(s->onTouchBegan(touch.get(), nullptr));
        touch->moveTo(onHouse + eng::Vec2(c.moveBy, 0));
        s->onTouchMoved(touch.get(), nullptr);
        if (c.cancel)
            s->onTouchCancelled(touch.get(), nullptr);
        else
            s->onTouchEnded(touch.get(), nullptr);
        EXPECT_EQ(host()->isSwitching, c.enters);
        // The remembered house is dropped after an end and after a cancel alike, so the next touch
        // cannot act on an old one.
        EXPECT_EQ(s->getClickTargetNode(), nullptr);
    }
}

TEST_F(StreetTest, TheCellAskedForAgainKeepsTheStreetLayout) {
    startOpen();
    // A weak reference does not keep the layout alive, so it turns null if a reload destroys the
    // layout.
    eng::WeakRef<eng::Node> layout(street()->getStreetLayout());
    for (int i = 0; i < 3; ++i) {
        // Both calls make the table ask for its cell again. Each time the same layout must end up
        // under whichever cell the table now holds.
        table()->reloadData();
        table()->updateCellAtIndex(0);
        play.advanceFrames(1);
        ASSERT_NE(layout.get(), nullptr);
        ASSERT_NE(table()->cellAtIndex(0), nullptr);
        EXPECT_EQ(layout->getParent(), table()->cellAtIndex(0));
    }
    // The street is one single cell as wide as the whole street, so the table scrolls inside it.
    EXPECT_EQ(street()->tableCellSizeForIndex(table(), 0).width, street()->street);
    // The houses still answer taps.
    scrollTo(0);
    tapNode(street()->getHouseArea(1));
    EXPECT_TRUE(host()->isSwitching);
}

}  // namespace
