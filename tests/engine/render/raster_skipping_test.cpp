// Work the renderer leaves out: draws that cannot reach the clip, pictures
// with no visible texel, and what a later opaque rectangle overwrites (whole
// rows, or the part under the solid body of a soft-edged picture). Each
// case is drawn twice, once in one batch and once with a flush after every
// draw (nothing can be skipped across a flush), and the two frames must be
// the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using eng::Affine;
using eng::Color4B;
using eng::Color4F;
using eng::Rect;
using eng::Renderer;
using eng::Size;
using eng::Texture2D;

constexpr int kW = 24, kH = 20;

// A soft-edged picture (alpha varies), or one with alpha 255 everywhere.
eng::Ref<Texture2D> picture(int w, int h, bool opaque, uint8_t seed) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t a = opaque ? 255 : static_cast<uint8_t>(40 + (x * 37 + y * 11 + seed) % 200);
            px.insert(px.end(), {static_cast<uint8_t>(x * 9 + seed), static_cast<uint8_t>(y * 13), seed, a});
        }
    return eng::Ref<Texture2D>(Texture2D::createWithData(px.data(), w, h));
}

// A 40x30 picture with a feathered rim (alpha 60..230) around an opaque body
// of texels [5, 35) x [4, 26).
constexpr int kBodyW = 40, kBodyH = 30;
eng::Ref<Texture2D> softBodied(bool nearest) {
    std::vector<uint8_t> px;
    for (int y = 0; y < kBodyH; ++y)
        for (int x = 0; x < kBodyW; ++x) {
            const bool body = x >= 5 && x < 35 && y >= 4 && y < 26;
            const uint8_t a = body ? 255 : static_cast<uint8_t>(60 + (x * 29 + y * 17) % 171);
            px.insert(px.end(), {static_cast<uint8_t>(200 - x * 7), static_cast<uint8_t>(y * 21), 90, a});
        }
    eng::Ref<Texture2D> t(Texture2D::createWithData(px.data(), kBodyW, kBodyH));
    if (nearest) t->setAliasTexParameters();
    return t;
}

eng::Ref<Texture2D> clearPicture(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    return eng::Ref<Texture2D>(Texture2D::createWithData(px.data(), w, h));
}

using Draw = std::function<void(Renderer&)>;

struct Frame {
    std::vector<uint32_t> pixels;
    int64_t pixelsDrawn = 0;
    int culled = 0;
};

Frame render(const std::vector<Draw>& draws, bool flushEach, int w = kW, int h = kH) {
    Renderer r(w, h);
    r.clear(Color4B(20, 40, 60, 255));
    r.flush();
    r.beginFrame();
    for (const Draw& d : draws) {
        d(r);
        if (flushEach) r.flush();
    }
    Frame f;
    const uint32_t* p = r.getPixels();
    f.pixels.assign(p, p + w * h);
    f.pixelsDrawn = r.getStats().pixelsDrawn;
    f.culled = r.getStats().culled;
    return f;
}

Affine at(float x, float y) { return Affine::translation(x, y); }

