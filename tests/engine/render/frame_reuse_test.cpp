// A renderer that redraws only what changed must give, frame after frame,
// the bytes of one that redraws everything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using eng::Affine;
using eng::Color3B;
using eng::Color4B;
using eng::Color4F;
using eng::Rect;
using eng::Ref;
using eng::Renderer;
using eng::Size;
using eng::Texture2D;

constexpr int kW = 160, kH = 120;

Ref<Texture2D> makePicture(std::mt19937& rng, int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(rng());
        px[i + 1] = static_cast<uint8_t>(rng());
        px[i + 2] = static_cast<uint8_t>(rng());
        px[i + 3] = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
    }
    return Ref<Texture2D>(Texture2D::createWithData(px.data(), w, h));
}

// One thing on screen; the scene changes a few of them between frames.
struct Thing {
    enum Kind { Picture, Solid, Masked } kind;
    int picture;
    float x, y, turn, scale;
    Color3B tint;
    uint8_t opacity;
    bool additive, visible;
};

struct Scene {
    std::mt19937 rng{7};
    std::vector<Ref<Texture2D>> pictures;
    std::vector<Thing> things;

    Scene() {
        for (int i = 0; i < 4; ++i) pictures.push_back(makePicture(rng, 12 + 9 * i, 10 + 7 * i));
        for (int i = 0; i < 14; ++i) things.push_back(randomThing());
    }
    float range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() % 10000) / 10000.0f; }
    Thing randomThing() {
        Thing t;
        const unsigned k = rng() % 8;
        t.kind = k < 5 ? Thing::Picture : k < 7 ? Thing::Solid : Thing::Masked;
        t.picture = static_cast<int>(rng() % pictures.size());
        t.x = range(-20, kW);
        t.y = range(-20, kH);
        t.turn = rng() % 2 ? 0.0f : range(-3.2f, 3.2f);
        t.scale = rng() % 2 ? 1.0f : range(0.5f, 2.5f);
        t.tint = rng() % 3 ? Color3B(255, 255, 255) : Color3B(200, 120, 60);
        t.opacity = rng() % 3 ? 255 : static_cast<uint8_t>(rng());
        t.additive = rng() % 6 == 0;
        t.visible = true;
        return t;
    }
    // A few changes, like a frame of a room: something moves, fades, turns
    // up or goes; now and then a picture's pixels change.
    void change() {
        const int n = static_cast<int>(rng() % 4);
        for (int c = 0; c < n; ++c) {
            Thing& t = things[rng() % things.size()];
            switch (rng() % 7) {
            case 0: t.x += range(-6, 6); break;
            case 1: t.y += range(-0.6f, 0.6f); break;  // sub-pixel: same rows, other samples
            case 2: t.opacity = static_cast<uint8_t>(rng()); break;
            case 3: t.visible = !t.visible; break;
            case 4: things.insert(things.begin() + static_cast<long>(rng() % things.size()), randomThing()); break;
            case 5:
                if (things.size() > 4) things.erase(things.begin() + static_cast<long>(rng() % things.size()));
                break;
            case 6: {
                Texture2D* p = pictures[rng() % pictures.size()].get();
                std::vector<uint8_t> px(static_cast<size_t>(p->getPixelsWide()) * p->getPixelsHigh() * 4,
                                        static_cast<uint8_t>(rng()));
                p->updateRegion(px.data(), 2, 1, 3, 2);
                break;
            }
            }
        }
    }
    void draw(Renderer& r) const {
        r.beginFrame();
        r.clear(Color4B(30, 40, 50, 255));
        for (const Thing& t : things) {
            if (!t.visible) continue;
            Texture2D* p = pictures[static_cast<size_t>(t.picture)].get();
            const Size size = p->getContentSize();
            Affine m = Affine::translation(t.x, t.y);
            if (t.turn != 0 || t.scale != 1) {
                const float c = std::cos(t.turn) * t.scale, s = std::sin(t.turn) * t.scale;
                m.a = c, m.b = s, m.c = -s, m.d = c;
            }
            eng::DrawStyle style;
            style.tint = t.tint;
            style.opacity = t.opacity;
            style.blend = t.additive ? eng::BlendMode::Additive : eng::BlendMode::Normal;
            switch (t.kind) {
            case Thing::Picture: r.drawTexturedQuad(p, Rect(0, 0, size.width, size.height), size, m, style); break;
            case Thing::Solid:
                r.fillRect(Rect(t.x, t.y, 9 * t.scale, 13), Color4F(0.9f, 0.3f, 0.2f, t.opacity / 255.0f));
                break;
            case Thing::Masked:
                // A picture seen through another picture's shape (nested in a scissor).
                r.pushScissor(Rect(t.x - 10, t.y - 10, 50, 40));
                r.beginStencil(0.5f, t.additive);
                r.drawTexturedQuad(p, Rect(0, 0, size.width, size.height), size, m);
                r.endStencil();
                r.fillRect(Rect(t.x - 5, t.y - 5, 40, 30), Color4F(0.2f, 0.8f, 0.4f, 1));
                r.popStencil();
                r.popScissor();
                break;
            }
        }
        r.endFrame();
    }
};

