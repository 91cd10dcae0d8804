// The painting engine's queue: stamps of touch points and moves, the tick's
// budgets and end-of-stroke drop, points without a stroke, and random strokes
// against the literal reference.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "painting/DrawImageManager.h"
#include "painting/PaintReference.h"

namespace {

// Drives the painter off stage and without a sprite, feeding it touches and calling update by
// hand. Touches become queued stamp rectangles, which the tests compare as exact integers; each
// update then takes a limited number from the front of the queue and paints them into the face
// image. Once a stroke has ended and its queue is empty, a further update lets go of its draw and
// range images. The last test sends random strokes through both the painter and a reference model
// and compares the face bytes after each update.
eng::Ref<eng::Image> filledImage(int w, int h, uint8_t value) {
    eng::Ref<eng::Image> image = eng::Image::create(w, h);
    std::fill(image->pixels().begin(), image->pixels().end(), value);
    return image;
}

// Advances the caller's generator, so successive images differ while one seed still fixes them
// all. Adding or reordering calls changes every random value drawn afterwards.
eng::Ref<eng::Image> randomImage(int w, int h, std::mt19937& rng) {
    eng::Ref<eng::Image> image = eng::Image::create(w, h);
    for (auto& b : image->pixels()) b = static_cast<uint8_t>(rng());
    return image;
}

// Silences and counts warnings for one test.
struct WarningCounter {
    int count = 0;
    WarningCounter() {
        // The sink holds a pointer to this object, so the counter must stay where it was built;
        // the destructor removes the sink before that pointer goes stale.
        eng::setLogSink([this](eng::LogLevel level, const char*, const std::string&) {
            if (level >= eng::LogLevel::Warning) ++count;
        });
    }
    ~WarningCounter() { eng::setLogSink(nullptr); }
};

// A manager with a stroke set up on in-memory images (no sprite, off stage).
struct Painter {
    eng::Ref<DrawImageManager> manager = DrawImageManager::create();
    eng::Ref<eng::Image> face;
    eng::Ref<eng::Image> draw;