Affine turned(float x, float y, float deg) {
    const float r = -eng::degreesToRadians(deg);
    return Affine::translation(x, y) * Affine{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

TEST(RasterSkipping, SkippedWorkChangesNoPixel) {
    auto background = picture(kW, kH, true, 3);
    auto soft = picture(10, 8, false, 90);
    auto panel = picture(kW, 6, true, 150);
    auto narrowPanel = picture(kW - 4, 6, true, 200);
    auto empty = clearPicture(8, 8);
    const Draw drawBackground = [&](Renderer& r) {
        r.drawTexturedQuad(background.get(), Rect(0, 0, kW, kH), Size(kW, kH), at(0, 0));
    };
    struct Case {
        const char* name;
        std::vector<Draw> draws;
        int64_t savedPixels;  // pixels the batch draws fewer than the flushed draws; -1: some
        int culled;           // draws dropped before drawing
    };
    const Case cases[] = {
        {"an opaque panel hides the background's bottom rows",
         {drawBackground,
          [&](Renderer& r) { r.drawTexturedQuad(panel.get(), Rect(0, 0, kW, 6), Size(kW, 6), at(0, 0)); }},
         kW * 6, 0},
        {"so does an opaque panel stretched and tinted",
         {drawBackground,
          [&](Renderer& r) {
              r.drawTexturedQuad(panel.get(), Rect(0, 0, kW, 6), Size(kW, 8), at(0, 0), eng::Color3B(200, 90, 40), 255,
                                 eng::ShaderProgram::Gray);
          }},
         kW * 8, 0},
        {"an opaque fill hides the rows of a turned picture under it",
         {[&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(10, 8), turned(8, 1, 20)); },
          [&](Renderer& r) { r.fillRect(Rect(0, 0, kW, 6), Color4F(0.2f, 0.7f, 0.1f, 1)); }},
         -1, 0},
        {"a panel narrower than a soft picture hides the part under it",
         {[&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(kW, kH), at(0, 0)); },
          [&](Renderer& r) {
              r.drawTexturedQuad(narrowPanel.get(), Rect(0, 0, kW - 4, 6), Size(kW - 4, 6), at(2, 0));
          }},
         (kW - 4) * 6, 0},
        {"an opaque background is still copied whole around a narrower panel",
         {drawBackground,
          [&](Renderer& r) {
              r.drawTexturedQuad(narrowPanel.get(), Rect(0, 0, kW - 4, 6), Size(kW - 4, 6), at(2, 0));
          }},
         0, 0},
        {"a soft panel hides nothing",
         {drawBackground,
          [&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(kW, 6), at(0, 0)); }},
         0, 0},
        {"a panel at half opacity hides nothing",
         {drawBackground,
          [&](Renderer& r) {
              r.drawTexturedQuad(panel.get(), Rect(0, 0, kW, 6), Size(kW, 6), at(0, 0), eng::Color3B::white(), 128);
          }},
         0, 0},
        {"a clear hides what was drawn in its scissor",
         {[&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(kW, kH), at(0, 0)); },
          [&](Renderer& r) {
              r.pushScissor(Rect(0, 10, kW, 10));
              r.clear(Color4B(0, 0, 0, 0));
              r.popScissor();
          }},
         kW * 10, 0},
        {"a masked opaque panel hides nothing",
         {drawBackground,
          [&](Renderer& r) {
              r.beginStencil(0.5f, false);
              r.fillRect(Rect(0, 0, 8, 20), Color4F(1, 1, 1, 1));
              r.endStencil();
              r.drawTexturedQuad(panel.get(), Rect(0, 0, kW, 6), Size(kW, 6), at(0, 0));
              r.popStencil();
          }},
         0, 0},
        {"pictures wholly off the target or the scissor are dropped",
         {[&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(10, 8), at(kW + 5, 2)); },
          [&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(10, 8), turned(-30, 4, 30)); },
          [&](Renderer& r) {
              r.pushScissor(Rect(0, 0, 6, 6));
              r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(10, 8), at(10, 8));
              r.popScissor();
          }},
         0, 3},
        {"a picture with no visible texel is dropped",
         {[&](Renderer& r) { r.drawTexturedQuad(empty.get(), Rect(0, 0, 8, 8), Size(16, 16), turned(4, 2, 10)); }},
         0, 1},
    };
    for (const Case& c : cases) {
        const Frame batch = render(c.draws, false);
        const Frame flushed = render(c.draws, true);
        int differing = 0;
        for (size_t k = 0; k < batch.pixels.size(); ++k) differing += batch.pixels[k] != flushed.pixels[k];
        EXPECT_EQ(differing, 0) << c.name;
        if (c.savedPixels >= 0) EXPECT_EQ(flushed.pixelsDrawn - batch.pixelsDrawn, c.savedPixels) << c.name;
        else EXPECT_GT(flushed.pixelsDrawn - batch.pixelsDrawn, 0) << c.name;
        EXPECT_EQ(batch.culled, c.culled) << c.name;
    }
}

