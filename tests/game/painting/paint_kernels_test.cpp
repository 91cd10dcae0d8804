// The fast stamp walks against hand-computed bytes and against the literal
// per-pixel reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "painting/PaintBlend.h"
#include "painting/PaintKernels.h"
#include "painting/PaintReference.h"
#include "game/painting/paint_test_images.h"

namespace {

DrawRect box(int minX, int maxX, int minY, int maxY, int cx, int cy) {
    return DrawRect{minX, maxX, minY, maxY, cx, cy, false};
}

DrawRect circle(int cx, int cy, int r) { return DrawRect{cx - r, cx + r, cy - r, cy + r, cx, cy, true}; }

// Runs the fast kernel of `type` on one batch.
bool runFast(int type, TestPixels& init, TestPixels* draw, TestPixels* range, int radius,
             const std::vector<DrawRect>& rects, PaintDirty* dirtyOut = nullptr) {
    PaintView rangeView = range ? range->view() : PaintView{};
    PaintKernels::Batch b{init.view(), draw ? draw->view() : PaintView{}, range ? &rangeView : nullptr, radius};
    PaintDirty dirty;
    CoverWeightTable weights;
    bool changed = false;
    if (type == DRAW_COPY) changed = PaintKernels::copy(b, rects.data(), rects.size(), dirty);
    if (type == DRAW_COVER) changed = PaintKernels::cover(b, rects.data(), rects.size(), dirty, weights);
    if (type == DRAW_CLEAR) changed = PaintKernels::clear(b, rects.data(), rects.size(), dirty);
    if (dirtyOut) *dirtyOut = dirty;
    return changed;
}

bool runReference(int type, TestPixels& init, TestPixels* draw, TestPixels* range, int radius,
                  const std::vector<DrawRect>& rects) {
    PaintView iv = init.view();
    PaintView dv = draw ? draw->view() : PaintView{};
    PaintView rv = range ? range->view() : PaintView{};
    return PaintReference::paint(type, iv, dv, range ? &rv : nullptr, radius, rects.data(), rects.size());
}

// Node (x, y) lands in stored row H - y; y = 0 and everything outside the
// columns 0..W-1 and rows 1..H is skipped.
TEST(PaintAddressing, NodeRowsMapToStoredRowsAndOutsidePixelsAreSkipped) {
    struct Case {
        int x, y;
        int col, row;  // stored pixel expected to change; row -1: none
    } cases[] = {
        {1, 3, 1, 0},    // y = H: the top stored row
        {1, 1, 1, 2},    // y = 1: the bottom stored row
        {2, 2, 2, 1},
        {0, 3, 0, 0},
        {3, 1, 3, 2},
        {1, 0, 0, -1},   // y = 0: past the data
        {-1, 2, 0, -1},
        {4, 2, 0, -1},   // x = W
        {1, 4, 0, -1},   // y > H
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x=" + std::to_string(c.x) + " y=" + std::to_string(c.y));
        for (int type : {DRAW_COPY, DRAW_COVER, DRAW_CLEAR}) {
            TestPixels init(4, 3, 0);
            TestPixels draw(4, 3, 200);
            const bool changed = runFast(type, init, &draw, nullptr, 5, {box(c.x, c.x, c.y, c.y, c.x, c.y)});
            EXPECT_EQ(changed, c.row >= 0) << "type " << type;
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 4; ++col) {
                    const bool hit = row == c.row && col == c.col;
                    EXPECT_EQ(init.at(col, row)[0] != 0, hit) << "type " << type << " col " << col << " row " << row;
                }
            }
        }
    }
}

TEST(PaintAddressing, StampPastEveryEdgePaintsOnlyTheInside) {
    TestPixels init(5, 4, 0);
    TestPixels draw = [] {
        std::mt19937 rng(7);
        return TestPixels::random(5, 4, rng);
    }();
    PaintDirty dirty;
    EXPECT_TRUE(runFast(DRAW_COPY, init, &draw, nullptr, 3, {box(-6, 9, -6, 9, 2, 2)}, &dirty));
    EXPECT_EQ(init.bytes, draw.bytes);
    EXPECT_EQ(dirty.minRow(), 0);
    EXPECT_EQ(dirty.maxRow(), 3);
    EXPECT_TRUE(dirty.contains(0, 0) && dirty.contains(4, 3));
    EXPECT_FALSE(dirty.contains(5, 0));
}

