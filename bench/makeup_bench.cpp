// The makeup table on the real content pack (build/content, or
// $LUMORA_CONTENT), 768 x 1024, one renderer thread:
//  - BM_MakeupBlushFrame: one frame while a blush brush sweeps back and
//    forth over both cheeks: the touch move and its stamps, the painter's
//    tick (every third frame) with the layer's texture refresh, and the
//    drawing of the whole room.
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
#include "makeover/MakeUpMediator.h"
#include "painting/DrawImageManager.h"
#include "shell/GameScene.h"
#include "game_bench_support.h"

namespace {

using bench::frames;
using bench::touches;
using bench::kStep;
using bench::packDir;

// The makeup table once its tools answer, showing `page`, or null.
MakeUpMediator* startTable(int page) {
    eng::FileUtils::setSearchPaths({packDir()});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(3, false));
    for (int i = 0; i < 600; ++i) {
        MakeUpMediator* table = MakeUpMediator::makeupInstance.get();
        if (table && table->isTouchEnabled) break;
        frames(1);
    }
    MakeUpMediator* table = MakeUpMediator::makeupInstance.get();
    for (int turn = 0; table && turn < 12 && table->getCurrentPage() < page; ++turn) {
        touches().dispatchTouchBegan(0, {700, 15});
        frames(1);
        for (float x = 650; x >= 250; x -= 50) {
            touches().dispatchTouchMoved(0, {x, 15});
            frames(1);
        }
        touches().dispatchTouchEnded(0, {250, 15});
        frames(40);
    }
    return table && table->getCurrentPage() == page ? table : nullptr;
}

eng::Node* pageTool(MakeUpMediator* table, int page, const char* name) {
    eng::Node* pages = table->pageNode.get();
    eng::Node* p = pages ? pages->getChildByName("page" + std::to_string(page)) : nullptr;
    return p ? p->getChildByName(name) : nullptr;
}

// Lifts `tool`; the finger stays down.
void BM_MakeupBlushFrame(benchmark::State& state) {
    MakeUpMediator* table = startTable(7);
    eng::Node* brush = table ? pageTool(table, 7, "blush_brush1") : nullptr;
    if (!brush || !bench::liftTool(table, brush)) {
        state.SkipWithError("no makeup table or blush brush (no content pack?)");
        return;
    }
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    float t = 0;
    for (auto _ : state) {
        // Across both cheeks and back, a little up and down.
        t += 0.15f;
        touches().dispatchTouchMoved(0, {384 + 190 * std::sin(t), 470 + 20 * std::sin(3 * t)});
        bench::stepAndDraw(renderer);
        benchmark::DoNotOptimize(renderer.getPixel(300, 560));
    }
    touches().dispatchTouchEnded(0, {384, 470});
    state.counters["queued_stamps"] = static_cast<double>(DrawImageManager::getInstance()->getPendingRects().size());
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_MakeupBlushFrame)->Unit(benchmark::kMillisecond);

}  // namespace
