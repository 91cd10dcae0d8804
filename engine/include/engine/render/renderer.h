// The software renderer: records draws in target points, then executes them
// on a premultiplied RGBA8 framebuffer, optionally split into horizontal
// bands over a thread pool. Every path (scalar, SSE2, AVX2, one thread or
// many) produces the same bytes.
//
// Target and coordinates
//  - The target is W x H pixels, 32-bit words with bytes R, G, B, A in memory
//    (premultiplied alpha), rows top row first, stride W.
//  - Draws are given in points, y up, origin at the bottom left. Pixels =
//    points * pointScale (1 by default). Point (x, y) lands at pixel column
//    x*s and at y*s pixels above the bottom edge.
//  - Pixel (col, row) covers the point square [col/s, (col+1)/s] x
//    [(H-row-1)/s, (H-row)/s]; its centre is at ((col+0.5)/s, (H-row-0.5)/s).
//  - A shape covers a pixel when the pixel centre is inside it. A centre
//    exactly on an edge belongs to the shape on its left (in screen x) or
//    above it (on screen), so shapes that share an edge never both draw a
//    pixel and never leave a gap.
//  - Texture coordinates are texel units: texel (tx, ty) covers
//    [tx, tx+1] x [ty, ty+1], ty counted from the top row. Nearest sampling
//    picks the texel holding the sample point; bilinear blends the 2x2 texels
//    around it (centres at +0.5), clamped to the draw's source rectangle so
//    neighbours in an atlas never bleed in.
//
// Colour pipeline per pixel (all integer, 8 bits a channel)
//   texel (premultiplied) -> program -> tint/opacity -> blend into target
//  - Normal program: the texel as is.
//  - Gray program: L = (77 R + 150 G + 29 B + 128) >> 8, gives (L, L, L, A).
//  - White program: (A, A, A, A): the texel's coverage painted white.
//  - Tint (r, g, b) and opacity o: each colour channel c becomes
//    c * (tint * o / 255) / 255 and alpha A * o / 255, each product rounded
//    to nearest (mul8 below).
//  - Normal blend (premultiplied "over"): D = S + D * (255 - Sa) / 255.
//  - Additive blend: D = min(255, S + D).
//   mul8(x, y) = (t + (t >> 8)) >> 8 with t = x*y + 128 (x*y/255 rounded).
//
// Clipping: a stack of scissor rectangles (intersected) and stencil masks.
// A stencil mask is drawn like any content between beginStencil() and
// endStencil(); pixels it covers whose alpha (after program and tint) is
// above the threshold become "inside" (a threshold >= 1 means every covered
// pixel counts). Draws after endStencil() land only inside (or, inverted,
// only outside) the mask, and inside any enclosing mask, until popStencil().
//
// Lifetime: recorded draws retain their textures until executed. flush()
// executes; reading pixels flushes first. Updating a texture that pending
// draws read flushes those draws first.
//
// Main thread only (the worker threads run only inside flush()).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/render/raster_kernels.h"

namespace eng {

class Image;
class Texture2D;
namespace raster {
struct Command;
struct Kernels;
struct RetainedFrame;
class SampleCache;
}  // namespace raster

enum class ShaderProgram : uint8_t { Normal, Gray, White };
enum class BlendMode : uint8_t { Normal, Additive };
// Which kernels execute the draws. Best picks the fastest the CPU supports;
// asking for more than the CPU supports falls back to the best available.
enum class SimdLevel : uint8_t { Scalar, SSE2, AVX2, Best };

// How a textured draw colours its texels.
struct DrawStyle {
    Color3B tint = Color3B::white();
    uint8_t opacity = 255;
    ShaderProgram program = ShaderProgram::Normal;
    BlendMode blend = BlendMode::Normal;
};

// Counts since beginFrame() (or construction).
struct RenderStats {
    int drawCommands = 0;   // draws recorded (textured and solid)
    int texturedQuads = 0;  // textured quads (a non-affine 4-corner quad counts once)
    int triangles = 0;      // solid and textured triangles
    int polygons = 0;       // solid polygons
    int clears = 0;
    int stencilMasks = 0;   // beginStencil() calls
    int culled = 0;         // draws skipped: empty, degenerate, off target or outside the clip
    int copies = 0;         // textured draws recorded as 1:1 copies (also mirrored or half-turned)
    int flushes = 0;        // flush() calls that executed something
    int64_t pixelsDrawn = 0;  // pixels written by draws after clipping (clears excluded)
    int bandsExecuted = 0;    // horizontal bands run (1 per flush when single-threaded)
    int64_t pixelsRedrawn = 0;  // target pixels rewritten: all per flush, unless reuse kept some
    int keptSampleCopies = 0;   // stretched pictures drawn from samples kept by reuse
};

class Renderer {
public:
    // Owns a W x H framebuffer, cleared to transparent black.
    Renderer(int widthPx, int heightPx);
    // Draws into a texture's pixels (render targets). The texture is
    // retained; its size must not change while this renderer lives.
    explicit Renderer(Texture2D* target);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Pixels per point (> 0). Changing it mid-frame affects later draws only.
    void setPointScale(float pixelsPerPoint);
    float getPointScale() const { return scale_; }
    Size getSizeInPoints() const { return Size(width_ / scale_, height_ / scale_); }

