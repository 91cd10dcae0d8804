// Recording side of the renderer: turns draws in points into fixed-point
// device geometry and integer texture plane equations, then executes them.
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "raster_internal.h"
#include "raster_parallel.h"
#include "raster_reuse.h"
#include "raster_sample_cache.h"

namespace eng {

using raster::ceilDiv;
using raster::Command;
using raster::Edge;
using raster::IRect;
using raster::Op;

namespace {

// Live renderers, so a texture update can flush the draws that read it.
std::vector<Renderer*>& liveRenderers() {
    static std::vector<Renderer*> list;
    return list;
}

// Coordinates beyond this many pixels from the target are clipped away in
// floating point first, so fixed-point products stay far inside int64.
constexpr double kGuardBand = 8192.0;

struct DVec {
    double x, y;
};

// Sutherland-Hodgman against one axis-aligned boundary.
template <class Inside, class Cut>
int clipAgainst(const DVec* in, int n, DVec* out, Inside inside, Cut cut) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const DVec& a = in[i];
        const DVec& b = in[(i + 1) % n];
        bool ia = inside(a), ib = inside(b);
        if (ia) out[m++] = a;
        if (ia != ib) out[m++] = cut(a, b);
    }
    return m;
}

// Clips a polygon to the guard band; `out` must hold n + 4 points per pass.
std::vector<DVec> clipToGuardBand(const std::vector<DVec>& poly, double w, double h) {
    const double lo = -kGuardBand, hiX = w + kGuardBand, hiY = h + kGuardBand;
    std::vector<DVec> a = poly, b(poly.size() * 2 + 8);
    auto pass = [&](auto inside, auto cut) {
        b.resize(a.size() * 2 + 8);
        int m = clipAgainst(a.data(), static_cast<int>(a.size()), b.data(), inside, cut);
        b.resize(m);
        a.swap(b);
    };
    auto lerpX = [](double bound) {
        return [bound](const DVec& p, const DVec& q) {
            double t = (bound - p.x) / (q.x - p.x);
            return DVec{bound, p.y + (q.y - p.y) * t};
        };
    };
    auto lerpY = [](double bound) {
        return [bound](const DVec& p, const DVec& q) {
            double t = (bound - p.y) / (q.y - p.y);
            return DVec{p.x + (q.x - p.x) * t, bound};
        };
    };
    pass([lo](const DVec& p) { return p.x >= lo; }, lerpX(lo));
    if (a.size() >= 3) pass([hiX](const DVec& p) { return p.x <= hiX; }, lerpX(hiX));
    if (a.size() >= 3) pass([lo](const DVec& p) { return p.y >= lo; }, lerpY(lo));
    if (a.size() >= 3) pass([hiY](const DVec& p) { return p.y <= hiY; }, lerpY(hiY));
    return a;
}

// std::llround without the library call: nearest, halves away from zero.
// Exact for finite |v| < 2^63: below 2^53 the fraction v - trunc(v) is
// computed exactly, above it v is already a whole number.
inline int64_t roundToInt64(double v) {
    const int64_t t = static_cast<int64_t>(v);
    const double f = v - static_cast<double>(t);
    return t + (f >= 0.5) - (f <= -0.5);
}

inline int64_t toFixed(double v) { return roundToInt64(v * 256.0); }

