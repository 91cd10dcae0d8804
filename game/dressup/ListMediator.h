// A scrolling item list: a layer that owns a table view of list icons and is
// both its data source and its delegate. Cell i holds icons[i], centred; the
// list turns the table view's notifications into the icons' touch
// operations (tap, lift, drag-out), which pass them on to the activity.
//
//   std::vector<ListIconMediator*> icons;      // GameListIconMediator::initSprite
//   ListMediator* list = ListMediator::create();
//   list->setListView(icons, true, listArea->getContentSize(), false);
//   list->tableView->setMoveEnabled(false);    // until it has slid into view
//   list->runSlideEnd({0, 0});                 // far end first ...
//   listArea->addChild(list, 0, 100);
//   ... list->runEndSlideStart();              // ... then slide to the start
//
// Whatever a touch did, no image of this list stays lifted once the touch
// has ended, been cancelled or the list has left the stage.
//
// Main thread only.
#pragma once

#include <vector>

#include "dressup/ListIconMediator.h"
#include "engine/core/ref.h"
#include "engine/scene/layer.h"
#include "engine/ui/table_view.h"

class ListMediator : public eng::Layer, public eng::TableViewDataSource, public eng::TableViewDelegate {
public:
    // Cells are at least this long along the list, whatever the icon's size.
    static constexpr float kMinCellLength = 100.0f;
    // Seconds of the slide from the far end back to the start.
    static constexpr float kEndSlideStartSeconds = 0.5f;

    // An empty list (no table view until setListView). Autoreleased.
    static ListMediator* create();

    // Takes the icons (the list keeps them for its whole life), makes its
    // size `viewSize` and builds the table view: vertical or horizontal,
    // cells from the top down, at (0, 0), moves enabled, drag-outs and
    // touch-began notifications as `cellTouchMode` says. Null icons are
    // skipped with a warning. A second call replaces the table view.
    void setListView(const std::vector<ListIconMediator*>& icons, bool vertical, const eng::Size& viewSize,
                     bool cellTouchMode);

    // Reload, show the far end at once, then scroll to the start in 0.5 s.
    void runEndSlideStart();
    // Reload, show the start at once, then scroll to the far end in
    // `duration` seconds.
    void runStartSlideEnd(float duration);
    // Reload and show the far end (a vertical list passes through `offset`
    // first); builders call it right after setListView so that
    // runEndSlideStart can slide the list into view.
    void runSlideEnd(const eng::Vec2& offset);
    // The table view's offsets; (0, 0) before setListView.
    eng::Vec2 getListMinContentOffset();
    eng::Vec2 getListMaxContentOffset();

    // ---- data source ---------------------------------------------------
    long numberOfCellsInTableView(eng::TableView* table) override;
    eng::Size tableCellSizeForIndex(eng::TableView* table, long idx) override;
    eng::TableViewCell* tableCellAtIndex(eng::TableView* table, long idx) override;

    // ---- delegate ----------------------------------------------------------
    void tableCellTouched(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;
    void tableCellTouchBegan(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;
    void scrollOnTouchBegin(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;
    void scrollOnTouchMoved(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;
    void scrollOnTouchEnd(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;

    void onExit() override;

    // The items in list order (index = cell index).
    std::vector<eng::Ref<ListIconMediator>> icons;
    bool isVertical = true;
    // Null until setListView. Activities switch its moves and ask whether
    // its container still runs an action (the list is sliding).
    eng::Ref<eng::TableView> tableView;

protected:
    ListMediator() = default;

private:
    // The icon of a cell in use; null for a recycled cell (index -1) or an
    // index past the icons.
    ListIconMediator* iconForCell(eng::TableViewCell* cell) const;
    // Puts back an image of this list that is still lifted.
    void releaseOwnLift();
};
