// Pixel-exact behaviour of the renderer on tiny targets: coverage, sampling,
// colour programs, blending and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/raster_kernels.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using eng::Affine;
using eng::Color3B;
using eng::Color4B;
using eng::Color4F;
using eng::Rect;
using eng::Renderer;
using eng::Size;
using eng::Texture2D;
using eng::Vec2;
using eng::raster::packRGBA;

struct Px {
    uint8_t r, g, b, a;
};

// px lists the texels row by row, top row first, with straight alpha, and must hold w * h of them,
// since the texture gets a bare pointer and no length. Filtering stays bilinear unless nearest is
// set.
eng::Ref<Texture2D> makeTexture(int w, int h, const std::vector<Px>& px, bool nearest = false) {
    std::vector<uint8_t> bytes;
    for (const Px& p : px) bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    eng::Ref<Texture2D> t = Texture2D::createWithData(bytes.data(), w, h);
    if (nearest) t->setAliasTexParameters();
    return t;
}

eng::Ref<Texture2D> solidTexture(int w, int h, Px p) { return makeTexture(w, h, std::vector<Px>(w * h, p)); }

// '#' where a pixel has non-zero alpha, '.' elsewhere, rows top first.
std::string coverage(Renderer& r) {
    std::string s;
    for (int row = 0; row < r.getPixelsHigh(); ++row) {
        for (int x = 0; x < r.getPixelsWide(); ++x) s += eng::raster::channelA(r.getPixel(x, row)) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Red sits in the lowest byte of a packed pixel, so the digits read alpha, blue, green, red:
// packRGBA(128, 0, 127, 255) prints as ff7f0080.
std::string hex(uint32_t p) {
    char buf[16];
    snprintf(buf, sizeof buf, "%08x", p);
    return buf;
}

// Rotation by `deg` (clockwise on screen) about the point (cx, cy) of the quad.
Affine rotateAbout(float x, float y, float deg, float cx, float cy) {
    float r = -eng::degreesToRadians(deg);  // y up: clockwise is a negative angle
    Affine rot{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    // Read from right to left: the quad's point (cx, cy) moves to the origin, is turned there and
    // then lands on (x, y). With (4, 4, 45, 2, 2) the centre of a 4x4 quad ends up in the middle
    // of an 8x8 target.
    return Affine::translation(x, y) * rot * Affine::translation(-cx, -cy);
}

TEST(RasterCoverage, ShapesCoverPixelsWhoseCentresAreInside) {
    auto white = solidTexture(2, 2, {255, 255, 255, 255});
    struct Case {
        const char* name;
        int size;
        float scale;
        Affine transform;
        Size quad;
        const char* expected;
    };
    // In the half-point case the quad spans 0.5 to 2.5, so centres 0.5 and 1.5 are in and 2.5, on
    // the far edge, is out. In the turned square, whose corners lie 2.83 from the middle, a centre
    // is in while |dx| + |dy| stays below 2.83: (1.5, 0.5) passes with 2, (1.5, 1.5) fails with 3.
    const Case cases[] = {
        {"axis aligned at (1,1) size 2x2", 4, 1, Affine::translation(1, 1), {2, 2},
         "....\n"
         ".##.\n"
         ".##.\n"
         "....\n"},
        {"point scale 2 doubles every pixel", 4, 2, Affine::translation(1, 0), {1, 1},
         "....\n"
         "....\n"
         "..##\n"
         "..##\n"},
        {"half-point offset: centres on the left/top edge are in", 4, 1, Affine::translation(0.5f, 0.5f), {2, 2},
         "....\n"
         "##..\n"
         "##..\n"
         "....\n"},
        {"45 degrees about the centre", 8, 1, rotateAbout(4, 4, 45, 2, 2), {4, 4},
         "........\n"
         "........\n"
         "...##...\n"
         "..####..\n"
         "..####..\n"
         "...##...\n"
         "........\n"
         "........\n"},
        {"partly off the target", 4, 1, Affine::translation(-1, 3), {2, 2},
         "#...\n"
         "....\n"
         "....\n"
         "....\n"},
    };
    for (const Case& c : cases) {
        Renderer r(c.size, c.size);
        r.setPointScale(c.scale);
        r.drawTexturedQuad(white.get(), Rect(0, 0, 2, 2), c.quad, c.transform);
        EXPECT_EQ(coverage(r), c.expected) << c.name;
    }
}

TEST(RasterCoverage, SharedEdgesDrawEachPixelExactlyOnce) {
    // Additive alpha 0.25: a pixel drawn twice would read 128, a gap 0.
    const Color4F quarter(1, 1, 1, 64 / 255.0f);
    struct Case {
        const char* name;
        Vec2 a, b, c, d;  // square a b c d split along a-c
    };
    // The first diagonal runs exactly through the centres (0.5, 0.5), (1.5, 1.5) and so on, so a
    // tie rule must give each of them to one triangle. The second has corners off the pixel grid,
    // where rounding could open a gap or an overlap.
    const Case cases[] = {
        {"diagonal through pixel centres", {0, 0}, {6, 0}, {6, 6}, {0, 6}},
        {"rotated square, odd diagonal", {3, -0.3f}, {6.2f, 3}, {3, 6.1f}, {-0.1f, 2.9f}},
    };
    for (const Case& c : cases) {
        Renderer r(6, 6);
        r.fillTriangle(c.a, c.b, c.c, quarter, eng::BlendMode::Additive);
        r.fillTriangle(c.a, c.c, c.d, quarter, eng::BlendMode::Additive);
        Renderer whole(6, 6);
        const Vec2 quad[4] = {c.a, c.b, c.c, c.d};
        // The undivided square is the reference: a gap on the diagonal would read 0 in the split
        // version but 0x40 here. Looking for zeros alone could not show that, as pixels outside
        // the turned square are 0 too.
        whole.fillPolygon(quad, 4, quarter, eng::BlendMode::Additive);
        for (int row = 0; row < 6; ++row)
            for (int x = 0; x < 6; ++x) {
                uint32_t p = r.getPixel(x, row), q = whole.getPixel(x, row);
                EXPECT_EQ(p, q) << c.name << " at " << x << "," << row;
                EXPECT_TRUE(p == 0 || p == 0x40404040u) << c.name << " at " << x << "," << row << ": " << hex(p);
            }
    }
}

TEST(RasterCoverage, ConcavePolygonUsesNonZeroWinding) {
    Renderer r(6, 6);
    // An L shape and, separately, a doubly wound square (still filled once).
    const std::vector<Vec2> ell = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    // The centre (1.5, 1.5) lies within the hull of these corners but outside the L, so it must
    // stay blank; a fill that treats the outline as convex would paint it.
    r.fillPolygon(ell, Color4F(1, 0, 0, 1));
    // The corner list goes round twice, giving winding number 2. Non-zero winding fills that,
    // while an even-odd rule would leave the square empty.
    const std::vector<Vec2> twice = {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}, {6, 4}, {6, 6}, {4, 6}};
    r.fillPolygon(twice, Color4F(0, 1, 0, 1));
    EXPECT_EQ(coverage(r),
              "....##\n"
              "....##\n"
              "......\n"
              "#.....\n"
              "#.....\n"
              "###...\n");
}

// Pixel centres 0.5, 1.5, 2.5 and 3.5 map to 0.25, 0.75, 1.25 and 1.75 in texels, whose own
// centres are at 0.5 and 1.5. The outer two lie beyond those and clamp to 0 and 255; the inner two
// mix to 63.75 and 191.25, which the expected values give without the fraction. A negative width
// starts at the right end and walks back, so the row is reversed.
TEST(RasterSampling, NearestAndBilinearAlongAStretchedRow) {
    struct Case {
        const char* name;
        bool nearest;
        Rect src;
        std::vector<uint8_t> expectedRed;
    };
    // Texture: red 0, 255 in a 2x1 row, stretched over 4 pixels.
    const Case cases[] = {
        {"nearest", true, Rect(0, 0, 2, 1), {0, 0, 255, 255}},
        {"bilinear, clamped at both ends", false, Rect(0, 0, 2, 1), {0, 63, 191, 255}},
        {"flipped by a negative source width", false, Rect(2, 0, -2, 1), {255, 191, 63, 0}},
    };
    for (const Case& c : cases) {
        auto t = makeTexture(2, 1, {{0, 0, 0, 255}, {255, 0, 0, 255}}, c.nearest);
        Renderer r(4, 1);
        r.drawTexturedQuad(t.get(), c.src, Size(4, 1), Affine::identity());
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(eng::raster::channelR(r.getPixel(x, 0)), c.expectedRed[x]) << c.name << " x=" << x;
    }
}

TEST(RasterSampling, BilinearNeverBleedsOutsideTheSourceRect) {
    // Atlas row: red | green | blue | white; draw only green..blue, scaled and rotated.
    auto atlas = makeTexture(4, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    Renderer r(16, 16);
    r.drawTexturedQuad(atlas.get(), Rect(1, 0, 2, 1), Size(10, 6), rotateAbout(8, 8, 30, 5, 3));
    int covered = 0;
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 16; ++x) {
            uint32_t p = r.getPixel(x, row);
            if (!p) continue;
            ++covered;
            // Both neighbours in the atlas, red and white, have full red while green and blue have
            // none, so a bleed from either side shows here.
            EXPECT_EQ(eng::raster::channelR(p), 0u) << x << "," << row << " " << hex(p);
            EXPECT_GE(eng::raster::channelG(p) + eng::raster::channelB(p), 253u) << x << "," << row << " " << hex(p);
        }
    // Blank pixels are skipped above, so a draw that painted nothing would pass those checks. The
    // quad's area is 60 pixels, well over this limit.
    EXPECT_GT(covered, 40);
}

TEST(RasterSampling, FlipsByTransformAndBySourceRectAgree) {
    std::vector<Px> px;
    // Red rises by 40 per texel, so the six texels differ and a wrong index shows. Alpha 255 and
    // nearest filtering carry them to the target unchanged.
    for (int k = 0; k < 6; ++k) px.push_back({static_cast<uint8_t>(40 * k), static_cast<uint8_t>(200 - 30 * k), 7, 255});
    auto t = makeTexture(3, 2, px, true);
    struct Case {
        const char* name;
        Rect src;
        Affine transform;
        // Expected texel index per target pixel (3x2 target, rows top first).
        int texel[6];
    };
    // A transform with -1 and offset 3 maps x to 3 - x, so the texel centre 2.5 lands on pixel
    // centre 0.5 and texel 2 comes first. Without the offset the mirrored quad would lie left of
    // the target.
    const Case cases[] = {
        {"plain", Rect(0, 0, 3, 2), Affine::identity(), {0, 1, 2, 3, 4, 5}},
        {"flip x by source", Rect(3, 0, -3, 2), Affine::identity(), {2, 1, 0, 5, 4, 3}},
        {"flip y by source", Rect(0, 2, 3, -2), Affine::identity(), {3, 4, 5, 0, 1, 2}},
        {"flip x by transform", Rect(0, 0, 3, 2), Affine{-1, 0, 0, 1, 3, 0}, {2, 1, 0, 5, 4, 3}},
        {"flip both by transform", Rect(0, 0, 3, 2), Affine{-1, 0, 0, -1, 3, 2}, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        Renderer r(3, 2);
        r.drawTexturedQuad(t.get(), c.src, Size(3, 2), c.transform);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(r.getPixel(k % 3, k / 3), t->premultipliedPixels()[c.texel[k]]) << c.name << " pixel " << k;
    }
}

// Premultiplied over, channel by channel: D = S + mul8(D, 255 - Sa).
uint32_t over(uint32_t d, uint32_t s) {
    using namespace eng::raster;
    // Example: (128, 0, 0, 128) over opaque blue has k = 127 and gives (128, 0, 127, 255). No
    // clamp is needed, since a premultiplied channel is at most its alpha and the sum therefore
    // stays within 255.
    const uint32_t k = 255 - channelA(s);
    return packRGBA(channelR(s) + mul8(channelR(d), k), channelG(s) + mul8(channelG(d), k),
                    channelB(s) + mul8(channelB(d), k), channelA(s) + mul8(channelA(d), k));
}

// Mirrored and half-turned pictures at scale 1 are copies of whole texels:
// they take the copy path and give the texels blended as they are, with
// bilinear filtering as with nearest; a draw a hair off scale 1 does not.
TEST(RasterSampling, MirroredAndTurnedUnitDrawsAreExactCopies) {
    const int w = 5, h = 4;
    std::vector<Px> px;
    // With k up to 19, red peaks at 247 and alpha at 231 in the translucent texels, so nothing
    // wraps in a byte. Every third texel is opaque and the rest are translucent, so the copy has
    // to blend as well as replace.
    for (int k = 0; k < w * h; ++k)
        px.push_back({static_cast<uint8_t>(13 * k), static_cast<uint8_t>(250 - 11 * k), static_cast<uint8_t>(7 * k),
                      static_cast<uint8_t>(k % 3 == 0 ? 255 : 60 + 9 * k)});
    struct Case {
        const char* name;
        Rect src;
        Affine transform;
        bool mirrorX, mirrorY;  // which way texels land on the target
        bool copy;
    };
    // The offsets w + 1 and h + 1 bring a mirrored picture back to the same place, one pixel in
    // from the border. The half turn goes through float sine and cosine, so its off-diagonal terms
    // are tiny but not zero and must still count as a copy; a factor of 1.002 drifts by 0.01 pixel
    // over five texels and must not.
    const Case cases[] = {
        {"plain", Rect(0, 0, w, h), Affine::translation(1, 1), false, false, true},
        {"mirrored by transform", Rect(0, 0, w, h), Affine{-1, 0, 0, 1, w + 1, 1}, true, false, true},
        {"mirrored by source", Rect(w, 0, -w, h), Affine::translation(1, 1), true, false, true},
        {"upside down", Rect(0, 0, w, h), Affine{1, 0, 0, -1, 1, h + 1}, false, true, true},
        {"half turn", Rect(0, 0, w, h), rotateAbout(1 + w / 2.0f, 1 + h / 2.0f, 180, w / 2.0f, h / 2.0f), true, true,
         true},
        {"a hair off scale 1", Rect(0, 0, w, h), Affine{-1.002f, 0, 0, 1, w + 1, 1}, true, false, false},
    };
    for (bool nearest : {false, true}) {
        auto t = makeTexture(w, h, px, nearest);
        for (const Case& c : cases) {
            Renderer r(w + 2, h + 2);
            const Color4B bg(30, 60, 90, 255);
            r.clear(bg);
            r.drawTexturedQuad(t.get(), c.src, Size(w, h), c.transform);
            r.flush();
            EXPECT_EQ(r.getStats().copies, c.copy ? 1 : 0) << c.name << ", nearest=" << nearest;
            if (!c.copy) continue;
            const uint32_t bgPx = packRGBA(bg.r, bg.g, bg.b, bg.a);
            for (int row = 1; row <= h; ++row)
                for (int x = 1; x <= w; ++x) {
                    // Undoes the one-pixel border and the mirroring. For w = 5, target column 1
                    // takes texel column 4 when mirrored and 0 when not.
                    const int tx = c.mirrorX ? w - x : x - 1, ty = c.mirrorY ? h - row : row - 1;
                    const uint32_t texel = t->premultipliedPixels()[ty * w + tx];
                    EXPECT_EQ(hex(r.getPixel(x, row)), hex(over(bgPx, texel)))
                        << c.name << ", nearest=" << nearest << " at " << x << "," << row;
                }
        }
    }
}

TEST(RasterColour, ProgramsTintOpacityAndBlending) {
    struct Case {
        const char* name;
        Px dst;      // straight, cleared first
        Px texel;    // straight
        Color3B tint;
        uint8_t opacity;
        eng::ShaderProgram program;
        eng::BlendMode blend;
        uint32_t expected;  // premultiplied result
    };
    using P = eng::ShaderProgram;
    using B = eng::BlendMode;
    const Case cases[] = {
        // Straight (255,0,0,128) is premultiplied (128,0,0,128); over blue:
        // b = 255 * 127 / 255 = 127, a = 128 + 127.
        {"half red over blue", {0, 0, 255, 255}, {255, 0, 0, 128}, Color3B::white(), 255, P::Normal, B::Normal,
         packRGBA(128, 0, 127, 255)},
        {"opaque replaces", {9, 9, 9, 255}, {1, 2, 3, 255}, Color3B::white(), 255, P::Normal, B::Normal,
         packRGBA(1, 2, 3, 255)},
        {"transparent leaves dst", {9, 8, 7, 255}, {200, 100, 50, 0}, Color3B::white(), 255, P::Normal, B::Normal,
         packRGBA(9, 8, 7, 255)},
        {"over transparent target", {0, 0, 0, 0}, {255, 255, 255, 64}, Color3B::white(), 255, P::Normal, B::Normal,
         packRGBA(64, 64, 64, 64)},
        // Tint factors (128, 64, 0) and opacity 128 on opaque white.
        {"tint and opacity", {0, 0, 0, 0}, {255, 255, 255, 255}, Color3B(255, 128, 0), 128, P::Normal, B::Normal,
         packRGBA(128, 64, 0, 128)},
        // L = (77*200 + 150*100 + 29*50 + 128) >> 8 = 124.
        {"gray program", {0, 0, 0, 0}, {200, 100, 50, 255}, Color3B::white(), 255, P::Gray, B::Normal,
         packRGBA(124, 124, 124, 255)},
        {"white program keeps only alpha", {0, 0, 0, 0}, {10, 20, 30, 128}, Color3B::white(), 255, P::White,
         B::Normal, packRGBA(128, 128, 128, 128)},
        {"white program then tint", {0, 0, 0, 0}, {10, 20, 30, 255}, Color3B(255, 0, 0), 255, P::White, B::Normal,
         packRGBA(255, 0, 0, 255)},
        {"additive saturates", {200, 100, 0, 255}, {100, 100, 100, 255}, Color3B::white(), 255, P::Normal,
         B::Additive, packRGBA(255, 200, 100, 255)},
    };
    for (const Case& c : cases) {
        for (bool nearest : {false, true}) {
            auto t = makeTexture(1, 1, {c.texel}, nearest);
            Renderer r(2, 2);
            r.clear(Color4B(c.dst.r, c.dst.g, c.dst.b, c.dst.a));
            // Scaled (general path) and 1:1 (copy path) must agree.
            r.drawTexturedQuad(t.get(), Rect(0, 0, 1, 1), Size(2, 1), Affine::identity(), c.tint, c.opacity,
                               c.program, c.blend);
            r.drawTexturedQuad(t.get(), Rect(0, 0, 1, 1), Size(1, 1), Affine::translation(0, 1), c.tint, c.opacity,
                               c.program, c.blend);
            // With y up, the scaled draw fills the bottom row, row 1, and the 1:1 draw at (0, 1)
            // fills one pixel of row 0. They don't overlap, so each result is one blend over the
            // cleared colour.
            EXPECT_EQ(hex(r.getPixel(0, 1)), hex(c.expected)) << c.name << " scaled, nearest=" << nearest;
            EXPECT_EQ(hex(r.getPixel(0, 0)), hex(c.expected)) << c.name << " 1:1, nearest=" << nearest;
        }
    }
}

TEST(RasterColour, PremultipliedOverMatchesTheFormulaForAllAlphas) {
    // One texel per source alpha over a fixed opaque-ish background.
    std::vector<Px> texels;
    for (int a = 0; a < 256; ++a) texels.push_back({200, 90, 255, static_cast<uint8_t>(a)});
    auto t = makeTexture(256, 1, texels);
    Renderer r(256, 1);
    r.clear(Color4B(30, 160, 250, 200));
    r.drawTexturedQuad(t.get(), Rect(0, 0, 256, 1), Size(256, 1), Affine::identity());
    const uint32_t d[4] = {eng::raster::mul8(30, 200), eng::raster::mul8(160, 200), eng::raster::mul8(250, 200), 200};
    for (int a = 0; a < 256; ++a) {
        const uint32_t s[4] = {eng::raster::mul8(200, a), eng::raster::mul8(90, a), eng::raster::mul8(255, a),
                               static_cast<uint32_t>(a)};
        uint32_t p = r.getPixel(a, 0);
        for (int ch = 0; ch < 4; ++ch) {
            // The inputs are the already rounded premultiplied values, so the error measured is
            // that of the blend alone. At alpha 128, blue is 128 + 196 * 127 / 255 = 225.62, so
            // 226 passes and a truncated 225 fails. The 1e-9 absorbs floating-point noise in the
            // reference.
            double exact = s[ch] + d[ch] * (255.0 - a) / 255.0;
            uint32_t got = (p >> (8 * ch)) & 0xff;
            EXPECT_LE(std::fabs(got - exact), 0.5 + 1e-9) << "alpha " << a << " channel " << ch;
        }
    }
}

TEST(RasterClipping, ScissorAndStencilMasks) {
    // Stencil texture: alphas 0, 100, 200, 255 in a 4x1 row, drawn over 4x1.
    auto stencil = makeTexture(4, 1, {{0, 0, 0, 0}, {9, 9, 9, 100}, {9, 9, 9, 200}, {9, 9, 9, 255}}, true);
    struct Case {
        const char* name;
        float threshold;
        bool inverted;
        const char* expected;  // which of the 4 pixels the content reaches
    };
    // At 0.5 the limit falls at 127.5, so alpha 100 is out and 200 is in. At 0 a pixel still needs
    // some alpha, whereas at 1 alpha is ignored and even the pixel with alpha 0 belongs to the
    // mask.
    const Case cases[] = {
        {"threshold 0.5", 0.5f, false, "..##"},
        {"threshold 0.5 inverted", 0.5f, true, "##.."},
        {"threshold 0 keeps any alpha", 0.0f, false, ".###"},
        {"threshold 1 uses the whole shape", 1.0f, false, "####"},
        {"threshold 1 inverted hides everything", 1.0f, true, "...."},
    };
    for (const Case& c : cases) {
        Renderer r(4, 1);
        // The order matters: shapes drawn between beginStencil and endStencil go into the mask and
        // not onto the target, content drawn after endStencil is filtered by it, and popStencil
        // takes it away.
        r.beginStencil(c.threshold, c.inverted);
        r.drawTexturedQuad(stencil.get(), Rect(0, 0, 4, 1), Size(4, 1), Affine::identity());
        r.endStencil();
        r.fillRect(Rect(0, 0, 4, 1), Color4F(1, 0, 0, 1));
        r.popStencil();
        std::string got;
        for (int x = 0; x < 4; ++x) got += r.getPixel(x, 0) ? '#' : '.';
        EXPECT_EQ(got, c.expected) << c.name;
    }

    // Nested: scissor x in [1, 4), mask keeps x >= 2 and an inner inverted
    // mask removes x == 3; after the pops, drawing is unclipped again.
    Renderer r(5, 1);
    r.pushScissor(Rect(1, 0, 3, 1));
    r.beginStencil(1, false);
    r.fillRect(Rect(2, 0, 3, 1), Color4F(1, 1, 1, 1));
    r.endStencil();
    // The inner mask adds to the outer one instead of replacing it: pixel 1 lies outside the inner
    // shape, which alone would let it through, yet it must stay blank.
    r.beginStencil(1, true);
    r.fillRect(Rect(3, 0, 1, 1), Color4F(1, 1, 1, 1));
    r.endStencil();
    r.fillRect(Rect(0, 0, 5, 1), Color4F(0, 0, 1, 1));
    r.popStencil();
    r.popStencil();
    r.popScissor();
    // Pixel 0 lies outside the scissor and the outer mask, so it turns green only once both have
    // been popped.
    r.fillRect(Rect(0, 0, 1, 1), Color4F(0, 1, 0, 1));
    EXPECT_EQ(hex(r.getPixel(0, 0)), hex(packRGBA(0, 255, 0, 255)));
    EXPECT_EQ(r.getPixel(1, 0), 0u);
    EXPECT_EQ(hex(r.getPixel(2, 0)), hex(packRGBA(0, 0, 255, 255)));
    EXPECT_EQ(r.getPixel(3, 0), 0u);
    EXPECT_EQ(r.getPixel(4, 0), 0u);
}

TEST(RasterClipping, UnbalancedCallsWarnAndDoNothing) {
    // The counter is shared by the whole program, so the test compares the difference. The empty
    // sink mutes the expected messages and is removed before the checks.
    int warnings = eng::warningCount();
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    Renderer r(2, 2);
    r.popScissor();
    r.popStencil();
    r.endStencil();
    r.fillRect(Rect(0, 0, 2, 2), Color4F(1, 1, 1, 1));
    eng::setLogSink(nullptr);
    EXPECT_EQ(eng::warningCount() - warnings, 3);
    EXPECT_EQ(coverage(r), "##\n##\n");
}

TEST(RasterTexture, UpdatesConversionsAndPendingDraws) {
    auto t = makeTexture(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 255}});
    EXPECT_FALSE(t->isOpaque());
    std::vector<uint8_t> back;
    t->readPixels(back);
    // Opaque and transparent pixels round-trip exactly; half alpha within 1.
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_NEAR(back[5], 255, 1);
    EXPECT_EQ(back[7], 128);
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 8, back.begin() + 12), (std::vector<uint8_t>{0, 0, 0, 0}));

    // A draw recorded before an update shows the old pixels.
    Renderer r(2, 2);
    // Still waiting when the texture changes below; getPixel must then return red 255 and not the
    // new 7.
    r.drawTexturedQuad(t.get(), Rect(0, 0, 2, 2), Size(2, 2), Affine::identity());
    eng::Ref<eng::Image> img = eng::Image::create(2, 2);
    for (auto& b : img->pixels()) b = 255;
    img->getData()[0] = 7;  // top-left red
    EXPECT_TRUE(t->updateRegion(*img, 0, 0, 2, 1));  // top row only
    EXPECT_EQ(hex(r.getPixel(0, 0)), hex(packRGBA(255, 0, 0, 255)));
    t->readPixels(back);
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(back[4 * 3], 10);  // bottom row untouched
    EXPECT_FALSE(t->isOpaque());
    EXPECT_TRUE(t->updateRegion(*img, -5, 1, 50, 50));  // clipped to the bottom row
    EXPECT_TRUE(t->isOpaque());

    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    eng::Ref<eng::Image> wrong = eng::Image::create(3, 2);
    // Rejected because the image is 3x2 and the texture 2x2, even though the 1x1 region would fit
    // both.
    EXPECT_FALSE(t->updateRegion(*wrong, 0, 0, 1, 1));
    // Null data and an oversized width give an empty texture object, not a null pointer, so it can
    // be passed to a draw, which is then counted as culled.
    eng::Ref<Texture2D> empty = Texture2D::createWithData(nullptr, 4, 4);
    std::vector<uint8_t> wide((Texture2D::kMaxSize + 1) * 4, 255);
    eng::Ref<Texture2D> tooWide = Texture2D::createWithData(wide.data(), Texture2D::kMaxSize + 1, 1);
    eng::setLogSink(nullptr);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(tooWide->isEmpty());
    Renderer r2(2, 2);
    r2.drawTexturedQuad(empty.get(), Rect(0, 0, 4, 4), Size(2, 2), Affine::identity());
    EXPECT_EQ(r2.getStats().culled, 1);
    EXPECT_EQ(r2.getPixel(0, 0), 0u);
}

}  // namespace