    // Resets the statistics. Recorded but unexecuted draws stay.
    void beginFrame();
    // Executes everything recorded (flush()).
    void endFrame() { flush(); }

    // Fills the target (inside the current scissor; stencils do not apply)
    // with a straight-alpha colour.
    void clear(Color4B color);

    // A textured rectangle. `srcRect` is in texel units of `texture` (origin
    // at the top-left texel, y down) and is stretched over the quad's local
    // rectangle (0, 0)-(quadSize) (points, y up): the source's top-left goes
    // to the quad's top-left. A negative source width (or height) mirrors
    // horizontally (vertically): Rect(x + w, y, -w, h) is the flipped frame.
    // `toTarget` maps quad-local points to target points. A null or empty
    // texture, an empty source or quad, or a singular transform draws nothing.
    void drawTexturedQuad(Texture2D* texture, const Rect& srcRect, const Size& quadSize,
                          const Affine& toTarget, const DrawStyle& style = {});
    void drawTexturedQuad(Texture2D* texture, const Rect& srcRect, const Size& quadSize,
                          const Affine& toTarget, Color3B tint, uint8_t opacity,
                          ShaderProgram program = ShaderProgram::Normal,
                          BlendMode blend = BlendMode::Normal);
    // A textured quad given by its four corners (target points, in order
    // around the quad) and their texture coordinates (texels, y down from the
    // top row). `color` is a straight-alpha tint: rgb tint, a = opacity. Used
    // for skeleton region attachments. A parallelogram with consistent
    // coordinates is one affine map; anything else is drawn as two triangles
    // (0, 1, 2) and (0, 2, 3). Bilinear samples clamp to the coordinates'
    // bounding box.
    void drawTexturedQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 texCoords[4],
                          Color4B color, ShaderProgram program = ShaderProgram::Normal,
                          BlendMode blend = BlendMode::Normal);
    void drawTexturedTriangle(Texture2D* texture, const Vec2 corners[3], const Vec2 texCoords[3],
                              Color4B color, ShaderProgram program = ShaderProgram::Normal,
                              BlendMode blend = BlendMode::Normal);