// Adds the polygon's edges; returns false when nothing can be covered.
// Sets the rows whose centres the polygon spans and whether the outline is
// y-monotone.
bool buildEdges(const double* xy, int n, double w, double h, std::vector<Edge>& edges, uint32_t& first,
                uint32_t& count, int& rowBegin, int& rowEnd, bool& monotone) {
    bool needClip = false;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        if (x < -kGuardBand || y < -kGuardBand || x > w + kGuardBand || y > h + kGuardBand) needClip = true;
    }
    // Only shapes reaching far outside need a copy (and the clip).
    std::vector<DVec> clipped;
    if (needClip) {
        std::vector<DVec> poly(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) poly[i] = {xy[2 * i], xy[2 * i + 1]};
        clipped = clipToGuardBand(poly, w, h);
    }
    const size_t m = needClip ? clipped.size() : static_cast<size_t>(n);
    if (m < 3) return false;
    auto fixedX = [&](size_t i) { return toFixed(needClip ? clipped[i].x : xy[2 * i]); };
    auto fixedY = [&](size_t i) { return toFixed(needClip ? clipped[i].y : xy[2 * i + 1]); };
    first = static_cast<uint32_t>(edges.size());
    int64_t yMin = INT64_MAX, yMax = INT64_MIN;
    // Each corner is converted once, and the next one found without `%` (a
    // division for every corner of every draw).
    const int64_t firstX = fixedX(0), firstY = fixedY(0);
    int64_t x1 = firstX, y1 = firstY;
    for (size_t i = 0; i < m; ++i) {
        const int64_t x0 = x1, y0 = y1;
        const bool last = i + 1 == m;
        x1 = last ? firstX : fixedX(i + 1);
        y1 = last ? firstY : fixedY(i + 1);
        yMin = std::min(yMin, y0);
        yMax = std::max(yMax, y0);
        if (y0 == y1) continue;  // horizontal edges never cross a row centre
        Edge e;
        e.x0 = x0;
        e.y0 = y0;
        e.dx = x1 - x0;
        e.dy = y1 - y0;
        e.yTop = std::min(y0, y1);
        e.yBottom = std::max(y0, y1);
        e.winding = e.dy > 0 ? 1 : -1;
        edges.push_back(e);
    }
    count = static_cast<uint32_t>(edges.size()) - first;
    if (count < 2) {
        edges.resize(first);
        return false;
    }
    // The edges are in outline order (horizontal ones left out). Two changes
    // of direction around the outline make it y-monotone: each row between
    // the top and the bottom vertex then crosses exactly two edges.
    int turns = 0;
    for (uint32_t k = 0; k < count; ++k)
        turns += edges[first + k].winding != edges[first + (k + 1 == count ? 0 : k + 1)].winding;
    monotone = turns == 2;
    // Rows with yMin <= 256 r + 128 < yMax.
    rowBegin = static_cast<int>(std::clamp<int64_t>(ceilDiv(yMin - 128, 256), 0, static_cast<int64_t>(h)));
    rowEnd = static_cast<int>(std::clamp<int64_t>(ceilDiv(yMax - 128, 256), 0, static_cast<int64_t>(h)));
    if (rowBegin >= rowEnd) {
        edges.resize(first);
        return false;
    }
    return true;
}

// Columns the edges of a shape can reach, within the clip. False when the
// shape cannot touch a pixel of the clip (outside it in columns or rows):
// such a draw is dropped at record time instead of walking its rows.
bool columnRange(const std::vector<Edge>& edges, Command& c) {
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (uint32_t k = 0; k < c.edgeCount; ++k) {
        const Edge& e = edges[c.firstEdge + k];
        lo = std::min({lo, e.x0, e.x0 + e.dx});
        hi = std::max({hi, e.x0, e.x0 + e.dx});
    }
    // Covered centres x satisfy lo <= 256 col + 128 < hi.
    auto firstCol = [](int64_t x) { return -((128 - x) >> 8); };  // ceil((x - 128) / 256)
    c.colBegin = static_cast<int>(std::clamp<int64_t>(firstCol(lo), c.clip.x0, c.clip.x1));
    c.colEnd = static_cast<int>(std::clamp<int64_t>(firstCol(hi), c.clip.x0, c.clip.x1));
    return c.colBegin < c.colEnd && std::max(c.rowBegin, c.clip.y0) < std::min(c.rowEnd, c.clip.y1);
}

// 16.16 texel plane from a double affine map (u = a X + b Y + c at device
// point (X, Y)). The base is the value at pixel centre (0.5, 0.5).
// Returns false when the map steps more than 16384 texels a pixel (nothing
// sensible to sample) or is not finite.
bool planeToFixed(double a, double b, double c, int64_t& base, int64_t& dCol, int64_t& dRow) {
    const double kMaxStep = 16384.0, kMaxBase = 1e12;
    const double at = a * 0.5 + b * 0.5 + c;
    if (!(std::fabs(a) <= kMaxStep && std::fabs(b) <= kMaxStep && std::fabs(at) <= kMaxBase)) return false;
    dCol = roundToInt64(a * 65536.0);
    dRow = roundToInt64(b * 65536.0);
    base = roundToInt64(at * 65536.0);
    return true;
}

inline uint32_t premultipliedFromFloat(const Color4F& c) {
    // Colour channels never exceed alpha (kernels rely on valid premultiplied input).
    uint32_t a = unitToByte(c.a);
    auto ch = [&](float v) { return std::min<uint32_t>(unitToByte(v * c.a), a); };
    return raster::packRGBA(ch(c.r), ch(c.g), ch(c.b), a);
}

