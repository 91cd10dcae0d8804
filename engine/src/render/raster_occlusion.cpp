// Drops the rows of recorded draws that a later opaque rectangle overwrites
// entirely: a room's background under its desk, the other rooms of a shared
// panorama under a full-screen picture. What is skipped would have been
// overwritten before anything could read it, so no pixel changes.
#include <algorithm>
#include <cstdint>

#include "raster_internal.h"

namespace eng::raster {
namespace {

constexpr int kMaxOccluders = 16;  // later rectangles kept; the rest are ignored

struct Box {
    int x0, x1, y0, y1;  // columns [x0, x1), rows [y0, y1)
};

// The rows a command still writes (its own rows within its clip).
int firstRow(const Command& c) { return std::max(c.rowBegin, c.clip.y0); }
int endRow(const Command& c) { return std::min(c.rowEnd, c.clip.y1); }

// An axis-aligned rectangle: after horizontal edges are left out, two
// vertical edges remain, and every row between them is covered from one to
// the other.
bool isRectangle(const Command& c, const Edge* edges) {
    return c.edgeCount == 2 && edges[0].dx == 0 && edges[1].dx == 0;
}

// The rectangle `c` overwrites with opaque pixels whatever lay there, if any.
bool occluderBox(const Command& c, const Edge* edges, Box& out) {
    if (c.op == Op::Clear) {
        out = {c.clip.x0, c.clip.x1, c.clip.y0, c.clip.y1};
        return !c.clip.empty();
    }
    if (c.toStencil || c.maskLevel != 0 || c.blend != BlendMode::Normal) return false;
    bool opaque = false;
    if (c.op == Op::Solid) opaque = channelA(c.color) == 255;
    // A picture with no transparent texel stays opaque when scaled (bilinear
    // mixes of alpha 255 are 255), through every program and under any tint
    // that keeps full opacity.
    else if (c.op == Op::Textured)
        opaque = c.opaqueTexture && channelA(c.modulate) == 255;
    if (!opaque || !isRectangle(c, edges)) return false;
    out = {c.colBegin, c.colEnd, firstRow(c), endRow(c)};
    return out.x0 < out.x1 && out.y0 < out.y1;
}

// Cuts the rows of `c` that one of `boxes` covers across all of its columns.
// Only whole rows at either end are cut, so the command stays one row range.
void trimRows(Command& c, const Box* boxes, int count) {
    int x0 = c.colBegin, x1 = c.colEnd;
    if (c.op == Op::Clear) {
        x0 = c.clip.x0;
        x1 = c.clip.x1;
    }
    int y0 = firstRow(c), y1 = endRow(c);
    for (bool changed = true; changed && y0 < y1;) {
        changed = false;
        for (int k = 0; k < count && y0 < y1; ++k) {
            const Box& b = boxes[k];
            if (b.x0 > x0 || b.x1 < x1) continue;
            if (b.y0 <= y0 && y0 < b.y1) {
                y0 = std::min(b.y1, y1);
                changed = true;
            }
            if (y0 < y1 && b.y0 < y1 && y1 <= b.y1) {
                y1 = std::max(b.y0, y0);
                changed = true;
            }
        }
    }
    if (y0 >= y1) {
        c.clip.y0 = c.clip.y1 = y0;  // nothing left to draw
        return;
    }
    c.clip.y0 = std::max(c.clip.y0, y0);
    c.clip.y1 = std::min(c.clip.y1, y1);
}

}  // namespace

void trimOccludedRows(Renderer::Frame& frame) {
    Box boxes[kMaxOccluders];
    int count = 0;
    for (auto it = frame.commands.rbegin(); it != frame.commands.rend(); ++it) {
        Command& c = *it;
        const bool drawsPixels = (c.op == Op::Textured || c.op == Op::Solid || c.op == Op::Clear) && !c.toStencil;
        if (!drawsPixels) continue;
        if (count > 0) trimRows(c, boxes, count);
        Box box;
        if (count < kMaxOccluders && occluderBox(c, frame.edges.data() + c.firstEdge, box)) boxes[count++] = box;
    }
}

}  // namespace eng::raster
