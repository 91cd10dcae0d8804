// The makeup table on the real content pack (build/content, or
// $LUMORA_CONTENT), 768 x 1024, one renderer thread:
//  - BM_MakeupBlushFrame: one frame while a blush brush sweeps back and
//    forth over both cheeks: the touch move and its stamps, the painter's
//    tick (every third frame) with the layer's texture refresh, and the
//    drawing of the whole room.
#include <benchmark/benchmark.h>

#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "painting/DrawImageManager.h"
#include "game_bench_support.h"
#include "busy_frames.h"
#include "room_states.h"

namespace {

void BM_MakeupBlushFrame(benchmark::State& state) {
    bench::BusyRoom room = bench::makeupBlushing();
    if (!bench::runFrames(state, room)) return;
    state.counters["queued_stamps"] = static_cast<double>(DrawImageManager::getInstance()->getPendingRects().size());
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_MakeupBlushFrame)->Unit(benchmark::kMillisecond);

}  // namespace