namespace {

TEST(RasterRobustness, ExtremeTransformsAreClippedOrCulled) {
    auto green = solidTexture(4, 4, {0, 255, 0, 255});
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Affine transform;
        bool coversAll;  // else draws nothing
    };
    // In the second case x runs from -2e6 to 2e6 and y from -5e5 to 3.5e6, so the target lies well
    // inside. The tiny quad is 0.0004 wide at 3.1 and misses the nearest centre, 3.5.
    const Case cases[] = {
        // Corners ~1e6 px away: clipped to the guard band, still exact inside.
        {"zoomed far beyond the target", rotateAbout(8, 8, 10, 2e5f, 2e5f) * Affine{1e5f, 0, 0, 1e5f, 0, 0}, true},
        {"zoomed and far off to one side", Affine{1e6f, 0, 0, 1e6f, -2e6f, -5e5f}, true},
        {"NaN", Affine{nan, 0, 0, 1, 0, 0}, false},
        {"infinite", Affine{inf, 0, 0, 1, 0, 0}, false},
        {"zero scale", Affine{0, 0, 0, 0, 4, 4}, false},
        {"tiny: no pixel centre inside", Affine{1e-4f, 0, 0, 1e-4f, 3.1f, 3.1f}, false},
    };
    for (const Case& c : cases) {
        Renderer r(16, 16);
        r.drawTexturedQuad(green.get(), Rect(0, 0, 4, 4), Size(4, 4), c.transform);
        int covered = 0;
        for (int row = 0; row < 16; ++row)
            for (int x = 0; x < 16; ++x) {
                uint32_t p = r.getPixel(x, row);
                if (p) {
                    ++covered;
                    EXPECT_EQ(hex(p), hex(packRGBA(0, 255, 0, 255))) << c.name << " at " << x << "," << row;
                }
            }
        EXPECT_EQ(covered, c.coversAll ? 256 : 0) << c.name;
    }
    // A polygon reaching far outside is clipped the same way.
    Renderer r(8, 8);
    // At the height of the target the triangle reaches about 5e6 to either side, so the corners
    // checked below, top left and bottom right, lie deep within it.
    r.fillPolygon({{-1e7f, -1e7f}, {1e7f, -1e7f}, {4, 1e7f}}, Color4F(1, 0, 0, 1));
    EXPECT_EQ(r.getPixel(0, 0), packRGBA(255, 0, 0, 255));
    EXPECT_EQ(r.getPixel(7, 7), packRGBA(255, 0, 0, 255));
}

}  // namespace
