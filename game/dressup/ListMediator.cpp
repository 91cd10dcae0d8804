/*
 * Shows icons in a scrolling table view, for which the list is both data source and delegate. A
 * cell's index is the link to its icon: the table asks for sizes and cells by index, and touches
 * on a cell are passed to the icon at that index. setListView must run before the slides, as it
 * builds the table they move. When a touch is over or the list leaves the stage, releaseOwnLift
 * puts back an image still lifted from one of its icons.
 */
#include "dressup/ListMediator.h"

#include <algorithm>
#include <functional>

#include "dressup/GameListIconMediator.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "framework/GameOther.h"

namespace {

// The platform table view with one addition: the list hears when a touch is
// over, so that an image lifted by that touch can never stay lifted (the
// table view reports no tap for a touch that was cancelled, whose cell was
// recycled while it scrolled, or that ended with the view hidden). A
// cancelled drag-out is ended like a released one, so the activity drops
// the copy it drags.
class ListTableView : public eng::TableView {
public:
    static ListTableView* create(eng::TableViewDataSource* source, const eng::Size& viewSize, bool vertical) {
        auto* table = new ListTableView();
        if (!table->initWithViewSize(viewSize, nullptr)) {
            delete table;
            return nullptr;
        }
        table->autorelease();
        table->setDirection(vertical ? eng::ScrollDirection::Vertical : eng::ScrollDirection::Horizontal);
        table->setDataSource(source);
        // The table queries its source from here on, so the list must have its icons, direction
        // and content size set before calling create.
        table->reloadData();
        return table;
    }

    std::function<void()> onTouchOver;

    void onTouchEnded(eng::Touch* touch, eng::Event* event) override {
        // Asked before the base class handles the end, after which the touch may no longer count
        // as tracked.
        const bool mine = isTrackingTouch(touch);
        eng::TableView::onTouchEnded(touch, event);
        // Must follow the base call, which reports the tap: with the lift already undone, an icon
        // in cell-touch mode would find no lifted image and ignore the click.
        if (mine) touchOver();
    }
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override {
        if (!isTrackingTouch(touch)) return;
        // The reference keeps the cell alive while the delegate's handler runs.
        eng::Ref<eng::TableViewCell> began(getTouchBeganCell());
        if (isDragOutActive() && began) {
            if (eng::TableViewDelegate* d = getDelegate()) d->scrollOnTouchEnd(this, began.get(), touch);
        }
        eng::TableView::onTouchCancelled(touch, event);
        touchOver();
    }

private:
    ListTableView() = default;
    void touchOver() {
        if (onTouchOver) onTouchOver();
    }
};

}  // namespace

ListMediator* ListMediator::create() {
    auto* list = new ListMediator();
    list->init();
    list->autorelease();
    return list;
}

void ListMediator::setListView(const std::vector<ListIconMediator*>& newIcons, bool vertical,
                               const eng::Size& viewSize, bool cellTouchMode) {
    icons.clear();
    for (ListIconMediator* icon : newIcons) {
        if (!icon) {
            // Later icons move up: {A, null, B} puts B in cell 1. The activity is not affected,
            // because a GameListIconMediator reports its own number and not the cell's index.
            ENG_WARN("ListMediator", "setListView: a null icon at position %zu is left out", icons.size());
            continue;
        }
        icons.emplace_back(icon);
    }
    isVertical = vertical;
    setContentSize(viewSize);
    if (tableView) {
        tableView->removeFromParent();
        tableView = nullptr;
    }

    ListTableView* table = ListTableView::create(this, viewSize, vertical);
    // After this failure the list keeps its icons but has no table: the slides refuse to run and
    // the offset getters return zero.
    ENG_FAIL_IF(!table, , "setListView: no table view for a list of %zu icons", icons.size());
    table->setPosition(0, 0);
    table->setDelegate(this);
    table->setVerticalFillOrder(eng::VerticalFillOrder::TopDown);
    // The list owns the table and the table owns this callback, so a strong reference here would
    // form a cycle that keeps both alive.
    table->onTouchOver = [weak = eng::WeakRef<ListMediator>(this)] {
        if (ListMediator* list = weak.get()) list->releaseOwnLift();
    };
    addChild(table);
    table->setCellTouchMode(cellTouchMode);
    table->setMoveEnabled(true);
    tableView = table;
}

// ---- slides ---------------------------------------------------------------------

void ListMediator::runEndSlideStart() {
    ENG_FAIL_IF(!tableView, , "runEndSlideStart: the list has no table view yet");
    tableView->reloadData();
    // The jump without animation sets the starting point; otherwise the slide would begin wherever
    // the list happened to stand.
    tableView->setContentOffset(tableView->getMaxContainerOffset(), false);
    tableView->setContentOffsetInDuration(tableView->getMinContainerOffset(), kEndSlideStartSeconds);
}

// Runs the opposite way to runEndSlideStart, from the minimum to the maximum offset, in the
// caller's time.
void ListMediator::runStartSlideEnd(float duration) {
    ENG_FAIL_IF(!tableView, , "runStartSlideEnd: the list has no table view yet");
    tableView->reloadData();
    tableView->setContentOffset(tableView->getMinContainerOffset(), false);
    tableView->setContentOffsetInDuration(tableView->getMaxContainerOffset(), duration);
}