inline uint32_t modulateFactors(Color3B tint, uint8_t opacity) {
    return raster::packRGBA(raster::mul8(tint.r, opacity), raster::mul8(tint.g, opacity), raster::mul8(tint.b, opacity),
                            opacity);
}

// Solves the affine map taking three points to three values.
bool solveAffine(const DVec p[3], const double val[3], double& a, double& b, double& c) {
    double det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::fabs(det) < 1e-12) return false;
    double d1 = val[1] - val[0], d2 = val[2] - val[0];
    a = (d1 * (p[2].y - p[0].y) - d2 * (p[1].y - p[0].y)) / det;
    b = ((p[1].x - p[0].x) * d2 - (p[2].x - p[0].x) * d1) / det;
    c = val[0] - a * p[0].x - b * p[0].y;
    return true;
}

}  // namespace

namespace detail {
void flushDrawsReading(const Texture2D* texture) {
    // Copy: a flush may not add or remove renderers, but stay safe anyway.
    std::vector<Renderer*> list = liveRenderers();
    for (Renderer* r : list) r->flushIfReading(texture);
}
}  // namespace detail

// ---- construction ----------------------------------------------------------

Renderer::Renderer(int widthPx, int heightPx) {
    width_ = std::max(0, widthPx);
    height_ = std::max(0, heightPx);
    if (widthPx <= 0 || heightPx <= 0) {
        ENG_WARN("Renderer", "target size %dx%d; nothing will be drawn", widthPx, heightPx);
        width_ = height_ = 0;
    }
    ownPixels_.assign(static_cast<size_t>(width_) * height_, 0);
    pixels_ = ownPixels_.data();
    init();
}

Renderer::Renderer(Texture2D* target) {
    if (target && !target->isEmpty()) {
        targetTexture_ = target;
        target->retain();
        width_ = target->getPixelsWide();
        height_ = target->getPixelsHigh();
        pixels_ = target->mutablePremultipliedPixels();
    } else if (!target) {
        ENG_WARN("Renderer", "render target texture is null; nothing will be drawn");
    }
    init();
}

void Renderer::init() {
    frame_ = std::make_unique<Frame>();
    retained_ = std::make_unique<raster::RetainedFrame>();
    liveRenderers().push_back(this);
    setSimdLevel(SimdLevel::Best);
}

Renderer::~Renderer() {
    flush();
    auto& list = liveRenderers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (targetTexture_) targetTexture_->release();
}

void Renderer::setPointScale(float pixelsPerPoint) {
    ENG_FAIL_IF(!(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint), , "point scale %f ignored", pixelsPerPoint);
    scale_ = pixelsPerPoint;
}

void Renderer::beginFrame() { stats_ = RenderStats(); }

void Renderer::setThreadCount(int threads) { threads_ = std::max(0, threads); }

void Renderer::setReuseUnchanged(bool on) {
    reuse_ = on && !targetTexture_;
    retained_->valid = false;
    if (reuse_ && !sampleCache_) sampleCache_ = std::make_unique<raster::SampleCache>();
    if (!reuse_) sampleCache_.reset();
}

void Renderer::setSimdLevel(SimdLevel level) {
    const raster::Kernels* avx2 = raster::avx2Kernels();
    if (level == SimdLevel::Best) level = avx2 ? SimdLevel::AVX2 : SimdLevel::SSE2;
    if (level == SimdLevel::AVX2 && !avx2) level = SimdLevel::SSE2;
    simd_ = level;
}

// ---- clip state ---------------------------------------------------------------

IRect Renderer::currentClip() const {
    IRect full{0, 0, width_, height_};
    return scissorStack_.empty() ? full : scissorStack_.back();
}

void Renderer::pushScissor(const Rect& r) {
    // Pixel columns whose centres lie inside, same rule as shapes.
    double x0 = r.getMinX() * scale_, x1 = r.getMaxX() * scale_;
    double y0 = height_ - r.getMaxY() * static_cast<double>(scale_), y1 = height_ - r.getMinY() * static_cast<double>(scale_);
    auto firstCentre = [](double v) { return static_cast<int>(std::clamp(std::ceil(v - 0.5), -1e9, 1e9)); };
    IRect px{firstCentre(x0), firstCentre(y0), firstCentre(x1), firstCentre(y1)};
    if (r.size.width < 0 || r.size.height < 0) px = IRect{};
    scissorStack_.push_back(raster::intersect(currentClip(), px));
}

void Renderer::popScissor() {
    ENG_FAIL_IF(scissorStack_.empty(), , "popScissor without pushScissor");
    scissorStack_.pop_back();
}

