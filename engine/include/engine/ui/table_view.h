// A scroll view that shows a list of cells supplied by a data source, only
// the visible ones in the container at a time. Cells that scroll out of
// sight go to a free list that the data source may take from (dequeueCell).
//
// Besides the usual taps and highlights the view supports lifting items out
// of a list with the finger (the "drag-out"), for lists whose items are
// dragged onto the screen:
//  - touchStartPoint: where the current touch began (world points);
//  - touchBeganCell: the first cell in use whose bounds held that point;
//  - dragOutActive: a drag-out of touchBeganCell is in progress;
//  - cellTouchMode: cell touch-began and drag-out notifications are on;
//  - moveEnabled: while false, moves neither scroll nor drag out.
// See docs/table-view.md for the exact rules.
#pragma once

#include <vector>

#include "engine/ui/scroll_view.h"
#include "engine/ui/table_view_cell.h"

namespace eng {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // Size of cell `idx`. Default: cellSizeForTable.
    virtual Size tableCellSizeForIndex(TableView* table, long idx);
    virtual Size cellSizeForTable(TableView* /*table*/) { return {}; }
    // The cell for `idx`: a new one, or one from table->dequeueCell(). The
    // table view adds it to its container and owns it from then on.
    virtual TableViewCell* tableCellAtIndex(TableView* table, long idx) = 0;
    virtual long numberOfCellsInTableView(TableView* table) = 0;
};

// Every notification has a do-nothing default.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // A touch began on `cell` in cell touch mode.
    virtual void tableCellTouchBegan(TableView* /*table*/, TableViewCell* /*cell*/, Touch* /*touch*/) {}
    virtual void tableCellTouched(TableView* /*table*/, TableViewCell* /*cell*/, Touch* /*touch*/) {}
    virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    // `cell` leaves the container for the free list.
    virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
    // Drag-out of `cell`: began, moved, ended.
    virtual void scrollOnTouchBegin(TableView* /*table*/, TableViewCell* /*cell*/, Touch* /*touch*/) {}
    virtual void scrollOnTouchMoved(TableView* /*table*/, TableViewCell* /*cell*/, Touch* /*touch*/) {}
    virtual void scrollOnTouchEnd(TableView* /*table*/, TableViewCell* /*cell*/, Touch* /*touch*/) {}
};

enum class VerticalFillOrder { TopDown, BottomUp };

class TableView : public ScrollView {
public:
    // Drag-out thresholds in whole points, measured from touchStartPoint.
    // Horizontal list: |dx| at most kDragOutMaxAlong and up by more than
    // kDragOutMinRise. Vertical list: |dx| more than kDragOutMinSideways and
    // |dy| at most kDragOutMaxAlong.
    static constexpr int kDragOutMaxAlong = 49;
    static constexpr int kDragOutMinSideways = 50;
    static constexpr float kDragOutMinRise = 10.0f;
    // The free list keeps at least this many cells (and twice the cells in use).
    static constexpr size_t kMinFreeCells = 16;

    // A vertical, bottom-up table of `viewSize` whose cells come from
    // `dataSource` (which is asked for them at once). Autoreleased.
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize);
    ~TableView() override;

    void setDataSource(TableViewDataSource* source);
    TableViewDataSource* getDataSource() const;
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getDelegate() const;

    // Only Horizontal and Vertical lay out cells. Changing it reloads.
    void setDirection(ScrollDirection direction) override;
    // Changing it reloads; TopDown puts cell 0 at the top.
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

    // Drops every cell (to the free list), asks the data source again and
    // shows the cells at the current offset (clamped to the new content).
    void reloadData();
    // The cell in use for `idx`, or null.
    TableViewCell* cellAtIndex(long idx) const;
    // Asks the data source again for cell `idx` if it is in use.
    void updateCellAtIndex(long idx);
    // A free cell to reuse, or null. The caller must hand it back through
    // tableCellAtIndex (it is only kept alive until the end of the frame).
    TableViewCell* dequeueCell();
    // Cells in the container, sorted by index.
    const std::vector<Ref<TableViewCell>>& getCellsInUse() const { return cellsUsed_; }
    size_t freeCellCount() const { return cellsFreed_.size(); }

    // Offset in the container of cell `idx` (its bottom-left corner).
    Vec2 offsetFromIndex(long idx) const;
    // Index of the cell at a container point, or -1.
    long indexFromOffset(Vec2 containerPoint) const;

    // ---- drag-out extension ---------------------------------------------
    void setCellTouchMode(bool on) { cellTouchMode_ = on; }
    bool isCellTouchMode() const { return cellTouchMode_; }
    void setMoveEnabled(bool on) { moveEnabled_ = on; }
    bool isMoveEnabled() const { return moveEnabled_; }
    Vec2 getTouchStartPoint() const { return touchStartPoint_; }
    TableViewCell* getTouchBeganCell() const { return touchBeganCell_.get(); }
    bool isDragOutActive() const { return dragOutActive_; }
    // The cell marked as touched (highlighted) by the current touch, or null.
    TableViewCell* getTouchedCell() const { return touchedCell_.get(); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    TableView();
    void onScrolled() override;

private:
    bool isHorizontal() const { return getDirection() == ScrollDirection::Horizontal; }
    long cellCount();
    Size cellSize(long idx);
    void updateCellPositions(long count);
    void updateContentSize();
    void layoutVisibleCells();
    void moveCellOutOfSight(TableViewCell* cell);
    void placeCell(long idx, TableViewCell* cell);
    // Distance along the list from its start (top for top-down) to `p`.
    float distanceAlongList(Vec2 containerPoint) const;
    long indexAtDistance(float distance) const;

    TableViewDataSource* dataSource_ = nullptr;
    WeakRef<RefCounted> dataSourceGuard_;
    bool dataSourceGuarded_ = false;
    TableViewDelegate* tableDelegate_ = nullptr;

    VerticalFillOrder fillOrder_ = VerticalFillOrder::BottomUp;
    std::vector<float> positions_;  // start of each cell along the list, then the end
    std::vector<Ref<TableViewCell>> cellsUsed_;
    std::vector<Ref<TableViewCell>> cellsFreed_;
    bool needsInitialOffset_ = true;
    bool laidOut_ = false;
    bool inLayout_ = false;

    WeakRef<TableViewCell> touchedCell_;
    // Extension state.
    Vec2 touchStartPoint_;
    WeakRef<TableViewCell> touchBeganCell_;
    bool dragOutActive_ = false;
    bool cellTouchMode_ = false;
    bool moveEnabled_ = true;
};

}  // namespace eng
