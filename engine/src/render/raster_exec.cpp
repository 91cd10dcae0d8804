// Executes recorded commands on a band of rows: span setup per row, clipping
// by scissor and mask, then one kernel call per span piece.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raster_internal.h"

namespace eng::raster {
namespace {

constexpr int kChunk = 256;  // pixels per scratch pass (stays in L1)
constexpr int kPrefetchRows = 4;
constexpr int kRunBatch = 64;  // row runs per fused kernel call

// Walks an edge's crossing column row by row with exact integer steps, so
// only the first row of a band needs a division. The column is the first
// whose centre is at or right of the crossing:
//   256 c + 128 >= x0 + (yc - y0) dx / dy,  c = ceil(num / den).
struct EdgeWalk {
    int64_t q, rem, den, incQ, incR;
    void start(const Edge& e, int64_t yc) {
        int64_t num = (e.x0 - 128) * e.dy + (yc - e.y0) * e.dx;
        int64_t inc = 256 * e.dx;
        den = 256 * e.dy;
        if (den < 0) {
            num = -num;
            inc = -inc;
            den = -den;
        }
        q = floorDiv(num, den);
        rem = num - q * den;
        incQ = floorDiv(inc, den);
        incR = inc - incQ * den;
    }
    int64_t column() const { return q + (rem != 0); }
    void step() {
        // Without a branch: the carry follows the slope's fraction, which a
        // predictor cannot guess.
        q += incQ;
        rem += incR;
        const int64_t carry = rem >= den;
        q += carry;
        rem -= den & -carry;
    }
};

struct Span {
    int x0, x1;
};

// One side of a y-monotone shape: the edges of one direction, which follow
// each other down the rows. Only the edge under the current row is walked.
struct ChainWalk {
    const Edge* edges;
    uint32_t count;
    int winding;
    int64_t until = INT64_MIN;  // the walked edge ends at this row centre
    EdgeWalk walk{};

    ChainWalk(const Edge* e, uint32_t n, int w) : edges(e), count(n), winding(w) {}

    // Starts the walk on the side's edge under the row with centre yc.
    // False when no edge of the side spans the row.
    bool enter(int64_t yc) {
        for (uint32_t k = 0; k < count; ++k) {
            const Edge& e = edges[k];
            if (e.winding == winding && yc >= e.yTop && yc < e.yBottom) {
                until = e.yBottom;
                walk.start(e, yc);
                return true;
            }
        }
        until = INT64_MIN;
        return false;
    }