    // Solid fills in target points, straight-alpha colour. Polygons may be
    // concave or self-intersecting (non-zero winding rule); fewer than three
    // points draw nothing.
    void fillTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color, BlendMode blend = BlendMode::Normal);
    void fillPolygon(const Vec2* points, int count, const Color4F& color,
                     BlendMode blend = BlendMode::Normal);
    void fillPolygon(const std::vector<Vec2>& points, const Color4F& color,
                     BlendMode blend = BlendMode::Normal) {
        fillPolygon(points.data(), static_cast<int>(points.size()), color, blend);
    }
    // An axis-aligned rectangle in target points.
    void fillRect(const Rect& rect, const Color4F& color, BlendMode blend = BlendMode::Normal);

    // ---- clipping ------------------------------------------------------
    // Intersects the current scissor with an axis-aligned rectangle in target
    // points. Pops must match pushes; an unmatched pop warns and does nothing.
    void pushScissor(const Rect& rectInPoints);
    void popScissor();
    // Starts a stencil mask: draws until endStencil() build the mask instead
    // of touching the target. See the header comment for threshold/inverted.
    void beginStencil(float alphaThreshold, bool inverted);
    void endStencil();
    // Drops the innermost mask.
    void popStencil();
    bool isDrawingStencil() const { return buildingStencil_; }
    int getStencilDepth() const { return static_cast<int>(stencilStack_.size()); }

    // ---- execution -------------------------------------------------------
    // Executes all recorded draws and releases their textures.
    void flush();
    // 1 = single-threaded; N = up to N threads on frames with enough work;
    // 0 = as many as each frame's work needs, up to every core (at most 16).
    // Results are the same.
    void setThreadCount(int threads);
    int getThreadCount() const { return threads_; }
    void setSimdLevel(SimdLevel level);
    // The level in use (Best resolved to what the CPU has).
    SimdLevel getSimdLevel() const { return simd_; }

    const RenderStats& getStats() const { return stats_; }

    // ---- frame-to-frame reuse ---------------------------------------------
    // When on, a flush whose draws begin with a clear of the whole target
    // redraws only where its draws differ from the previous flush's (draws
    // changed, added or removed, pictures whose pixels changed): elsewhere
    // the target already holds the very bytes a full redraw would give. Off
    // by default. A renderer drawing into a texture never reuses (the
    // texture's pixels may change behind its back). Nothing else may write
    // the target's pixels while it is on. The samples of an unturned picture
    // drawn at the same place two flushes running are kept too (up to two
    // targets' worth), and copied where it is drawn again.
    void setReuseUnchanged(bool on);
    bool getReuseUnchanged() const { return reuse_; }
    // The areas of the target the last flush rewrote, in pixels (row 0 at the
    // top): the whole target, a few rectangles, or none when nothing changed.
    // Hosts upload only these.
    const std::vector<raster::IRect>& getRedrawnAreas() const { return redrawn_; }

    // ---- readback (each flushes first) -------------------------------------
    // Premultiplied pixels, W*H words, top row first.
    const uint32_t* getPixels();
    // Premultiplied pixel at column x, row y (row 0 = top). 0 outside.
    uint32_t getPixel(int x, int row);
    // Straight-alpha RGBA bytes, top row first.
    void readPixels(std::vector<uint8_t>& rgbaOut);
    // The same as a new image (autoreleased).
    Image* newImage();

    // Executes pending draws if any of them reads `texture` (textures call
    // this before their pixels change).
    void flushIfReading(const Texture2D* texture);

    // Recorded commands (defined by the executor).
    struct Frame;

private:
    struct StencilState {
        int level;  // mask level, -1 for an ignored nested mask
        float threshold;
        bool inverted;
    };
    void init();
    // `xy` holds `count` device points (x, y pairs).
    void recordTextured(Texture2D* texture, const double* xy, int count, const double uvMap[6],
                        const int clampRect[4], uint32_t modulate, ShaderProgram program, BlendMode blend,
                        bool countAsQuad);
    void recordSolid(const double* xy, int count, uint32_t premulColor, BlendMode blend);
    bool prepareCommand(raster::Command& c);
    // Runs the recorded draws on these areas of the target (all clips cut to each).
    void execute(const std::vector<raster::IRect>& areas);
    raster::IRect currentClip() const;
    int activeMaskLevel() const;
    bool isReading(const Texture2D* texture) const;
    const raster::Kernels& kernels() const;
    void toDevice(Vec2 p, double& x, double& y) const {
        x = static_cast<double>(p.x) * scale_;
        y = height_ - static_cast<double>(p.y) * scale_;
    }

    int width_ = 0;
    int height_ = 0;
    float scale_ = 1;
    std::vector<uint32_t> ownPixels_;
    uint32_t* pixels_ = nullptr;
    Texture2D* targetTexture_ = nullptr;  // retained when drawing into a texture

    std::unique_ptr<Frame> frame_;
    std::unique_ptr<raster::RetainedFrame> retained_;  // the previous flush, when reuse is on
    std::unique_ptr<raster::SampleCache> sampleCache_;  // kept samples, when reuse is on
    std::vector<raster::IRect> redrawn_;
    bool reuse_ = false;
    std::vector<raster::IRect> scissorStack_;  // pixels, already intersected
    std::vector<StencilState> stencilStack_;
    bool buildingStencil_ = false;
    int threads_ = 0;
    SimdLevel simd_ = SimdLevel::Best;
    RenderStats stats_;
};

}  // namespace eng