// Pixels strictly inside the circle, around node (4, 4) of a 9 x 9 face
// (rows listed from the top: node y = 9 down to 1, so the centre is stored
// row 5). Radius 3 takes the corners at distance^2 8 but not (3, 0).
TEST(PaintCircle, PaintsPixelsStrictlyInsideTheRadius) {
    struct Case {
        int radius;
        std::vector<std::string> mask;
    } cases[] = {
        {4, {".........", ".........", "..#####..", ".#######.", ".#######.", ".#######.", ".#######.", ".#######.",
             "..#####.."}},
        {3, {".........", ".........", ".........", "..#####..", "..#####..", "..#####..", "..#####..", "..#####..",
             "........."}},
        {1, {".........", ".........", ".........", ".........", ".........", "....#....", ".........", ".........",
             "........."}},
        {0, {".........", ".........", ".........", ".........", ".........", ".........", ".........", ".........",
             "........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radius));
        TestPixels init(9, 9, 0);
        TestPixels draw(9, 9, 9);
        EXPECT_EQ(runFast(DRAW_COPY, init, &draw, nullptr, c.radius, {circle(4, 4, c.radius)}), c.radius > 0);
        for (int row = 0; row < 9; ++row) {
            std::string got;
            for (int col = 0; col < 9; ++col) got += init.at(col, row)[0] ? '#' : '.';
            EXPECT_EQ(got, c.mask[row]) << "row " << row;
        }
    }
}

// Cover weight (R - d) / R * 0.2 in floats. Radius 30; the strip is the row
// through the centre of a 61 x 1 face, centre column 30. Expected bytes are
// worked out in 32-bit floats by hand (255, 255 at d = 3 gives 254).
TEST(PaintCover, WeightFallsFromTwentyPercentAtTheCentreToZeroAtTheRadius) {
    struct Case {
        int d;
        uint8_t init, draw, expected;
    } cases[] = {
        {0, 0, 255, 51},   {0, 255, 0, 204}, {0, 100, 200, 120}, {30, 10, 200, 10},
        {3, 255, 255, 254}, {3, 5, 255, 49},  {5, 41, 17, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("d=" + std::to_string(c.d) + " init=" + std::to_string(c.init) + " draw=" + std::to_string(c.draw));
        for (int side : {-1, 1}) {
            TestPixels init(61, 1, c.init);
            TestPixels draw(61, 1, c.draw);
            EXPECT_TRUE(runFast(DRAW_COVER, init, &draw, nullptr, 30, {box(0, 60, 1, 1, 30, 1)}));
            for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(init.at(30 + side * c.d, 0)[ch], c.expected);
        }
    }
}

// Off the centre row and column the distance is trunc(sqrt(dx^2 + dy^2)),
// not rounded: (2, 2) is at distance 2, (4, 4) at 5.
TEST(PaintCover, DiagonalDistanceIsTruncatedSquareRoot) {
    struct Case {
        int dx, dy;
        uint8_t expected;  // init 5 towards draw 255, radius 30
    } cases[] = {{1, 1, 53}, {2, 2, 51}, {2, 1, 51}, {3, 1, 49}, {3, 4, 46}, {-3, -4, 46}, {4, 4, 46}, {0, -7, 43}};
    for (const Case& c : cases) {
        TestPixels init(61, 61, 5);
        TestPixels draw(61, 61, 255);
        runFast(DRAW_COVER, init, &draw, nullptr, 30, {circle(30, 30, 30)});
        // Node y = 30 + dy is stored row 61 - (30 + dy).
        EXPECT_EQ(init.at(30 + c.dx, 61 - (30 + c.dy))[0], c.expected) << c.dx << "," << c.dy;
    }
}

// trunc(init * 0.6f + draw * 0.4f): in doubles 6, 1 would give 3.
TEST(PaintClear, FortyPercentBlendTruncatesInFloats) {
    struct Case {
        uint8_t init, draw, expected;
    } cases[] = {{6, 1, 4}, {12, 2, 8}, {255, 0, 153}, {0, 255, 102}, {200, 200, 200}};
    for (const Case& c : cases) {
        TestPixels init(3, 3, c.init);
        TestPixels draw(3, 3, c.draw);
        EXPECT_TRUE(runFast(DRAW_CLEAR, init, &draw, nullptr, 0, {box(1, 1, 2, 2, 1, 2)}));
        EXPECT_EQ(init.at(1, 1)[2], c.expected) << int(c.init) << " " << int(c.draw);
        EXPECT_EQ(init.at(0, 0)[2], c.init);  // outside the stamp
    }
}

// A 2 x 2 range image under a 4 x 4 face: offsets before its start and past
// its end count as in range; alpha 0 inside its data blocks copy and cover
// but not clear.
TEST(PaintRange, TransparentRangeBlocksCopyAndCoverOnlyInsideItsData) {
    const std::vector<std::string> passMask = {
        "####",  // y = 4: before the range data
        "##..",  // y = 3
        "....",  // y = 2
        "..##",  // y = 1: past its end from column 2 on
    };
    for (int type : {DRAW_COPY, DRAW_COVER, DRAW_CLEAR}) {
        SCOPED_TRACE("type " + std::to_string(type));
        TestPixels init(4, 4, 0);
        TestPixels draw(4, 4, 250);
        TestPixels range(2, 2, 0);
        EXPECT_EQ(runFast(type, init, &draw, &range, 100, {box(0, 3, 1, 4, 1, 2)}), true);
        for (int row = 0; row < 4; ++row) {
            std::string got;
            for (int col = 0; col < 4; ++col) got += init.at(col, row)[0] ? '#' : '.';
            EXPECT_EQ(got, type == DRAW_CLEAR ? "####" : passMask[row]) << "row " << row;
        }
    }
    // An opaque range lets everything through; a fully transparent one of the
    // face's size blocks everything and reports no change.
    TestPixels init(4, 4, 0);
    TestPixels draw(4, 4, 250);
    TestPixels blocked(4, 4, 0);
    EXPECT_FALSE(runFast(DRAW_COPY, init, &draw, &blocked, 100, {box(0, 3, 1, 4, 1, 2)}));
    EXPECT_EQ(init.bytes, TestPixels(4, 4, 0).bytes);
}

// A draw image with less data than the face is never read past its end: those
// face pixels stay as they were.
TEST(PaintDrawImage, SmallerOrMissingDrawImageSkipsPixelsItDoesNotHave) {
    for (int type : {DRAW_COPY, DRAW_COVER, DRAW_CLEAR}) {
        SCOPED_TRACE("type " + std::to_string(type));
        TestPixels init(4, 4, 10);
        TestPixels draw(4, 2, 250);  // stored rows 0 and 1 only (node y = 4, 3)
        EXPECT_TRUE(runFast(type, init, &draw, nullptr, 100, {box(0, 3, 0, 4, 1, 2)}));
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) EXPECT_EQ(init.at(col, row)[0] != 10, row < 2) << col << "," << row;
        }
        TestPixels untouched(4, 4, 10);
        EXPECT_FALSE(runFast(type, untouched, nullptr, nullptr, 100, {box(0, 3, 0, 4, 1, 2)}));
        EXPECT_EQ(untouched.bytes, TestPixels(4, 4, 10).bytes);
    }
}

void checkRandomBatches(uint32_t seed);

// Random batches on random images (odd sizes, smaller and larger draw and
// range images, all rules, small and degenerate radii) give exactly the
// reference's bytes and change flag, and the dirty rows hold every change.
// Every blend path this CPU runs (scalar, SSE2, AVX2) is checked.
TEST(PaintKernelsVsReference, RandomBatchesGiveIdenticalBytes) {
    const PaintBlend::Level best = PaintBlend::best();
    for (int level = 0; level <= static_cast<int>(best); ++level) {
        SCOPED_TRACE("blend level " + std::to_string(level));
        PaintBlend::setLevel(static_cast<PaintBlend::Level>(level));
        checkRandomBatches(static_cast<uint32_t>(20240611 + level));
    }
    PaintBlend::setLevel(best);
}

void checkRandomBatches(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + static_cast<int>(rng() % 40);
        const int h = 1 + static_cast<int>(rng() % 40);
        const int type = static_cast<int>(rng() % 4);  // 3: not a rule
        int radius = static_cast<int>(rng() % 25) - 2;
        TestPixels init = TestPixels::random(w, h, rng);
        const int dh = coin(rng) == 0 ? static_cast<int>(rng() % (h + 1)) : h;
        TestPixels draw = TestPixels::random(w, dh, rng);
        TestPixels range;
        const bool ranged = coin(rng) != 0;
        if (ranged) {
            range = TestPixels::random(1 + static_cast<int>(rng() % (w + 8)), 1 + static_cast<int>(rng() % (h + 8)), rng);
            for (size_t i = 3; i < range.bytes.size(); i += 4) range.bytes[i] = coin(rng) == 0 ? 0 : range.bytes[i];
        }
        std::vector<DrawRect> rects;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            const float px = static_cast<float>(static_cast<int>(rng() % (w + 40)) - 20) + (rng() % 100) / 100.0f;
            const float py = static_cast<float>(static_cast<int>(rng() % (h + 40)) - 20) + (rng() % 100) / 100.0f;
            const int kind = coin(rng);
            if (kind <= 1) rects.push_back(PaintReference::circleStamp(px, py, radius));
            else rects.push_back(PaintReference::stripStamp(px, py, kind == 2, radius, static_cast<int>(rng() % 3)));
        }
        TestPixels fast = init;
        TestPixels ref = init;
        PaintDirty dirty;
        const bool fastChanged = runFast(type, fast, &draw, ranged ? &range : nullptr, radius, rects, &dirty);
        const bool refChanged = runReference(type, ref, &draw, ranged ? &range : nullptr, radius, rects);
        ASSERT_EQ(fast.bytes, ref.bytes) << "round " << round << " type " << type << " radius " << radius << " "
                                         << w << "x" << h;
        ASSERT_EQ(fastChanged, refChanged) << "round " << round;
        dirty.forEachRow([&](int64_t row, int64_t x0, int64_t x1) {
            ASSERT_TRUE(row >= 0 && row < h && x0 >= 0 && x1 < w) << "dirty row outside the face, round " << round;
        });
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                if (std::memcmp(fast.at(col, row), init.at(col, row), 4) == 0) continue;
                ASSERT_TRUE(dirty.contains(col, row)) << "round " << round << " change outside its dirty row at "
                                                      << col << "," << row;
            }
        }
    }
}

}  // namespace
