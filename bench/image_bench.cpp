// PNG coding of a window-sized picture (the photo is one) and drawing a room
// full of sprites from a sheet, rotated frames included.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/render/png_codec.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace {

using namespace eng;

// A 768x1024 picture with smooth areas and edges, like a room capture.
std::vector<uint8_t> roomLikePicture() {
    std::vector<uint8_t> rgba(768 * 1024 * 4);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 768; ++x) {
            uint8_t* p = &rgba[size_t(y * 768 + x) * 4];
            const bool stripe = ((x / 48) + (y / 64)) % 3 == 0;
            p[0] = uint8_t(stripe ? 230 : x / 3), p[1] = uint8_t(y / 4), p[2] = uint8_t((x ^ y) & 0x3f), p[3] = 255;
        }
    return rgba;
}

void BM_PngEncode768x1024(benchmark::State& state) {
    const std::vector<uint8_t> rgba = roomLikePicture();
    std::vector<uint8_t> png;
    std::string error;
    for (auto _ : state) {
        encodePng(rgba.data(), 768, 1024, png, error);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_PngEncode768x1024)->Unit(benchmark::kMillisecond);

void BM_PngDecode768x1024(benchmark::State& state) {
    const std::vector<uint8_t> rgba = roomLikePicture();
    std::vector<uint8_t> png;
    std::string error;
    encodePng(rgba.data(), 768, 1024, png, error);
    DecodedPng decoded;
    for (auto _ : state) {
        decodePng(png.data(), png.size(), decoded, error);
        benchmark::DoNotOptimize(decoded.rgba.data());
    }
}
BENCHMARK(BM_PngDecode768x1024)->Unit(benchmark::kMillisecond);

// 400 sprites of 64x64 frames from one 512x512 sheet over a 768x1024 frame.
// range(0): renderer threads; range(1): 0 upright unscaled sprites of plain
// frames, 1 the same with rotated (stored turned) frames, 2 half rotated
// frames, every sprite turned and scaled.
void BM_DrawSprites400(benchmark::State& state) {
    const int mode = int(state.range(1));
    Director::getInstance()->reset();
    std::vector<uint8_t> sheet(512 * 512 * 4);
    for (size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = uint8_t(i >> 4), sheet[i + 1] = uint8_t(i >> 9), sheet[i + 2] = 120;
        sheet[i + 3] = uint8_t((i / 4) % 512 < 480 ? 255 : 0);
    }
    Ref<Texture2D> texture(Texture2D::createWithData(sheet.data(), 512, 512));
    Ref<Scene> scene(Scene::create());
    Random& rng = Director::getInstance()->random();
    for (int i = 0; i < 400; ++i) {
        const Rect rect(float((i % 8) * 64), float((i / 8 % 8) * 64), 64, 64);
        Sprite* sprite = Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(texture.get(), rect, mode == 1 || (mode == 2 && i % 2 == 1), Vec2(), Size(64, 64)));
        sprite->setPosition(float(int(rng.randomReal(0, 768))), float(int(rng.randomReal(0, 1024))));
        if (mode == 2) {
            sprite->setRotation(rng.randomReal(0, 360));
            sprite->setScale(rng.randomReal(0.8f, 1.6f));
        }
        scene->addChild(sprite);
    }
    Renderer renderer(768, 1024);
    renderer.setThreadCount(int(state.range(0)));
    for (auto _ : state) {
        renderer.beginFrame();
        renderer.clear(Color4B(0, 0, 0, 255));
        scene->visit(renderer, Affine::identity());
        renderer.flush();
    }
    state.counters["sprites"] = 400;
    Director::getInstance()->reset();
}
BENCHMARK(BM_DrawSprites400)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({4, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
