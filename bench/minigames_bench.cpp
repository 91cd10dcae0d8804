// The mini-games on the real content pack (build/content, or
// $LUMORA_CONTENT), one frame each at 768 x 1024 on one renderer thread
// (update, touch and drawing):
//  - BM_StonePuzzleSpinFrame: the solved stone being swiped round: the
//    finger circles the stone, the stone turns, the trail follows and the
//    swipe hint runs;
//  - BM_SeesawRideFrame: the seesaw riding with both riders (pushed again
//    whenever a ride ends);
//  - BM_SwingBreathFrame: the swing pushed by a steady breath in the top
//    band (the level read every frame, cycle after cycle, bars lit);
//  - BM_StreetScrollFrame: the street dragged to and fro across its three
//    houses with every decoration, the parallax and the clouds running.
#include <benchmark/benchmark.h>

#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "neighborhood/StreetMediator.h"
#include "neighborhood/UI_pintu.h"
#include "neighborhood/UI_qiaoqiaoban.h"
#include "neighborhood/UI_qiuqian.h"
#include "shell/GameScene.h"
#include "game_bench_support.h"
#include "busy_frames.h"
#include "room_states.h"

namespace {

void BM_StonePuzzleSpinFrame(benchmark::State& state) {
    bench::BusyRoom room = bench::stoneSpinning();
    if (!bench::runFrames(state, room)) return;
    if (auto* puzzle = dynamic_cast<UI_pintu*>(GameScene::gameScene->getActivity()); puzzle && puzzle->getStone())
        state.counters["stone_degrees"] = puzzle->getStone()->getRotation();
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_StonePuzzleSpinFrame)->Unit(benchmark::kMillisecond);

void BM_SeesawRideFrame(benchmark::State& state) {
    bench::BusyRoom room = bench::seesawRiding();
    int64_t rides = 0;
    auto* seesaw = dynamic_cast<UI_qiaoqiaoban*>(GameScene::gameScene.get() ? GameScene::gameScene->getActivity() : nullptr);
    const auto push = room.eachFrame;
    room.eachFrame = [&] {
        const bool wasRiding = seesaw && seesaw->isRiding();
        push();
        rides += seesaw && !wasRiding && seesaw->isRiding() ? 1 : 0;
    };
    if (!bench::runFrames(state, room)) return;
    state.counters["rides"] = static_cast<double>(rides);
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_SeesawRideFrame)->Unit(benchmark::kMillisecond);

void BM_SwingBreathFrame(benchmark::State& state) {
    bench::BusyRoom room = bench::swingBlowing();
    auto* swing = dynamic_cast<UI_qiuqian*>(GameScene::gameScene.get() ? GameScene::gameScene->getActivity() : nullptr);
    int64_t cycles = 0;
    bool was = false;
    const auto blow = room.eachFrame;
    room.eachFrame = [&] {
        const bool now = swing && swing->isStarted();  // after the last frame
        cycles += now && !was ? 1 : 0;
        was = now;
        blow();
    };
    if (!bench::runFrames(state, room)) return;
    state.counters["cycles"] = static_cast<double>(cycles);
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_SwingBreathFrame)->Unit(benchmark::kMillisecond);

void BM_StreetScrollFrame(benchmark::State& state) {
    bench::BusyRoom room = bench::streetScrolling();
    if (!bench::runFrames(state, room)) return;
    if (auto* street = dynamic_cast<StreetMediator*>(GameScene::gameScene->getActivity()))
        state.counters["offset"] = street->getTableView()->getContentOffset().x;
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_StreetScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