void Renderer::beginStencil(float alphaThreshold, bool inverted) {
    if (buildingStencil_) {
        // A mask inside a mask's own content: drawn as plain mask content.
        ENG_WARN("Renderer", "beginStencil while building a stencil; the inner mask is ignored");
        stencilStack_.push_back({-1, alphaThreshold, inverted});
        return;
    }
    int level = 1;
    for (const StencilState& s : stencilStack_)
        if (s.level > 0) level = s.level + 1;
    stencilStack_.push_back({level, alphaThreshold, inverted});
    buildingStencil_ = true;
    ++stats_.stencilMasks;
    frame_->maxMaskLevel = std::max(frame_->maxMaskLevel, level);
    Command c;
    c.op = Op::BeginStencil;
    c.stencilLevel = level;
    c.clip = IRect{0, 0, width_, height_};
    c.rowBegin = 0;
    c.rowEnd = height_;
    frame_->commands.push_back(c);
}

void Renderer::endStencil() {
    ENG_FAIL_IF(stencilStack_.empty(), , "endStencil without beginStencil");
    StencilState& s = stencilStack_.back();
    if (s.level < 0) return;
    ENG_FAIL_IF(!buildingStencil_, , "endStencil called twice");
    buildingStencil_ = false;
    Command c;
    c.op = Op::EndStencil;
    c.stencilLevel = s.level;
    c.inverted = s.inverted;
    c.clip = IRect{0, 0, width_, height_};
    c.rowBegin = 0;
    c.rowEnd = height_;
    frame_->commands.push_back(c);
}

void Renderer::popStencil() {
    ENG_FAIL_IF(stencilStack_.empty(), , "popStencil without beginStencil");
    if (stencilStack_.back().level > 0 && buildingStencil_) endStencil();
    stencilStack_.pop_back();
}

int Renderer::activeMaskLevel() const {
    for (auto it = stencilStack_.rbegin(); it != stencilStack_.rend(); ++it)
        if (it->level > 0) {
            // While a mask is being built, content is gated by its parent.
            if (buildingStencil_ && it == stencilStack_.rbegin()) continue;
            return it->level;
        }
    return 0;
}

// Fills the clip and stencil fields of a draw command.
bool Renderer::prepareCommand(Command& c) {
    c.clip = currentClip();
    if (c.clip.empty()) return false;
    if (buildingStencil_) {
        const StencilState* building = nullptr;
        for (auto it = stencilStack_.rbegin(); it != stencilStack_.rend(); ++it)
            if (it->level > 0) {
                building = &*it;
                break;
            }
        c.toStencil = true;
        c.stencilLevel = building->level;
        c.alphaTest = building->threshold < 1.0f;
        float t = std::clamp(building->threshold, 0.0f, 1.0f);
        c.threshold = static_cast<uint8_t>(std::floor(t * 255.0f));
        c.clip = IRect{0, 0, width_, height_};
        c.maskLevel = 0;
        if (building->threshold < 0) c.alphaTest = false;
    } else {
        c.maskLevel = activeMaskLevel();
    }
    return true;
}

// ---- recording --------------------------------------------------------------

void Renderer::clear(Color4B color) {
    ++stats_.clears;
    Command c;
    c.op = Op::Clear;
    c.clip = currentClip();
    if (c.clip.empty()) return;
    c.rowBegin = c.clip.y0;
    c.rowEnd = c.clip.y1;
    c.colBegin = c.clip.x0;
    c.colEnd = c.clip.x1;
    c.color = raster::premultiplyRGBA(&color.r);
    frame_->commands.push_back(c);
}

void Renderer::drawTexturedQuad(Texture2D* texture, const Rect& src, const Size& quadSize, const Affine& toTarget,
                                Color3B tint, uint8_t opacity, ShaderProgram program, BlendMode blend) {
    DrawStyle style;
    style.tint = tint;
    style.opacity = opacity;
    style.program = program;
    style.blend = blend;
    drawTexturedQuad(texture, src, quadSize, toTarget, style);
}

