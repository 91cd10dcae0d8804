// Every kernel set and every thread count must give the scalar bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/raster_kernels.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace {

using eng::raster::Kernels;
using eng::raster::SampleSpan;

// A null AVX2 set is left out, so the tests then compare SSE2 alone with the scalar kernels. The
// pointers refer to sets owned by the kernel library and are not freed here.
std::vector<const Kernels*> simdSets() {
    std::vector<const Kernels*> sets = {&eng::raster::sse2Kernels()};
    if (const Kernels* avx2 = eng::raster::avx2Kernels()) sets.push_back(avx2);
    return sets;
}

// A valid premultiplied pixel (colour never above alpha), biased towards
// the values kernels special-case: alpha 0 and 255.
uint32_t randomPixel(std::mt19937& rng) {
    uint32_t a;
    // Alpha is forced to 0 in a quarter of the cases and to 255 in another quarter; the remaining
    // half is drawn from the full range, which can hit those two values as well.
    switch (rng() % 4) {
    case 0: a = 0; break;
    case 1: a = 255; break;
    default: a = rng() % 256;
    }
    // The remainder by a + 1 gives 0..a, both ends included, which keeps the pixel premultiplied.
    auto c = [&] { return a == 0 ? 0u : static_cast<uint32_t>(rng() % (a + 1)); };
    return eng::raster::packRGBA(c(), c(), c(), a);
}

struct Texels {
    int w, h;
    std::vector<uint32_t> px;  // padded like a Texture2D
};

Texels randomTexels(std::mt19937& rng, int w, int h) {
    // One spare row and one spare pixel, all zero, follow the texels, so even the lower right
    // neighbour of the last texel, index h * w + w, is inside the buffer. A 3 x 2 picture gets 3 *
    // 3 + 1 = 10 entries, and that neighbour is index 9.
    Texels t{w, h, std::vector<uint32_t>(static_cast<size_t>(h + 1) * w + 1, 0)};
    for (int k = 0; k < w * h; ++k) t.px[k] = randomPixel(rng);
    return t;
}

// The span keeps a raw pointer into t.px, so the texels must outlive it and must not be resized
// while it is in use.
SampleSpan randomSpan(std::mt19937& rng, const Texels& t, bool bilinear, int n) {
    SampleSpan s;
    s.texels = t.px.data();
    s.stride = t.w;
    int x0 = static_cast<int>(rng() % t.w), y0 = static_cast<int>(rng() % t.h);
    // x1 and y1 are inclusive and lie between x0 or y0 and the last texel, so the clamp rectangle
    // is never empty but may be a single texel.
    int x1 = x0 + static_cast<int>(rng() % (t.w - x0)), y1 = y0 + static_cast<int>(rng() % (t.h - y0));
    // Bilinear limits are in 16.16 fixed point like u and v, while nearest limits are whole texel
    // indices. Passing one kind to the other kernel would clamp at the wrong place.
    s.minU = bilinear ? x0 << 16 : x0;
    s.maxU = bilinear ? x1 << 16 : x1;
    s.minV = bilinear ? y0 << 16 : y0;
    s.maxV = bilinear ? y1 << 16 : y1;
    // Steps up to 3 texels a pixel in any direction; starts may lie outside
    // the clamp rectangle (clamping must agree too).
    s.du = static_cast<int32_t>(rng() % (6 << 16)) - (3 << 16);
    s.dv = static_cast<int32_t>(rng() % (6 << 16)) - (3 << 16);
    if (rng() % 4 == 0) s.dv = 0;
    // Near scale 1 and nearly unturned, as most skeleton parts are: groups of
    // eight samples then often lie within eight texels of one row.
    if (rng() % 3 == 0) {
        // Gives 62536..66535 where 65536 is one texel a pixel, so a scale of roughly 0.95 to 1.02.
        s.du = (1 << 16) - 3000 + static_cast<int32_t>(rng() % 4000);
        s.dv = rng() % 2 ? 0 : static_cast<int32_t>(rng() % 6000) - 3000;
    }
    // Scale 1, unturned, at a fractional position (a scrolling picture).
    if (rng() % 5 == 0) {
        s.du = 1 << 16;
        s.dv = 0;
    }
    // Starts range from 4 texels before the picture to just under 4 beyond its far edge.
    s.u = static_cast<int32_t>(rng() % ((t.w + 8) << 16)) - (4 << 16);
    s.v = static_cast<int32_t>(rng() % ((t.h + 8) << 16)) - (4 << 16);
    (void)n;
    return s;
}

