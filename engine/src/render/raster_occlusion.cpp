// Leaves out what a later opaque rectangle overwrites: a room's background
// under its desk, the other rooms of a shared panorama under a full-screen
// picture, sprites under the solid body of a picture drawn over them. What is
// skipped would have been overwritten before anything could read it, so no
// pixel changes.
#include <algorithm>
#include <cstdint>

#include "raster_internal.h"

namespace eng::raster {
namespace {

constexpr int kMaxOccluders = 32;  // later rectangles kept (the largest)
constexpr int kMaxPerCommand = 16;  // boxes listed for one command
// Narrower boxes save less than the extra span pieces around them cost.
constexpr int kMinOccluderWidth = 16;
constexpr int kMinOccluderHeight = 4;

// The rows a command still writes (its own rows within its clip).
int firstRow(const Command& c) { return std::max(c.rowBegin, c.clip.y0); }
int endRow(const Command& c) { return std::min(c.rowEnd, c.clip.y1); }

// The pixels a command may write: its rows and columns within its clip.
IRect extentOf(const Command& c) {
    if (c.op == Op::Clear) return c.clip;
    return {std::max(c.colBegin, c.clip.x0), firstRow(c), std::min(c.colEnd, c.clip.x1), endRow(c)};
}

int64_t area(const IRect& b) { return static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0); }

// The rectangle `c` overwrites with opaque pixels whatever lay there, if any.
bool occluderBox(const Command& c, const Edge* edges, IRect& out) {
    if (c.op == Op::Clear) {
        out = c.clip;
        return !c.clip.empty();
    }
    if (c.toStencil || c.maskLevel != 0 || c.blend != BlendMode::Normal) return false;
    if (c.op == Op::Solid) {
        if (channelA(c.color) != 255 || !isRectangle(c, edges)) return false;
        out = extentOf(c);
    } else if (c.op == Op::Textured) {
        // Every program keeps alpha, and a tint keeps full opacity when its
        // alpha factor is 255.
        if (channelA(c.modulate) != 255) return false;
        out = intersect(c.opaqueArea, extentOf(c));
    } else {
        return false;
    }
    return out.x1 - out.x0 >= kMinOccluderWidth && out.y1 - out.y0 >= kMinOccluderHeight;
}

// Cuts the rows of `c` that one of `boxes` covers across all of its columns.
// Only whole rows at either end are cut, so the command stays one row range.
void trimRows(Command& c, const IRect* boxes, int count) {
    const IRect e = extentOf(c);
    int y0 = e.y0, y1 = e.y1;
    for (bool changed = true; changed && y0 < y1;) {
        changed = false;
        for (int k = 0; k < count && y0 < y1; ++k) {
            const IRect& b = boxes[k];
            if (b.x0 > e.x0 || b.x1 < e.x1) continue;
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

// True for draws that store their pixels without reading the target: a row
// of them is one long copy or fill, which pieces would make slower than what
// the hidden part saves.
bool isPlainStore(const Command& c) {
    if (c.blend != BlendMode::Normal || c.maskLevel != 0) return false;
    if (c.op == Op::Solid) return channelA(c.color) == 255;
    return c.op == Op::Textured && c.direct && c.opaqueTexture && c.program == ShaderProgram::Normal &&
           c.modulate == 0xffffffffu;
}

// Lists the boxes that cover part of what `c` draws, cut to it, by x0.
OcclusionList listPartial(const Command& c, const IRect* boxes, int count, std::vector<IRect>& out) {
    OcclusionList list{static_cast<uint32_t>(out.size()), 0};
    if ((c.op != Op::Textured && c.op != Op::Solid) || isPlainStore(c)) return list;
    const IRect e = extentOf(c);
    if (e.empty()) return list;
    for (int k = 0; k < count && list.count < kMaxPerCommand; ++k) {
        const IRect cut = intersect(boxes[k], e);
        if (cut.x1 - cut.x0 < kMinOccluderWidth || cut.y0 >= cut.y1) continue;
        out.push_back(cut);
        ++list.count;
    }
    std::sort(out.begin() + list.first, out.end(), [](const IRect& a, const IRect& b) { return a.x0 < b.x0; });
    return list;
}

// Keeps `box` among the largest kMaxOccluders boxes.
void keep(IRect* boxes, int& count, const IRect& box) {
    if (count < kMaxOccluders) {
        boxes[count++] = box;
        return;
    }
    int smallest = 0;
    for (int k = 1; k < count; ++k)
        if (area(boxes[k]) < area(boxes[smallest])) smallest = k;
    if (area(box) > area(boxes[smallest])) boxes[smallest] = box;
}

// The pixels p (columns or rows) whose coordinate base + p * step lies in
// [lo, hi]: [first, end), possibly empty.
void pixelRange(int64_t base, int64_t step, int64_t lo, int64_t hi, int64_t& first, int64_t& end) {
    if (step > 0) {
        first = ceilDiv(lo - base, step);
        end = floorDiv(hi - base, step) + 1;
    } else {
        first = ceilDiv(base - hi, -step);
        end = floorDiv(base - lo, -step) + 1;
    }
}

// The coordinates, 16.16, whose samples read only texels of [t0, t1) on one
// axis, given the draw's clamp range [cmin, cmax] (in the filter's units).
void sampleRange(bool bilinear, int t0, int t1, int32_t cmin, int32_t cmax, int64_t& lo, int64_t& hi) {
    if (bilinear) {
        // Within the clamp range a sample reads texel (u >> 16) and the next.
        lo = std::max<int64_t>(static_cast<int64_t>(t0) << 16, cmin);
        hi = std::min<int64_t>((static_cast<int64_t>(t1 - 1) << 16) - 1, cmax);
    } else {
        lo = static_cast<int64_t>(std::max<int32_t>(t0, cmin)) << 16;
        hi = (static_cast<int64_t>(std::min<int32_t>(t1 - 1, cmax) + 1) << 16) - 1;
    }
}

}  // namespace

IRect opaqueSamples(const Command& c, const Edge* edges, const IRect& interior, bool wholePicture) {
    if (interior.empty() || !isRectangle(c, edges)) return {};
    const IRect shape{c.colBegin, c.rowBegin, c.colEnd, c.rowEnd};
    // Samples of a picture with no transparent texel stay opaque however they
    // are mixed (bilinear mixes of alpha 255 are 255).
    if (wholePicture) return shape;
    int64_t c0, c1, r0, r1;
    if (c.direct) {
        // Column col shows texel offX + dirX * col.
        if (c.dirX > 0) c0 = interior.x0 - c.offX, c1 = interior.x1 - c.offX;
        else c0 = c.offX - interior.x1 + 1, c1 = c.offX - interior.x0 + 1;
        if (c.dirY > 0) r0 = interior.y0 - c.offY, r1 = interior.y1 - c.offY;
        else r0 = c.offY - interior.y1 + 1, r1 = c.offY - interior.y0 + 1;
    } else {
        // Unturned and unsheared: u follows the column alone, v the row alone.
        if (c.duRow != 0 || c.dv != 0 || c.du == 0 || c.dvRow == 0) return {};
        const bool bilinear = c.filter == TextureFilter::Bilinear;
        int64_t lo, hi;
        sampleRange(bilinear, interior.x0, interior.x1, c.minU, c.maxU, lo, hi);
        if (lo > hi) return {};
        pixelRange(c.uBase, c.du, lo, hi, c0, c1);
        sampleRange(bilinear, interior.y0, interior.y1, c.minV, c.maxV, lo, hi);
        if (lo > hi) return {};
        pixelRange(c.vBase, c.dvRow, lo, hi, r0, r1);
    }
    auto clampTo = [](int64_t v, int a, int b) { return static_cast<int>(std::clamp<int64_t>(v, a, b)); };
    const IRect mapped{clampTo(c0, shape.x0, shape.x1), clampTo(r0, shape.y0, shape.y1),
                       clampTo(c1, shape.x0, shape.x1), clampTo(r1, shape.y0, shape.y1)};
    return mapped.empty() ? IRect{} : mapped;
}

void findOcclusion(Renderer::Frame& frame) {
    IRect boxes[kMaxOccluders];
    int count = 0;
    frame.occluders.clear();
    frame.occlusion.assign(frame.commands.size(), OcclusionList{});
    for (size_t i = frame.commands.size(); i-- > 0;) {
        Command& c = frame.commands[i];
        const bool drawsPixels = (c.op == Op::Textured || c.op == Op::Solid || c.op == Op::Clear) && !c.toStencil;
        if (!drawsPixels) continue;
        if (count > 0) {
            trimRows(c, boxes, count);
            frame.occlusion[i] = listPartial(c, boxes, count, frame.occluders);
        }
        IRect box;
        if (occluderBox(c, frame.edges.data() + c.firstEdge, box)) keep(boxes, count, box);
    }
}

}  // namespace eng::raster
