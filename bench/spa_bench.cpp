// The spa on the real content pack (build/content, or $LUMORA_CONTENT),
// 768 x 1024, one renderer thread:
//  - BM_SpaShowerFrame: one frame while the shower head sweeps over the
//    face: the touch move (the mud test, the water particles following the
//    nozzle, the clear-rule stamps), the painter's tick every third frame
//    with the mask layer's texture refresh, and the drawing of the whole
//    room with the water.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/file_utils.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/storage/key_value_store.h"
#include "makeover/MaskMediator.h"
#include "painting/DrawImageManager.h"
#include "shell/GameScene.h"
#include "state/GameData.h"
#include "game_bench_support.h"

namespace {

using bench::frames;
using bench::touches;
using bench::kStep;
using bench::packDir;

// The spa once its tools answer (opening dialogue already seen), showing
// page 2 (index 1), or null.
MaskMediator* startSpa() {
    eng::FileUtils::setSearchPaths({packDir()});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    GameData::discardInstance();
    GameData::getInstance()->setIsMaskDuihua(true);
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(4, false));
    for (int i = 0; i < 600; ++i) {
        MaskMediator* spa = MaskMediator::maskInstance.get();
        if (spa && spa->isTouchEnabled) break;
        frames(1);
    }
    MaskMediator* spa = MaskMediator::maskInstance.get();
    if (!spa) return nullptr;
    frames(20);
    touches().dispatchTouchBegan(0, {700, 30});
    frames(1);
    for (float x = 650; x >= 150; x -= 50) {
        touches().dispatchTouchMoved(0, {x, 30});
        frames(1);
    }
    touches().dispatchTouchEnded(0, {150, 30});
    frames(40);
    return spa->getCurrentPage() == 1 ? spa : nullptr;
}

// Lifts `tool`; the finger stays down.
void BM_SpaShowerFrame(benchmark::State& state) {
    MaskMediator* spa = startSpa();
    eng::Node* strip = MaskMediator::_node.get();
    eng::Node* page = strip ? strip->getChildByName("page2") : nullptr;
    eng::Node* sponge = page ? page->getChildByName("spone2_mask") : nullptr;
    eng::Node* shower = page ? page->getChildByName("shower2_mask") : nullptr;
    if (!spa || !sponge || !shower) {
        state.SkipWithError("no spa, sponge or shower head (no content pack?)");
        return;
    }
    // A mask on the face first, so that the shower has something to wash.
    if (!bench::liftTool(spa, sponge)) {
        state.SkipWithError("the sponge was not lifted");
        return;
    }
    for (int i = 0; i < 240; ++i) {
        float t = 0.1f * static_cast<float>(i);
        touches().dispatchTouchMoved(0, {384 + 140 * std::sin(t), 600 + 160 * std::sin(0.23f * t)});
        frames(1);
    }
    touches().dispatchTouchEnded(0, {384, 600});
    frames(60);
    if (!bench::liftTool(spa, shower)) {
        state.SkipWithError("the shower head was not lifted");
        return;
    }
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    float t = 0;
    for (auto _ : state) {
        // Across the face and back, down and up over the cheeks.
        t += 0.15f;
        touches().dispatchTouchMoved(0, {420 + 150 * std::sin(t), 560 + 90 * std::sin(0.7f * t)});
        bench::stepAndDraw(renderer);
        benchmark::DoNotOptimize(renderer.getPixel(384, 600));
    }
    touches().dispatchTouchEnded(0, {420, 560});
    state.counters["queued_stamps"] = static_cast<double>(DrawImageManager::getInstance()->getPendingRects().size());
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_SpaShowerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
