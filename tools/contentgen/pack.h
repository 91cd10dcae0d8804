// Shelf packing of pictures into one page (skeleton atlases, sprite sheets).
#pragma once

#include <utility>
#include <vector>

#include "canvas.h"

namespace cg {

struct PackedPage {
    int width = 0, height = 0;
    // Top-left corner of each picture on the page, in pixels, y down (the
    // atlas and sheet convention), in the order the pictures were given.
    std::vector<std::pair<int, int>> at;
    Canvas page;
};

// Tallest first into rows of a width near the square root of the total area
// (at most 2048 unless one picture is wider), 1 px gap around each.
PackedPage packPictures(const std::vector<const Canvas*>& pictures);

}  // namespace cg