void ListMediator::runSlideEnd(const eng::Vec2& offset) {
    ENG_FAIL_IF(!tableView, , "runSlideEnd: the list has no table view yet");
    tableView->reloadData();
    // A horizontal list ignores `offset` and rests at its minimum offset.
    if (!isVertical) {
        tableView->setContentOffset(tableView->getMinContainerOffset(), false);
        return;
    }
    tableView->setContentOffset(offset, false);
    tableView->setContentOffsetInDuration(tableView->getMaxContainerOffset(), 0);
}

eng::Vec2 ListMediator::getListMinContentOffset() { return tableView ? tableView->getMinContainerOffset() : eng::Vec2(); }
eng::Vec2 ListMediator::getListMaxContentOffset() { return tableView ? tableView->getMaxContainerOffset() : eng::Vec2(); }

// ---- data source ------------------------------------------------------------------

long ListMediator::numberOfCellsInTableView(eng::TableView*) { return static_cast<long>(icons.size()); }

// A cell fills the list across and follows its icon along the scroll direction, but is never
// shorter than kMinCellLength, so an icon that was never laid out still gets that length. An index
// out of range gives an empty size.
eng::Size ListMediator::tableCellSizeForIndex(eng::TableView*, long idx) {
    if (idx < 0 || idx >= static_cast<long>(icons.size())) return {};
    const eng::Size icon = icons[static_cast<size_t>(idx)]->getContentSize();
    const eng::Size& list = getContentSize();
    if (isVertical) return {list.width, std::max(icon.height, kMinCellLength)};
    return {std::max(icon.width, kMinCellLength), list.height};
}

eng::TableViewCell* ListMediator::tableCellAtIndex(eng::TableView* table, long idx) {
    if (table) {
        // A cell in use must be returned as it is: building a second one for the index would pull
        // the icon out of the cell on screen.
        if (eng::TableViewCell* inUse = table->cellAtIndex(idx)) return inUse;
    }
    const eng::Size size = tableCellSizeForIndex(table, idx);
    eng::TableViewCell* cell = eng::TableViewCell::create();
    cell->setContentSize(size);
    if (idx < 0 || idx >= static_cast<long>(icons.size())) return cell;
    // Cells are never reused: each new cell takes the icon from the cell
    // that showed it before. Its actions (a lifted image growing) go on.
    ListIconMediator* icon = icons[static_cast<size_t>(idx)].get();
    eng::Ref<ListIconMediator> keep(icon);
    if (icon->getParent()) icon->removeFromParent(false);
    cell->addChild(icon);
    icon->setPosition(size.width / 2, size.height / 2);
    return cell;
}

// ---- delegate ------------------------------------------------------------------------

ListIconMediator* ListMediator::iconForCell(eng::TableViewCell* cell) const {
    if (!cell) return nullptr;
    const long idx = cell->getIdx();
    if (idx < 0 || idx >= static_cast<long>(icons.size())) return nullptr;
    return icons[static_cast<size_t>(idx)].get();
}

void ListMediator::tableCellTouched(eng::TableView* table, eng::TableViewCell* cell, eng::Touch*) {
    // The icon's handler may reach the activity, which may remove this list or fill it anew, so
    // list and icon are held until the call returns.
    eng::Ref<ListMediator> keep(this);
    eng::Ref<ListIconMediator> icon(iconForCell(cell));
    if (icon) icon->onClick(table && table->isCellTouchMode());
}

void ListMediator::tableCellTouchBegan(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) {
    eng::Ref<ListMediator> keep(this);
    eng::Ref<ListIconMediator> icon(iconForCell(cell));
    if (!icon) return;
    const bool cellTouchMode = table && table->isCellTouchMode();
    // In cell-touch mode a second finger is stopped here while any list has an image lifted. In
    // the other mode the call goes through and the icon makes its own check.
    if (!cellTouchMode || !GameOther::listTouchingNode.get()) icon->onTouchBegan(touch);
}

void ListMediator::scrollOnTouchBegin(eng::TableView*, eng::TableViewCell* cell, eng::Touch* touch) {
    eng::Ref<ListMediator> keep(this);
    eng::Ref<ListIconMediator> icon(iconForCell(cell));
    if (icon) icon->onBeginTouch(touch);
}

void ListMediator::scrollOnTouchMoved(eng::TableView*, eng::TableViewCell* cell, eng::Touch* touch) {
    eng::Ref<ListMediator> keep(this);
    eng::Ref<ListIconMediator> icon(iconForCell(cell));
    if (icon) icon->onMoveTouch(touch);
}

// Also reached from ListTableView::onTouchCancelled, so the icon cannot tell a cancelled drag-out
// from a released one.
void ListMediator::scrollOnTouchEnd(eng::TableView*, eng::TableViewCell* cell, eng::Touch* touch) {
    eng::Ref<ListMediator> keep(this);
    eng::Ref<ListIconMediator> icon(iconForCell(cell));
    if (icon) icon->onEndTouch(touch);
}

// ---- lift clean-up ---------------------------------------------------------------------

void ListMediator::releaseOwnLift() {
    eng::Ref<eng::Node> lifted(GameOther::listTouchingNode.get());
    if (!lifted) return;
    for (const eng::Ref<ListIconMediator>& icon : icons) {
        if (lifted->getParent() != icon.get()) continue;
        // The base icon lifts nothing, so only the derived type has something to put back.
        if (auto* gameIcon = dynamic_cast<GameListIconMediator*>(icon.get())) {
            eng::Ref<ListIconMediator> keep(icon);
            gameIcon->setSpriteRecoverTexture(lifted.get());
        }
        return;
    }
}

void ListMediator::onExit() {
    // A list removed in mid-touch (the rack closed) never hears that touch
    // end.
    releaseOwnLift();
    eng::Layer::onExit();
}
