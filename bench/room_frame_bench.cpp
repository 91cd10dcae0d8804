// A busy game-room frame at 768x1024: one opaque background and 200 sprites,
// each with its own soft-edged image; 133 drawn 1:1, 67 rotated and scaled
// with bilinear sampling. The same frame is drawn through pixman for
// comparison (when available), and the set-up reports how far apart the two
// frames are.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/raster_kernels.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

#ifdef LUMORA_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kWidth = 768;
constexpr int kHeight = 1024;
constexpr int kSprites = 200;
constexpr int kTransformed = 67;

// Small fixed generator so the scene is the same on every library.
struct Rng {
    // The state must not be zero: xorshift maps zero to itself and would return zero forever.
    uint64_t s = 0x9e3779b97f4a7c15ull;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    double unit() { return next() / 4294967296.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Both ends are included and hi must not be below lo. The span is computed first, so a
    // negative lo works: irange(-32, 736) picks among 769 values.
    int irange(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

struct SpriteDef {
    int size;
    std::vector<uint8_t> rgba;  // straight alpha
    bool transformed;
    double x, y;  // 1:1: bottom-left corner in points; transformed: centre
    double rotation, scale;
};

struct Scene {
    std::vector<uint8_t> background;  // straight, opaque
    std::vector<SpriteDef> sprites;
    // textures[i] belongs to sprites[i]; drawFrame relies on the two having the same order.
    std::vector<eng::Ref<eng::Texture2D>> textures;
    eng::Ref<eng::Texture2D> backgroundTexture;
};

std::vector<uint8_t> makeSpriteImage(int size, Rng& rng) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
    // The number and order of generator calls decide everything drawn after them, so an added or
    // moved call changes the whole scene.
    const int r0 = rng.irange(40, 255), g0 = rng.irange(40, 255), b0 = rng.irange(40, 255);
    const int stripe = rng.irange(6, 24);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            bool band = ((x + y) / stripe) % 2 == 0;
            p[0] = static_cast<uint8_t>(band ? r0 : 255 - r0);
            p[1] = static_cast<uint8_t>((g0 + x) & 255);
            // Alpha climbs from 15 at the outermost pixel (255 / 16) to 239 at distance 7, then is
            // 255. The sprite thus has both a blended rim and an opaque inside.
            p[2] = static_cast<uint8_t>((b0 + y) & 255);
            p[3] = static_cast<uint8_t>(edge >= 8 ? 255 : (edge * 2 + 1) * 255 / 16);  // ramp over 8 px
        }
    return px;
}

const Scene& scene() {
    // Built on the first call and kept until the process ends, so all benchmarks here share one
    // scene. The first caller pays for the build, which is why each draws a frame before its timed
    // loop.
    static Scene* s = [] {
        auto* sc = new Scene;
        Rng rng;
        sc->background.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &sc->background[(static_cast<size_t>(y) * kWidth + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / kWidth);
                p[1] = static_cast<uint8_t>(y * 255 / kHeight);
                p[2] = static_cast<uint8_t>(((x / 32) ^ (y / 32)) & 1 ? 180 : 90);
                p[3] = 255;
            }
        // Which sprites are transformed: 67 of 200, spread through the order.
        std::vector<bool> transformed(kSprites, false);
        // Only a newly marked sprite advances n. Repeated picks are drawn again, so exactly 67 are
        // marked.
        for (int n = 0; n < kTransformed;) {
            int k = rng.irange(0, kSprites - 1);
            if (!transformed[k]) {
                transformed[k] = true;
                ++n;
            }
        }
        for (int i = 0; i < kSprites; ++i) {
            SpriteDef d;
            d.size = rng.irange(64, 256);
            d.rgba = makeSpriteImage(d.size, rng);
            d.transformed = transformed[i];
            if (d.transformed) {
                // The centre may lie up to half a sprite outside the frame, so some sprites are
                // cut by the edge and a shrunken one can miss the frame entirely.
                d.x = rng.range(-d.size / 2.0, kWidth + d.size / 2.0);
                d.y = rng.range(-d.size / 2.0, kHeight + d.size / 2.0);
                d.rotation = rng.range(0, 360);
                d.scale = rng.range(0.5, 2.0);
            } else {
                // Whole-number positions keep these sprites on the pixel grid, and drawPixmanFrame
                // depends on that when it casts them to int. The range leaves about half of the
                // sprite's width and height or more inside the frame.
                d.x = rng.irange(-d.size / 2, kWidth - d.size / 2);
                d.y = rng.irange(-d.size / 2, kHeight - d.size / 2);
                d.rotation = 0;
                d.scale = 1;
            }
            // The straight bytes stay in the scene after the textures are made because toPixman
            // converts the same bytes later.
            sc->sprites.push_back(std::move(d));
        }
        sc->backgroundTexture = eng::Texture2D::createWithData(sc->background.data(), kWidth, kHeight);
        for (const SpriteDef& d : sc->sprites) {
            eng::Ref<eng::Texture2D> t = eng::Texture2D::createWithData(d.rgba.data(), d.size, d.size);
            sc->textures.push_back(t);
        }
        eng::drainAutoreleasePool();
        return sc;
    }();
    return *s;
}

// Quad-local (y up) to target points for a transformed sprite.
eng::Affine spriteTransform(const SpriteDef& d) {
    double r = -d.rotation * M_PI / 180.0;  // clockwise on screen
    double c = std::cos(r) * d.scale, s = std::sin(r) * d.scale;
    double half = d.size / 2.0;
    eng::Affine t;
    t.a = static_cast<float>(c);
    t.b = static_cast<float>(s);
    t.c = static_cast<float>(-s);
    t.d = static_cast<float>(c);
    // The offset puts the quad's centre (half, half) on (x, y). For size 100, scale 1 and a turn
    // of 90 degrees, c is 0 and s is -1, so tx = x - 50 and ty = y + 50: the bottom-left corner
    // lands at the top left.
    t.tx = static_cast<float>(d.x - (c * half - s * half));
    t.ty = static_cast<float>(d.y - (s * half + c * half));
    return t;
}

void drawFrame(eng::Renderer& r) {
    // The background goes first and the sprites follow in index order. drawPixmanFrame keeps the
    // same order, without which the two frames could not be compared.
    const Scene& sc = scene();
    r.beginFrame();
    r.drawTexturedQuad(sc.backgroundTexture.get(), eng::Rect(0, 0, kWidth, kHeight), eng::Size(kWidth, kHeight),
                       eng::Affine::identity());
    for (size_t i = 0; i < sc.sprites.size(); ++i) {
        const SpriteDef& d = sc.sprites[i];
        const float s = static_cast<float>(d.size);
        eng::Affine t = d.transformed ? spriteTransform(d)
                                      : eng::Affine::translation(static_cast<float>(d.x), static_cast<float>(d.y));
        r.drawTexturedQuad(sc.textures[i].get(), eng::Rect(0, 0, s, s), eng::Size(s, s), t);
    }
    r.endFrame();
}

void runRoomFrame(benchmark::State& state, int threads) {
    eng::Renderer r(kWidth, kHeight);
    r.setThreadCount(threads);
    drawFrame(r);  // warm-up: caches, pool threads
    for (auto _ : state) {
        drawFrame(r);
        benchmark::DoNotOptimize(r.getPixels());
    }
    // Counters are filled after the loop, so reading the statistics is not timed.
    state.counters["bands"] = r.getStats().bandsExecuted;
    state.counters["Mpixels"] = static_cast<double>(r.getStats().pixelsDrawn) / 1e6;
}

void BM_RoomFrame(benchmark::State& state) { runRoomFrame(state, 1); }
void BM_RoomFrameAllCores(benchmark::State& state) { runRoomFrame(state, 0); }
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// Wall-clock time is needed here because the library's default CPU time covers just the main
// thread and would leave out the work of the pool threads.
BENCHMARK(BM_RoomFrameAllCores)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

#ifdef LUMORA_HAVE_PIXMAN

// Premultiplied a8r8g8b8 copy of straight RGBA bytes.
std::vector<uint32_t> toPixman(const std::vector<uint8_t>& rgba) {
    std::vector<uint32_t> out(rgba.size() / 4);
    for (size_t k = 0; k < out.size(); ++k) {
        const uint8_t* p = &rgba[k * 4];
        uint32_t a = p[3];
        // Uses the engine's own mul8 instead of a second rounding rule. A red of 200 at alpha 128
        // becomes about 100.
        auto m = [a](uint32_t c) { return eng::raster::mul8(c, a); };
        // PIXMAN_a8r8g8b8 names the bits of a 32-bit value from the top, so red goes to bits 16 to
        // 23 and blue to the lowest byte.
        out[k] = (a << 24) | (m(p[0]) << 16) | (m(p[1]) << 8) | m(p[2]);
    }
    return out;
}

// The pixman images do not own their bits: images[i] reads pixels[i] and dst writes target, so
// those buffers must keep their storage as long as the images live. With the background at index
// 0, sprite i is images[i + 1].
struct PixmanScene {
    std::vector<std::vector<uint32_t>> pixels;  // [0] background
    std::vector<pixman_image_t*> images;
    std::vector<uint32_t> target;
    pixman_image_t* dst = nullptr;
};

PixmanScene& pixmanScene() {
    static PixmanScene* ps = [] {
        auto* p = new PixmanScene;
        const Scene& sc = scene();
        p->pixels.push_back(toPixman(sc.background));
        for (const SpriteDef& d : sc.sprites) p->pixels.push_back(toPixman(d.rgba));
        for (size_t i = 0; i < p->pixels.size(); ++i) {
            int size = i == 0 ? 0 : sc.sprites[i - 1].size;
            int w = i == 0 ? kWidth : size, h = i == 0 ? kHeight : size;
            // The row stride is given in bytes, hence w * 4.
            p->images.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, p->pixels[i].data(), w * 4));
        }
        for (size_t i = 1; i < p->images.size(); ++i) {
            const SpriteDef& d = sc.sprites[i - 1];
            // Sprites drawn 1:1 keep pixman's default identity transform and are placed by
            // destination offset alone.
            if (!d.transformed) continue;
            // Device (y down) -> texel: invert local -> device.
            eng::Affine t = spriteTransform(d);
            // Negating b and d and subtracting ty from the height turns the y-up transform into
            // one for rows counted from the top.
            double a = t.a, b = -t.b, c = t.c, dd = -t.d, tx = t.tx, ty = kHeight - t.ty;
            // device = [a c; b dd] * local + (tx, ty); texel = (lx, size - ly).
            double det = a * dd - b * c;
            double ia = dd / det, ic = -c / det, ib = -b / det, id = a / det;
            double itx = -(ia * tx + ic * ty), ity = -(ib * tx + id * ty);
            pixman_transform_t m;
            // Pixman wants the mapping from target to source. For size 100, scale 2, no turn and
            // centre (300, 500), the rows are (0.5, 0, -100) and (0, 0.5, -212). Target pixel
            // corner (200, 424), the sprite's top left, then gives texel (0, 0).
            m.matrix[0][0] = pixman_double_to_fixed(ia);
            m.matrix[0][1] = pixman_double_to_fixed(ic);
            m.matrix[0][2] = pixman_double_to_fixed(itx);
            // The second row is negated and taken from the size because image rows run down while
            // local y runs up.
            m.matrix[1][0] = pixman_double_to_fixed(-ib);
            m.matrix[1][1] = pixman_double_to_fixed(-id);
            m.matrix[1][2] = pixman_double_to_fixed(d.size - ity);
            m.matrix[2][0] = 0;
            m.matrix[2][1] = 0;
            m.matrix[2][2] = pixman_fixed_1;
            pixman_image_set_transform(p->images[i], &m);
            pixman_image_set_filter(p->images[i], PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
        p->target.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        p->dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, p->target.data(), kWidth * 4);
        return p;
    }();
    return *ps;
}

