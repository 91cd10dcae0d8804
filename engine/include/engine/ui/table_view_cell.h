// One cell of a TableView: a plain node that knows its index. The data
// source fills it with whatever the row shows.
#pragma once

#include "engine/scene/node.h"

namespace eng {

class TableViewCell : public Node {
public:
    static constexpr long kInvalidIndex = -1;

    // Autoreleased.
    static TableViewCell* create();

    long getIdx() const { return idx_; }
    void setIdx(long idx) { idx_ = idx; }
    // Back to "not in use" (index -1).
    void reset() { idx_ = kInvalidIndex; }

protected:
    TableViewCell() = default;

private:
    long idx_ = kInvalidIndex;
};

}  // namespace eng
