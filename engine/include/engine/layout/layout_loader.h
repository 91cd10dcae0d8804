// Builds node trees from layout files (".csb", docs/formats/layout.md).
//
// The loader only builds the tree as the file describes it. Fitting the
// root to the window (scale modes, anchor keywords) is the caller's job.
//
// Node types built: plain nodes (Node), sprites from a picture file or a
// sprite frame (Sprite), colour layers (LayerColor) and progress bars
// (LoadingBar). Children are added in file order with their z-order.
#pragma once

#include <string>

#include "engine/layout/layout_def.h"

namespace eng {

class Node;

class LayoutLoader {
public:
    // Reads and builds `fileName` (found through the search path). Returns
    // the root, autoreleased and not added to any parent; null when the
    // file is missing (recorded as a miss) or is not a layout document, with
    // one warning naming the file. A picture or sprite frame the layout
    // needs and cannot find gives its node without a picture (its "size"
    // from the file, else 0 x 0), a warning naming the layout and the
    // picture, and a recorded miss; the rest of the tree builds as usual.
    static Node* load(const std::string& fileName);

    // Builds an already parsed layout. `fileName` names the layout in
    // warnings and recorded misses. Never null.
    static Node* build(const LayoutDef& def, const std::string& fileName);
};

}  // namespace eng
