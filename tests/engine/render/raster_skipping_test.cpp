// Work the renderer leaves out: draws that cannot reach the clip, pictures
// with no visible texel, and rows a later opaque rectangle overwrites. Each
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

Frame render(const std::vector<Draw>& draws, bool flushEach) {
    Renderer r(kW, kH);
    r.clear(Color4B(20, 40, 60, 255));
    r.flush();
    r.beginFrame();
    for (const Draw& d : draws) {
        d(r);
        if (flushEach) r.flush();
    }
    Frame f;
    const uint32_t* p = r.getPixels();
    f.pixels.assign(p, p + kW * kH);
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
        {"a panel narrower than the background hides nothing",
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