    // The crossing column on the row with centre yc; rows come in order.
    // False when no edge of the side spans the row.
    bool column(int64_t yc, int64_t& col) {
        if (yc >= until && !enter(yc)) return false;
        col = walk.column();
        walk.step();
        return true;
    }
};

// The span of a y-monotone shape on one row: between its two crossings, as
// the general winding rule gives for two crossings.
bool monotoneSpan(ChainWalk& down, ChainWalk& up, int row, int clipX0, int clipX1, Span& out) {
    const int64_t yc = static_cast<int64_t>(row) * 256 + 128;
    int64_t a = 0, b = 0;
    const bool hasDown = down.column(yc, a);
    const bool hasUp = up.column(yc, b);
    if (!hasDown || !hasUp) return false;
    a = std::clamp<int64_t>(a, clipX0, clipX1);
    b = std::clamp<int64_t>(b, clipX0, clipX1);
    if (a > b) std::swap(a, b);
    out = {static_cast<int>(a), static_cast<int>(b)};
    return a < b;
}

// Spans of `cmd` on row `row`, clipped to [clipX0, clipX1). Returns count.
int rowSpans(const Command& cmd, const Edge* edges, const EdgeWalk* walks, int row, int clipX0, int clipX1,
             BandScratch& scratch, Span* out, int maxOut, std::vector<Span>& overflow) {
    const int64_t yc = static_cast<int64_t>(row) * 256 + 128;
    auto& xs = scratch.crossings;
    xs.clear();
    for (uint32_t k = 0; k < cmd.edgeCount; ++k) {
        const Edge& e = edges[k];
        if (yc < e.yTop || yc >= e.yBottom) continue;
        int64_t col = walks[k].column();
        col = std::clamp<int64_t>(col, clipX0, clipX1);
        xs.push_back(col * 4 + (e.winding + 1));
    }
    if (xs.size() < 2) return 0;
    if (xs.size() == 2) {
        int a = static_cast<int>(xs[0] >> 2), b = static_cast<int>(xs[1] >> 2);
        if (a > b) std::swap(a, b);
        if (a >= b) return 0;
        out[0] = {a, b};
        return 1;
    }
    std::sort(xs.begin(), xs.end());
    int n = 0, winding = 0;
    int start = 0;
    overflow.clear();
    for (int64_t key : xs) {
        int col = static_cast<int>(key >> 2);
        int w = static_cast<int>(key & 3) - 1;
        int before = winding;
        winding += w;
        if (before == 0 && winding != 0) start = col;
        else if (before != 0 && winding == 0 && col > start) {
            if (n < maxOut) out[n++] = {start, col};
            else overflow.push_back({start, col});
        }
    }
    return n;
}

inline bool isIdentityModulate(uint32_t m) { return m == 0xffffffffu; }

void applyProgramAndTint(const Command& cmd, const Kernels& k, uint32_t* px, int n) {
    if (cmd.program == ShaderProgram::Gray) k.toGray(px, n);
    else if (cmd.program == ShaderProgram::White) k.toWhite(px, n);
    if (!isIdentityModulate(cmd.modulate)) k.modulate(px, n, cmd.modulate);
}

inline void blendInto(const Command& cmd, const Kernels& k, uint32_t* dst, const uint32_t* src, int n) {
    if (cmd.blend == BlendMode::Additive) k.blendAdd(dst, src, n);
    else k.blendOver(dst, src, n);
}

void writeCoverage(const Command& cmd, uint8_t* __restrict cov, const uint32_t* __restrict src, int n) {
    if (!cmd.alphaTest) {
        std::memset(cov, 255, static_cast<size_t>(n));
        return;
    }
    // Stores on every pixel (no branch), so the loop vectorizes.
    const uint32_t threshold = cmd.threshold;
    for (int x = 0; x < n; ++x) cov[x] |= channelA(src[x]) > threshold ? 255 : 0;
}

// A row of a finished mask: the coverage (flipped when inverted), and the
// enclosing mask where there is one.
void combineMaskRow(uint8_t* __restrict mask, const uint8_t* __restrict coverage, const uint8_t* __restrict parent,
                    uint8_t flip, int n) {
    if (parent)
        for (int x = 0; x < n; ++x) mask[x] = static_cast<uint8_t>((coverage[x] ^ flip) & parent[x]);
    else
        for (int x = 0; x < n; ++x) mask[x] = static_cast<uint8_t>(coverage[x] ^ flip);
}

// The source texels of a 1:1 copy for columns [x0, x0 + n) of a row, in
// screen order: straight from the texture, or reversed into `buf` (n texels)
// when the copy is mirrored left to right.
const uint32_t* directTexels(const Command& cmd, int row, int x0, int n, uint32_t* buf) {
    const uint32_t* line = cmd.texels + (cmd.offY + cmd.dirY * static_cast<int64_t>(row)) * cmd.stride;
    if (cmd.dirX > 0) return line + cmd.offX + x0;
    const uint32_t* last = line + cmd.offX - x0;  // texel of column x0; later columns go left
    for (int i = 0; i < n; ++i) buf[i] = last[-i];
    return buf;
}

// Produces the colours of a textured span into `out` (program and tint applied).
void shadeTextured(const Command& cmd, const Kernels& k, int row, int x0, int n, uint32_t* out) {
    if (cmd.direct) {
        const uint32_t* src = directTexels(cmd, row, x0, n, out);
        if (src != out) std::memcpy(out, src, static_cast<size_t>(n) * 4);
    } else {
        fetchSamples(k, cmd.filter, out, sampleSpan(cmd, row, x0), n);
    }
    applyProgramAndTint(cmd, k, out, n);
}

// One span piece of a draw. Plain transformed draws do not come here:
// executeBand batches them for the fused kernels.
void drawPiece(const Command& cmd, const Renderer::Frame& frame, const Target& t, const Kernels& k, int row,
               int x0, int x1, BandScratch& scratch) {
    const size_t rowOffset = static_cast<size_t>(row) * t.width;
    if (cmd.op == Op::Solid) {
        uint32_t c = cmd.color;
        if (cmd.toStencil) {
            // One colour: the whole piece counts or none of it does.
            if (!cmd.alphaTest || channelA(c) > cmd.threshold)
                std::memset(const_cast<uint8_t*>(frame.coverage.data()) + rowOffset + x0, 255,
                            static_cast<size_t>(x1 - x0));
            return;
        }
        uint32_t* dst = t.pixels + rowOffset + x0;
        if (cmd.blend == BlendMode::Additive) k.fillAdd(dst, x1 - x0, c);
        else k.fillOver(dst, x1 - x0, c);
        return;
    }
    // Textured.
    const bool plain = cmd.program == ShaderProgram::Normal && isIdentityModulate(cmd.modulate);
    if (cmd.direct && plain && !cmd.toStencil && cmd.dirX > 0) {
        uint32_t* dst = t.pixels + rowOffset + x0;
        const uint32_t* src =
            cmd.texels + (cmd.offY + cmd.dirY * static_cast<int64_t>(row)) * cmd.stride + (cmd.offX + x0);
        // Rows of a picture are short streams a stride apart, which the
        // hardware prefetcher picks up late: ask for the source (and the
        // target, when it is blended) a few rows ahead, never past the
        // shape's last (clipped) row.
        if (row + kPrefetchRows < std::min(cmd.rowEnd, cmd.clip.y1)) {
            const char* ahead =
                reinterpret_cast<const char*>(src + cmd.dirY * kPrefetchRows * static_cast<int64_t>(cmd.stride));
            const char* dstAhead = reinterpret_cast<const char*>(dst + kPrefetchRows * t.width);
            for (int64_t b = 0; b < (x1 - x0) * 4; b += 64) __builtin_prefetch(ahead + b, 0, 3);
            if (!(cmd.blend == BlendMode::Normal && cmd.opaqueTexture))
                for (int64_t b = 0; b < (x1 - x0) * 4; b += 64) __builtin_prefetch(dstAhead + b, 0, 3);
        }
        if (cmd.blend == BlendMode::Normal && cmd.opaqueTexture)
            std::memcpy(dst, src, static_cast<size_t>(x1 - x0) * 4);
        else blendInto(cmd, k, dst, src, x1 - x0);
        return;
    }
    if (scratch.samples.size() < static_cast<size_t>(kChunk)) scratch.samples.resize(kChunk);
    uint32_t* buf = scratch.samples.data();
    for (int x = x0; x < x1; x += kChunk) {
        int n = std::min(kChunk, x1 - x);
        shadeTextured(cmd, k, row, x, n, buf);
        if (cmd.toStencil) {
            uint8_t* cov = const_cast<uint8_t*>(frame.coverage.data()) + rowOffset + x;
            writeCoverage(cmd, cov, buf, n);
        } else {
            blendInto(cmd, k, t.pixels + rowOffset + x, buf, n);
        }
    }
}

// Prefetches the texels a transformed draw will read on rows [r0, r1).
// Rotated sampling walks texture memory in an order the hardware prefetcher
// cannot follow, so the first touch of each texture line would otherwise
// wait on memory.
void warmTexels(const Command& cmd, const Edge* edges, int r0, int r1) {
    constexpr int64_t kMaxWarmTexels = 1 << 18;  // 1 MB, about what a core's L2 holds
    // The part of the shape on these rows is convex with its corners on the
    // edges clipped to the band; the texel map is affine, so the texels read
    // lie in the box of those corners' images.
    const double bandTop = r0 * 256.0, bandBottom = r1 * 256.0;
    double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
    auto addPoint = [&](double x, double y) {  // 24.8 device position
        const double px = x / 256.0 - 0.5, py = y / 256.0 - 0.5;
        const double u = static_cast<double>(cmd.uBase) + px * static_cast<double>(cmd.du) + py * static_cast<double>(cmd.duRow);
        const double v = static_cast<double>(cmd.vBase) + px * static_cast<double>(cmd.dv) + py * static_cast<double>(cmd.dvRow);
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
    };
    for (uint32_t k = 0; k < cmd.edgeCount; ++k) {
        const Edge& e = edges[k];
        const double ya = std::max<double>(static_cast<double>(e.yTop), bandTop);
        const double yb = std::min<double>(static_cast<double>(e.yBottom), bandBottom);
        if (ya > yb) continue;
        const double slope = static_cast<double>(e.dx) / static_cast<double>(e.dy);
        addPoint(static_cast<double>(e.x0) + (ya - static_cast<double>(e.y0)) * slope, ya);
        addPoint(static_cast<double>(e.x0) + (yb - static_cast<double>(e.y0)) * slope, yb);
    }
    if (u0 > u1) return;
    // Cut down to the texels of the pixel centres the draw can write: the box
    // of the band's rows across the shape's (clipped) columns.
    {
        double cu0 = 1e300, cu1 = -1e300, cv0 = 1e300, cv1 = -1e300;
        const double cols[2] = {static_cast<double>(cmd.colBegin), static_cast<double>(cmd.colEnd - 1)};
        const double rows[2] = {static_cast<double>(r0), static_cast<double>(r1 - 1)};
        for (double px : cols)
            for (double py : rows) {
                const double u = static_cast<double>(cmd.uBase) + px * static_cast<double>(cmd.du) + py * static_cast<double>(cmd.duRow);
                const double v = static_cast<double>(cmd.vBase) + px * static_cast<double>(cmd.dv) + py * static_cast<double>(cmd.dvRow);
                cu0 = std::min(cu0, u);
                cu1 = std::max(cu1, u);
                cv0 = std::min(cv0, v);
                cv1 = std::max(cv1, v);
            }
        u0 = std::max(u0, cu0);
        u1 = std::min(u1, cu1);
        v0 = std::max(v0, cv0);
        v1 = std::min(v1, cv1);
        if (u0 > u1 || v0 > v1) return;
    }
    const bool bilinear = cmd.filter == TextureFilter::Bilinear;
    const int shift = bilinear ? 16 : 0;
    const double unit = 65536.0;
    int64_t x0 = std::max<int64_t>(static_cast<int64_t>(std::floor(u0 / unit)) - 1, cmd.minU >> shift);
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(std::floor(u1 / unit)) + 2, (cmd.maxU >> shift) + 1);
    int64_t y0 = std::max<int64_t>(static_cast<int64_t>(std::floor(v0 / unit)) - 1, cmd.minV >> shift);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(std::floor(v1 / unit)) + 2, (cmd.maxV >> shift) + 1);
    if (x0 >= x1 || y0 >= y1) return;
    if ((x1 - x0) * (y1 - y0) > kMaxWarmTexels) return;  // bigger than the caches anyway
    for (int64_t y = y0; y < y1; ++y) {
        const char* row = reinterpret_cast<const char*>(cmd.texels + y * cmd.stride);
        for (int64_t x = x0 * 4; x < x1 * 4 + 64; x += 64) __builtin_prefetch(row + x, 0, 3);
    }
}

