/*
 * Sorts the pictures by height, fills rows from left to right, and then copies each onto a page
 * sized to what the rows used.
 */
#include "pack.h"

#include <algorithm>
#include <cmath>

namespace cg {

PackedPage packPictures(const std::vector<const Canvas*>& pictures) {
    PackedPage out;
    std::vector<size_t> order(pictures.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pictures[a]->height() > pictures[b]->height(); });
    int widest = 1;
    double area = 0;
    for (const Canvas* p : pictures) {
        widest = std::max(widest, p->width() + 2);
        area += double(p->width() + 2) * (p->height() + 2);
    }
    // Two 98x98 pictures have a padded area of 20000, so the width is 183 + 2 = 185 and the second
    // one (100 + 100 > 185) starts a new row.
    out.width = std::max(widest, std::min(2048, static_cast<int>(std::sqrt(area) * 1.3) + 2));
    out.at.assign(pictures.size(), {0, 0});
    int x = 0, y = 0, rowH = 0;
    for (size_t i : order) {
        const Canvas& c = *pictures[i];
        if (x + c.width() + 2 > out.width) x = 0, y += rowH, rowH = 0;
        out.at[i] = {x + 1, y + 1};
        x += c.width() + 2;
        rowH = std::max(rowH, c.height() + 2);
    }
    out.height = std::max(1, y + rowH);
    out.page = Canvas(out.width, out.height);
    // The positions count y down from the top, but paste takes the bottom edge counted upwards.
    for (size_t i = 0; i < pictures.size(); ++i)
        out.page.paste(*pictures[i], out.at[i].first, out.height - out.at[i].second - pictures[i]->height());
    return out;
}

}  // namespace cg
