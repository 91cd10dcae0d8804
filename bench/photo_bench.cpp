// The shop and the photo on the real content pack (build/content, or
// $LUMORA_CONTENT) at 768 x 1024:
//  - BM_ShopFrame: one shop frame with a customer waiting under her bubble
//    (update and drawing, one renderer thread);
//  - BM_PhotoCapture: the photo's capture of the room host into its render
//    target (the HUD hidden and shown again);
//  - BM_PhotoWrite: the capture written as PNG to a file, as the first
//    save or e-mail press does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bridge/PrintScreenManager.h"
#include "engine/core/file_utils.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"
#include "neighborhood/UI_shop.h"
#include "shell/GameScene.h"
#include "game_bench_support.h"

namespace {

using bench::frames;
using bench::kStep;

// The shop with its first customer in and asking.
UI_shop* startShop() {
    eng::FileUtils::setSearchPaths({bench::packDir()});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(8, false));
    frames(180);  // the pan, the customer's walk, the bubble
    GameScene* host = GameScene::gameScene.get();
    auto* shop = host ? dynamic_cast<UI_shop*>(host->getActivity()) : nullptr;
    return shop && shop->isRequesting() ? shop : nullptr;
}

void BM_ShopFrame(benchmark::State& state) {
    if (!startShop()) {
        state.SkipWithError("no shop (no content pack?)");
        return;
    }
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    for (auto _ : state) {
        bench::stepAndDraw(renderer);
        benchmark::DoNotOptimize(renderer.getPixel(384, 600));
    }
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMillisecond);

void BM_PhotoCapture(benchmark::State& state) {
    if (!startShop()) {
        state.SkipWithError("no shop (no content pack?)");
        return;
    }
    PrintScreenManager* manager = PrintScreenManager::getInstance();
    for (auto _ : state) benchmark::DoNotOptimize(manager->printScreen());
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_PhotoCapture)->Unit(benchmark::kMillisecond);

void BM_PhotoWrite(benchmark::State& state) {
    eng::RenderTexture* capture = startShop() ? PrintScreenManager::getInstance()->printScreen() : nullptr;
    if (!capture) {
        state.SkipWithError("no shop (no content pack?)");
        return;
    }
    const std::string path = std::filesystem::temp_directory_path().string() + "/lumora_photo_bench_" +
                             std::to_string(::getpid()) + ".png";
    for (auto _ : state) benchmark::DoNotOptimize(capture->saveToFile(path));
    std::error_code ec;
    std::filesystem::remove(path, ec);
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_PhotoWrite)->Unit(benchmark::kMillisecond);

}  // namespace