// True when `b` samples the same picture region as `a` and that region is
// small enough to still be cached from `a` (a run of draws of one tile or
// one skeleton part): warming it again would only cost time.
bool sameSmallRegion(const Command& a, const Command& b) {
    if (a.texels != b.texels || a.filter != b.filter || a.minU != b.minU || a.maxU != b.maxU || a.minV != b.minV ||
        a.maxV != b.maxV)
        return false;
    const int shift = b.filter == TextureFilter::Bilinear ? 16 : 0;
    const int64_t w = (b.maxU >> shift) - (b.minU >> shift) + 2, h = (b.maxV >> shift) - (b.minV >> shift) + 2;
    return w * h * 4 <= 16 * 1024;
}

// The rows of a convex draw with nothing to leave out (no mask, no hidden
// box), straight into the runs of a fused fetch-and-over kernel: most
// sprites and every skeleton part. It gives the spans monotoneSpan gives,
// but walks both sides in stretches of rows where neither side changes edge,
// with the walks in registers. The plane steps row by row in wrapping 32-bit
// arithmetic, whose sums are the low 32 bits of the 64-bit plane, so every
// run starts where the general path starts it. Returns the pixels drawn.
// Not inlined: inside executeBand its walks would not fit in registers.
__attribute__((noinline)) int64_t drawConvexRuns(const Command& cmd, const Edge* edges, const Target& t, int r0,
                                                 int r1, FetchOverRunsFn fused, const SampleSpan& plane) {
    RowRun runs[kRunBatch];
    int count = 0;
    int64_t pixels = 0;
    const uint32_t du = static_cast<uint32_t>(cmd.du), dv = static_cast<uint32_t>(cmd.dv);
    const uint32_t duRow = static_cast<uint32_t>(cmd.duRow), dvRow = static_cast<uint32_t>(cmd.dvRow);
    uint32_t rowU = static_cast<uint32_t>(cmd.uBase + r0 * cmd.duRow);
    uint32_t rowV = static_cast<uint32_t>(cmd.vBase + r0 * cmd.dvRow);
    uint32_t* rowPixels = t.pixels + static_cast<size_t>(r0) * t.width;
    const int64_t clipX0 = cmd.clip.x0, clipX1 = cmd.clip.x1;
    ChainWalk downSide(edges, cmd.edgeCount, 1), upSide(edges, cmd.edgeCount, -1);
    EdgeWalk& down = downSide.walk;
    EdgeWalk& up = upSide.walk;
    // Rows before these have their side's walk set: the first row the
    // walked edge no longer spans (or the next row, when none spans this).
    int downEnd = r0, upEnd = r0;
    bool hasDown = false, hasUp = false;
    auto enter = [&](ChainWalk& side, int64_t yc, int row, int& end) {
        const bool found = side.enter(yc);
        end = found ? static_cast<int>(std::min<int64_t>(ceilDiv(side.until - 128, 256), r1)) : row + 1;
        return found;
    };
    int row = r0;
    while (row < r1) {
        const int64_t yc = static_cast<int64_t>(row) * 256 + 128;
        if (row >= downEnd) hasDown = enter(downSide, yc, row, downEnd);
        if (row >= upEnd) hasUp = enter(upSide, yc, row, upEnd);
        if (!hasDown || !hasUp) {
            // A row only one side spans: that side still steps past it.
            if (hasDown) down.step();
            if (hasUp) up.step();
            ++row, rowU += duRow, rowV += dvRow, rowPixels += t.width;
            continue;
        }
        const int stretchEnd = std::min(downEnd, upEnd);
        for (; row < stretchEnd; ++row, rowU += duRow, rowV += dvRow, rowPixels += t.width) {
            int64_t a = std::clamp<int64_t>(down.column(), clipX0, clipX1);
            int64_t b = std::clamp<int64_t>(up.column(), clipX0, clipX1);
            down.step();
            up.step();
            const int x0 = static_cast<int>(std::min(a, b)), x1 = static_cast<int>(std::max(a, b));
            if (x0 >= x1) continue;
            const uint32_t ux0 = static_cast<uint32_t>(x0);
            runs[count] = {rowPixels + x0, static_cast<int32_t>(rowU + ux0 * du), static_cast<int32_t>(rowV + ux0 * dv),
                           x1 - x0};
            pixels += x1 - x0;
            if (++count == kRunBatch) {
                fused(runs, count, plane);
                count = 0;
            }
        }
    }
    if (count > 0) fused(runs, count, plane);
    return pixels;
}

