#include "engine/ui/table_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/touch.h"

namespace eng {

Size TableViewDataSource::tableCellSizeForIndex(TableView* table, long) { return cellSizeForTable(table); }

TableViewCell* TableViewCell::create() {
    auto* cell = new TableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
    auto* table = new TableView();
    if (!table->initWithViewSize(viewSize, nullptr)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->ScrollView::setDirection(ScrollDirection::Vertical);
    table->setDataSource(dataSource);
    table->reloadData();
    return table;
}

TableView::TableView() = default;
TableView::~TableView() = default;

// ---- settings ---------------------------------------------------------------

void TableView::setDataSource(TableViewDataSource* source) {
    dataSource_ = source;
    auto* counted = dynamic_cast<RefCounted*>(source);
    dataSourceGuard_ = counted;
    dataSourceGuarded_ = counted != nullptr;
}

TableViewDataSource* TableView::getDataSource() const {
    if (dataSourceGuarded_ && !dataSourceGuard_.get()) return nullptr;
    return dataSource_;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

TableViewDelegate* TableView::getDelegate() const {
    // The base guards the pointer against a delegate that died.
    return ScrollView::getDelegate() ? tableDelegate_ : nullptr;
}

void TableView::setDirection(ScrollDirection direction) {
    if (direction == getDirection()) return;
    if (direction != ScrollDirection::Horizontal && direction != ScrollDirection::Vertical) {
        ENG_WARN("ui", "TableView::setDirection: a table scrolls horizontally or vertically; vertical used");
        direction = ScrollDirection::Vertical;
    }
    ScrollView::setDirection(direction);
    needsInitialOffset_ = true;
    if (laidOut_) reloadData();
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (order == fillOrder_) return;
    fillOrder_ = order;
    needsInitialOffset_ = true;
    if (laidOut_) reloadData();
}

// ---- layout -----------------------------------------------------------------------

long TableView::cellCount() {
    TableViewDataSource* source = getDataSource();
    return source ? std::max(0L, source->numberOfCellsInTableView(this)) : 0;
}

Size TableView::cellSize(long idx) {
    TableViewDataSource* source = getDataSource();
    Size s = source ? source->tableCellSizeForIndex(this, idx) : Size();
    return {std::isfinite(s.width) ? std::max(0.0f, s.width) : 0.0f,
            std::isfinite(s.height) ? std::max(0.0f, s.height) : 0.0f};
}

void TableView::updateCellPositions(long count) {
    positions_.assign(static_cast<size_t>(count) + 1, 0.0f);
    float along = 0;
    for (long i = 0; i < count; ++i) {
        positions_[static_cast<size_t>(i)] = along;
        const Size s = cellSize(i);
        along += isHorizontal() ? s.width : s.height;
    }
    positions_.back() = along;
}

void TableView::updateContentSize() {
    const float total = positions_.empty() ? 0.0f : positions_.back();
    const Size& view = getViewSize();
    setContainerSize(isHorizontal() ? Size(total, view.height) : Size(view.width, total));
}

void TableView::reloadData() {
    // Copy: the recycle notification may touch the table.
    std::vector<Ref<TableViewCell>> used = cellsUsed_;
    for (const Ref<TableViewCell>& cell : used) moveCellOutOfSight(cell.get());
    cellsUsed_.clear();

    updateCellPositions(cellCount());
    updateContentSize();
    laidOut_ = true;

    Vec2 offset = clampOffset(getContentOffset());
    if (needsInitialOffset_) {
        needsInitialOffset_ = false;
        const bool topDown = !isHorizontal() && fillOrder_ == VerticalFillOrder::TopDown;
        offset = topDown ? Vec2(0, getMinContainerOffset().y) : clampOffset(Vec2());
    }
    ScrollView::setContentOffset(offset, false);
}

Vec2 TableView::offsetFromIndex(long idx) const {
    const long n = static_cast<long>(positions_.size()) - 1;
    if (idx < 0 || idx >= n) return {};
    const auto i = static_cast<size_t>(idx);
    if (isHorizontal()) return {positions_[i], 0};
    if (fillOrder_ == VerticalFillOrder::TopDown) return {0, getContainerSize().height - positions_[i + 1]};
    return {0, positions_[i]};
}

float TableView::distanceAlongList(Vec2 p) const {
    if (isHorizontal()) return p.x;
    if (fillOrder_ == VerticalFillOrder::TopDown) return getContainerSize().height - p.y;
    return p.y;
}

long TableView::indexAtDistance(float distance) const {
    const long n = static_cast<long>(positions_.size()) - 1;
    if (n <= 0 || !(distance >= 0) || distance > positions_.back()) return TableViewCell::kInvalidIndex;
    // The last cell whose start is at or before `distance`.
    auto it = std::upper_bound(positions_.begin(), positions_.begin() + n, distance);
    return std::clamp(static_cast<long>(it - positions_.begin()) - 1, 0L, n - 1);
}

long TableView::indexFromOffset(Vec2 containerPoint) const { return indexAtDistance(distanceAlongList(containerPoint)); }

void TableView::onScrolled() {
    layoutVisibleCells();
    ScrollView::onScrolled();
}

void TableView::layoutVisibleCells() {
    // Asked on every scroll: data sources may react to scrolling here.
    const long asked = cellCount();
    if (inLayout_ || !laidOut_) return;
    const long n = std::min(asked, static_cast<long>(positions_.size()) - 1);
    inLayout_ = true;

    long first = 0, last = -1;
    if (n > 0) {
        // The view rect in container space.
        Node* container = getContainer();
        const Vec2 offset = container->getPosition();
        const float sx = container->getScaleX() != 0 ? container->getScaleX() : 1;
        const float sy = container->getScaleY() != 0 ? container->getScaleY() : 1;
        const Vec2 low(-offset.x / sx, -offset.y / sy);
        const Vec2 high(low.x + getViewSize().width / sx, low.y + getViewSize().height / sy);
        const float a = distanceAlongList(low), b = distanceAlongList(high);
        const float from = std::min(a, b), to = std::max(a, b);
        const float total = positions_[static_cast<size_t>(n)];
        if (to >= 0 && from <= total && to > from) {
            first = indexAtDistance(std::max(from, 0.0f));
            last = indexAtDistance(std::min(to, total));
            // A cell that merely starts at the far edge is not visible.
            if (last > first && positions_[static_cast<size_t>(last)] >= to) --last;
        }
    }

    std::vector<Ref<TableViewCell>> used = cellsUsed_;
    for (const Ref<TableViewCell>& cell : used) {
        if (cell->getIdx() < first || cell->getIdx() > last) moveCellOutOfSight(cell.get());
    }
    for (long i = first; i <= last; ++i) {
        if (!cellAtIndex(i)) updateCellAtIndex(i);
    }
    inLayout_ = false;
}

// ---- cells --------------------------------------------------------------------------

TableViewCell* TableView::cellAtIndex(long idx) const {
    auto it = std::lower_bound(cellsUsed_.begin(), cellsUsed_.end(), idx,
                               [](const Ref<TableViewCell>& c, long i) { return c->getIdx() < i; });
    return it != cellsUsed_.end() && (*it)->getIdx() == idx ? it->get() : nullptr;
}

void TableView::updateCellAtIndex(long idx) {
    const long n = std::min(cellCount(), static_cast<long>(positions_.size()) - 1);
    if (idx < 0 || idx >= n) return;
    TableViewDataSource* source = getDataSource();
    if (!source) return;
    if (TableViewCell* old = cellAtIndex(idx)) moveCellOutOfSight(old);
    TableViewCell* cell = source->tableCellAtIndex(this, idx);
    ENG_FAIL_IF(!cell, , "TableView: the data source gave no cell for index %ld", idx);
    placeCell(idx, cell);
}

void TableView::placeCell(long idx, TableViewCell* cell) {
    Ref<TableViewCell> keep(cell);
    // The data source may hand back a cell still in use elsewhere or one
    // from the free list without dequeuing it.
    auto sameCell = [cell](const Ref<TableViewCell>& c) { return c.get() == cell; };
    cellsUsed_.erase(std::remove_if(cellsUsed_.begin(), cellsUsed_.end(), sameCell), cellsUsed_.end());
    cellsFreed_.erase(std::remove_if(cellsFreed_.begin(), cellsFreed_.end(), sameCell), cellsFreed_.end());

    cell->setIdx(idx);
    cell->setAnchorPoint(Vec2());
    cell->setPosition(offsetFromIndex(idx));
    Node* container = getContainer();
    if (cell->getParent() != container) {
        if (cell->getParent()) cell->removeFromParent(false);
        container->addChild(cell);
    }
    auto at = std::lower_bound(cellsUsed_.begin(), cellsUsed_.end(), idx,
                               [](const Ref<TableViewCell>& c, long i) { return c->getIdx() < i; });
    cellsUsed_.insert(at, keep);
}

void TableView::moveCellOutOfSight(TableViewCell* cell) {
    Ref<TableViewCell> keep(cell);
    if (TableViewDelegate* d = getDelegate()) d->tableCellWillRecycle(this, cell);
    auto it = std::find_if(cellsUsed_.begin(), cellsUsed_.end(),
                           [cell](const Ref<TableViewCell>& c) { return c.get() == cell; });
    if (it != cellsUsed_.end()) cellsUsed_.erase(it);
    cellsFreed_.push_back(keep);
    // A data source that never dequeues would grow the free list without
    // end; the oldest free cells are let go.
    const size_t maxFree = std::max(kMinFreeCells, cellsUsed_.size() * 2);
    if (cellsFreed_.size() > maxFree) cellsFreed_.erase(cellsFreed_.begin());
    cell->reset();
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
}

TableViewCell* TableView::dequeueCell() {
    if (cellsFreed_.empty()) return nullptr;
    TableViewCell* cell = cellsFreed_.front().get();
    cell->retain();
    cell->autorelease();
    cellsFreed_.erase(cellsFreed_.begin());
    return cell;
}

// ---- touches ------------------------------------------------------------------------------

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    // One finger at a time: a second one must not disturb the first's state.
    if (!touch || isDragging()) return false;
    // Cells are only considered for a touch the view can claim: a cell that
    // is scrolled out of the clipped view must not be lifted by a touch that
    // nothing will ever end.
    if (!hasVisibleAncestry() || !getViewRect().containsPoint(touch->getLocation())) return false;

    const Vec2 location = touch->getLocation();
    touchBeganCell_ = nullptr;
    dragOutActive_ = false;
    touchStartPoint_ = location;
    std::vector<Ref<TableViewCell>> used = cellsUsed_;
    for (const Ref<TableViewCell>& cell : used) {
        const std::optional<Vec2> local = cell->tryConvertToNodeSpace(location);
        if (!local || !Rect(Vec2(), cell->getContentSize()).containsPoint(*local)) continue;
        touchBeganCell_ = cell.get();
        if (cellTouchMode_) {
            if (TableViewDelegate* d = getDelegate()) d->tableCellTouchBegan(this, cell.get(), touch);
        }
        break;
    }

    if (!ScrollView::onTouchBegan(touch, event)) {
        touchBeganCell_ = nullptr;
        return false;
    }
    const long idx = indexFromOffset(getContainer()->convertToNodeSpace(location));
    TableViewCell* cell = idx >= 0 ? cellAtIndex(idx) : nullptr;
    touchedCell_ = cell;
    if (cell) {
        if (TableViewDelegate* d = getDelegate()) d->tableCellHighlight(this, cell);
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    if (!isTrackingTouch(touch) || !moveEnabled_) return;
    if (cellTouchMode_ && touchBeganCell_.get()) {
        if (!dragOutActive_) {
            const Vec2 d = touch->getLocation() - touchStartPoint_;
            const int sideways = static_cast<int>(std::fabs(d.x));
            const int upDown = static_cast<int>(std::fabs(d.y));
            const bool start = isHorizontal() ? sideways <= kDragOutMaxAlong && d.y > kDragOutMinRise
                                              : sideways > kDragOutMinSideways && upDown <= kDragOutMaxAlong;
            if (start) {
                dragOutActive_ = true;
                if (TableViewDelegate* dl = getDelegate()) dl->scrollOnTouchBegin(this, touchBeganCell_.get(), touch);
            }
        }
        if (dragOutActive_) {
            TableViewCell* cell = touchBeganCell_.get();
            TableViewDelegate* dl = getDelegate();
            if (cell && dl) dl->scrollOnTouchMoved(this, cell, touch);
            return;
        }
    }
    ScrollView::onTouchMoved(touch, event);
    if (TableViewCell* cell = touchedCell_.get(); cell && isTouchMoved()) {
        touchedCell_ = nullptr;
        if (TableViewDelegate* d = getDelegate()) d->tableCellUnhighlight(this, cell);
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    if (!isTrackingTouch(touch)) return;
    TableViewCell* began = touchBeganCell_.get();
    if (began && dragOutActive_) {
        if (TableViewDelegate* d = getDelegate()) d->scrollOnTouchEnd(this, began, touch);
    }
    dragOutActive_ = false;
    if (isVisible()) {
        if (!touchedCell_.get() && cellTouchMode_) touchedCell_ = touchBeganCell_.get();
        if (TableViewCell* cell = touchedCell_.get()) {
            Ref<TableViewCell> keep(cell);
            touchedCell_ = nullptr;
            TableViewDelegate* d = getDelegate();
            if (d && getViewRect().containsPoint(touch->getLocation())) d->tableCellUnhighlight(this, cell);
            if ((d = getDelegate())) d->tableCellTouched(this, cell, touch);
        }
    }
    touchedCell_ = nullptr;
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    if (!isTrackingTouch(touch)) return;
    if (TableViewCell* cell = touchedCell_.get()) {
        touchedCell_ = nullptr;
        if (TableViewDelegate* d = getDelegate()) d->tableCellUnhighlight(this, cell);
    }
    touchedCell_ = nullptr;
    dragOutActive_ = false;
    ScrollView::onTouchCancelled(touch, event);
}

}  // namespace eng
