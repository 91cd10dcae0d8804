/*
 * Runs table views in a real scene against a recording data source and delegate, and compares
 * offsets, loaded cells and the log of notifications. Touches go through the director's dispatcher
 * and time passes only when a test steps the main loop, so glides, springs and timed scrolls are
 * repeatable. Most expected numbers follow from one rule: the container's offset added to a cell's
 * place in the container gives its place in the view. Later tests cover cell touch mode and
 * dragging a cell out of the list, which compete with scrolling for the same finger movement.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/ui/table_view.h"

namespace {

using namespace eng;

// At this step 30 frames make half a second.
constexpr float kStep = 1.0f / 60;

// Data source and delegate in one (as the game's lists are): fixed cell
// sizes, cells counted as they are made, every notification logged.
struct ListProbe : TableViewDataSource, TableViewDelegate {
    // This is the whole content of the list. Changing it does nothing to a table until the table
    // asks again, for instance through reloadData.
    std::vector<Size> sizes;
    bool reuse = true;
    int cellsMade = 0;
    int scrolled = 0;
    std::vector<std::string> log;

    long numberOfCellsInTableView(TableView*) override { return static_cast<long>(sizes.size()); }
    Size tableCellSizeForIndex(TableView*, long idx) override { return sizes[static_cast<size_t>(idx)]; }
    TableViewCell* tableCellAtIndex(TableView* table, long idx) override {
        // An empty free list gives null, and only then is a cell made and counted. With reuse off,
        // cells the table puts aside are never taken back.
        TableViewCell* cell = reuse ? table->dequeueCell() : nullptr;
        if (!cell) {
            cell = TableViewCell::create();
            ++cellsMade;
        }
        // Set for recycled cells too, since they may come from a row of another size.
        cell->setContentSize(sizes[static_cast<size_t>(idx)]);
        return cell;
    }
    void scrollViewDidScroll(ScrollView*) override { ++scrolled; }
    void tableCellTouchBegan(TableView*, TableViewCell* c, Touch*) override { note("began", c); }
    void tableCellTouched(TableView*, TableViewCell* c, Touch*) override { note("tap", c); }
    void tableCellHighlight(TableView*, TableViewCell* c) override { note("hi", c); }
    void tableCellUnhighlight(TableView*, TableViewCell* c) override { note("unhi", c); }
    void tableCellWillRecycle(TableView*, TableViewCell* c) override { note("recycle", c); }
    void scrollOnTouchBegin(TableView*, TableViewCell* c, Touch*) override { note("dragBegin", c); }
    void scrollOnTouchMoved(TableView*, TableViewCell* c, Touch*) override { note("dragMove", c); }
    void scrollOnTouchEnd(TableView*, TableViewCell* c, Touch*) override { note("dragEnd", c); }

    // The index is read at the moment of the notification, giving entries such as "tap 1". A cell
    // that is reused later does not change earlier entries.
    void note(const char* what, TableViewCell* c) { log.push_back(std::string(what) + " " + std::to_string(c->getIdx())); }
    bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
    // Matches only at the start of an entry and with the space included, so "hi" does not find
    // "unhi 1".
    bool loggedKind(const std::string& kind) const {
        for (const std::string& e : log)
            if (e.rfind(kind + " ", 0) == 0) return true;
        return false;
    }
    std::string all() const {
        std::string s;
        for (const std::string& e : log) s += e + "; ";
        return s;
    }
};

std::vector<Size> uniform(int n, Size s) { return std::vector<Size>(static_cast<size_t>(n), s); }

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    // The reset happens before the fixture's members are destroyed, so the probe is still there
    // while the scene is being let go.
    void TearDown() override { Director::getInstance()->reset(); }

    // A table at (100, 200) in the scene.
    TableView* makeTable(ScrollDirection dir, VerticalFillOrder order, Size view) {
        TableView* t = TableView::create(&probe, view);
        t->setDirection(dir);
        t->setVerticalFillOrder(order);
        t->setDelegate(&probe);
        t->setPosition(100, 200);
        // Being in the running scene is what lets the table receive touches and frame steps.
        scene->addChild(t);
        return t;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(kStep);
    }
    EventDispatcher* input() { return Director::getInstance()->getEventDispatcher(); }
    // A whole gesture: down at `from`, moves in `steps` equal parts, up.
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        input()->dispatchTouchBegan(1, from);
        // The last step has a fraction of exactly 1, so the final move lands on the end point.
        // From y 350 to 280 in 4 steps, each move is 17.5 points.
        for (int i = 1; i <= steps; ++i) input()->dispatchTouchMoved(1, from + (to - from) * (float(i) / steps));
        input()->dispatchTouchEnded(1, to);
    }

    Scene* scene = nullptr;
    ListProbe probe;
};

TEST_F(TableViewTest, ContainerOffsetsAndStartingOffset) {
    struct Case {
        const char* what;
        ScrollDirection dir;
        VerticalFillOrder order;
        int cells;
        Vec2 min, max, start;
    };
    // View 200 x 300, cells 100 x 100 (so 10 cells make 1000 along the list).
    const Case cases[] = {
        {"vertical top-down, long", ScrollDirection::Vertical, VerticalFillOrder::TopDown, 10, {0, -700}, {0, 0}, {0, -700}},
        {"vertical bottom-up, long", ScrollDirection::Vertical, VerticalFillOrder::BottomUp, 10, {0, -700}, {0, 0}, {0, 0}},
        {"vertical, short: top aligned", ScrollDirection::Vertical, VerticalFillOrder::TopDown, 2, {0, 100}, {0, 100}, {0, 100}},
        {"horizontal, long", ScrollDirection::Horizontal, VerticalFillOrder::TopDown, 10, {-800, 0}, {0, 0}, {0, 0}},
        {"horizontal, short: left aligned", ScrollDirection::Horizontal, VerticalFillOrder::TopDown, 1, {0, 0}, {0, 0}, {0, 0}},
        {"empty", ScrollDirection::Vertical, VerticalFillOrder::TopDown, 0, {0, 300}, {0, 300}, {0, 300}},
    };
    for (const Case& c : cases) {
        probe.sizes = uniform(c.cells, {100, 100});
        TableView* t = makeTable(c.dir, c.order, {200, 300});
        EXPECT_EQ(t->getMinContainerOffset(), c.min) << c.what;
        EXPECT_EQ(t->getMaxContainerOffset(), c.max) << c.what;
        EXPECT_EQ(t->getContentOffset(), c.start) << c.what;
        // Takes the table off the scene before the next case changes the sizes it would ask for.
        t->removeFromParent();
    }
}

TEST_F(TableViewTest, VerticalTopDownPutsCellZeroAtTheTopAndLoadsOnlyVisibleCells) {
    probe.sizes = uniform(10, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    ASSERT_EQ(t->getCellsInUse().size(), 3u);
    for (long i = 0; i < 3; ++i) {
        TableViewCell* cell = t->cellAtIndex(i);
        ASSERT_NE(cell, nullptr) << i;
        // Container y grows upwards, so in a top-down list of height 1000 cell 0 has its lower
        // edge at 900 and each next cell lies 100 lower.
        EXPECT_EQ(cell->getPosition(), Vec2(0, 900 - 100 * i)) << i;
        EXPECT_EQ(cell->getParent(), t->getContainer());
    }
    // Cell 3 spans 600..700 and only touches the visible range at 700, which does not count as
    // visible.
    EXPECT_EQ(t->cellAtIndex(3), nullptr);
    // Container y -700 puts container y 700..1000 in view: cells 0, 1, 2.
    EXPECT_EQ(t->indexFromOffset({10, 950}), 0);
    EXPECT_EQ(t->indexFromOffset({10, 50}), 9);
    EXPECT_EQ(t->indexFromOffset({10, 1001}), -1);
    // World: table at y 200, so its top cell spans world y 400..500.
    TableViewCell* top = t->cellAtIndex(0);
    // Table 200, container -700 and cell 900 add up to 400.
    EXPECT_EQ(top->convertToWorldSpace({0, 0}), Vec2(100, 400));
}

TEST_F(TableViewTest, ScrollingRecyclesCellsThroughTheFreeList) {
    probe.sizes = uniform(20, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    const int madeAtStart = probe.cellsMade;
    EXPECT_EQ(madeAtStart, 3);
    // Walk down the list 50 points at a time to the far end.
    for (float y = t->getMinContainerOffset().y; y <= 0; y += 50) t->setContentOffset({0, y});
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    // Three rows fill the view and a fourth is partly in it at every half step, so five leaves
    // room for one spare.
    EXPECT_LE(probe.cellsMade, 5) << "cells come back from the free list";
    EXPECT_TRUE(probe.logged("recycle 0")) << probe.all();
    ASSERT_NE(t->cellAtIndex(19), nullptr);
    EXPECT_EQ(t->cellAtIndex(0), nullptr);
    // At offset 0 the view shows container y 0..300, which holds the last three rows, 17 to 19.
    for (const auto& cell : t->getCellsInUse()) EXPECT_GE(cell->getIdx(), 17);

    // Without reuse every newly visible row needs a new cell.
    ListProbe fresh;
    fresh.sizes = probe.sizes;
    fresh.reuse = false;
    TableView* u = TableView::create(&fresh, {200, 300});
    u->setVerticalFillOrder(VerticalFillOrder::TopDown);
    scene->addChild(u);
    // Taken after the fill order is set, so cells made while the table is being set up are left
    // out of the count.
    const int madeBeforeWalk = fresh.cellsMade;
    for (float y = u->getMinContainerOffset().y; y <= 0; y += 50) u->setContentOffset({0, y});
    // Of 20 rows, 3 were visible at the start, which leaves 17 to be made on the way.
    EXPECT_EQ(fresh.cellsMade - madeBeforeWalk, 17);
    // ... and the cells it never takes back do not pile up for ever.
    fresh.sizes = uniform(500, {200, 100});
    u->reloadData();
    for (float y = u->getMinContainerOffset().y; y <= 0; y += 50) u->setContentOffset({0, y});
    EXPECT_LE(u->freeCellCount(), TableView::kMinFreeCells);
}

TEST_F(TableViewTest, ReloadAndUpdateAskTheDataSourceAgain) {
    probe.sizes = uniform(5, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    TableViewCell* before = t->cellAtIndex(1);
    ASSERT_NE(before, nullptr);
    // Both the number and the height change: 8 x 50 = 400, so the lowest offset becomes 300 - 400
    // = -100.
    probe.sizes = uniform(8, {200, 50});
    t->reloadData();
    EXPECT_EQ(t->getContainerSize(), Size(200, 400));
    EXPECT_EQ(t->getMinContainerOffset(), Vec2(0, -100));
    // Five rows of 100 had put the offset at 300 - 500 = -200, which lies outside the new range
    // and has to be moved up.
    EXPECT_GE(t->getContentOffset().y, -100) << "offset clamped to the new content";
    EXPECT_EQ(t->cellAtIndex(1)->getContentSize(), Size(200, 50));

    probe.log.clear();
    // Remembered so that the pointer can be compared after the update. The old cell has to reach
    // the free list before the data source is asked, or the probe would make a new one.
    TableViewCell* old = t->cellAtIndex(2);
    t->updateCellAtIndex(2);
    EXPECT_TRUE(probe.logged("recycle 2")) << probe.all();
    ASSERT_NE(t->cellAtIndex(2), nullptr);
    EXPECT_EQ(t->cellAtIndex(2), old) << "the recycled cell is dequeued again";
    t->updateCellAtIndex(99);  // out of range: nothing
    t->updateCellAtIndex(-1);
    // Six rows of 50 fill the 300 high view; the two calls with bad indices must not change that.
    EXPECT_EQ(t->getCellsInUse().size(), 6u);
}

TEST_F(TableViewTest, OffsetClampingAndScrollingInADuration) {
    probe.sizes = uniform(10, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    // With bouncing off, offsets are held to the range -700..0; with it on, a drag may pass the
    // ends.
    t->setBounceable(false);
    t->setContentOffset({0, 500});
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0)) << "past the end clamps";
    t->setContentOffset({0, -5000});
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -700));

    // Forgets the notifications of the jumps above, so the later count belongs to the animation
    // alone.
    probe.scrolled = 0;
    t->setContentOffsetInDuration({0, -100}, 0.5f);
    EXPECT_TRUE(t->isScrolling());
    EXPECT_GT(t->getContainer()->getNumberOfRunningActions(), 0) << "the game asks the container whether it moves";
    frames(15);
    // 15 frames are a quarter of a second, half of the duration, so half of the 600 points are
    // done: -700 + 300 = -400. The tolerance takes up rounding in the summed frame times.
    EXPECT_NEAR(t->getContentOffset().y, -400, 1.0);
    // At -400 the view shows container y 400..700, and cell 4 at 500..600 lies in the middle of
    // it. It was not loaded at the start.
    EXPECT_NE(t->cellAtIndex(4), nullptr) << "cells follow the animated scroll";
    // Together 35 frames, five more than the half second needs, so rounding cannot leave the
    // action unfinished.
    frames(20);
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -100));
    EXPECT_FALSE(t->isScrolling());
    EXPECT_EQ(t->getContainer()->getNumberOfRunningActions(), 0);
    EXPECT_GE(probe.scrolled, 30) << "the delegate hears every frame of it";

    t->setContentOffsetInDuration({0, -300}, 0);
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -300)) << "zero length: at once";
}

TEST_F(TableViewTest, DragScrollsAndBouncesBackPastTheEnd) {
    probe.sizes = uniform(10, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    ASSERT_EQ(t->getContentOffset(), Vec2(0, -700));
    // World view rect: x 100..300, y 200..500. Drag up 100: content follows.
    input()->dispatchTouchBegan(1, {150, 250});
    input()->dispatchTouchMoved(1, {150, 300});
    input()->dispatchTouchMoved(1, {155, 350});
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -600)) << "vertical list ignores sideways motion";
    // Rest, then lift: no glide.
    frames(30);
    input()->dispatchTouchEnded(1, {155, 350});
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -600));

    // Drag down past the top end, then let go: it springs back.
    input()->dispatchTouchBegan(1, {150, 450});
    input()->dispatchTouchMoved(1, {150, 300});
    input()->dispatchTouchMoved(1, {150, 250});
    // The list rested at -600 and the finger moves down 200, which takes it 100 past the end at
    // -700. The overshoot is kept while the finger holds it.
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -800));
    frames(30);
    input()->dispatchTouchEnded(1, {150, 250});
    // Springing back is animated, so it needs frames after the finger lifts; half a second has to
    // be enough.
    frames(30);
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -700));
}

TEST_F(TableViewTest, TapsHighlightsAndWhatIsNotATap) {
    probe.sizes = uniform(10, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    // Cell 0 spans world y 400..500, cell 1 300..400.
    input()->dispatchTouchBegan(1, {150, 350});
    input()->dispatchTouchMoved(1, {152, 353});  // under the scroll threshold
    input()->dispatchTouchEnded(1, {152, 353});
    // Comparing the whole log fixes the order, with the highlight taken off before the tap, and
    // shows that no "began" is sent while cell touch mode is off.
    EXPECT_EQ(probe.log, (std::vector<std::string>{"hi 1", "unhi 1", "tap 1"}));

    probe.log.clear();
    // Moves 70 points, well past the threshold that the 2 by 3 point wobble above stayed under.
    // The highlight still has to be taken off.
    drag({150, 350}, {150, 280});
    EXPECT_FALSE(probe.loggedKind("tap")) << "a touch that scrolled is no tap: " << probe.all();
    EXPECT_TRUE(probe.logged("unhi 1")) << probe.all();

    struct Refused {
        const char* what;
        Vec2 point;
        bool hideParent;
    };
    const Refused refused[] = {
        {"outside the view", {50, 350}, false},
        {"parent hidden", {150, 350}, true},
    };
    Layer* holder = Layer::create();
    scene->addChild(holder);
    t->removeFromParent(false);
    holder->addChild(t);
    // The first point is left of the table, which starts at world x 100. The second lies on a
    // cell, but the holder is hidden while the table itself is not, so a touch must be refused
    // because of a parent as well.
    for (const Refused& r : refused) {
        probe.log.clear();
        holder->setVisible(!r.hideParent);
        input()->dispatchTouchBegan(1, r.point);
        input()->dispatchTouchEnded(1, r.point);
        EXPECT_TRUE(probe.log.empty()) << r.what << ": " << probe.all();
        EXPECT_FALSE(t->isDragging()) << r.what;
    }
}

TEST_F(TableViewTest, HorizontalTableLaysCellsLeftToRight) {
    probe.sizes = {{150, 300}, {80, 300}, {120, 300}, {200, 300}};
    TableView* t = makeTable(ScrollDirection::Horizontal, VerticalFillOrder::TopDown, {200, 300});
    // The widths add up: 150 + 80 + 120 + 200 = 550.
    EXPECT_EQ(t->getContainerSize(), Size(550, 300));
    EXPECT_EQ(t->cellAtIndex(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(t->cellAtIndex(1)->getPosition(), Vec2(150, 0));
    EXPECT_EQ(t->cellAtIndex(2), nullptr) << "starts at 230, past the 200 wide view";
    // Moving 150 to the left brings container x 150..350 into view, which covers cell 2 at
    // 230..350.
    drag({280, 300}, {130, 300});
    EXPECT_LE(t->getContentOffset().x, -150);
    EXPECT_NE(t->cellAtIndex(2), nullptr);
}

// ---- the drag-out extension ------------------------------------------------

TEST_F(TableViewTest, DragOutStartsOnlyPastItsThresholds) {
    struct Case {
        const char* what;
        ScrollDirection dir;
        Vec2 move;
        bool dragOut;
    };
    // A vertical list needs more than 50 whole points sideways in either direction: 50.9 is cut to
    // 50 and fails, 51 passes. The up or down part must stay smaller, so 49.9 passes and 60
    // scrolls. A horizontal list needs more than 10 upwards, so 11 passes and 10 fails, with less
    // than 50 sideways; moving down scrolls.
    const Case cases[] = {
        {"vertical: 60 sideways, 20 up", ScrollDirection::Vertical, {60, 20}, true},
        {"vertical: 60 sideways, 20 down", ScrollDirection::Vertical, {-60, -20}, true},
        {"vertical: 60 sideways, 60 up scrolls", ScrollDirection::Vertical, {60, 60}, false},
        {"vertical: exactly 50 sideways", ScrollDirection::Vertical, {50, 0}, false},
        {"vertical: 50.9 sideways truncates to 50", ScrollDirection::Vertical, {50.9f, 0}, false},
        {"vertical: 51 sideways", ScrollDirection::Vertical, {51, 0}, true},
        {"vertical: 60 sideways, 49.9 up", ScrollDirection::Vertical, {60, 49.9f}, true},
        {"horizontal: 5 sideways, 11 up", ScrollDirection::Horizontal, {5, 11}, true},
        {"horizontal: 11 down scrolls", ScrollDirection::Horizontal, {0, -11}, false},
        {"horizontal: exactly 10 up", ScrollDirection::Horizontal, {0, 10}, false},
        {"horizontal: 49.5 sideways, 30 up", ScrollDirection::Horizontal, {49.5f, 30}, true},
        {"horizontal: 50 sideways, 30 up", ScrollDirection::Horizontal, {50, 30}, false},
    };
    for (const Case& c : cases) {
        probe.log.clear();
        probe.sizes = uniform(10, {200, 100});
        // Cells fill the view across the scroll direction, so the start point lands on a cell in
        // both layouts.
        if (c.dir == ScrollDirection::Horizontal) probe.sizes = uniform(10, {100, 300});
        TableView* t = makeTable(c.dir, VerticalFillOrder::TopDown, {200, 300});
        t->setCellTouchMode(true);
        // In the vertical list this is 60 above the table's lower edge, container y 760, so cell
        // 2. In the horizontal one it is container x 50, so cell 0.
        const Vec2 start(150, 260);
        // Worked out before the touch, because the container may move once the finger does.
        const long cellIdx = t->getCellsInUse().empty() ? -1 : t->indexFromOffset(t->getContainer()->convertToNodeSpace(start));
        input()->dispatchTouchBegan(1, start);
        ASSERT_NE(t->getTouchBeganCell(), nullptr) << c.what;
        EXPECT_EQ(t->getTouchBeganCell()->getIdx(), cellIdx) << c.what;
        EXPECT_EQ(t->getTouchStartPoint(), start) << c.what;
        input()->dispatchTouchMoved(1, start + c.move);
        EXPECT_EQ(t->isDragOutActive(), c.dragOut) << c.what << ": " << probe.all();
        const std::string id = std::to_string(cellIdx);
        EXPECT_EQ(probe.logged("dragBegin " + id), c.dragOut) << c.what;
        EXPECT_EQ(probe.logged("dragMove " + id), c.dragOut) << c.what << ": the starting move is reported too";
        if (c.dragOut) {
            const Vec2 offsetBefore = t->getContentOffset();
            // Another 30 points upwards would shift a vertical list if the drag-out did not hold
            // the touch for itself.
            input()->dispatchTouchMoved(1, start + c.move + Vec2(0, 30));
            EXPECT_EQ(t->getContentOffset(), offsetBefore) << c.what << ": no scroll while dragging out";
        }
        input()->dispatchTouchEnded(1, start + c.move);
        EXPECT_EQ(probe.logged("dragEnd " + id), c.dragOut) << c.what;
        EXPECT_FALSE(t->isDragOutActive()) << c.what;
        EXPECT_TRUE(probe.logged("tap " + id)) << c.what << ": in cell touch mode every touch on a cell ends in a tap";
        // The next table is placed on the same spot, so this one must not be left there to take
        // its touches.
        t->removeFromParent();
    }
}

TEST_F(TableViewTest, CellTouchModeReportsBeganAndTapsTheFirstCellEvenAfterScrolling) {
    probe.sizes = uniform(10, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    t->setCellTouchMode(true);
    drag({150, 450}, {150, 300});  // begins on cell 0, scrolls
    EXPECT_EQ(probe.log.front(), "began 0") << probe.all();
    // The finger goes straight down, so there is no sideways part that could start a drag-out.
    EXPECT_FALSE(probe.loggedKind("dragBegin"));
    EXPECT_TRUE(probe.logged("tap 0")) << probe.all();
    EXPECT_LT(t->getContentOffset().y, -700 + 1) << "it did scroll";

    // Off: no began notification, a scrolled touch is no tap.
    probe.log.clear();
    t->setCellTouchMode(false);
    drag({150, 450}, {150, 300});
    EXPECT_FALSE(probe.loggedKind("began")) << probe.all();
    EXPECT_FALSE(probe.loggedKind("tap")) << probe.all();
}

TEST_F(TableViewTest, MoveDisabledNeitherScrollsNorDragsOutButStillTaps) {
    probe.sizes = uniform(10, {200, 100});
    for (bool cellMode : {false, true}) {
        probe.log.clear();
        TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
        t->setCellTouchMode(cellMode);
        t->setMoveEnabled(false);
        const Vec2 before = t->getContentOffset();
        input()->dispatchTouchBegan(1, {150, 350});
        input()->dispatchTouchMoved(1, {150, 250});  // would scroll
        // Measured from the start this is 80 sideways and 10 down, which would be enough to drag
        // out if moving were enabled.
        input()->dispatchTouchMoved(1, {230, 340});  // would drag out
        EXPECT_EQ(t->getContentOffset(), before) << "cell mode " << cellMode;
        EXPECT_FALSE(t->isDragOutActive());
        input()->dispatchTouchEnded(1, {230, 340});
        // Since nothing scrolled, the touch still counts as a tap with cell touch mode off as
        // well. The finger also ends at y 340, inside cell 1 at 300..400.
        EXPECT_TRUE(probe.logged("tap 1")) << "cell mode " << cellMode << ": " << probe.all();
        EXPECT_FALSE(probe.loggedKind("dragBegin"));
        t->removeFromParent();
    }
}

TEST_F(TableViewTest, SecondFingerDoesNotDisturbTheFirst) {
    probe.sizes = uniform(10, {200, 100});
    TableView* t = makeTable(ScrollDirection::Vertical, VerticalFillOrder::TopDown, {200, 300});
    t->setCellTouchMode(true);
    input()->dispatchTouchBegan(1, {150, 450});
    // 70 sideways and 5 up passes the drag-out limits of a vertical list.
    input()->dispatchTouchMoved(1, {220, 455});  // drag-out of cell 0
    ASSERT_TRUE(t->isDragOutActive());
    // The second finger lands on cell 2, at world y 200..300. It must not replace the cell
    // remembered for the first finger, nor report a touch of its own.
    input()->dispatchTouchBegan(2, {150, 250});
    EXPECT_TRUE(t->isDragOutActive());
    EXPECT_EQ(t->getTouchBeganCell()->getIdx(), 0);
    // The second finger lifts first, and the drag-out must go on until the first one does, as the
    // "dragEnd 0" entry shows.
    input()->dispatchTouchEnded(2, {150, 250});
    input()->dispatchTouchEnded(1, {220, 455});
    EXPECT_TRUE(probe.logged("dragEnd 0")) << probe.all();
    EXPECT_FALSE(probe.logged("began 2"));
}

TEST_F(TableViewTest, DelegateThatDiedIsNotCalled) {
    // A layer that is its table's data source and delegate, as the game's lists are.
    struct ListLayer : Layer, ListProbe {
        static ListLayer* create() {
            auto* l = new ListLayer();
            l->init();
            l->autorelease();
            return l;
        }
    };
    ListLayer* list = ListLayer::create();
    list->sizes = uniform(10, {200, 100});
    // This reference keeps the table alive on its own account, so only the list goes away.
    Ref<TableView> t = TableView::create(list, {200, 300});
    t->setDelegate(list);
    scene->addChild(list);
    scene->addChild(t.get());
    list->removeFromParent();
    // After this step the list pointer must not be used; the rest of the test works through the
    // table alone.
    Director::getInstance()->mainLoop(kStep);  // the list dies here
    EXPECT_EQ(t->getDataSource(), nullptr);
    EXPECT_EQ(t->getDelegate(), nullptr);
    // Without a data source a reload has to leave the table empty and not ask for a count.
    t->reloadData();
    // This table was never positioned, so it sits at the scene's origin and the drag starts inside
    // its 200 x 300 area. With no delegate left there is nobody to notify.
    drag({50, 150}, {50, 50});
    EXPECT_TRUE(t->getCellsInUse().empty());
}

}  // namespace
