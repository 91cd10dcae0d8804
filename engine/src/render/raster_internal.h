// Recorded draw commands and their executor (private to the renderer).
//
// Geometry is kept in 24.8 fixed-point device pixels (x right, y down from
// the top row) so coverage is decided by exact integer arithmetic. Texture
// coordinates are 16.16 fixed-point texels with an integer plane equation
//   u(col, row) = uBase + col * du + row * duRow
// evaluated fresh for every span, so a span gives the same samples whether
// it is drawn whole, split by a mask or by a band boundary.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/raster_kernels.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace eng {

namespace detail {
// Executes pending draws of every live renderer whose commands read `texture`.
void flushDrawsReading(const Texture2D* texture);
}  // namespace detail

namespace raster {

// One polygon edge. It crosses the rows whose centre yc satisfies
// yTop <= yc < yBottom; there it starts covering at the first pixel column
// whose centre is at or right of the crossing point.
struct Edge {
    int64_t x0, y0;  // start point, 24.8 fixed
    int64_t dx, dy;  // end - start, dy != 0
    int64_t yTop, yBottom;
    int winding;  // +1 downward, -1 upward
    bool operator==(const Edge&) const = default;
};

enum class Op : uint8_t { Clear, Textured, Solid, BeginStencil, EndStencil };

struct OcclusionList {
    uint32_t first = 0, count = 0;
};

struct Command {
    Op op = Op::Solid;
    BlendMode blend = BlendMode::Normal;
    ShaderProgram program = ShaderProgram::Normal;
    TextureFilter filter = TextureFilter::Bilinear;
    bool direct = false;     // texel (offX + dirX col, offY + dirY row): a 1:1 copy
    bool opaqueTexture = false;
    bool toStencil = false;  // builds the coverage of stencil `stencilLevel`
    bool alphaTest = false;  // stencil: only alpha > threshold counts
    bool inverted = false;   // EndStencil
    bool monotone = false;   // every row crosses one downward and one upward edge
    uint8_t threshold = 0;
    int maskLevel = 0;     // 0: not masked; k: gated by mask k
    int stencilLevel = 0;  // Begin/EndStencil, or the level a stencil draw builds
    IRect clip;            // scissor (and target) in pixels
    int rowBegin = 0, rowEnd = 0;
    int colBegin = 0, colEnd = 0;  // columns the shape may touch (clipped)
    uint32_t firstEdge = 0, edgeCount = 0;
    uint32_t color = 0;            // solid / clear colour, premultiplied
    uint32_t modulate = 0xffffffffu;  // tint and opacity factors (all 255 = none)
    // Textured
    const uint32_t* texels = nullptr;
    int32_t stride = 0;
    int32_t minU = 0, maxU = 0, minV = 0, maxV = 0;
    int64_t uBase = 0, vBase = 0;
    int64_t du = 0, dv = 0, duRow = 0, dvRow = 0;
    int64_t offX = 0, offY = 0;
    int8_t dirX = 1, dirY = 1;  // -1: the copy is mirrored along that axis
    // Textured: the pixels whose samples all come from the picture's opaque
    // texels (see opaqueSamples); empty when none are known.
    IRect opaqueArea;
    // Every field: frame reuse (raster_reuse.cpp) tells changed draws apart by it.
    bool operator==(const Command&) const = default;
};

}  // namespace raster

struct Renderer::Frame {
    std::vector<raster::Command> commands;
    // Set by findOcclusion for the flush being executed: commands[i] need not
    // draw inside occluders[occlusion[i].first ...], each box sorted by x0.
    std::vector<raster::OcclusionList> occlusion;
    std::vector<raster::IRect> occluders;
    std::vector<raster::Edge> edges;
    std::vector<Ref<Texture2D>> textures;       // read by pending commands
    std::vector<std::vector<uint8_t>> masks;    // masks[k - 1]: 0 or 255 per pixel
    std::vector<uint8_t> coverage;              // stencil being built
    int maxMaskLevel = 0;
};

namespace raster {

struct Target {
    uint32_t* pixels;
    int width, height;
};

// Per-thread scratch of the executor.
struct BandScratch {
    std::vector<uint32_t> samples;
    std::vector<int64_t> crossings;  // sort keys: column * 4 + (winding + 1)
};

// Executes every command of `frame` on rows [rowBegin, rowEnd). Returns the
// number of pixels written by draws.
int64_t executeBand(const Renderer::Frame& frame, const Target& target, int rowBegin, int rowEnd,
                    const Kernels& kernels, BandScratch& scratch);

// Finds where a later opaque rectangle overwrites what a command would draw:
// rows it covers across the whole command are cut from the command's range,
// and the boxes covering part of it are listed in frame.occlusion, for
// executeBand to leave out. Changes no pixel of the result.
void findOcclusion(Renderer::Frame& frame);

// The pixels of textured command `c` whose samples all come from texels of
// `interior` (the picture's opaque texels; `wholePicture` when that is every
// texel): a box within the shape's rows and columns, empty unless the shape
// is an unturned rectangle.
IRect opaqueSamples(const Command& c, const Edge* edges, const IRect& interior, bool wholePicture);

inline int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t ceilDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

// An axis-aligned rectangle: after horizontal edges are left out, two
// vertical edges remain, and every row between them is covered from one to
// the other.
inline bool isRectangle(const Command& c, const Edge* edges) {
    return c.edgeCount == 2 && edges[0].dx == 0 && edges[1].dx == 0;
}

// The samples of a textured draw from column x0 of a row on.
inline SampleSpan sampleSpan(const Command& cmd, int row, int x0) {
    SampleSpan s;
    s.texels = cmd.texels;
    s.stride = cmd.stride;
    s.u = static_cast<int32_t>(cmd.uBase + x0 * cmd.du + row * cmd.duRow);
    s.v = static_cast<int32_t>(cmd.vBase + x0 * cmd.dv + row * cmd.dvRow);
    s.du = static_cast<int32_t>(cmd.du);
    s.dv = static_cast<int32_t>(cmd.dv);
    s.minU = cmd.minU;
    s.maxU = cmd.maxU;
    s.minV = cmd.minV;
    s.maxV = cmd.maxV;
    return s;
}

// The samples of span `s` through the kernel of `filter`.
inline void fetchSamples(const Kernels& k, TextureFilter filter, uint32_t* out, const SampleSpan& s, int n) {
    if (filter == TextureFilter::Nearest) k.fetchNearest(out, s, n);
    else k.fetchBilinear(out, s, n);
}

// Straight <-> premultiplied conversions shared by textures and readback.
inline uint32_t premultiplyRGBA(const uint8_t* p) {
    uint32_t a = p[3];
    if (a == 255) return packRGBA(p[0], p[1], p[2], 255);
    if (a == 0) return 0;
    return packRGBA(mul8(p[0], a), mul8(p[1], a), mul8(p[2], a), a);
}

inline void unpremultiplyRGBA(uint32_t px, uint8_t* out) {
    uint32_t a = channelA(px);
    if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    if (a == 255) {
        out[0] = static_cast<uint8_t>(channelR(px));
        out[1] = static_cast<uint8_t>(channelG(px));
        out[2] = static_cast<uint8_t>(channelB(px));
        out[3] = 255;
        return;
    }
    auto un = [a](uint32_t c) { return static_cast<uint8_t>(c >= a ? 255u : (c * 255 + a / 2) / a); };
    out[0] = un(channelR(px));
    out[1] = un(channelG(px));
    out[2] = un(channelB(px));
    out[3] = static_cast<uint8_t>(a);
}

}  // namespace raster
}  // namespace eng
