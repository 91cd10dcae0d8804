// The measured-frame loop of the room benchmarks (Google Benchmark only; the
// room states themselves are shared with the browser page's benchmark).
#pragma once

#include <benchmark/benchmark.h>

#include "engine/render/renderer.h"
#include "game_bench_support.h"
#include "room_states.h"

namespace bench {

// Runs measured frames of `room` (its eachFrame, then one step and one draw
// at 768 x 1024 on one renderer thread) until the benchmark stops, then lifts
// the finger. False, with the benchmark skipped, when the room never reached
// its state. The director is left running for counters; reset it after.
inline bool runFrames(benchmark::State& state, BusyRoom& room) {
    if (!room.ok()) {
        state.SkipWithError(room.error.c_str());
        return false;
    }
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    for (auto _ : state) {
        room.eachFrame();
        stepAndDraw(renderer);
        benchmark::DoNotOptimize(renderer.getPixel(384, 512));
    }
    // What the last frame drew: pixels written, and the draws that wrote them.
    state.counters["pixels"] = static_cast<double>(renderer.getStats().pixelsDrawn);
    state.counters["draws"] = static_cast<double>(renderer.getStats().drawCommands);
    room.finish();
    return true;
}

}  // namespace bench