TEST(RasterSimd, KernelsMatchScalarOnRandomSpans) {
    const Kernels& ref = eng::raster::scalarKernels();
    // The fixed seed repeats the same sequence on each run, so a failing trial can be reached
    // again by its number.
    std::mt19937 rng(1234);
    for (const Kernels* k : simdSets()) {
        for (int trial = 0; trial < 400; ++trial) {
            const int n = static_cast<int>(rng() % 70);  // covers empty spans and every tail length
            Texels tex = randomTexels(rng, 1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 40));
            std::vector<uint32_t> src(n), dst(n);
            for (auto& p : src) p = randomPixel(rng);
            for (auto& p : dst) p = randomPixel(rng);
            // The tint's channels are independent of each other, unlike `colour`, which is blended
            // as a pixel and must be premultiplied.
            const uint32_t factor = eng::raster::packRGBA(rng() % 256, rng() % 256, rng() % 256, rng() % 256);
            const uint32_t colour = randomPixel(rng);
            const std::string where = std::string(k->name) + " trial " + std::to_string(trial) + " n " + std::to_string(n);

            for (bool bilinear : {false, true}) {
                SampleSpan s = randomSpan(rng, tex, bilinear, n);
                // Equal sizes and contents before the calls mean that a pixel left unwritten by
                // one kernel shows up as well as a wrong one.
                std::vector<uint32_t> a(n), b(n);
                (bilinear ? ref.fetchBilinear : ref.fetchNearest)(a.data(), s, n);
                (bilinear ? k->fetchBilinear : k->fetchNearest)(b.data(), s, n);
                EXPECT_EQ(a, b) << "fetch bilinear=" << bilinear << " " << where;
                // The combined fetch-and-blend kernels read the target, so each side gets its own
                // copy of the same random pixels.
                std::vector<uint32_t> da = dst, db = dst;
                (bilinear ? ref.bilinearOver : ref.nearestOver)(da.data(), s, n);
                (bilinear ? k->bilinearOver : k->nearestOver)(db.data(), s, n);
                EXPECT_EQ(da, db) << "fetch+over bilinear=" << bilinear << " " << where;

                // Runs of one draw: each its own start and length, the rest of
                // the plane shared; the same bytes as one span call per run.
                constexpr int kRunRoom = 70;
                const int runCount = 1 + static_cast<int>(rng() % 6);
                // Each run has a slot of 70 pixels but is at most 69 long, so runs cannot overlap
                // and at least one pixel stays free after each. That gap holds random pixels
                // common to all three buffers, which exposes a write past the end.
                std::vector<uint32_t> expected(static_cast<size_t>(runCount) * kRunRoom);
                for (auto& p : expected) p = randomPixel(rng);
                std::vector<uint32_t> ra = expected, rb = expected;
                std::vector<eng::raster::RowRun> runsA, runsB;
                // Now and then the rows of a rectangle: one start and length,
                // v a little further down each row (a stretched picture).
                const bool rectangle = rng() % 3 == 0;
                const int32_t rectU = static_cast<int32_t>(rng() % ((tex.w + 8) << 16)) - (4 << 16);
                const int32_t rectCount = static_cast<int32_t>(rng() % kRunRoom);
                const int32_t rectV = static_cast<int32_t>(rng() % ((tex.h + 8) << 16)) - (4 << 16);
                // Steps stay below 1.5 texels a row, so neighbouring rows of the rectangle often
                // sample the same pair of texel rows.
                const int32_t rowStep = static_cast<int32_t>(rng() % (3 << 15));
                for (int r = 0; r < runCount; ++r) {
                    const int32_t u = rectangle ? rectU : static_cast<int32_t>(rng() % ((tex.w + 8) << 16)) - (4 << 16);
                    const int32_t v = rectangle ? rectV + r * rowStep
                                                : static_cast<int32_t>(rng() % ((tex.h + 8) << 16)) - (4 << 16);
                    // (a mask may cut a row of the rectangle short)
                    const int32_t count =
                        rectangle && rng() % 4 ? rectCount : static_cast<int32_t>(rng() % kRunRoom);
                    // The steps and the clamp rectangle come from s; only the start differs from
                    // run to run.
                    SampleSpan one = s;
                    one.u = u;
                    one.v = v;
                    (bilinear ? ref.bilinearOver : ref.nearestOver)(expected.data() + r * kRunRoom, one, count);
                    // The runs point straight into ra and rb, which must therefore keep their size
                    // until the batch calls below are done.
                    runsA.push_back({ra.data() + r * kRunRoom, u, v, count});
                    runsB.push_back({rb.data() + r * kRunRoom, u, v, count});
                }
                (bilinear ? ref.bilinearOverRuns : ref.nearestOverRuns)(runsA.data(), runCount, s);
                (bilinear ? k->bilinearOverRuns : k->nearestOverRuns)(runsB.data(), runCount, s);
                // Checked in two steps: the scalar batch must equal the single scalar calls, then
                // the SIMD batch must equal the scalar one. If the first fails, the fault is in
                // the scalar runs and not in the set under test.
                EXPECT_EQ(expected, ra) << "scalar runs bilinear=" << bilinear << " " << where;
                EXPECT_EQ(ra, rb) << "fetch+over runs bilinear=" << bilinear << " " << where;
            }
            // Both functions blend the same source over separate copies of dst, since they
            // overwrite their target.
            auto checkBlend = [&](eng::raster::BlendFn r, eng::raster::BlendFn t, const char* what) {
                std::vector<uint32_t> a = dst, b = dst;
                r(a.data(), src.data(), n);
                t(b.data(), src.data(), n);
                EXPECT_EQ(a, b) << what << " " << where;
            };
            checkBlend(ref.blendOver, k->blendOver, "blendOver");
            checkBlend(ref.blendAdd, k->blendAdd, "blendAdd");
            // For kernels that change pixels in place from a pointer and a count. Those taking a
            // further argument are wrapped in lambdas below that bind the factor or colour, the
            // same one for both sides.
            auto checkMap = [&](auto r, auto t, const char* what) {
                std::vector<uint32_t> a = src, b = src;
                r(a.data(), n);
                t(b.data(), n);
                EXPECT_EQ(a, b) << what << " " << where;
            };
            checkMap(ref.toGray, k->toGray, "toGray");
            checkMap(ref.toWhite, k->toWhite, "toWhite");
            checkMap([&](uint32_t* p, int m) { ref.modulate(p, m, factor); },
                     [&](uint32_t* p, int m) { k->modulate(p, m, factor); }, "modulate");
            checkMap([&](uint32_t* p, int m) { ref.fillOver(p, m, colour); },
                     [&](uint32_t* p, int m) { k->fillOver(p, m, colour); }, "fillOver");
            checkMap([&](uint32_t* p, int m) { ref.fillAdd(p, m, colour); },
                     [&](uint32_t* p, int m) { k->fillAdd(p, m, colour); }, "fillAdd");
        }
    }
}

