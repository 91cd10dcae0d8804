#include "raster_reuse.h"

#include <algorithm>

namespace eng::raster {
namespace {

// More areas than this are merged: each one walks every command again.
constexpr size_t kMaxAreas = 8;
// Areas this close are drawn as one (a walk of the commands costs more than
// the few pixels between them).
constexpr int kMergeGap = 16;
// Redrawing this share of the target or more is done as one whole frame.
constexpr int64_t kWholeFramePercent = 70;

int64_t areaOf(const IRect& r) { return r.empty() ? 0 : int64_t{r.x1 - r.x0} * (r.y1 - r.y0); }

IRect unite(const IRect& a, const IRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool close(const IRect& a, const IRect& b) {
    return a.x0 < b.x1 + kMergeGap && b.x0 < a.x1 + kMergeGap && a.y0 < b.y1 + kMergeGap && b.y0 < a.y1 + kMergeGap;
}

// Adds `r` to disjoint `areas`, merging what it comes close to.
void addArea(std::vector<IRect>& areas, IRect r) {
    if (r.empty()) return;
    for (size_t i = 0; i < areas.size();) {
        if (close(areas[i], r)) {
            r = unite(areas[i], r);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;  // the grown area may now reach earlier ones
        } else {
            ++i;
        }
    }
    areas.push_back(r);
    if (areas.size() <= kMaxAreas) return;
    // Too many: merge the pair whose union adds the fewest pixels.
    size_t bi = 0, bj = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < areas.size(); ++i)
        for (size_t j = i + 1; j < areas.size(); ++j) {
            const int64_t extra = areaOf(unite(areas[i], areas[j])) - areaOf(areas[i]) - areaOf(areas[j]);
            if (extra < best) best = extra, bi = i, bj = j;
        }
    const IRect merged = unite(areas[bi], areas[bj]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bi));
    addArea(areas, merged);
}

// The pixels a command may change.
IRect boxOf(const Command& c, int width, int height) {
    switch (c.op) {
    case Op::Clear: return c.clip;
    case Op::BeginStencil:
    case Op::EndStencil: return {0, 0, width, height};  // whole rows of coverage and mask
    case Op::Textured:
    case Op::Solid: break;
    }
    return {c.colBegin, std::max(c.rowBegin, c.clip.y0), c.colEnd, std::min(c.rowEnd, c.clip.y1)};
}

struct Comparer {
    const RetainedFrame& before;
    const Renderer::Frame& now;
    const std::vector<uint64_t>& nowRevisions;

    bool same(size_t i, size_t j) const {
        const Command& a = before.commands[i];
        const Command& b = now.commands[j];
        if (before.revisions[i] != nowRevisions[j] || a.edgeCount != b.edgeCount) return false;
        // Where the edges sit in the list depends on the draws before.
        Command x = a, y = b;
        x.firstEdge = y.firstEdge = 0;
        return x == y && std::equal(before.edges.begin() + a.firstEdge, before.edges.begin() + a.firstEdge + a.edgeCount,
                                    now.edges.begin() + b.firstEdge);
    }
};

}  // namespace

bool isReusable(const Renderer::Frame& frame, int width, int height) {
    const std::vector<Command>& cmds = frame.commands;
    if (cmds.empty() || cmds.front().op != Op::Clear || !(cmds.front().clip == IRect{0, 0, width, height})) return false;
    // Masks and coverage read must be built within this flush: a flush inside
    // a clipped subtree reads masks an earlier flush made.
    std::vector<bool> built;
    int building = 0;
    for (const Command& c : cmds) {
        const int level = c.op == Op::BeginStencil || c.op == Op::EndStencil ? c.stencilLevel : c.maskLevel;
        if (level > 0 && built.size() <= static_cast<size_t>(level)) built.resize(static_cast<size_t>(level) + 1, false);
        switch (c.op) {
        case Op::BeginStencil: building = c.stencilLevel; break;
        case Op::EndStencil:
            if (building != c.stencilLevel || (c.stencilLevel > 1 && !built[static_cast<size_t>(c.stencilLevel) - 1]))
                return false;
            built[static_cast<size_t>(c.stencilLevel)] = true;
            building = 0;
            break;
        default:
            if (c.toStencil && building != c.stencilLevel) return false;
            if (c.maskLevel > 0 && !built[static_cast<size_t>(c.maskLevel)]) return false;
            break;
        }
    }
    return building == 0;
}

std::vector<uint64_t> pictureRevisions(const Renderer::Frame& frame) {
    std::vector<uint64_t> out(frame.commands.size(), 0);
    // Each textured command holds the next entry of the texture list.
    size_t t = 0;
    for (size_t i = 0; i < frame.commands.size(); ++i)
        if (frame.commands[i].op == Op::Textured && t < frame.textures.size()) out[i] = frame.textures[t++]->getRevision();
    return out;
}

std::vector<IRect> changedAreas(const RetainedFrame& before, const Renderer::Frame& now,
                                const std::vector<uint64_t>& nowRevisions, int width, int height) {
    const IRect whole{0, 0, width, height};
    if (!before.valid) return {whole};
    const Comparer cmp{before, now, nowRevisions};
    const size_t n = before.commands.size(), m = now.commands.size();
    // Unchanged draws at both ends; inserted or removed ones shift the rest.
    size_t head = 0;
    while (head < n && head < m && cmp.same(head, head)) ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && cmp.same(n - 1 - tail, m - 1 - tail)) ++tail;
    std::vector<IRect> areas;
    if (n == m) {
        for (size_t i = head; i < n - tail; ++i)
            if (!cmp.same(i, i)) {
                addArea(areas, intersect(boxOf(before.commands[i], width, height), whole));
                addArea(areas, intersect(boxOf(now.commands[i], width, height), whole));
            }
    } else {
        for (size_t i = head; i < n - tail; ++i) addArea(areas, intersect(boxOf(before.commands[i], width, height), whole));
        for (size_t j = head; j < m - tail; ++j) addArea(areas, intersect(boxOf(now.commands[j], width, height), whole));
    }
    int64_t total = 0;
    for (const IRect& a : areas) total += areaOf(a);
    if (total * 100 >= areaOf(whole) * kWholeFramePercent) return {whole};
    return areas;
}

void retain(RetainedFrame& into, const Renderer::Frame& frame, std::vector<uint64_t> revisions) {
    into.commands = frame.commands;
    into.edges = frame.edges;
    into.revisions = std::move(revisions);
    into.valid = true;
}

std::vector<Extent> extentsOf(const Renderer::Frame& frame) {
    std::vector<Extent> out;
    out.reserve(frame.commands.size());
    for (const Command& c : frame.commands) out.push_back({c.clip, c.colBegin, c.colEnd});
    return out;
}

void restrictToArea(Renderer::Frame& frame, const std::vector<Extent>& saved, const IRect& area) {
    for (size_t i = 0; i < frame.commands.size(); ++i) {
        Command& c = frame.commands[i];
        c.clip = intersect(saved[i].clip, area);
        c.colBegin = std::max(saved[i].colBegin, area.x0);
        c.colEnd = std::min(saved[i].colEnd, area.x1);
        // Stencil steps work on whole rows; a shape or clear outside the
        // area's columns has no row left to walk.
        const bool rowsOnly = c.op == Op::BeginStencil || c.op == Op::EndStencil;
        if (c.clip.x0 >= c.clip.x1 || (!rowsOnly && c.colBegin >= c.colEnd)) c.clip.y1 = c.clip.y0;
    }
}

}  // namespace eng::raster