void drawPixmanFrame(PixmanScene& p) {
    const Scene& sc = scene();
    // SRC overwrites the whole target, so nothing of the previous frame remains and no clear is
    // needed.
    pixman_image_composite32(PIXMAN_OP_SRC, p.images[0], nullptr, p.dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    for (size_t i = 0; i < sc.sprites.size(); ++i) {
        const SpriteDef& d = sc.sprites[i];
        pixman_image_t* src = p.images[i + 1];
        if (!d.transformed) {
            // Turns the bottom-left corner into the top row: y = 100 with size 64 gives 1024 - 100
            // - 64 = 860. Parts beyond the target are clipped by pixman.
            int x = static_cast<int>(d.x), y = kHeight - static_cast<int>(d.y) - d.size;
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, p.dst, 0, 0, 0, 0, x, y, d.size, d.size);
            continue;
        }
        // Composites just the bounding box of the turned quad. Box pixels outside the sprite read
        // as transparent under pixman's default repeat mode and leave the target as it is.
        eng::Rect box = spriteTransform(d).applyRect(eng::Rect(0, 0, static_cast<float>(d.size),
                                                               static_cast<float>(d.size)));
        int x0 = static_cast<int>(std::floor(box.getMinX())), x1 = static_cast<int>(std::ceil(box.getMaxX()));
        int y0 = kHeight - static_cast<int>(std::ceil(box.getMaxY()));
        int y1 = kHeight - static_cast<int>(std::floor(box.getMinY()));
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, kWidth);
        y1 = std::min(y1, kHeight);
        // A sprite wholly outside gives an inverted range. Size 200 at scale 0.5, unturned and
        // centred at x = -100, spans -150 to -50, so x0 = 0 and x1 = -50.
        if (x0 >= x1 || y0 >= y1) continue;
        // Source origin = destination origin: the transform takes target pixels.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, p.dst, x0, y0, 0, 0, x0, y0, x1 - x0, y1 - y0);
    }
}

