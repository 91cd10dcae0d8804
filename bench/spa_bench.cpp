// The spa on the real content pack (build/content, or $LUMORA_CONTENT),
// 768 x 1024, one renderer thread:
//  - BM_SpaShowerFrame: one frame while the shower head sweeps over the
//    face: the touch move (the mud test, the water particles following the
//    nozzle, the clear-rule stamps), the painter's tick every third frame
//    with the mask layer's texture refresh, and the drawing of the whole
//    room with the water.
#include <benchmark/benchmark.h>

#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "painting/DrawImageManager.h"
#include "game_bench_support.h"
#include "busy_frames.h"
#include "room_states.h"

namespace {

void BM_SpaShowerFrame(benchmark::State& state) {
    bench::BusyRoom room = bench::spaShowering();
    if (!bench::runFrames(state, room)) return;
    state.counters["queued_stamps"] = static_cast<double>(DrawImageManager::getInstance()->getPendingRects().size());
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_SpaShowerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
