// One item of a scrolling item list: the base every list icon derives from.
// It only carries the name of the item's template picture; the touch
// operations, which the list calls for the cell that holds the icon, do
// nothing here (GameListIconMediator gives them their meaning).
//
// Main thread only.
#pragma once

#include <string>

#include "framework/GameMediator.h"

class ListIconMediator : public GameMediator {
public:
    // An empty icon. Autoreleased.
    static ListIconMediator* create();

    // The list's drag-out: began, moved, ended.
    virtual void onBeginTouch(eng::Touch* touch) {}
    virtual void onMoveTouch(eng::Touch* touch) {}
    virtual void onEndTouch(eng::Touch* touch) {}
    // A touch began on the icon's cell (cell-touch mode only).
    using GameMediator::onTouchBegan;
    virtual void onTouchBegan(eng::Touch* touch) {}
    // The icon's cell was tapped; `fromCellTouchMode` tells whether the list
    // reports every touch that began on a cell (and so whether the icon must
    // decide if it really was a tap).
    virtual void onClick(bool fromCellTouchMode) {}
    virtual std::string getFileName() { return FileName_; }
    virtual void setFileName(std::string name) { FileName_ = std::move(name); }

protected:
    ListIconMediator() = default;

private:
    std::string FileName_;
};
