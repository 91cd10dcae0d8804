// BM_HouseFrame/<house>: one frame of every house on the real content pack
// (build/content, or $LUMORA_CONTENT) at 768 x 1024: the update, the finger's
// move where the state has one, and the drawing on one renderer thread, in
// the room's busiest ordinary state (see room_states.cpp; the label names it).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "shell/HouseTable.h"
#include "game_bench_support.h"
#include "busy_frames.h"
#include "room_states.h"

namespace {

void houseFrame(benchmark::State& state, int house) {
    bench::BusyRoom room = bench::busiestState(house);
    if (!bench::runFrames(state, room)) return;
    state.SetLabel(bench::busiestStateName(house));
    eng::Director::getInstance()->reset();
}

[[maybe_unused]] const bool registered = [] {
    for (int i = 0; i < kAllHouseCount; ++i) {
        const int house = kAllHouses[i];
        benchmark::RegisterBenchmark(("BM_HouseFrame/" + std::to_string(house)).c_str(),
                                     [house](benchmark::State& s) { houseFrame(s, house); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