// Every byte pair through the kernels' mul8 (the tint of modulate and the
// 255 - alpha of "over"): a rounding shortcut that is off for one pair shows.
TEST(RasterSimd, EveryByteProductMatchesScalar) {
    const Kernels& ref = eng::raster::scalarKernels();
    std::vector<uint32_t> bytes(256);
    // Green runs the other way, so lanes mixed up between channels give different bytes. These are
    // not valid premultiplied pixels, which does no harm here because only the byte products are
    // compared.
    for (uint32_t x = 0; x < 256; ++x) bytes[x] = eng::raster::packRGBA(x, 255 - x, x, x);
    for (const Kernels* k : simdSets()) {
        for (uint32_t f = 0; f < 256; ++f) {
            // As f and x both go through 0..255, every channel sees all 65536 pairs; blue uses 255
            // - f and so meets them in reverse order.
            const uint32_t factor = eng::raster::packRGBA(f, f, 255 - f, f);
            std::vector<uint32_t> a = bytes, b = bytes;
            ref.modulate(a.data(), 256, factor);
            k->modulate(b.data(), 256, factor);
            EXPECT_EQ(a, b) << k->name << " modulate by " << f;
            // Sources of alpha f over every target byte.
            const std::vector<uint32_t> src(256, eng::raster::packRGBA(f / 2, f, 0, f));
            a = bytes, b = bytes;
            // The target is scaled by 255 - f, so the sweep covers each of those factors as well.
            // Source colours f / 2, f and 0 never exceed alpha f, which keeps the sum within a
            // byte: at f = 200 green adds at most 55 to 200.
            ref.blendOver(a.data(), src.data(), 256);
            k->blendOver(b.data(), src.data(), 256);
            EXPECT_EQ(a, b) << k->name << " over with alpha " << f;
        }
    }
}

