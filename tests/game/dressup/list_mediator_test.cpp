// ListMediator played with real touches: cell sizes, taps and scrolls, the
// drag-out thresholds of both orientations, disabled moves, the slides, and
// the touches that must never leave an image lifted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "game/dressup/list_test_support.h"
#include "game/framework/game_test_env.h"
#include "state/GameData.h"
#include "support/play_harness.h"

namespace {

using Events = std::vector<std::string>;

constexpr eng::Vec2 kListAt{100, 100};
// Tests that scroll build more than fits: 8 cells of 100 make 800 in this 400 high view, and 6
// across make 600 in the 400 wide one, which leaves 400 and 200 points of travel.
constexpr eng::Size kVerticalView{200, 400};
constexpr eng::Size kHorizontalView{400, 150};

// Each test builds lists into a running scene, plays touches on them through the harness and reads
// back what the icons reported to the shared room.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lifted image is recorded in statics of GameOther, which outlive the fixture, so the
        // state is reset before and after each test.
        resetListLift();
        play.runScene(eng::Scene::create());
        room = ListProbeRoom::create();
    }
    void TearDown() override { resetListLift(); }

    // `count` icons of W x H (the icon's own size: the picture is 30 shorter).
    ListMediator* build(int count, bool vertical, bool cellTouchMode, float iconW = 80, float iconH = 80) {
        std::vector<ListIconMediator*> icons;
        for (int i = 0; i < count; ++i) {
            const std::string name = "_item" + std::to_string(i) + ".png";
            GameListIconMediator* icon = GameListIconMediator::initSprite(
                i, listTemplate(name, static_cast<int>(iconW), static_cast<int>(iconH) - 30), "", "", "");
            icon->setparentNode(room.get());
            icons.push_back(icon);
        }
        ListMediator* list = ListMediator::create();
        list->setListView(icons, vertical, vertical ? kVerticalView : kHorizontalView, cellTouchMode);
        list->setPosition(kListAt);
        play.getRunningScene()->addChild(list, 0, 100);
        return list;
    }
    static eng::Vec2 cellCentre(ListMediator* list, long idx) {
        eng::TableViewCell* cell = list->tableView->cellAtIndex(idx);
        // A cell scrolled out of the view is not in use and gives null. ASSERT_ cannot be used in
        // a function that returns a value, so the failure is recorded and the touch goes to the
        // origin.
        if (!cell) {
            ADD_FAILURE() << "cell " << idx << " is not in use";
            return {};
        }
        const eng::Size& s = cell->getContentSize();
        return cell->convertToWorldSpace({s.width / 2, s.height / 2});
    }
    // 10 points inside the bottom edge of a cell (the middle across): a
    // finger there can move up 60 and stay inside the view.
    static eng::Vec2 nearBottom(ListMediator* list, long idx) {
        eng::TableViewCell* cell = list->tableView->cellAtIndex(idx);
        if (!cell) {
            ADD_FAILURE() << "cell " << idx << " is not in use";
            return {};
        }
        return cell->convertToWorldSpace({cell->getContentSize().width / 2, 10});
    }
    // Looks the icon up in `icons`, not in the cells, so it also works while the icon's cell is
    // out of use. The cast is unchecked and holds because the tests here put only
    // GameListIconMediator into their lists.
    static eng::Sprite* image(ListMediator* list, size_t idx) {
        return static_cast<GameListIconMediator*>(list->icons[idx].get())->getItemImage();
    }
    // Down at `from`, one frame, one move by `by`, one frame, up there.
    void stroke(eng::Vec2 from, eng::Vec2 by) {
        play.touchDown(from);
        play.advanceFrames(1);
        play.touchMove(from + by);
        play.advanceFrames(1);
        // Read while the finger is still down, so whatever the release does to the offset stays
        // out of the measurement. A horizontal list pulled 50 to the right from its start, for
        // example, is beyond its range at this moment.
        offsetBeforeUp = lastList ? lastList->tableView->getContentOffset() : eng::Vec2();
        play.touchUp(from + by);
    }
    // Both records have to be empty: a cleared node with an entry left in the frame map still
    // counts as lifted.
    static bool nothingLifted() {
        return GameOther::listTouchingNode.get() == nullptr && GameOther::listSpriteFrameMap.empty();
    }

    eng::test::PlayHarness play;
    GameTestEnv env;
    // The room is never added to the scene, so this reference is what keeps it alive while the
    // icons report to it.
    eng::Ref<ListProbeRoom> room;
    ListMediator* lastList = nullptr;
    eng::Vec2 offsetBeforeUp;
};