void Renderer::drawTexturedQuad(Texture2D* texture, const Rect& src, const Size& quadSize, const Affine& T,
                                const DrawStyle& style) {
    ++stats_.drawCommands;
    const double w = quadSize.width, h = quadSize.height;
    if (!texture || texture->isEmpty() || !(w > 0) || !(h > 0) || src.size.width == 0 || src.size.height == 0 ||
        style.opacity == 0 || width_ == 0) {
        ++stats_.culled;
        return;
    }
    // Device map of quad-local points: X = s (a x + c y + tx), Y = H - s (b x + d y + ty).
    const double s = scale_;
    const double ma = s * T.a, mc = s * T.c, mtx = s * T.tx;
    const double mb = -s * T.b, md = -s * T.d, mty = height_ - s * T.ty;
    const double det = ma * md - mb * mc;
    if (!(std::fabs(det) > 1e-12)) {
        ++stats_.culled;
        return;
    }
    // Inverse: local = Minv (X, Y).
    const double ia = md / det, ic = -mc / det, ib = -mb / det, id = ma / det;
    const double itx = -(ia * mtx + ic * mty), ity = -(ib * mtx + id * mty);
    // u = sx + lx * sw / w ; v = sy + sh - ly * sh / h.
    const double ku = src.size.width / w, kv = src.size.height / h;
    double uv[6] = {ku * ia, ku * ic, src.origin.x + ku * itx,
                    -kv * ib, -kv * id, src.origin.y + src.size.height - kv * ity};
    const double sx0 = std::min<double>(src.getMinX(), src.getMaxX());
    const double sx1 = std::max<double>(src.getMinX(), src.getMaxX());
    const double sy0 = std::min<double>(src.getMinY(), src.getMaxY());
    const double sy1 = std::max<double>(src.getMinY(), src.getMaxY());
    int clampRect[4] = {static_cast<int>(std::floor(sx0)), static_cast<int>(std::floor(sy0)),
                        static_cast<int>(std::ceil(sx1)), static_cast<int>(std::ceil(sy1))};
    double corners[8];
    const double local[8] = {0, 0, w, 0, w, h, 0, h};
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = ma * local[2 * i] + mc * local[2 * i + 1] + mtx;
        corners[2 * i + 1] = mb * local[2 * i] + md * local[2 * i + 1] + mty;
    }
    recordTextured(texture, corners, 4, uv, clampRect, modulateFactors(style.tint, style.opacity), style.program,
                   style.blend, true);
}

void Renderer::drawTexturedQuad(Texture2D* texture, const Vec2 cornersPts[4], const Vec2 texCoords[4], Color4B color,
                                ShaderProgram program, BlendMode blend) {
    ++stats_.drawCommands;
    if (!texture || texture->isEmpty() || color.a == 0 || width_ == 0) {
        ++stats_.culled;
        return;
    }
    DVec d[4];
    for (int i = 0; i < 4; ++i) toDevice(cornersPts[i], d[i].x, d[i].y);
    double minU = texCoords[0].x, maxU = minU, minV = texCoords[0].y, maxV = minV;
    for (int i = 1; i < 4; ++i) {
        minU = std::min<double>(minU, texCoords[i].x);
        maxU = std::max<double>(maxU, texCoords[i].x);
        minV = std::min<double>(minV, texCoords[i].y);
        maxV = std::max<double>(maxV, texCoords[i].y);
    }
    int clampRect[4] = {static_cast<int>(std::floor(minU)), static_cast<int>(std::floor(minV)),
                        static_cast<int>(std::ceil(maxU)), static_cast<int>(std::ceil(maxV))};
    const uint32_t mod = modulateFactors(color.rgb(), color.a);
    // One affine map when corner 3 agrees with the map of corners 0..2.
    double us[3] = {texCoords[0].x, texCoords[1].x, texCoords[2].x};
    double vs[3] = {texCoords[0].y, texCoords[1].y, texCoords[2].y};
    double uv[6];
    bool affine = solveAffine(d, us, uv[0], uv[1], uv[2]) && solveAffine(d, vs, uv[3], uv[4], uv[5]);
    if (affine) {
        double u3 = uv[0] * d[3].x + uv[1] * d[3].y + uv[2], v3 = uv[3] * d[3].x + uv[4] * d[3].y + uv[5];
        double tol = 1e-3 * (1 + std::fabs(maxU - minU) + std::fabs(maxV - minV));
        // Also convex: corner 3 on the far side of the diagonal 0-2 from corner 1.
        auto side = [](DVec a, DVec b, DVec p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        bool convex = side(d[0], d[2], d[1]) * side(d[0], d[2], d[3]) < 0 &&
                      side(d[1], d[3], d[0]) * side(d[1], d[3], d[2]) < 0;
        if (convex && std::fabs(u3 - texCoords[3].x) <= tol && std::fabs(v3 - texCoords[3].y) <= tol) {
            double xy[8] = {d[0].x, d[0].y, d[1].x, d[1].y, d[2].x, d[2].y, d[3].x, d[3].y};
            recordTextured(texture, xy, 4, uv, clampRect, mod, program, blend, true);
            return;
        }
    }
    ++stats_.texturedQuads;
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& t : tris) {
        DVec p[3] = {d[t[0]], d[t[1]], d[t[2]]};
        double tu[3] = {texCoords[t[0]].x, texCoords[t[1]].x, texCoords[t[2]].x};
        double tv[3] = {texCoords[t[0]].y, texCoords[t[1]].y, texCoords[t[2]].y};
        if (!solveAffine(p, tu, uv[0], uv[1], uv[2]) || !solveAffine(p, tv, uv[3], uv[4], uv[5])) continue;
        double xy[6] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y};
        recordTextured(texture, xy, 3, uv, clampRect, mod, program, blend, false);
    }
}