// Big batches of runs of every length, packed into one row with gaps of 0..3
// pixels: every pixel of a run is blended once and nothing between runs is
// touched, whatever way a kernel groups, orders or splits the runs.
TEST(RasterSimd, RunBatchesOfEveryLengthMatchScalar) {
    const Kernels& ref = eng::raster::scalarKernels();
    std::mt19937 rng(4321);
    // Mostly values at, just below and just above multiples of 8 and powers of two, where a kernel
    // changes from full groups to a tail. Zero checks that an empty run in the middle of a batch
    // is passed over.
    const int lengths[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 24, 31, 63, 64, 65, 255, 256, 257, 300};
    for (const Kernels* k : simdSets()) {
        for (int trial = 0; trial < 40; ++trial) {
            Texels tex = randomTexels(rng, 1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 40));
            // Only the steps and the clamp rectangle of this span matter; each run below brings
            // its own u and v.
            const SampleSpan plane = randomSpan(rng, tex, true, 0);
            std::vector<std::pair<int, int>> placed;  // offset, length
            int size = 0;
            for (int r = 0, n = 20 + static_cast<int>(rng() % 60); r < n; ++r) {
                const int length = lengths[rng() % std::size(lengths)];
                placed.push_back({size, length});
                // A run of length 9 placed at 0 with a gap of 2 puts the next one at 11. With a
                // gap of 0 the runs touch, so writing one pixel too many would damage the
                // neighbour.
                size += length + static_cast<int>(rng() % 4);
            }
            std::vector<uint32_t> expected(static_cast<size_t>(size));
            for (auto& p : expected) p = randomPixel(rng);
            // Copied before any blending, so the gaps hold the same random pixels in both buffers.
            std::vector<uint32_t> got = expected;
            std::vector<eng::raster::RowRun> runs;
            for (const auto& [offset, length] : placed) {
                SampleSpan one = plane;
                one.u = static_cast<int32_t>(rng() % ((tex.w + 8) << 16)) - (4 << 16);
                one.v = static_cast<int32_t>(rng() % ((tex.h + 8) << 16)) - (4 << 16);
                // The expected row is built one run at a time. The order does not matter because
                // the runs never overlap, which is also what leaves a kernel free to reorder them.
                ref.bilinearOver(expected.data() + offset, one, length);
                runs.push_back({got.data() + offset, one.u, one.v, length});
            }
            k->bilinearOverRuns(runs.data(), static_cast<int>(runs.size()), plane);
            // Finds the first differing index instead of comparing the vectors, so a failure
            // reports one position and not thousands of pixel values.
            size_t firstDiff = 0;
            while (firstDiff < got.size() && got[firstDiff] == expected[firstDiff]) ++firstDiff;
            EXPECT_EQ(firstDiff, got.size()) << k->name << " trial " << trial << ": first difference at " << firstDiff;
        }
    }
}

