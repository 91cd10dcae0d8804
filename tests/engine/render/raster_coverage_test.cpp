// Coverage against an independent reference: the winding number at every
// pixel centre, computed exactly from the shape's 24.8 fixed-point corners.
// Whichever row walker the executor picks for a shape (the two-edge walk of
// y-monotone outlines or the general crossing sort) must give these pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/render/raster_kernels.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using eng::Affine;
using eng::Color4B;
using eng::Color4F;
using eng::Rect;
using eng::Renderer;
using eng::Size;
using eng::Vec2;

constexpr int kSize = 24;

// Pixel-centre rectangle of a scissor, by the renderer's rule.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = kSize, y1 = kSize;
};

// '#' where the winding number at the pixel centre is non-zero. Points must
// lie on the 1/256 grid so the fixed-point corners are exact.
std::string referenceCoverage(const std::vector<Vec2>& pts, const PixelBox& box) {
    struct P {
        int64_t x, y;
    };
    std::vector<P> fixedPts;
    for (const Vec2& p : pts)
        fixedPts.push_back({std::llround(p.x * 256.0), std::llround((kSize - static_cast<double>(p.y)) * 256.0)});
    std::string s;
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            const int64_t xc = 256 * col + 128, yc = 256 * row + 128;
            int winding = 0;
            for (size_t i = 0; i < fixedPts.size(); ++i) {
                const P a = fixedPts[i], b = fixedPts[(i + 1) % fixedPts.size()];
                const int64_t dy = b.y - a.y, dx = b.x - a.x;
                if (dy == 0 || yc < std::min(a.y, b.y) || yc >= std::max(a.y, b.y)) continue;
                // The centre is at or right of the crossing point.
                const int64_t lhs = (xc - a.x) * dy, rhs = (yc - a.y) * dx;
                if (dy > 0 ? lhs >= rhs : lhs <= rhs) winding += dy > 0 ? 1 : -1;
            }
            const bool inBox = col >= box.x0 && col < box.x1 && row >= box.y0 && row < box.y1;
            s += winding != 0 && inBox ? '#' : '.';
        }
        s += '\n';
    }
    return s;
}

std::string drawnCoverage(Renderer& r) {
    std::string s;
    for (int row = 0; row < kSize; ++row) {
        for (int col = 0; col < kSize; ++col) {
            const uint32_t p = r.getPixel(col, row);
            s += p == 0xffffffffu ? '#' : p == 0 ? '.' : '?';
        }
        s += '\n';
    }
    return s;
}

float onGrid(float v) { return std::round(v * 256.0f) / 256.0f; }

TEST(RasterCoverage, EveryShapeCoversThePixelCentresOfItsWindingNumber) {
    struct Case {
        std::string name;
        std::vector<Vec2> pts;  // points, y up
    };
    std::vector<Case> cases = {
        {"triangle", {{2, 3}, {20.5f, 6.25f}, {9, 21}}},
        {"rotated square", {{12, 1.5f}, {22.5f, 12}, {12, 22.5f}, {1.5f, 12}}},
        {"parallelogram leaning left", {{6, 2}, {14, 2}, {9, 20}, {1, 20}}},
        {"centres exactly on edges", {{2, 2}, {10, 2}, {10, 10}, {2, 10}}},
        {"flat top and bottom, monotone", {{3, 4}, {11, 4}, {19, 4}, {21, 12}, {17, 20}, {5, 20}}},
        // One vertex row down and one up, but the two sides cross: still two
        // crossings on every row.
        {"monotone with crossing sides", {{5, 24}, {5, 4}, {10, 10}, {0, 18}}},
        {"bow tie", {{2, 2}, {20, 20}, {20, 2}, {2, 20}}},
        {"concave arrow", {{2, 12}, {12, 2}, {22, 12}, {12, 7}}},
        {"L shape", {{1, 1}, {15, 1}, {15, 5}, {5, 5}, {5, 22}, {1, 22}}},
        {"wound twice", {{4, 4}, {18, 4}, {18, 18}, {4, 18}, {4, 4}, {18, 4}, {18, 18}, {4, 18}}},
        {"partly off the target", {{-6, -3}, {14, 5}, {30, 29}, {4, 26}}},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-4, kSize + 4);
    for (int i = 0; i < 150; ++i) {
        Case c{"random " + std::to_string(i), {}};
        const int n = 3 + static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) c.pts.push_back({onGrid(coord(rng)), onGrid(coord(rng))});
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        for (bool scissor : {false, true}) {
            Renderer r(kSize, kSize);
            PixelBox box;
            if (scissor) {
                r.pushScissor(Rect(3, 2, 15, 17));  // columns 3..17, rows 5..21
                box = {3, 5, 18, 22};
            }
            r.fillPolygon(c.pts, Color4F(1, 1, 1, 1));
            EXPECT_EQ(drawnCoverage(r), referenceCoverage(c.pts, box)) << c.name << (scissor ? " (scissor)" : "");
        }
    }
}