void Renderer::drawTexturedTriangle(Texture2D* texture, const Vec2 cornersPts[3], const Vec2 texCoords[3],
                                    Color4B color, ShaderProgram program, BlendMode blend) {
    ++stats_.drawCommands;
    if (!texture || texture->isEmpty() || color.a == 0 || width_ == 0) {
        ++stats_.culled;
        return;
    }
    DVec d[3];
    double us[3], vs[3];
    double minU = texCoords[0].x, maxU = minU, minV = texCoords[0].y, maxV = minV;
    for (int i = 0; i < 3; ++i) {
        toDevice(cornersPts[i], d[i].x, d[i].y);
        us[i] = texCoords[i].x;
        vs[i] = texCoords[i].y;
        minU = std::min(minU, us[i]);
        maxU = std::max(maxU, us[i]);
        minV = std::min(minV, vs[i]);
        maxV = std::max(maxV, vs[i]);
    }
    double uv[6];
    if (!solveAffine(d, us, uv[0], uv[1], uv[2]) || !solveAffine(d, vs, uv[3], uv[4], uv[5])) {
        ++stats_.culled;
        return;
    }
    int clampRect[4] = {static_cast<int>(std::floor(minU)), static_cast<int>(std::floor(minV)),
                        static_cast<int>(std::ceil(maxU)), static_cast<int>(std::ceil(maxV))};
    double xy[6] = {d[0].x, d[0].y, d[1].x, d[1].y, d[2].x, d[2].y};
    recordTextured(texture, xy, 3, uv, clampRect, modulateFactors(color.rgb(), color.a), program, blend, false);
}

