// One painting tick on a 512 x 512 face with radius-30 circle stamps spread
// over it (some past its edges), including the face sprite's refresh: 100
// copy stamps, 50 cover stamps (one tick's budget each), and the literal
// per-pixel reference on the same stamps with a whole new texture per tick.
// Each benchmark first checks that the fast tick gives the reference's
// bytes and that the sprite shows exactly the face image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "painting/DrawImageManager.h"
#include "painting/PaintReference.h"

namespace {

constexpr int kFaceSide = 512;
constexpr int kRadius = 30;

uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

eng::Ref<eng::Image> patternImage(uint32_t seed) {
    eng::Ref<eng::Image> image = eng::Image::create(kFaceSide, kFaceSide);
    for (auto& b : image->pixels()) b = static_cast<uint8_t>(nextRandom(seed));
    return image;
}

std::vector<eng::Vec2> stampPoints(size_t count) {
    uint32_t seed = 12345;
    std::vector<eng::Vec2> points;
    for (size_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(nextRandom(seed) % 55200) / 100.0f - 20.0f;
        const float y = static_cast<float>(nextRandom(seed) % 55200) / 100.0f - 20.0f;
        points.emplace_back(x, y);
    }
    return points;
}

size_t budgetOf(DRAWTYPE type) { return PaintReference::budget(type); }

// The painting engine with one stroke set up on a sprite.
struct FastTick {
    eng::Ref<eng::Image> face = patternImage(1);
    eng::Ref<eng::Image> draw = patternImage(2);
    eng::Ref<eng::Sprite> sprite;
    eng::Ref<DrawImageManager> manager = DrawImageManager::create();
    std::vector<eng::Vec2> points;

    explicit FastTick(DRAWTYPE type) : points(stampPoints(budgetOf(type))) {
        sprite = eng::Sprite::createWithTexture(eng::Texture2D::createWithImage(*face));
        manager->setSprite(sprite.get());
        manager->setDrawType(type);
        manager->setRadius(kRadius);
        manager->setIsAuto(true);
        manager->setInitImage(face.get());
        manager->setDrawImage(draw.get());
    }
    void tick() {
        for (const eng::Vec2& p : points) manager->decodePointVector(p);
        manager->update(0.05f);
        eng::drainAutoreleasePool();
    }
};

// The rules as written: every pixel of every box, a new texture each tick.
struct ReferenceTick {
    DRAWTYPE type;
    eng::Ref<eng::Image> face = patternImage(1);
    eng::Ref<eng::Image> draw = patternImage(2);
    eng::Ref<eng::Sprite> sprite;
    std::vector<eng::Vec2> points;

    explicit ReferenceTick(DRAWTYPE t) : type(t), points(stampPoints(budgetOf(t))) {
        sprite = eng::Sprite::createWithTexture(eng::Texture2D::createWithImage(*face));
    }
    void tick() {
        std::vector<DrawRect> rects;
        rects.reserve(points.size());
        for (const eng::Vec2& p : points) rects.push_back(PaintReference::circleStamp(p.x, p.y, kRadius));
        PaintView init = PaintView::of(face.get());
        if (PaintReference::paint(type, init, PaintView::of(draw.get()), nullptr, kRadius, rects.data(), rects.size())) {
            sprite->setTexture(eng::Texture2D::createWithImage(*face));
        }
        eng::drainAutoreleasePool();
    }
};

bool showsFace(eng::Sprite* sprite, const eng::Image& face) {
    eng::Ref<eng::Texture2D> expected = eng::Texture2D::createWithImage(face);
    const eng::Texture2D* shown = sprite->getTexture();
    if (!shown || shown->getPixelsWide() != face.getWidth() || shown->getPixelsHigh() != face.getHeight()) return false;
    const size_t n = static_cast<size_t>(face.getWidth()) * face.getHeight();
    return std::equal(shown->premultipliedPixels(), shown->premultipliedPixels() + n, expected->premultipliedPixels());
}

// Three ticks of each (the first builds the sprite's texture, the others
// refresh it in place): identical faces, and the sprite shows the face.
const char* verify(DRAWTYPE type) {
    FastTick fast(type);
    ReferenceTick ref(type);
    for (int i = 0; i < 3; ++i) {
        fast.tick();
        ref.tick();
        if (fast.face->pixels() != ref.face->pixels()) return "fast tick and reference differ";
        if (!showsFace(fast.sprite.get(), *fast.face)) return "sprite does not show the face image";
        if (!showsFace(ref.sprite.get(), *ref.face)) return "reference sprite does not show the face image";
    }
    return nullptr;
}

void runFast(benchmark::State& state, DRAWTYPE type) {
    if (const char* why = verify(type)) {
        state.SkipWithError(why);
        return;
    }
    FastTick fast(type);
    fast.tick();  // the texture is built once per stroke, not per tick
    for (auto _ : state) {
        fast.tick();
        benchmark::DoNotOptimize(fast.face->getData());
    }
    state.counters["stamps"] = static_cast<double>(fast.points.size());
}

void BM_PaintTickCopy(benchmark::State& state) { runFast(state, DRAW_COPY); }
void BM_PaintTickCover(benchmark::State& state) { runFast(state, DRAW_COVER); }

void BM_PaintTickReference(benchmark::State& state, DRAWTYPE type) {
    if (const char* why = verify(type)) {
        state.SkipWithError(why);
        return;
    }
    ReferenceTick ref(type);
    for (auto _ : state) {
        ref.tick();
        benchmark::DoNotOptimize(ref.face->getData());
    }
    state.counters["stamps"] = static_cast<double>(ref.points.size());
}

}  // namespace

BENCHMARK(BM_PaintTickCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTickCover)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaintTickReference, copy, DRAW_COPY)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaintTickReference, cover, DRAW_COVER)->Unit(benchmark::kMicrosecond);