// Eight mask bytes at once (masks are 0 or 255 per pixel).
inline uint64_t maskWord(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Splits [x0, x1) into the runs where mask is set. Masks are mostly long
// runs of 0 or 255, skipped eight bytes at a time.
template <class F>
void forMaskRuns(const uint8_t* mask, int x0, int x1, F&& f) {
    int x = x0;
    while (x < x1) {
        while (x + 8 <= x1 && maskWord(mask + x) == 0) x += 8;
        while (x < x1 && mask[x] == 0) ++x;
        int start = x;
        while (x + 8 <= x1 && maskWord(mask + x) == ~uint64_t{0}) x += 8;
        while (x < x1 && mask[x] != 0) ++x;
        if (x > start) f(start, x);
    }
}

}  // namespace

int64_t executeBand(const Renderer::Frame& frame, const Target& t, int bandBegin, int bandEnd, const Kernels& k,
                    BandScratch& scratch) {
    int64_t pixels = 0;
    uint8_t* coverage = const_cast<uint8_t*>(frame.coverage.data());
    std::vector<Span> overflow;
    const Command* lastWarmed = nullptr;
    for (const Command& cmd : frame.commands) {
        int r0 = std::max({bandBegin, cmd.rowBegin, cmd.clip.y0});
        int r1 = std::min({bandEnd, cmd.rowEnd, cmd.clip.y1});
        if (r0 >= r1) continue;
        switch (cmd.op) {
        case Op::Clear:
            for (int row = r0; row < r1; ++row)
                std::fill(t.pixels + static_cast<size_t>(row) * t.width + cmd.clip.x0,
                          t.pixels + static_cast<size_t>(row) * t.width + cmd.clip.x1, cmd.color);
            continue;
        case Op::BeginStencil:
            for (int row = r0; row < r1; ++row)
                std::memset(coverage + static_cast<size_t>(row) * t.width, 0, static_cast<size_t>(t.width));
            continue;
        case Op::EndStencil: {
            uint8_t* mask = const_cast<uint8_t*>(frame.masks[cmd.stencilLevel - 1].data());
            const uint8_t* parent = cmd.stencilLevel > 1 ? frame.masks[cmd.stencilLevel - 2].data() : nullptr;
            const uint8_t flip = cmd.inverted ? 255 : 0;
            for (int row = r0; row < r1; ++row) {
                const size_t off = static_cast<size_t>(row) * t.width;
                combineMaskRow(mask + off, coverage + off, parent ? parent + off : nullptr, flip, t.width);
            }
            continue;
        }
        case Op::Textured:
        case Op::Solid:
            break;
        }
        const Edge* edges = frame.edges.data() + cmd.firstEdge;
        if (cmd.op == Op::Textured && !cmd.direct) {
            if (!lastWarmed || !sameSmallRegion(*lastWarmed, cmd)) warmTexels(cmd, edges, r0, r1);
            lastWarmed = &cmd;
        }
        const uint8_t* mask = cmd.maskLevel > 0 ? frame.masks[cmd.maskLevel - 1].data() : nullptr;
        // Plain transformed draws (most sprites, every skeleton part) collect
        // their runs and hand them to the fused fetch-and-over kernel in
        // batches; the rest go piece by piece through drawPiece. The runs of
        // one draw never overlap, so drawing them later changes nothing.
        FetchOverRunsFn fused = nullptr;
        SampleSpan plane;
        RowRun runs[kRunBatch];
        int runCount = 0;
        if (cmd.op == Op::Textured && !cmd.direct && !cmd.toStencil && cmd.blend == BlendMode::Normal &&
            cmd.program == ShaderProgram::Normal && isIdentityModulate(cmd.modulate)) {
            fused = cmd.filter == TextureFilter::Nearest ? k.nearestOverRuns : k.bilinearOverRuns;
            plane = sampleSpan(cmd, 0, 0);
        }
        auto flushRuns = [&] {
            if (runCount > 0) fused(runs, runCount, plane);
            runCount = 0;
        };
        auto piece = [&](int row, int x0, int x1) {
            if (!fused) {
                drawPiece(cmd, frame, t, k, row, x0, x1, scratch);
                return;
            }
            RowRun& r = runs[runCount];
            r.dst = t.pixels + static_cast<size_t>(row) * t.width + x0;
            r.u = static_cast<int32_t>(cmd.uBase + x0 * cmd.du + row * cmd.duRow);
            r.v = static_cast<int32_t>(cmd.vBase + x0 * cmd.dv + row * cmd.dvRow);
            r.count = x1 - x0;
            if (++runCount == kRunBatch) flushRuns();
        };
        auto drawThroughMask = [&](int row, int x0, int x1) {
            if (mask) {
                forMaskRuns(mask + static_cast<size_t>(row) * t.width, x0, x1, [&](int a, int b) {
                    piece(row, a, b);
                    if (!cmd.toStencil) pixels += b - a;
                });
            } else {
                piece(row, x0, x1);
                if (!cmd.toStencil) pixels += x1 - x0;
            }
        };
        // Boxes a later opaque draw overwrites, by x0: a row's span is drawn
        // around the ones covering that row.
        const IRect* hidden = nullptr;
        int hiddenCount = 0;
        if (frame.occlusion.size() == frame.commands.size()) {
            const OcclusionList& list = frame.occlusion[static_cast<size_t>(&cmd - frame.commands.data())];
            hidden = frame.occluders.data() + list.first;
            hiddenCount = static_cast<int>(list.count);
        }
        if (fused && cmd.monotone && !mask && hiddenCount == 0) {
            pixels += drawConvexRuns(cmd, edges, t, r0, r1, fused, plane);
            continue;
        }
        auto draw = [&](int row, int x0, int x1) {
            int x = x0;
            for (int h = 0; h < hiddenCount && x < x1; ++h) {
                const IRect& b = hidden[h];
                if (b.x0 >= x1) break;
                if (row < b.y0 || row >= b.y1 || b.x1 <= x) continue;
                if (b.x0 > x) drawThroughMask(row, x, b.x0);
                x = b.x1;
            }
            if (x < x1) drawThroughMask(row, x, x1);
        };
        if (cmd.monotone) {
            ChainWalk down(edges, cmd.edgeCount, 1), up(edges, cmd.edgeCount, -1);
            for (int row = r0; row < r1; ++row) {
                Span sp;
                if (monotoneSpan(down, up, row, cmd.clip.x0, cmd.clip.x1, sp)) draw(row, sp.x0, sp.x1);
            }
        } else {
            Span spans[8];
            thread_local std::vector<EdgeWalk> walks;
            walks.resize(cmd.edgeCount);
            for (uint32_t e = 0; e < cmd.edgeCount; ++e)
                walks[e].start(edges[e], static_cast<int64_t>(r0) * 256 + 128);
            for (int row = r0; row < r1; ++row) {
                const int n =
                    rowSpans(cmd, edges, walks.data(), row, cmd.clip.x0, cmd.clip.x1, scratch, spans, 8, overflow);
                for (EdgeWalk& w : walks) w.step();
                for (int s = 0; s < n; ++s) draw(row, spans[s].x0, spans[s].x1);
                for (const Span& s : overflow) draw(row, s.x0, s.x1);
                overflow.clear();
            }
        }
        flushRuns();
    }
    return pixels;
}

}  // namespace eng::raster