eng::Ref<eng::Texture2D> patternTexture(int w, int h) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t a = (x + 2 * y) % 5 ? 255 : 96;
            bytes.insert(bytes.end(), {static_cast<uint8_t>(x * 37 % a), static_cast<uint8_t>(y * 53 % a),
                                       static_cast<uint8_t>((x ^ y) * 11 % a), a});
        }
    return eng::Texture2D::createWithData(bytes.data(), w, h);
}

// Skeleton region attachments arrive as four corners. A parallelogram is one
// affine draw: the same pixels and bytes as the rectangle-and-transform call,
// and no triangle split.
TEST(RasterQuads, ParallelogramCornersDrawTheBytesOfTheAffineQuad) {
    auto texture = patternTexture(12, 10);
    struct Case {
        const char* name;
        Rect src;  // texels
        Size size;  // points
        Affine transform;
        Color4B color;
    };
    const Case cases[] = {
        {"scaled with a half-point offset", Rect(0, 0, 12, 10), Size(18, 15), Affine::translation(2.5f, 3.5f),
         Color4B(255, 255, 255, 255)},
        {"quarter turn", Rect(2, 1, 8, 8), Size(16, 16), Affine{0, 1, -1, 0, 20, 2}, Color4B(255, 255, 255, 255)},
        {"mirrored", Rect(0, 0, 12, 10), Size(12, 20), Affine{-1, 0, 0, 1, 18, 1}, Color4B(255, 255, 255, 255)},
        {"sheared", Rect(0, 0, 12, 10), Size(12, 16), Affine{1, 0, 0.5f, 1, 1, 3}, Color4B(255, 255, 255, 255)},
        {"tinted and translucent", Rect(1, 1, 10, 8), Size(20, 16), Affine{1, 0.25f, 0, 1, 2, 1},
         Color4B(200, 120, 255, 160)},
    };
    for (const Case& c : cases) {
        Renderer quad(kSize, kSize), corners(kSize, kSize);
        quad.clear(Color4B(10, 20, 30, 255));
        corners.clear(Color4B(10, 20, 30, 255));
        eng::DrawStyle style;
        style.tint = c.color.rgb();
        style.opacity = c.color.a;
        quad.drawTexturedQuad(texture.get(), c.src, c.size, c.transform, style);
        // Corners BL, BR, TR, TL; texels count down from the source's top.
        const float w = c.size.width, h = c.size.height;
        const Vec2 pts[4] = {c.transform.apply(Vec2(0, 0)), c.transform.apply(Vec2(w, 0)),
                             c.transform.apply(Vec2(w, h)), c.transform.apply(Vec2(0, h))};
        const float x0 = c.src.getMinX(), x1 = c.src.getMaxX(), y0 = c.src.getMinY(), y1 = c.src.getMaxY();
        const Vec2 uv[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        corners.beginFrame();
        corners.drawTexturedQuad(texture.get(), pts, uv, c.color);
        const uint32_t* a = quad.getPixels();
        const uint32_t* b = corners.getPixels();
        int differing = 0, drawn = 0;
        for (int k = 0; k < kSize * kSize; ++k) {
            differing += a[k] != b[k];
            drawn += a[k] != eng::raster::packRGBA(10, 20, 30, 255);
        }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(drawn, 100) << c.name;
        EXPECT_EQ(corners.getStats().texturedQuads, 1) << c.name;
        EXPECT_EQ(corners.getStats().triangles, 0) << c.name;
    }
    // Not a parallelogram: two triangles sharing the diagonal 0-2.
    Renderer r(kSize, kSize);
    const Vec2 trapezoid[4] = {{2, 2}, {20, 2}, {15, 18}, {7, 18}};
    const Vec2 uv[4] = {{0, 10}, {12, 10}, {12, 0}, {0, 0}};
    r.drawTexturedQuad(texture.get(), trapezoid, uv, Color4B(255, 255, 255, 255));
    EXPECT_EQ(r.getStats().triangles, 2);
}

}  // namespace