// A random scene exercising every draw kind, clipping and stencils.
void drawRandomScene(eng::Renderer& r, const std::vector<eng::Ref<eng::Texture2D>>& textures, uint32_t seed) {
    // Every choice comes from this generator, so two renderers of equal size given the same seed
    // and textures receive the same calls. Nothing here may depend on the kernel set or thread
    // count, or the comparison would be meaningless.
    std::mt19937 rng(seed);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const eng::Size size = r.getSizeInPoints();
    r.beginFrame();
    r.clear(eng::Color4B(20, 40, 60, 255));
    for (int i = 0; i < 60; ++i) {
        eng::Texture2D* t = textures[rng() % textures.size()].get();
        const float tw = static_cast<float>(t->getPixelsWide()), th = static_cast<float>(t->getPixelsHigh());
        eng::DrawStyle style;
        // Full red, opacity 255 and program 0 are made common so that the cheaper paths for plain
        // draws are reached along with the general ones.
        style.tint = eng::Color3B(rng() % 2 ? 255 : rng() % 256, rng() % 256, 255);
        style.opacity = rng() % 3 ? 255 : static_cast<uint8_t>(rng() % 256);
        style.program = static_cast<eng::ShaderProgram>(rng() % 6 == 0 ? 1 + rng() % 2 : 0);
        style.blend = rng() % 5 == 0 ? eng::BlendMode::Additive : eng::BlendMode::Normal;
        switch (rng() % 8) {
        case 0: {  // 1:1, whole pixels
            // Flooring keeps the offset on whole pixels. Starting as far out as -tw and -th lets
            // pictures hang over the left and lower edges.
            eng::Affine at = eng::Affine::translation(std::floor(uni(-tw, size.width)), std::floor(uni(-th, size.height)));
            r.drawTexturedQuad(t, eng::Rect(0, 0, tw, th), eng::Size(tw, th), at, style);
            break;
        }
        case 1: {  // clipped sub-rectangle, possibly flipped
            float sx = std::floor(uni(0, tw / 2)), sy = std::floor(uni(0, th / 2));
            eng::Rect src(sx, sy, tw - sx, th - sy);
            // A negative width mirrors the picture: with tw = 20 and sx = 5 the source starts at
            // 20 and is -15 wide. The drawn size below uses the absolute value, 15.
            if (rng() % 2) src = eng::Rect(tw, sy, sx - tw, th - sy);
            r.drawTexturedQuad(t, src, eng::Size(std::fabs(src.size.width), src.size.height),
                               eng::Affine::translation(uni(-20, size.width), uni(-20, size.height)), style);
            break;
        }
        case 2:
        case 3: {  // rotated, scaled, skewed
            float a = uni(0, 6.3f), s = uni(0.3f, 2.5f);
            // A rotation by a with scale s, plus up to 0.3 of skew in the third element only,
            // which makes the axes no longer perpendicular.
            eng::Affine at{std::cos(a) * s, std::sin(a) * s, -std::sin(a) * s + uni(-0.3f, 0.3f), std::cos(a) * s,
                           uni(-30, size.width + 30), uni(-30, size.height + 30)};
            r.drawTexturedQuad(t, eng::Rect(0, 0, tw, th), eng::Size(tw, th), at, style);
            break;
        }
        case 4: {  // 4-corner quad, not a parallelogram
            // Texture y runs down while world y runs up, so {0, th} belongs to the lower left
            // corner c[0]; the corners then go round anticlockwise.
            eng::Vec2 c[4], uv[4] = {{0, th}, {tw, th}, {tw, 0}, {0, 0}};
            float x = uni(0, size.width), y = uni(0, size.height);
            c[0] = {x, y};
            c[1] = {x + uni(10, 60), y + uni(-10, 10)};
            c[2] = {x + uni(10, 60), y + uni(10, 60)};
            c[3] = {x + uni(-10, 10), y + uni(10, 60)};
            r.drawTexturedQuad(t, c, uv, eng::Color4B(style.tint, style.opacity), style.program, style.blend);
            break;
        }
        case 5: {  // polygon
            std::vector<eng::Vec2> pts;
            int n = 3 + static_cast<int>(rng() % 7);
            // The points are unordered and may lie outside the target, so edges can cross one
            // another and be cut by the border.
            for (int k = 0; k < n; ++k) pts.push_back({uni(-10, size.width + 10), uni(-10, size.height + 10)});
            r.fillPolygon(pts, eng::Color4F(uni(0, 1), uni(0, 1), uni(0, 1), uni(0, 1)), style.blend);
            break;
        }
        case 6: {  // a clipped group
            r.pushScissor(eng::Rect(uni(0, size.width / 2), uni(0, size.height / 2), uni(10, size.width),
                                    uni(10, size.height)));
            // What is drawn between beginStencil and endStencil forms the mask; draws after
            // endStencil are limited by it until popStencil. The second argument picks an inverted
            // mask half the time.
            r.beginStencil(rng() % 2 ? 1.0f : uni(0, 1), rng() % 2 == 0);
            eng::Affine at = eng::Affine::translation(uni(0, size.width / 2), uni(0, size.height / 2));
            r.drawTexturedQuad(t, eng::Rect(0, 0, tw, th), eng::Size(tw * 2, th * 2), at);
            r.endStencil();
            // Covers the whole scene, so the exact edge of the scissor and the mask shows in the
            // pixels.
            r.fillRect(eng::Rect(0, 0, size.width, size.height), eng::Color4F(1, 0.5f, 0, 0.7f));
            r.drawTexturedQuad(t, eng::Rect(0, 0, tw, th), eng::Size(size.width, size.height), eng::Affine::identity(),
                               style);
            // The pops mirror the pushes, stencil first and scissor second, so the next draw in
            // the loop starts unclipped.
            r.popStencil();
            r.popScissor();
            break;
        }
        case 7: {  // stretched or shrunk, unturned, anywhere (a picture fitted to a window)
            // Plain half the time: the fused fetch-and-over runs take those.
            const float sx = uni(0.4f, 3), sy = uni(0.4f, 3);
            r.drawTexturedQuad(t, eng::Rect(0, 0, tw, th), eng::Size(tw * sx, th * sy),
                               eng::Affine::translation(uni(-20, size.width), uni(-20, size.height)),
                               rng() % 2 ? style : eng::DrawStyle());
            break;
        }
        }
    }
    r.endFrame();
}