bool samePixels(Renderer& a, Renderer& b) {
    return std::memcmp(a.getPixels(), b.getPixels(), sizeof(uint32_t) * kW * kH) == 0;
}

int64_t redrawnPixels(const Renderer& r) {
    int64_t n = 0;
    for (const eng::raster::IRect& a : r.getRedrawnAreas()) n += int64_t{a.x1 - a.x0} * (a.y1 - a.y0);
    return n;
}

bool touched(const Renderer& r, const eng::raster::IRect& box) {
    for (const eng::raster::IRect& a : r.getRedrawnAreas())
        if (!eng::raster::intersect(a, box).empty()) return true;
    return false;
}

// Every pixel of `box` lies in a redrawn area.
bool covered(const Renderer& r, const eng::raster::IRect& box) {
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            if (!touched(r, {x, y, x + 1, y + 1})) return false;
    return true;
}

TEST(FrameReuse, ChangingSceneGivesTheBytesOfFullRedraws) {
    Scene scene;
    Renderer reusing(kW, kH), full(kW, kH);
    reusing.setReuseUnchanged(true);
    int partial = 0, untouched = 0, keptCopies = 0;
    for (int frame = 0; frame < 300; ++frame) {
        scene.draw(reusing);
        scene.draw(full);
        ASSERT_TRUE(samePixels(reusing, full)) << "frame " << frame;
        keptCopies += reusing.getStats().keptSampleCopies;
        EXPECT_EQ(redrawnPixels(full), kW * kH);
        const int64_t redrawn = redrawnPixels(reusing);
        partial += redrawn > 0 && redrawn < kW * kH;
        untouched += redrawn == 0;
        scene.change();
    }
    // The comparison above means something only if reuse happened.
    EXPECT_GT(partial, 50);
    EXPECT_GT(untouched, 10);
    // And only if stretched pictures were drawn from kept samples.
    EXPECT_GT(keptCopies, 200) << keptCopies;
}

TEST(FrameReuse, OnlyTheMovedPictureIsRedrawn) {
    std::mt19937 rng(3);
    Ref<Texture2D> still = makePicture(rng, 20, 20), moving = makePicture(rng, 10, 10);
    Renderer r(kW, kH);
    r.setReuseUnchanged(true);
    auto frame = [&](float x) {
        r.beginFrame();
        r.clear(Color4B(0, 0, 0, 255));
        r.drawTexturedQuad(still.get(), Rect(0, 0, 20, 20), Size(20, 20), Affine::translation(100, 60));
        r.drawTexturedQuad(moving.get(), Rect(0, 0, 10, 10), Size(10, 10), Affine::translation(x, 10));
        r.endFrame();
    };
    frame(10);
    EXPECT_EQ(redrawnPixels(r), kW * kH);  // nothing to compare with yet
    frame(10);
    EXPECT_TRUE(r.getRedrawnAreas().empty());
    frame(14);
    // The old and the new place (rows 100..110 from the top), not the still picture.
    const eng::raster::IRect moved{10, kH - 20, 24, kH - 10}, stillBox{100, kH - 80, 120, kH - 60};
    EXPECT_TRUE(covered(r, moved));
    EXPECT_FALSE(touched(r, stillBox));
    EXPECT_LT(redrawnPixels(r), kW * kH / 8);
    // New pixels in the still picture redraw it although no draw moved
    // (half-transparent before and after, so only the pixels differ).
    std::vector<uint8_t> white(20 * 20 * 4, 255);
    for (size_t i = 3; i < white.size(); i += 4) white[i] = 128;
    still->updateRegion(white.data(), 0, 0, 20, 20);
    frame(14);
    EXPECT_TRUE(covered(r, stillBox));
    EXPECT_FALSE(touched(r, moved));
    EXPECT_EQ(r.getPixel(105, kH - 65), 0xff808080u);
}

// Frames that do not start from a clear build on what is there (a painter's
// canvas); several flushes in one frame leave a result no single flush
// describes. Neither may be reused.
TEST(FrameReuse, AccumulatingOrSplitFramesAreDrawnWhole) {
    std::mt19937 rng(5);
    Ref<Texture2D> pic = makePicture(rng, 30, 30);
    Renderer reusing(kW, kH), full(kW, kH);
    reusing.setReuseUnchanged(true);
    for (int frame = 0; frame < 6; ++frame) {
        for (Renderer* r : {&reusing, &full}) {
            r->beginFrame();
            if (frame >= 3) r->clear(Color4B(0, 0, 0, 255));
            r->drawTexturedQuad(pic.get(), Rect(0, 0, 30, 30), Size(30, 30), Affine::translation(20, 20),
                                Color3B(255, 255, 255), 100);
            if (frame == 4) r->getPixels();  // a mid-frame flush (a picture about to change does this)
            r->fillRect(Rect(40, 40, 30, 30), Color4F(1, 1, 1, 0.3f));
            r->endFrame();
        }
        ASSERT_TRUE(samePixels(reusing, full)) << "frame " << frame;
    }
}

}  // namespace