struct FrameDifference {
    int maxDiff[4] = {0, 0, 0, 0};  // R, G, B, A
    // Counts a pixel once if any of its channels differs by more than 8.
    size_t over8 = 0;
};

// Largest per-channel difference between our frame and pixman's (computed
// once, printed once).
const FrameDifference& compareFrames() {
    static FrameDifference result;
    static bool done = false;
    // The benchmark function can be entered several times while the library settles on an
    // iteration count; later entries get the stored result without drawing or printing again.
    if (done) return result;
    done = true;
    eng::Renderer r(kWidth, kHeight);
    r.setThreadCount(1);
    drawFrame(r);
    PixmanScene& p = pixmanScene();
    drawPixmanFrame(p);
    const uint32_t* ours = r.getPixels();
    int* maxDiff = result.maxDiff;
    size_t& over8 = result.over8;
    for (size_t k = 0; k < p.target.size(); ++k) {
        uint32_t q = p.target[k];
        // The renderer keeps red in the lowest byte and pixman in bits 16 to 23, so pixman's
        // channels are reordered to R, G, B, A to match the shift by 8 * ch below.
        const int theirs[4] = {static_cast<int>((q >> 16) & 255), static_cast<int>((q >> 8) & 255),
                               static_cast<int>(q & 255), static_cast<int>(q >> 24)};
        int worst = 0;
        for (int ch = 0; ch < 4; ++ch) {
            int diff = std::abs(static_cast<int>((ours[k] >> (8 * ch)) & 255) - theirs[ch]);
            maxDiff[ch] = std::max(maxDiff[ch], diff);
            worst = std::max(worst, diff);
        }
        if (worst > 8) ++over8;
    }
    std::fprintf(stderr,
                 "room frame vs pixman: largest difference R %d G %d B %d A %d; pixels off by more than 8: %zu of %zu "
                 "(%.3f%%)\n",
                 maxDiff[0], maxDiff[1], maxDiff[2], maxDiff[3], over8, p.target.size(),
                 100.0 * static_cast<double>(over8) / static_cast<double>(p.target.size()));
    return result;
}

void BM_RoomFramePixman(benchmark::State& state) {
    // The comparison and one warm-up frame come before the loop, which keeps building both scenes
    // out of the timing.
    const FrameDifference& diff = compareFrames();
    PixmanScene& p = pixmanScene();
    drawPixmanFrame(p);
    for (auto _ : state) {
        drawPixmanFrame(p);
        benchmark::DoNotOptimize(p.target.data());
    }
    state.counters["maxDiffR"] = diff.maxDiff[0];
    state.counters["maxDiffG"] = diff.maxDiff[1];
    state.counters["maxDiffB"] = diff.maxDiff[2];
    state.counters["maxDiffA"] = diff.maxDiff[3];
    state.counters["pixelsOff8"] = static_cast<double>(diff.over8);
}
BENCHMARK(BM_RoomFramePixman)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

#endif  // LUMORA_HAVE_PIXMAN

}  // namespace