// Only pixels whose samples all come from the body's opaque texels may be
// left out: drawn 1:1, mirrored, stretched, shrunk and at sub-pixel
// offsets, with both filters, over a picture and under a later draw.
TEST(RasterSkipping, SoftEdgedPicturesHideWhatIsUnderTheirBody) {
    constexpr int w = 64, h = 48;
    auto background = picture(w, h, false, 7);  // blended, so it can be drawn in pieces
    auto soft = picture(10, 8, false, 30);
    const auto smooth = softBodied(false), blocky = softBodied(true);
    EXPECT_EQ(smooth->getOpaqueInterior(), (eng::raster::IRect{5, 4, 35, 26}));
    struct Placement {
        const char* name;
        bool nearest;
        Size size;
        Affine transform;
        int64_t savedPixels;  // of the background alone; -1: some
    };
    const Placement placements[] = {
        {"1:1", false, Size(kBodyW, kBodyH), at(10, 8), 30 * 22},
        {"1:1 mirrored", false, Size(kBodyW, kBodyH), Affine{-1, 0, 0, 1, 50, 8}, 30 * 22},
        {"stretched", false, Size(52, 39), at(3.3f, 2.7f), -1},
        {"stretched, nearest", true, Size(52, 39), at(3.3f, 2.7f), -1},
        {"doubled at half a pixel, partly off the target", false, Size(80, 60), at(-10.5f, -5.5f), -1},
        {"doubled, nearest, flipped", true, Size(80, 60), Affine{1, 0, 0, -1, -8.25f, 50.75f}, -1},
        {"shrunk", false, Size(28, 21), at(16.6f, 12.1f), -1},
        {"turned", false, Size(kBodyW, kBodyH), turned(12, 8, 15), 0},
    };
    for (const Placement& p : placements) {
        Texture2D* body = p.nearest ? blocky.get() : smooth.get();
        const Draw drawBackground = [&](Renderer& r) {
            r.drawTexturedQuad(background.get(), Rect(0, 0, w, h), Size(w, h), at(0, 0));
        };
        const Draw drawBody = [&](Renderer& r) {
            r.drawTexturedQuad(body, Rect(0, 0, kBodyW, kBodyH), p.size, p.transform);
        };
        const std::vector<Draw> draws = {
            drawBackground,
            [&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(40, 32), turned(14, 6, 25)); },
            drawBody,
            [&](Renderer& r) { r.drawTexturedQuad(soft.get(), Rect(0, 0, 10, 8), Size(20, 16), at(25, 20)); },
        };
        const Frame batch = render(draws, false, w, h);
        const Frame flushed = render(draws, true, w, h);
        int differing = 0;
        for (size_t k = 0; k < batch.pixels.size(); ++k) differing += batch.pixels[k] != flushed.pixels[k];
        EXPECT_EQ(differing, 0) << p.name;
        const Frame pairBatch = render({drawBackground, drawBody}, false, w, h);
        const Frame pairFlushed = render({drawBackground, drawBody}, true, w, h);
        const int64_t saved = pairFlushed.pixelsDrawn - pairBatch.pixelsDrawn;
        if (p.savedPixels >= 0) EXPECT_EQ(saved, p.savedPixels) << p.name;
        else EXPECT_GT(saved, 0) << p.name;
    }
}

// The opaque body is found when a picture is made and forgotten once a
// change of its pixels may have cut into it.
TEST(RasterSkipping, OpaqueBodyFollowsTheTexture) {
    using eng::raster::IRect;
    auto body = softBodied(false);
    EXPECT_EQ(picture(6, 5, true, 1)->getOpaqueInterior(), (IRect{0, 0, 6, 5}));
    EXPECT_TRUE(picture(6, 5, false, 1)->getOpaqueInterior().empty());
    std::vector<uint8_t> image(kBodyW * kBodyH * 4, 255);  // straight RGBA, opaque white
    body->updateRegion(image.data(), 4, 3, 2, 2);  // opaque over the body: kept
    EXPECT_EQ(body->getOpaqueInterior(), (IRect{5, 4, 35, 26}));
    image[(0 * kBodyW + 0) * 4 + 3] = 0;
    body->updateRegion(image.data(), 0, 0, 2, 2);  // a transparent texel on the rim: kept
    EXPECT_EQ(body->getOpaqueInterior(), (IRect{5, 4, 35, 26}));
    image[(9 * kBodyW + 20) * 4 + 3] = 100;
    body->updateRegion(image.data(), 20, 9, 1, 1);  // a soft texel in the body: dropped
    EXPECT_TRUE(body->getOpaqueInterior().empty());
}

// A painted layer starts empty and is skipped; once a texel shows it is drawn
// again, and wiping it makes it skippable again.
TEST(RasterSkipping, TransparencyFollowsTheTexture) {
    auto layer = clearPicture(4, 4);
    EXPECT_TRUE(layer->isTransparent());
    std::vector<uint8_t> image(4 * 4 * 4, 0);  // the layer's picture, straight RGBA
    const size_t dot = (1 * 4 + 1) * 4;
    image[dot] = 255;
    image[dot + 3] = 128;
    layer->updateRegion(image.data(), 1, 1, 1, 1);
    EXPECT_FALSE(layer->isTransparent());
    Renderer r(4, 4);
    r.drawTexturedQuad(layer.get(), Rect(0, 0, 4, 4), Size(4, 4), Affine::identity());
    EXPECT_NE(r.getPixel(1, 1), 0u);
    image[dot] = image[dot + 3] = 0;
    layer->updateRegion(image.data(), 1, 1, 1, 1);
    EXPECT_TRUE(layer->isTransparent());
}

}  // namespace
