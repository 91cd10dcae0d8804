// BM_WindowFrame/<house>/<reuse>: one frame of a house as the desktop window
// and the browser show it by default: 720 x 1280, so the whole game is drawn
// stretched by 1.25 and nothing is a 1:1 copy. The frame starts from a clear,
// as the hosts' frames do; with reuse 1 the renderer redraws only what
// changed since the last frame (the hosts' setting), with 0 all of it. One
// renderer thread, the room's busiest ordinary state (room_states.cpp).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "shell/HouseTable.h"
#include "game_bench_support.h"
#include "room_states.h"

namespace {

constexpr int kWindowWidth = 720, kWindowHeight = 1280;

void windowFrame(benchmark::State& state, int house, bool reuse) {
    bench::setWindowSize(eng::Size(kWindowWidth, kWindowHeight));
    bench::BusyRoom room = bench::busiestState(house);
    bench::setWindowSize(eng::Size());
    if (!room.ok()) {
        state.SkipWithError(room.error.c_str());
        return;
    }
    eng::Renderer renderer(kWindowWidth, kWindowHeight);
    renderer.setThreadCount(1);
    renderer.setReuseUnchanged(reuse);
    eng::Director* director = eng::Director::getInstance();
    int64_t redrawn = 0, drawn = 0;
    for (auto _ : state) {
        room.eachFrame();
        director->mainLoop(bench::kStep);
        renderer.beginFrame();
        renderer.clear(eng::Color4B(0, 0, 0, 255));
        director->drawScene(renderer);
        renderer.endFrame();
        redrawn += renderer.getStats().pixelsRedrawn;
        drawn += renderer.getStats().pixelsDrawn;
    }
    room.finish();
    state.SetLabel(bench::busiestStateName(house));
    // The share of the window drawn again each frame.
    state.counters["redrawn"] =
        static_cast<double>(redrawn) / (static_cast<double>(state.iterations()) * kWindowWidth * kWindowHeight);
    // Pixels written by draws per pixel redrawn: the layers over each other.
    state.counters["depth"] = redrawn ? static_cast<double>(drawn) / static_cast<double>(redrawn) : 0;
    director->reset();
}

[[maybe_unused]] const bool registered = [] {
    for (int i = 0; i < kAllHouseCount; ++i) {
        const int house = kAllHouses[i];
        for (int reuse = 0; reuse < 2; ++reuse)
            benchmark::RegisterBenchmark(
                ("BM_WindowFrame/" + std::to_string(house) + "/" + std::to_string(reuse)).c_str(),
                [house, reuse](benchmark::State& s) { windowFrame(s, house, reuse != 0); })
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