void Renderer::recordTextured(Texture2D* texture, const double* device, int count, const double uv[6],
                              const int clampIn[4], uint32_t modulate, ShaderProgram program, BlendMode blend,
                              bool countAsQuad) {
    if (countAsQuad) ++stats_.texturedQuads;
    else ++stats_.triangles;
    if (targetTexture_ == texture) {
        ENG_WARN("Renderer", "a render target cannot draw its own texture; draw skipped");
        ++stats_.culled;
        return;
    }
    // Zero texels leave every pixel as it was, whatever the program, tint or
    // blend; only a stencil without an alpha test would still count them.
    if (texture->isTransparent() && !buildingStencil_) {
        ++stats_.culled;
        return;
    }
    Command c;
    c.op = Op::Textured;
    if (!prepareCommand(c) ||
        !buildEdges(device, count, width_, height_, frame_->edges, c.firstEdge, c.edgeCount, c.rowBegin, c.rowEnd,
                    c.monotone)) {
        ++stats_.culled;
        return;
    }
    if (!columnRange(frame_->edges, c)) {
        frame_->edges.resize(c.firstEdge);
        ++stats_.culled;
        return;
    }
    const int tw = texture->getPixelsWide(), th = texture->getPixelsHigh();
    int rx0 = std::clamp(clampIn[0], 0, tw - 1), ry0 = std::clamp(clampIn[1], 0, th - 1);
    int rx1 = std::clamp(clampIn[2], rx0 + 1, tw), ry1 = std::clamp(clampIn[3], ry0 + 1, th);
    c.blend = blend;
    c.program = program;
    c.filter = texture->getFilter();
    c.modulate = modulate;
    c.texels = texture->premultipliedPixels();
    c.stride = tw;
    c.opaqueTexture = texture->isOpaque();
    const bool bilinear = c.filter == TextureFilter::Bilinear;
    // Bilinear blocks start half a texel up-left of the sample point.
    const double half = bilinear ? 0.5 : 0.0;
    if (!planeToFixed(uv[0], uv[1], uv[2] - half, c.uBase, c.du, c.duRow) ||
        !planeToFixed(uv[3], uv[4], uv[5] - half, c.vBase, c.dv, c.dvRow)) {
        frame_->edges.resize(c.firstEdge);
        ++stats_.culled;
        return;
    }
    if (bilinear) {
        c.minU = rx0 << 16;
        c.maxU = (rx1 - 1) << 16;
        c.minV = ry0 << 16;
        c.maxV = (ry1 - 1) << 16;
    } else {
        c.minU = rx0;
        c.maxU = rx1 - 1;
        c.minV = ry0;
        c.maxV = ry1 - 1;
    }
    // A unit map onto whole texels, unrotated, mirrored or half-turned, is a
    // plain copy when no pixel of the shape would be clamped (the general
    // path gives the same bytes: every sample lands on a texel's corner).
    const bool unitX = (c.du == 65536 || c.du == -65536) && c.duRow == 0;
    const bool unitY = (c.dvRow == 65536 || c.dvRow == -65536) && c.dv == 0;
    if (unitX && unitY && (!bilinear || ((c.uBase & 0xffff) == 0 && (c.vBase & 0xffff) == 0))) {
        const int dirX = c.du > 0 ? 1 : -1, dirY = c.dvRow > 0 ? 1 : -1;
        const int64_t offX = c.uBase >> 16, offY = c.vBase >> 16;
        const int64_t rowMin = std::max(c.rowBegin, c.clip.y0), rowMax = std::min(c.rowEnd, c.clip.y1) - 1;
        // Texels read at the first and last column and row.
        const int64_t tx0 = offX + dirX * static_cast<int64_t>(c.colBegin), tx1 = offX + dirX * static_cast<int64_t>(c.colEnd - 1);
        const int64_t ty0 = offY + dirY * rowMin, ty1 = offY + dirY * rowMax;
        if (std::min(tx0, tx1) >= rx0 && std::max(tx0, tx1) <= rx1 - 1 && std::min(ty0, ty1) >= ry0 &&
            std::max(ty0, ty1) <= ry1 - 1) {
            c.direct = true;
            c.offX = offX;
            c.offY = offY;
            c.dirX = static_cast<int8_t>(dirX);
            c.dirY = static_cast<int8_t>(dirY);
            ++stats_.copies;
        }
    }
    c.opaqueArea = raster::opaqueSamples(c, frame_->edges.data() + c.firstEdge, texture->getOpaqueInterior(),
                                         texture->isOpaque());
    texture->addPendingUse();
    frame_->textures.emplace_back(texture);
    frame_->commands.push_back(c);
}

void Renderer::recordSolid(const double* device, int count, uint32_t color, BlendMode blend) {
    Command c;
    c.op = Op::Solid;
    c.blend = blend;
    c.color = color;
    if ((color == 0 && !buildingStencil_) || !prepareCommand(c) ||
        !buildEdges(device, count, width_, height_, frame_->edges, c.firstEdge, c.edgeCount, c.rowBegin, c.rowEnd,
                    c.monotone)) {
        ++stats_.culled;
        return;
    }
    if (!columnRange(frame_->edges, c)) {
        frame_->edges.resize(c.firstEdge);
        ++stats_.culled;
        return;
    }
    frame_->commands.push_back(c);
}

void Renderer::fillTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color, BlendMode blend) {
    ++stats_.drawCommands;
    ++stats_.triangles;
    if (width_ == 0) return;
    double d[6];
    toDevice(a, d[0], d[1]);
    toDevice(b, d[2], d[3]);
    toDevice(c, d[4], d[5]);
    recordSolid(d, 3, premultipliedFromFloat(color), blend);
}

void Renderer::fillPolygon(const Vec2* points, int count, const Color4F& color, BlendMode blend) {
    ++stats_.drawCommands;
    ++stats_.polygons;
    if (!points || count < 3 || width_ == 0) {
        ++stats_.culled;
        return;
    }
    std::vector<double> d(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) toDevice(points[i], d[2 * i], d[2 * i + 1]);
    recordSolid(d.data(), count, premultipliedFromFloat(color), blend);
}

void Renderer::fillRect(const Rect& r, const Color4F& color, BlendMode blend) {
    Vec2 p[4] = {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()}, {r.getMaxX(), r.getMaxY()},
                 {r.getMinX(), r.getMaxY()}};
    fillPolygon(p, 4, color, blend);
}

// ---- execution ----------------------------------------------------------------

