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
#include "bench_scenes.h"
#include "game_bench_support.h"

namespace {

using bench::frames;
using bench::touches;
using bench::kStep;
using bench::packDir;

// Lifts the shower head over a masked face; the finger stays down.
void BM_SpaShowerFrame(benchmark::State& state) {
    std::string error;
    if (!bench::startSpaShower(packDir(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    float t = 0;
    for (auto _ : state) {
        bench::moveShower(t);
        bench::stepAndDraw(renderer);
        benchmark::DoNotOptimize(renderer.getPixel(384, 600));
    }
    touches().dispatchTouchEnded(0, {420, 560});
    state.counters["queued_stamps"] = static_cast<double>(DrawImageManager::getInstance()->getPendingRects().size());
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_SpaShowerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