// Along the list a cell is the larger of 100 and the icon's length, so 80 gives 100 and 140 stays
// 140. Across the list it takes the view's size, 200 or 150.
TEST_F(ListTest, CellsAreAtLeast100LongAndHoldTheirIconInTheMiddle) {
    struct Case {
        const char* what;
        bool vertical;
        float iconW, iconH;
        eng::Size cell;
    };
    const Case cases[] = {
        {"vertical, short icons", true, 80, 80, {200, 100}},
        {"vertical, tall icons", true, 80, 140, {200, 140}},
        {"horizontal, narrow icons", false, 80, 80, {100, 150}},
        {"horizontal, wide icons", false, 160, 80, {160, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListMediator* list = build(3, c.vertical, false, c.iconW, c.iconH);
        EXPECT_EQ(list->getContentSize(), c.vertical ? kVerticalView : kHorizontalView);
        EXPECT_EQ(list->numberOfCellsInTableView(list->tableView.get()), 3);
        EXPECT_EQ(list->tableCellSizeForIndex(list->tableView.get(), 1), c.cell);
        // With three icons the valid indexes are 0 to 2, so -1 and 3 lie just outside on either
        // side and must give an empty size.
        EXPECT_EQ(list->tableCellSizeForIndex(list->tableView.get(), -1), eng::Size());
        EXPECT_EQ(list->tableCellSizeForIndex(list->tableView.get(), 3), eng::Size());
        eng::TableViewCell* cell = list->tableView->cellAtIndex(0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getContentSize(), c.cell);
        EXPECT_EQ(list->icons[0]->getParent(), cell);
        // Both centres are compared in world space, so the offsets of the picture in its icon and
        // of the icon in its cell are checked together.
        const eng::Vec2 centre = image(list, 0)->convertToWorldSpace(
            {image(list, 0)->getContentSize().width / 2, image(list, 0)->getContentSize().height / 2});
        EXPECT_EQ(centre, cellCentre(list, 0));
        list->removeFromParent();
    }
}

TEST_F(ListTest, TapListReportsTapsButNotScrolls) {
    ListMediator* list = lastList = build(8, true, false);
    const eng::Vec2 second = nearBottom(list, 1);
    play.tap(second);
    EXPECT_EQ(room->events, (Events{"click:1"}));
    EXPECT_EQ(room->images.back(), image(list, 1));
    EXPECT_TRUE(nothingLifted());  // a tap list lifts nothing

    room->events.clear();
    const eng::Vec2 before = list->tableView->getContentOffset();
    // The finger goes from 210 to 270 in the view and so never leaves the band of 200 to 300 where
    // it pressed. It is the scroll that must suppress the click, not a change of cell.
    stroke(second, {0, 60});
    EXPECT_FLOAT_EQ(offsetBeforeUp.y - before.y, 60.0f);
    EXPECT_TRUE(room->events.empty());
}

struct DragOutCase {
    const char* what;
    eng::Vec2 move;
    bool dragOut;
    float scrolled;  // along the list, before the finger lifts
};

// Expects the stroke to have begun on icon 0. One move must yield both the begin and the move
// event, and a drag-out ends without a click. Either way the image has to be visible again once
// the finger is up.
void expectDragOut(const DragOutCase& c, const Events& events, bool imageVisible) {
    if (c.dragOut) {
        EXPECT_EQ(events, (Events{"lift:0", "begin:0", "move:0", "end:0"}));
    } else {
        // No drag-out: the touch that lifted the icon ends as its click.
        EXPECT_EQ(events, (Events{"lift:0", "click:0"}));
    }
    EXPECT_TRUE(imageVisible);
}

TEST_F(ListTest, VerticalListDragsOutSidewaysMovesAndScrollsTheRest) {
    // A drag-out needs more than 50 whole points sideways, in either direction, while the move
    // along the list stays small: 51 with 49 up drags out, 60 with 60 up scrolls. 50.9 counts as
    // 50 and is not enough, and its 5 points up are too few to scroll.
    const DragOutCase cases[] = {
        {"60 sideways, 20 up", {60, 20}, true, 0},
        {"60 sideways, 20 down", {-60, -20}, true, 0},
        {"51 sideways, 49 up", {51, 49}, true, 0},
        {"60 sideways, 60 up", {60, 60}, false, 60},
        {"exactly 50 sideways", {50, 0}, false, 0},
        {"50.9 sideways (whole points)", {50.9f, 5}, false, 0},
    };
    for (const DragOutCase& c : cases) {
        SCOPED_TRACE(c.what);
        room->events.clear();
        ListMediator* list = lastList = build(8, true, true);
        const eng::Vec2 before = list->tableView->getContentOffset();
        stroke(nearBottom(list, 0), c.move);
        expectDragOut(c, room->summary(), image(list, 0)->isVisible());
        EXPECT_FLOAT_EQ(offsetBeforeUp.y - before.y, c.scrolled);
        EXPECT_TRUE(nothingLifted());
        // The next case builds its list on the same spot, so this one has to go or it would lie
        // under the same finger.
        list->removeFromParent();
    }
}

TEST_F(ListTest, HorizontalListDragsOutUpwardMoves) {
    // Here the drag-out is upward only and needs more than 10 points: 11 up is enough, 10 up or 11
    // down is not. Sideways is the scroll direction, so 49 still allows the drag-out while 50
    // turns the stroke into a scroll of 50.
    const DragOutCase cases[] = {
        {"5 sideways, 11 up", {5, 11}, true, 0},
        {"49 sideways, 20 up", {49, 20}, true, 0},
        {"11 down", {0, -11}, false, 0},
        {"exactly 10 up", {5, 10}, false, 0},
        {"50 sideways, 20 up", {50, 20}, false, 50},
    };
    for (const DragOutCase& c : cases) {
        SCOPED_TRACE(c.what);
        room->events.clear();
        ListMediator* list = lastList = build(6, false, true);
        const eng::Vec2 before = list->tableView->getContentOffset();
        stroke(cellCentre(list, 0), c.move);
        expectDragOut(c, room->summary(), image(list, 0)->isVisible());
        EXPECT_FLOAT_EQ(offsetBeforeUp.x - before.x, c.scrolled);
        EXPECT_TRUE(nothingLifted());
        list->removeFromParent();
    }
}

TEST_F(ListTest, WhileMovesAreOffTheListNeitherScrollsNorDragsOutButTaps) {
    for (bool cellTouchMode : {false, true}) {
        SCOPED_TRACE(cellTouchMode ? "cell-touch list" : "tap list");
        room->events.clear();
        ListMediator* list = lastList = build(8, true, cellTouchMode);
        list->tableView->setMoveEnabled(false);
        const eng::Vec2 before = list->tableView->getContentOffset();
        // With moves on, this stroke would drag out of a cell-touch list and the next one would
        // scroll either kind. With moves off both must leave the offset alone and end as plain
        // clicks, even on the tap list, where a scrolled touch otherwise reports nothing.
        stroke(nearBottom(list, 0), {60, 20});
        EXPECT_EQ(offsetBeforeUp, before);
        stroke(nearBottom(list, 0), {0, 60});
        EXPECT_EQ(offsetBeforeUp, before);
        EXPECT_EQ(room->events, cellTouchMode ? (Events{"lift:0", "click:0", "lift:0", "click:0"})
                                              : (Events{"click:0", "click:0"}));
        EXPECT_TRUE(nothingLifted());
        list->removeFromParent();
    }
}

TEST_F(ListTest, CellTouchListReportsAScrolledTouchToTheIconItBeganOn) {
    for (bool otherLifted : {false, true}) {
        SCOPED_TRACE(otherLifted ? "another list holds the lifted image" : "nothing else lifted");
        ListMediator* list = lastList = build(8, true, true);
        ListMediator* other = build(2, true, true);
        // The first list is 200 wide from x 100, so at x 400 the second one is clear of it and of
        // the stroke.
        other->setPosition(400, 100);
        // With another image lifted this touch lifts nothing, and so it is
        // no click either.
        if (otherLifted) static_cast<GameListIconMediator*>(other->icons[1].get())->onTouchBegan(nullptr);
        // Cleared after the direct onTouchBegan above, so the other icon's own lift is not counted
        // among the events of the stroke.
        room->events.clear();
        stroke(nearBottom(list, 0), {0, 60});
        EXPECT_FLOAT_EQ(offsetBeforeUp.y - list->getListMinContentOffset().y, 60.0f);
        EXPECT_EQ(room->events, otherLifted ? Events{} : (Events{"lift:0", "click:0"}));
        // The stroke on the first list must not take over or release the image that the other list
        // holds.
        EXPECT_EQ(GameOther::listTouchingNode.get(), otherLifted ? image(other, 1) : nullptr);
        // The direct onTouchBegan has no matching end, so its lift has to be cleared by hand.
        resetListLift();
        list->removeFromParent();
        other->removeFromParent();
    }
}

TEST_F(ListTest, SecondFingerOnAnotherListLiftsNothingAndLeavesTheFirstLift) {
    ListMediator* a = build(3, true, true);
    ListMediator* b = build(3, true, true);
    b->setPosition(400, 100);
    play.touchDown(cellCentre(a, 0));
    play.advanceFrames(1);
    // Sent to the host under its own id, 1, so it is a separate touch while the first finger is
    // still down. Its release must neither click nor clear the lift that belongs to list a.
    play.host().touchBegan(1, cellCentre(b, 1));
    play.advanceFrames(1);
    play.host().touchEnded(1, cellCentre(b, 1));
    EXPECT_EQ(room->events, (Events{"lift:0"}));
    EXPECT_EQ(GameOther::listTouchingNode.get(), image(a, 0));
    play.touchUp(cellCentre(a, 0));
    EXPECT_EQ(room->events, (Events{"lift:0", "click:0"}));
    EXPECT_TRUE(nothingLifted());
}

TEST_F(ListTest, NoTouchLeavesAnImageLifted) {
    // What happens to the list between the last move and the end of the touch.
    enum class Meanwhile { Nothing, Reload, Remove };
    struct Case {
        const char* what;
        eng::Vec2 move;  // before the touch goes
        Meanwhile meanwhile;
        bool cancel;  // cancelled instead of lifted
        Events events;
    };
    const Case cases[] = {
        // A cancelled drag-out ends like a released one, so the activity
        // drops its copy.
        {"drag-out cancelled", {60, 0}, Meanwhile::Nothing, true, {"lift:0", "begin:0", "move:0", "end:0"}},
        {"lifted, then cancelled", {0, 0}, Meanwhile::Nothing, true, {"lift:0"}},
        // The list slides into view (a reload) under the finger: the cell the
        // touch began on is recycled, and the tap names no icon.
        {"list reloaded", {0, 20}, Meanwhile::Reload, false, {"lift:0"}},
        {"list removed", {0, 0}, Meanwhile::Remove, false, {"lift:0"}},
        {"list removed during a drag-out", {60, 0}, Meanwhile::Remove, false, {"lift:0", "begin:0", "move:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room->events.clear();
        ListMediator* list = build(8, true, true);
        // Keeps the image alive after its list is removed, so that its visibility and z order can
        // still be checked below.
        eng::Ref<eng::Sprite> lifted(image(list, 0));
        const eng::Vec2 from = nearBottom(list, 0);
        play.touchDown(from);
        play.advanceFrames(1);
        play.touchMove(from + c.move);
        play.advanceFrames(1);
        // The slide first jumps to the far end, where cells 4 to 7 fill the view and cell 0 is out
        // of use. The finger is then over cell 4, which is not where the touch began, so no click
        // may follow.
        if (c.meanwhile == Meanwhile::Reload) list->runEndSlideStart();
        if (c.meanwhile == Meanwhile::Remove) list->removeFromParent();
        if (c.cancel) {
            play.touchCancel();
        } else {
            play.touchUp(from + c.move);
        }
        EXPECT_EQ(room->summary(), c.events);
        EXPECT_TRUE(nothingLifted());
        EXPECT_TRUE(lifted->isVisible());
        EXPECT_EQ(lifted->getLocalZOrder(), GameListIconMediator::kRestoredZ);
        // After Remove the list may already be gone, so the raw pointer must not be used again.
        if (c.meanwhile != Meanwhile::Remove) list->removeFromParent();
        play.advance(0.5);
    }
}

TEST_F(ListTest, CellsOfNoIconAreIgnored) {
    ListMediator* list = build(2, true, true);
    // With two icons only 0 and 1 are valid. The callbacks are called directly with a null touch,
    // so they have to turn the cell down before they look at the touch; a null cell gets the same
    // treatment.
    for (long idx : {-1L, 2L, 50L}) {
        SCOPED_TRACE(idx);
        eng::TableViewCell* cell = eng::TableViewCell::create();
        cell->setIdx(idx);
        list->tableCellTouchBegan(list->tableView.get(), cell, nullptr);
        list->scrollOnTouchBegin(list->tableView.get(), cell, nullptr);
        list->scrollOnTouchMoved(list->tableView.get(), cell, nullptr);
        list->scrollOnTouchEnd(list->tableView.get(), cell, nullptr);
        list->tableCellTouched(list->tableView.get(), cell, nullptr);
        list->tableCellTouched(list->tableView.get(), nullptr, nullptr);
    }
    EXPECT_TRUE(room->events.empty());
    EXPECT_TRUE(nothingLifted());
}

TEST_F(ListTest, SlidesShowTheFarEndThenTheStart) {
    // 8 cells of 100 in a 400 view, top-down: the start is offset -400.
    ListMediator* list = build(8, true, false);
    eng::TableView* table = list->tableView.get();
    EXPECT_EQ(list->getListMinContentOffset(), eng::Vec2(0, -400));
    EXPECT_EQ(list->getListMaxContentOffset(), eng::Vec2(0, 0));
    EXPECT_NE(table->cellAtIndex(0), nullptr);  // built showing its start

    // Checked without advancing time: this is a jump, not an animation.
    list->runSlideEnd({0, 400});
    EXPECT_EQ(table->getContentOffset(), eng::Vec2(0, 0));
    EXPECT_NE(table->cellAtIndex(7), nullptr);
    EXPECT_EQ(table->cellAtIndex(0), nullptr);

    // Starts from the far end and animates back, so the offset is still 0 right after the call
    // while an action already runs on the container. The slide is under way at 0.25 seconds and
    // over by 0.55.
    list->runEndSlideStart();
    EXPECT_EQ(table->getContentOffset(), eng::Vec2(0, 0));
    EXPECT_GT(table->getContainer()->getNumberOfRunningActions(), 0);
    play.advance(0.25);
    EXPECT_LT(table->getContentOffset().y, 0.0f);
    EXPECT_GT(table->getContentOffset().y, -400.0f);
    play.advance(0.3);
    EXPECT_EQ(table->getContentOffset(), eng::Vec2(0, -400));
    EXPECT_EQ(table->getContainer()->getNumberOfRunningActions(), 0);
    EXPECT_NE(table->cellAtIndex(0), nullptr);
    // Icon 0 lost its cell at the far end, so it must have been attached again to the cell that
    // now shows index 0.
    EXPECT_EQ(list->icons[0]->getParent(), table->cellAtIndex(0));

    list->runStartSlideEnd(1.0f);
    EXPECT_EQ(table->getContentOffset(), eng::Vec2(0, -400));
    play.advance(1.05);
    EXPECT_EQ(table->getContentOffset(), eng::Vec2(0, 0));

    // A horizontal list's far end is its minimum offset.
    ListMediator* across = build(6, false, false);
    across->runSlideEnd({0, 0});
    EXPECT_EQ(across->tableView->getContentOffset(), eng::Vec2(-200, 0));
    EXPECT_EQ(across->getListMinContentOffset(), eng::Vec2(-200, 0));
}

TEST_F(ListTest, AListWithoutTableViewRefusesSlides) {
    ListMediator* list = ListMediator::create();
    // The warning counter may already hold earlier warnings, so only the difference counts: one
    // for each of the three refused slides.
    const int before = eng::warningCount();
    list->runEndSlideStart();
    list->runStartSlideEnd(1.0f);
    list->runSlideEnd({0, 0});
    EXPECT_EQ(eng::warningCount() - before, 3);
    EXPECT_EQ(list->getListMinContentOffset(), eng::Vec2());
    EXPECT_EQ(list->numberOfCellsInTableView(nullptr), 0);
}

TEST_F(ListTest, SetListViewSkipsNullIconsAndReplacesItsTableView) {
    std::vector<ListIconMediator*> icons = {
        GameListIconMediator::initSprite(0, listTemplate("_a.png", 80, 50), "", "", ""), nullptr,
        GameListIconMediator::initSprite(1, listTemplate("_b.png", 80, 50), "", "", "")};
    ListMediator* list = ListMediator::create();
    play.getRunningScene()->addChild(list);
    const int before = eng::warningCount();
    list->setListView(icons, true, kVerticalView, false);
    EXPECT_EQ(eng::warningCount() - before, 1);
    // The null entry leaves no gap: the icon after it moves up to position 1, which matches the
    // index it was created with.
    ASSERT_EQ(list->icons.size(), 2u);
    eng::TableView* first = list->tableView.get();
    EXPECT_TRUE(first->isMoveEnabled());
    EXPECT_FALSE(first->isCellTouchMode());
    EXPECT_EQ(first->getVerticalFillOrder(), eng::VerticalFillOrder::TopDown);
    EXPECT_EQ(first->getDirection(), eng::ScrollDirection::Vertical);

    // The icon passed in already belongs to the list and sits in the old table. It has to survive
    // the replacement and end up in a cell of the new table, and the old table must not stay
    // behind as a second child.
    list->setListView({icons[2]}, false, kHorizontalView, true);
    EXPECT_EQ(list->getChildrenCount(), 1u);
    EXPECT_NE(list->tableView.get(), first);
    EXPECT_EQ(list->tableView->getDirection(), eng::ScrollDirection::Horizontal);
    EXPECT_TRUE(list->tableView->isCellTouchMode());
    EXPECT_EQ(list->icons[0]->getParent(), list->tableView->cellAtIndex(0));
}

TEST_F(ListTest, IconsLiveAsLongAsTheListOrTheStoreHoldsThem) {
    ListMediator* list = build(3, true, false);
    // Weak references do not keep the icons alive, so they show when the last owner lets go. Icon
    // 0 is also put in the GameData store, while icon 1 is left to the list.
    eng::WeakRef<ListIconMediator> kept(list->icons[0].get());
    eng::WeakRef<ListIconMediator> dropped(list->icons[1].get());
    GameData::getInstance()->listIconNodes.push_back(list->icons[0].get());
    list->removeFromParent();
    play.advanceFrames(1);
    EXPECT_EQ(dropped.get(), nullptr);
    EXPECT_NE(kept.get(), nullptr);
    // The store was the last owner, so the icon is gone at once, without another frame. Emptying
    // it also keeps the icon from reaching later tests through the singleton.
    GameData::getInstance()->listIconNodes.clear();
    EXPECT_EQ(kept.get(), nullptr);
}

}  // namespace