bool Renderer::isReading(const Texture2D* texture) const {
    for (const Ref<Texture2D>& t : frame_->textures)
        if (t.get() == texture) return true;
    return false;
}

void Renderer::flushIfReading(const Texture2D* texture) {
    if (isReading(texture)) flush();
}

const raster::Kernels& Renderer::kernels() const {
    switch (simd_) {
    case SimdLevel::Scalar: return raster::scalarKernels();
    case SimdLevel::SSE2: return raster::sse2Kernels();
    default: {
        const raster::Kernels* avx2 = raster::avx2Kernels();
        return avx2 ? *avx2 : raster::sse2Kernels();
    }
    }
}

void Renderer::flush() {
    Frame& f = *frame_;
    if (f.commands.empty()) return;
    if (buildingStencil_) ENG_WARN("Renderer", "flush while a stencil is being built; the mask is still open");
    if (targetTexture_) targetTexture_->prepareForWrite();
    const size_t area = static_cast<size_t>(width_) * height_;
    if (f.maxMaskLevel > 0) {
        f.coverage.resize(area);
        if (f.masks.size() < static_cast<size_t>(f.maxMaskLevel)) f.masks.resize(f.maxMaskLevel);
        for (int k = 0; k < f.maxMaskLevel; ++k) f.masks[k].resize(area);
    }
    // Masks left open for later flushes must be whole, so such a flush is
    // drawn whole and not kept.
    const IRect whole{0, 0, width_, height_};
    std::vector<uint64_t> revisions;
    if (reuse_) revisions = raster::pictureRevisions(f);
    std::vector<IRect> areas{whole};
    if (reuse_ && stencilStack_.empty() && raster::isReusable(f, width_, height_)) {
        areas = raster::changedAreas(*retained_, f, revisions, width_, height_);
        raster::retain(*retained_, f, revisions);
    } else {
        retained_->valid = false;
    }
    // After the frame is kept: kept samples change how draws read, not what.
    if (sampleCache_ && !areas.empty())
        stats_.keptSampleCopies += sampleCache_->apply(f, revisions, kernels(), width_, height_);
    execute(areas);
    ++stats_.flushes;
    for (Ref<Texture2D>& t : f.textures) t->removePendingUse();
    f.textures.clear();
    f.commands.clear();
    f.edges.clear();
    f.occlusion.clear();
    f.occluders.clear();
    f.maxMaskLevel = 0;
    // Masks still open keep their level numbers; their content is rebuilt by
    // nothing, so a flush in the middle of a clipped subtree stays correct
    // only because the mask buffers are kept (not cleared) across flushes.
    for (const StencilState& s : stencilStack_) f.maxMaskLevel = std::max(f.maxMaskLevel, s.level);
    if (targetTexture_) targetTexture_->markModified();
}

void Renderer::execute(const std::vector<IRect>& areas) {
    Frame& f = *frame_;
    redrawn_ = areas;
    if (areas.empty() || width_ == 0 || height_ == 0) return;
    raster::findOcclusion(f);
    raster::Target target{pixels_, width_, height_};
    const raster::Kernels& k = kernels();
    const bool whole = areas.size() == 1 && areas[0] == IRect{0, 0, width_, height_};
    const std::vector<raster::Extent> saved = whole ? std::vector<raster::Extent>() : raster::extentsOf(f);
    for (const IRect& a : areas) {
        if (!whole) raster::restrictToArea(f, saved, a);
        int bands = 1;
        stats_.pixelsDrawn += raster::executeParallel(f, target, k, threads_, bands);
        stats_.bandsExecuted += bands;
        stats_.pixelsRedrawn += static_cast<int64_t>(a.x1 - a.x0) * (a.y1 - a.y0);
    }
}

// ---- readback -------------------------------------------------------------

const uint32_t* Renderer::getPixels() {
    flush();
    return pixels_;
}

uint32_t Renderer::getPixel(int x, int row) {
    flush();
    if (x < 0 || row < 0 || x >= width_ || row >= height_) return 0;
    return pixels_[static_cast<size_t>(row) * width_ + x];
}

void Renderer::readPixels(std::vector<uint8_t>& out) {
    flush();
    const size_t n = static_cast<size_t>(width_) * height_;
    out.resize(n * 4);
    for (size_t k = 0; k < n; ++k) raster::unpremultiplyRGBA(pixels_[k], out.data() + k * 4);
}

Image* Renderer::newImage() {
    Image* image = Image::create(width_, height_);
    if (width_ > 0 && height_ > 0) readPixels(image->pixels());
    return image;
}

}  // namespace eng