    // The face is filled with 0 and the draw image with 200, so a copied pixel is easy to tell
    // from an untouched one. The Ref members keep both images alive even after the manager drops
    // its own reference.
    Painter(DRAWTYPE type, int radius, bool isAuto, int w = 16, int h = 16) {
        face = filledImage(w, h, 0);
        draw = filledImage(w, h, 200);
        manager->setDrawType(type);
        manager->setRadius(radius);
        manager->setIsAuto(isAuto);
        manager->setInitImage(face.get());
        manager->setDrawImage(draw.get());
    }
    // Copies the queue into a vector so that tests can index, edit and compare it without touching
    // the manager's own queue.
    std::vector<DrawRect> pending() const {
        return {manager->getPendingRects().begin(), manager->getPendingRects().end()};
    }
};

DrawRect rect(int minX, int maxX, int minY, int maxY, int cx, int cy, bool isCircle) {
    return DrawRect{minX, maxX, minY, maxY, cx, cy, isCircle};
}

// Bounds are computed in float and then truncated: for the negative circle, -2.5 - 3 = -5.5 gives
// -5 and -2.5 + 3 = 0.5 gives 0. A strip reaches the radius along its length. Across it, a copy
// strip reaches a fixed 5, so 50.5 gives 45 to 55 even at radius 30, while cover and clear strips
// are a single pixel thick.
TEST(DrawImageManagerStamps, CircleAndStripBoxesTruncateTowardsZero) {
    struct Case {
        const char* what;
        DRAWTYPE type;
        int radius;
        float x, y;
        int kind;  // 0 circle, 1 horizontal strip, 2 vertical strip
        DrawRect expected;
    } cases[] = {
        {"circle", DRAW_COPY, 5, 10.7f, 20.2f, 0, rect(5, 15, 15, 25, 10, 20, true)},
        // Towards zero, not down: floor would give -6, 0, -4, 2, -3, -1.
        {"negative circle", DRAW_COVER, 3, -2.5f, -0.5f, 0, rect(-5, 0, -3, 2, -2, 0, true)},
        {"copy horizontal strip", DRAW_COPY, 30, 100.5f, 50.5f, 1, rect(70, 130, 45, 55, 100, 50, false)},
        {"copy vertical strip", DRAW_COPY, 30, 100.5f, 50.5f, 2, rect(95, 105, 20, 80, 100, 50, false)},
        {"cover horizontal strip", DRAW_COVER, 30, 100.5f, 50.5f, 1, rect(70, 130, 50, 50, 100, 50, false)},
        {"clear vertical strip", DRAW_CLEAR, 30, -0.5f, 50.5f, 2, rect(0, 0, 20, 80, 0, 50, false)},
    };
    for (const Case& c : cases) {
        Painter p(c.type, c.radius, true);
        if (c.kind == 0) p.manager->decodePointVector({c.x, c.y});
        else p.manager->decodeLineVector({c.x, c.y}, c.kind == 1);
        // Must stop the test on failure, because the next line reads element 0.
        ASSERT_EQ(p.pending().size(), 1u) << c.what;
        EXPECT_EQ(p.pending()[0], c.expected) << c.what;
    }
}

// A move queues the circle at the new point first, then strips that start at the previous point
// and stop one step short of the new one. Going from x 10 to 7 gives a circle at 7 and strips at
// 10, 9 and 8. The strips stand across the direction of travel: mostly sideways moves use vertical
// strips, mostly upright moves horizontal ones.
TEST(DrawImageManagerStamps, MovesQueueTheCircleThenStripsFromThePreviousPoint) {
    struct Case {
        const char* what;
        bool isAuto;
        DRAWTYPE type;
        eng::Vec2 last, to;
        std::vector<DrawRect> expected;
    } cases[] = {
        {"3 pixels to the left", true, DRAW_COPY, {10, 7}, {7, 7},
         {rect(3, 11, 3, 11, 7, 7, true), rect(5, 15, 3, 11, 10, 7, false), rect(4, 14, 3, 11, 9, 7, false),
          rect(3, 13, 3, 11, 8, 7, false)}},
        {"0.4 in both axes: no strip", true, DRAW_COPY, {10, 7}, {10.4f, 7.4f}, {rect(6, 14, 3, 11, 10, 7, true)}},
        {"2 up, no dx", true, DRAW_COVER, {10, 7}, {10, 9},
         {rect(6, 14, 5, 13, 10, 9, true), rect(6, 14, 7, 7, 10, 7, false), rect(6, 14, 8, 8, 10, 8, false)}},
        // |dx| 3 > |dy| 1.5: n = 3, y follows the slope 0.5.
        {"shallow diagonal", true, DRAW_CLEAR, {0, 0}, {3, 1.5f},
         {rect(-1, 7, -2, 5, 3, 1, true), rect(0, 0, -4, 4, 0, 0, false), rect(1, 1, -3, 4, 1, 0, false),
          rect(2, 2, -3, 5, 2, 1, false)}},
        // 2.5 rounds half away from zero: 3 strips down.
        {"2.5 down", true, DRAW_CLEAR, {5, 5}, {5, 2.5f},
         {rect(1, 9, -1, 6, 5, 2, true), rect(1, 9, 5, 5, 5, 5, false), rect(1, 9, 4, 4, 5, 4, false),
          rect(1, 9, 3, 3, 5, 3, false)}},
        {"no interpolation", false, DRAW_COPY, {10, 7}, {0, 7}, {rect(-4, 4, 3, 11, 0, 7, true)}},
    };
    for (const Case& c : cases) {
        Painter p(c.type, 4, c.isAuto);
        // Sets the previous point that the move below interpolates from, and queues a circle of
        // its own.
        p.manager->onBeganTouch(c.last);
        p.manager->onMovedTouch(c.to, true);
        std::vector<DrawRect> got = p.pending();
        got.erase(got.begin());  // the began circle
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(p.manager->getLastPoint(), c.to) << c.what;
    }
    // With false as the second argument the previous point stays put, so a following move would
    // interpolate from (1, 1) again.
    Painter keep(DRAW_COPY, 4, true);
    keep.manager->onBeganTouch({1, 1});
    keep.manager->onMovedTouch({5, 1}, false);
    EXPECT_EQ(keep.manager->getLastPoint(), eng::Vec2(1, 1));
}

// Points without a set-up stroke, and unusable points, queue nothing.
TEST(DrawImageManagerStamps, PointsWithoutAStrokeOrUnusablePointsAreIgnored) {
    WarningCounter warnings;
    // No images are set, so there is no stroke to paint, and touches must leave both the queue and
    // the last point unchanged.
    eng::Ref<DrawImageManager> idle = DrawImageManager::create();
    idle->onBeganTouch({3, 3});
    idle->onMovedTouch({9, 3}, true);
    idle->decodePointVector({3, 3});
    idle->decodeLineVector({3, 3}, true);
    idle->update(0.05f);
    EXPECT_TRUE(idle->getPendingRects().empty());
    EXPECT_EQ(idle->getLastPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(warnings.count, 0);  // the pencils do this in normal play

    Painter p(DRAW_COPY, 4, true);
    p.manager->onBeganTouch({3, 3});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Covers not-a-number, infinity and a finite value far out of range. Each is refused with one
    // warning, before the queue or the last point changes, so the began circle remains the only
    // stamp.
    for (eng::Vec2 bad : {eng::Vec2(nan, 3), eng::Vec2(3, inf), eng::Vec2(-1e9f, 3)}) {
        p.manager->onMovedTouch(bad, true);
    }
    EXPECT_EQ(p.pending().size(), 1u);
    EXPECT_EQ(p.manager->getLastPoint(), eng::Vec2(3, 3));
    EXPECT_EQ(warnings.count, 3);
}

// From 250 stamps, a budget of 100 leaves 150, 50 and 0, while DRAW_COVER takes only 50 per tick
// and leaves 200, 150 and 100. The unlisted value 7 also gets 100.
TEST(DrawImageManagerTick, BudgetCountsEveryStampIncludingThoseThatPaintNothing) {
    struct Case {
        DRAWTYPE type;
        std::vector<size_t> pendingAfterTicks;
    } cases[] = {
        {DRAW_COPY, {150, 50, 0}},
        {DRAW_CLEAR, {150, 50, 0}},
        {DRAW_COVER, {200, 150, 100}},
        {static_cast<DRAWTYPE>(7), {150, 50, 0}},
    };
    for (const Case& c : cases) {
        Painter p(c.type, 3, false);
        // All far off the face: they paint nothing but still take budget.
        for (int i = 0; i < 250; ++i) p.manager->decodePointVector({-500.0f - i, 5});
        for (size_t expected : c.pendingAfterTicks) {
            p.manager->update(0.05f);
            EXPECT_EQ(p.manager->getPendingRects().size(), expected) << "type " << c.type;
            EXPECT_FALSE(p.manager->isChanged());
        }
    }
    // A rule value outside the three paints nothing.
    Painter odd(static_cast<DRAWTYPE>(7), 3, false);
    // This stamp lies on the face, unlike those above, so unchanged pixels here come from the draw
    // type and not from the position.
    odd.manager->decodePointVector({5, 5});
    odd.manager->update(0.05f);
    EXPECT_EQ(odd.face->pixels(), filledImage(16, 16, 0)->pixels());
}

// The drop takes a tick of its own: the update that paints the last stamp still keeps the images,
// and only the next one, finding the queue empty and the stroke ended, lets them go. The face
// image stays set, but hasStroke() turns false because the draw image is gone.
TEST(DrawImageManagerTick, DrainedEndedStrokeDropsDrawAndRangeImagesOnly) {
    Painter p(DRAW_COPY, 3, false);
    p.manager->onBeganTouch({5, 5});
    p.manager->onEndTouch();
    p.manager->update(0.05f);  // paints the stamp
    EXPECT_NE(p.manager->getDrawImage(), nullptr);
    EXPECT_TRUE(p.manager->isStrokeEnded());
    p.manager->update(0.05f);  // queue empty: drop
    EXPECT_FALSE(p.manager->isStrokeEnded());
    EXPECT_EQ(p.manager->getDrawImage(), nullptr);
    EXPECT_EQ(p.manager->getRangeImage(), nullptr);
    EXPECT_EQ(p.manager->getInitImage(), p.face.get());
    EXPECT_FALSE(p.manager->hasStroke());
    // Moves after the drop reach no dropped image.
    p.manager->onMovedTouch({8, 8}, true);
    EXPECT_TRUE(p.manager->getPendingRects().empty());

    // A stroke that begins while the previous one drains keeps its images.
    Painter q(DRAW_COPY, 3, false);
    q.manager->onBeganTouch({5, 5});
    q.manager->onEndTouch();
    // Beginning again cancels the pending end. The first update below paints both circles, and the
    // second finds an empty queue but must not drop the images of a stroke still in progress.
    q.manager->onBeganTouch({6, 6});
    q.manager->update(0.05f);
    q.manager->update(0.05f);
    EXPECT_EQ(q.manager->getDrawImage(), q.draw.get());
}

// Random strokes through the manager and through a literal model built on
// the reference (its stamps, its budget, its per-pixel walk): identical
// bytes after every tick.
TEST(DrawImageManagerVsReference, RandomStrokesGiveIdenticalBytes) {
    // The fixed seed makes a failure repeatable, and the round number in the message tells which
    // stroke to look at.
    std::mt19937 rng(977);
    for (int round = 0; round < 60; ++round) {
        const int w = 8 + static_cast<int>(rng() % 60);
        const int h = 8 + static_cast<int>(rng() % 60);
        const auto type = static_cast<DRAWTYPE>(rng() % 3);
        // Gives 0 to 11, so the zero radius is exercised too.
        const int radius = static_cast<int>(rng() % 12);
        const bool isAuto = rng() % 4 != 0;
        eng::Ref<eng::Image> face = randomImage(w, h, rng);
        eng::Ref<eng::Image> draw = randomImage(w, h, rng);
        eng::Ref<eng::Image> range = randomImage(w, h, rng);
        // Rewrites every fourth byte, the alpha of each pixel, to 0 about a third of the time and
        // to 255 otherwise, so the range image has both fully clear and fully opaque pixels.
        for (size_t i = 3; i < range->pixels().size(); i += 4) range->pixels()[i] = rng() % 3 == 0 ? 0 : 255;
        const bool ranged = rng() % 2 == 0;

        eng::Ref<DrawImageManager> m = DrawImageManager::create();
        m->setDrawType(type);
        m->setRadius(radius);
        m->setIsAuto(isAuto);
        m->setInitImage(face.get());
        m->setDrawImage(draw.get());
        if (ranged) m->setRangeImage(range.get());

        // The manager paints into the face image itself, so the model needs its own copy of the
        // bytes, taken before the first stamp.
        std::vector<uint8_t> refFace = face->pixels();
        std::vector<DrawRect> refQueue;
        eng::Vec2 refLast;
        // Mirrors one update: takes at most the budget for this type from the front, paints those
        // stamps in order and removes them. With 120 queued and a budget of 100, 20 wait for the
        // next call.
        auto refTick = [&] {
            const size_t n = std::min(refQueue.size(), PaintReference::budget(type));
            PaintView iv{refFace.data(), refFace.size(), w, h};
            const PaintView rv = PaintView::of(range.get());
            PaintReference::paint(type, iv, PaintView::of(draw.get()), ranged ? &rv : nullptr, radius,
                                  refQueue.data(), n);
            refQueue.erase(refQueue.begin(), refQueue.begin() + static_cast<std::ptrdiff_t>(n));
        };

        // Starts between 10 pixels before the face and 9 past its size on each axis, so clipping
        // at the edges gets tested as well.
        eng::Vec2 pt(static_cast<float>(rng() % (w + 20)) - 10.0f, static_cast<float>(rng() % (h + 20)) - 10.0f);
        m->onBeganTouch(pt);
        refLast = pt;
        refQueue.push_back(PaintReference::circleStamp(pt.x, pt.y, radius));
        const int moves = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < moves; ++i) {
            std::uniform_real_distribution<float> step(-9.0f, 9.0f);
            pt = eng::Vec2(pt.x + step(rng), pt.y + step(rng));
            m->onMovedTouch(pt, true);
            // Needs the old refLast, which therefore moves on only after this call, matching the
            // manager's own last point.
            PaintReference::moveStamps(refLast.x, refLast.y, pt.x, pt.y, isAuto, radius, type, refQueue);
            refLast = pt;
            // Ticking after only about a third of the moves lets stamps pile up, so some updates
            // can hit the budget and leave a remainder.
            if (rng() % 3 == 0) {
                m->update(0.05f);
                refTick();
                ASSERT_EQ(face->pixels(), refFace) << "round " << round << " move " << i;
                ASSERT_EQ(m->getPendingRects().size(), refQueue.size()) << "round " << round;
            }
        }
        m->onEndTouch();
        // Stops as soon as the model's queue is empty, and the manager's queue must then be empty
        // too. No extra update follows, so the drop of the stroke's images stays out of this
        // comparison.
        while (!refQueue.empty()) {
            m->update(0.05f);
            refTick();
            ASSERT_EQ(face->pixels(), refFace) << "round " << round << " draining";
        }
        EXPECT_TRUE(m->getPendingRects().empty());
    }
}

}  // namespace
