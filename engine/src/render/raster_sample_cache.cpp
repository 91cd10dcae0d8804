#include "raster_sample_cache.h"

#include <algorithm>

namespace eng::raster {
namespace {

// Kept samples stay within twice the target's pixels (two screens of
// stretched pictures: a room's background and what stands on it).
constexpr int64_t kBudgetScreens = 2;

// An unturned, unsheared picture draw over an axis-aligned rectangle: each
// pixel's sample follows from its own column and row.
bool isStretchedPicture(const Command& c, const Edge* edges) {
    return c.op == Op::Textured && !c.direct && !c.toStencil && c.duRow == 0 && c.dv == 0 && isRectangle(c, edges);
}

}  // namespace

size_t SampleCache::keptWords() const {
    size_t n = 0;
    for (const Entry& e : entries_) n += e.samples.size();
    return n;
}

int SampleCache::apply(Renderer::Frame& frame, const std::vector<uint64_t>& revisions, const Kernels& kernels,
                       int width, int height) {
    for (Entry& e : entries_) e.usedNow = false;
    const int64_t budget = kBudgetScreens * width * height;
    int64_t kept = static_cast<int64_t>(keptWords());
    int copies = 0;
    for (size_t i = 0; i < frame.commands.size(); ++i) {
        Command& c = frame.commands[i];
        if (!isStretchedPicture(c, frame.edges.data() + c.firstEdge)) continue;
        const IRect box{c.colBegin, std::max(c.rowBegin, 0), c.colEnd, std::min(c.rowEnd, height)};
        if (box.empty()) continue;
        const Key key{c.texels, revisions[i], c.stride, c.minU, c.maxU, c.minV, c.maxV,
                      c.uBase, c.vBase, c.du, c.dvRow, c.filter, box};
        auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
        if (found == entries_.end()) {
            entries_.push_back({key, {}, true});  // seen once: kept from the next sighting on
            continue;
        }
        Entry& e = *found;
        const bool again = e.usedNow;  // drawn twice in this flush: the first sighting filled it
        e.usedNow = true;
        const int w = box.x1 - box.x0, h = box.y1 - box.y0;
        if (e.samples.empty()) {
            if (again || kept + int64_t{w} * h > budget) continue;
            e.samples.resize(static_cast<size_t>(w) * h);
            kept += int64_t{w} * h;
            for (int row = box.y0; row < box.y1; ++row) {
                uint32_t* out = e.samples.data() + static_cast<size_t>(row - box.y0) * w;
                fetchSamples(kernels, c.filter, out, sampleSpan(c, row, box.x0), w);
            }
        }
        // Column col, row `row` of the box shows kept word (row - y0) * w + (col - x0).
        c.direct = true;
        c.texels = e.samples.data();
        c.stride = w;
        c.offX = -box.x0;
        c.offY = -box.y0;
        c.dirX = c.dirY = 1;
        ++copies;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.usedNow; }),
                   entries_.end());
    return copies;
}

}  // namespace eng::raster