TEST(RasterSimd, ScenesAreByteIdenticalAcrossKernelsAndThreads) {
    std::mt19937 rng(99);
    std::vector<eng::Ref<eng::Texture2D>> textures;
    for (int i = 0; i < 6; ++i) {
        int w = 3 + static_cast<int>(rng() % 50), h = 3 + static_cast<int>(rng() % 50);
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(rng());
        // Mostly opaque interiors, like sprites.
        for (size_t k = 3; k < bytes.size(); k += 4)
            if (rng() % 3) bytes[k] = 255;
        eng::Ref<eng::Texture2D> t = eng::Texture2D::createWithData(bytes.data(), w, h);
        // Alternate textures get the other sampling setting, so one scene mixes both kinds of
        // fetch.
        if (i % 2) t->setAliasTexParameters();
        textures.push_back(t);
    }
    struct Variant {
        eng::SimdLevel simd;
        int threads;
    };
    // Threads 0 sizes the thread count to the work: this small frame may not
    // split, but must give the same bytes.
    const Variant variants[] = {{eng::SimdLevel::SSE2, 1}, {eng::SimdLevel::AVX2, 1}, {eng::SimdLevel::Scalar, 4},
                                {eng::SimdLevel::Best, 3}, {eng::SimdLevel::Best, 0}};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // Tall enough that the threaded variants really split into bands.
        eng::Renderer reference(197, 480);
        reference.setSimdLevel(eng::SimdLevel::Scalar);
        reference.setThreadCount(1);
        drawRandomScene(reference, textures, seed);
        // Copied out once, so each variant is compared with the same finished reference frame.
        const std::vector<uint32_t> expected(reference.getPixels(), reference.getPixels() + 197 * 480);
        // Each variant gets a new renderer, so no pixels or statistics carry over from the one
        // before.
        for (const Variant& v : variants) {
            eng::Renderer r(197, 480);
            r.setSimdLevel(v.simd);
            r.setThreadCount(v.threads);
            drawRandomScene(r, textures, seed);
            const uint32_t* got = r.getPixels();
            // The pixel count stands for "no difference", and the loop stops as soon as another
            // value is stored.
            size_t firstDiff = expected.size();
            for (size_t k = 0; k < expected.size() && firstDiff == expected.size(); ++k)
                if (got[k] != expected[k]) firstDiff = k;
            // The index is turned back into a position with the width 197: 1000 is x 15, row 5.
            // The level printed is the one the renderer reports, not the one asked for.
            EXPECT_EQ(firstDiff, expected.size())
                << "seed " << seed << " simd " << static_cast<int>(r.getSimdLevel()) << " threads " << v.threads
                << " first difference at x " << firstDiff % 197 << " row " << firstDiff / 197;
            // Splitting a draw between bands must neither lose pixels nor count them twice.
            EXPECT_EQ(r.getStats().pixelsDrawn, reference.getStats().pixelsDrawn) << "seed " << seed;
            // Without this check the threaded variants could pass by running as a single band. It
            // is skipped where the machine reports one hardware thread or an unknown number, and
            // for the automatic setting 0, which may choose not to split.
            if (v.threads > 1 && std::thread::hardware_concurrency() > 1) {
                EXPECT_GT(r.getStats().bandsExecuted, 1) << "seed " << seed << ": the frame was not split";
            }
        }
    }
}

}  // namespace
