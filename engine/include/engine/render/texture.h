// A texture: premultiplied RGBA8 pixels in the layout the rasterizer reads.
//
// Pixels are 32-bit words whose bytes in memory are R, G, B, A (the same
// order as Image), colour already multiplied by alpha, rows top row first,
// row stride == width. One zeroed pixel row (plus one pixel) of padding
// follows the last row so that bilinear fetches of a 2x2 block at the right
// or bottom edge stay inside the allocation (their weight there is 0).
//
// Textures are reference counted. Updating pixels while a renderer still
// holds unexecuted draws that read this texture first executes those draws,
// so what was drawn before the update shows the old pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/render/raster_kernels.h"

namespace eng {

class Image;

enum class TextureFilter : uint8_t {
    Nearest,   // the texel whose area holds the sample point
    Bilinear,  // weighted 2x2 block around the sample point (the default)
};

class Texture2D : public RefCounted {
public:
    // Largest width or height (texel coordinates are 16.16 fixed-point).
    static constexpr int kMaxSize = 16384;

    // From a straight-alpha image (top row first). An empty image gives a
    // 0x0 texture (drawing it draws nothing) and logs a warning. Autoreleased.
    static Texture2D* createWithImage(const Image& image);
    // From raw straight-alpha RGBA bytes (R, G, B, A; top row first; rows of
    // width*4 bytes). Null data, a non-positive size or a side above
    // kMaxSize gives a 0x0 texture (and a warning).
    // Autoreleased.
    static Texture2D* createWithData(const uint8_t* rgba, int width, int height);
    // A texture of the given size, all pixels transparent black (render
    // targets start like this). Autoreleased.
    static Texture2D* create(int width, int height);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Width and height in pixels (points at content scale 1).
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    // Replaces all pixels; the size follows the image.
    void updateWithImage(const Image& image);
    // Copies the rectangle (x, y, w, h) of `image` (pixel coordinates, top row
    // first) into the same rectangle of this texture. The image must have the
    // texture's size; the rectangle is clipped to it. Only those rows are
    // touched, so a painter can refresh the changed band of a big face cheaply.
    // Returns false (and warns) when the sizes differ.
    bool updateRegion(const Image& image, int x, int y, int w, int h);
    // Same from raw straight-alpha RGBA bytes of a full texture-sized buffer.
    bool updateRegion(const uint8_t* rgba, int x, int y, int w, int h);

    void setFilter(TextureFilter f) { filter_ = f; }
    TextureFilter getFilter() const { return filter_; }
    // Shorthands: bilinear / nearest.
    void setAntiAliasTexParameters() { filter_ = TextureFilter::Bilinear; }
    void setAliasTexParameters() { filter_ = TextureFilter::Nearest; }

    // Straight-alpha RGBA copy of the pixels (top row first). The caller
    // owns the result (autoreleased). A 0x0 texture gives an empty image.
    Image* newImage() const;
    // The same into a byte vector (width*height*4 bytes).
    void readPixels(std::vector<uint8_t>& rgbaOut) const;

    // True when every pixel has alpha 255 (kept current by every update);
    // lets the rasterizer copy instead of blend.
    bool isOpaque() const { return opaque_; }
    // True when every pixel is fully transparent (kept current like
    // isOpaque): drawing it cannot change a pixel, so draws skip it.
    bool isTransparent() const { return transparent_; }
    // A rectangle of texels (top row first) that all have alpha 255, found
    // around the picture's centre when it was loaded: a draw showing it
    // overwrites what lies beneath, so the renderer skips drawing there.
    // The whole picture when isOpaque(); empty when there is none, and after
    // a change of pixels that may have cut into it (dynamic pictures are
    // not scanned again on every change).
    const raster::IRect& getOpaqueInterior() const { return opaqueInterior_; }

    // Premultiplied pixels, stride == width. For the rasterizer and render
    // targets; writing through it bypasses the pending-draw flush.
    const uint32_t* premultipliedPixels() const { return pixels_.data(); }
    uint32_t* mutablePremultipliedPixels() { return pixels_.data(); }
    // Call before writing through mutablePremultipliedPixels() or
    // writeSpan() (executes pending draws that read this texture), and
    // markModified() after.
    void prepareForWrite();
    void markModified();
    // Stores pixels x0..x1 (inclusive) of `row` (0 = top) from a straight-
    // alpha RGBA image of the texture's size, premultiplied as every update
    // stores them. For many small writes between one prepareForWrite() and
    // one markModified(); out-of-range spans are clipped.
    void writeSpan(const Image& image, int row, int x0, int x1);

    // Renderers use these to know whether a texture is read by recorded
    // but unexecuted draws (see the header comment).
    void addPendingUse() { ++pendingUses_; }
    void removePendingUse() { --pendingUses_; }
    int pendingUses() const { return pendingUses_; }

    // Changes with every change of the pixels; no two textures share one.
    uint64_t getRevision() const { return revision_; }

    // Textures alive now, cached or not (leak checks, the soak).
    static size_t getLiveCount();
    ~Texture2D() override;

protected:
    Texture2D();

private:
    void resize(int width, int height);
    void storeRows(const uint8_t* rgba, int srcStrideBytes, int x, int y, int w, int h);
    void recomputeOpaque();  // both isOpaque() and isTransparent()
    void findOpaqueInterior();

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;  // (height + 1) * width + 1 words, see above
    TextureFilter filter_ = TextureFilter::Bilinear;
    bool opaque_ = false;
    bool transparent_ = false;  // an empty texture draws nothing anyway
    raster::IRect opaqueInterior_;
    int pendingUses_ = 0;
    uint64_t revision_ = 0;
};

}  // namespace eng
