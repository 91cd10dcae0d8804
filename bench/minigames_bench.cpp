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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dialogue/UI_duihua.h"
#include "engine/core/file_utils.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/storage/key_value_store.h"
#include "framework/SpineNode.h"
#include "neighborhood/UI_pintu.h"
#include "bridge/NativeEntryPoints.h"
#include "neighborhood/StreetMediator.h"
#include "neighborhood/UI_qiaoqiaoban.h"
#include "neighborhood/UI_qiuqian.h"
#include "shell/GameScene.h"
#include "game_bench_support.h"

namespace {

using bench::frames;
using bench::touches;
using bench::kStep;
using bench::packDir;

// The room host in `house` on the real pack, with the room's opening
// dialogue taken away.
eng::Node* startRoom(int house) {
    eng::FileUtils::setSearchPaths({packDir()});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(house, false));
    director->mainLoop(kStep);
    GameScene* host = GameScene::gameScene.get();
    eng::Node* room = host ? host->getActivity() : nullptr;
    if (room) room->removeChildByTag(UI_duihua::kTag);
    for (int i = 0; i < 30; ++i) director->mainLoop(kStep);
    return room;
}

void drawFrame(eng::Renderer& renderer) {
    bench::stepAndDraw(renderer);
    benchmark::DoNotOptimize(renderer.getPixel(384, 600));
}

void BM_StonePuzzleSpinFrame(benchmark::State& state) {
    auto* puzzle = dynamic_cast<UI_pintu*>(startRoom(9));
    if (!puzzle || !puzzle->getStone()) {
        state.SkipWithError("no stone puzzle (no content pack?)");
        return;
    }
    for (int k = 1; k <= UI_pintu::kPieceCount; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "shitou%d_wanju_lin3", k);
        if (eng::Node* part = puzzle->getStone()->getChildByName(name)) part->setVisible(true);
        std::snprintf(name, sizeof name, "_shitou%d_wanju_lin3", k);
        if (eng::Node* part = puzzle->getStone()->getChildByName(name)) part->setVisible(true);
    }
    puzzle->rotationStart();
    const eng::Vec2 centre(384, 600);
    float angle = 0;
    auto finger = [&] { return centre + eng::Vec2(std::cos(angle), std::sin(angle)) * 150.0f; };
    touches().dispatchTouchBegan(0, finger());
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    for (auto _ : state) {
        angle -= 0.08f;
        touches().dispatchTouchMoved(0, finger());
        drawFrame(renderer);
    }
    touches().dispatchTouchEnded(0, finger());
    state.counters["stone_degrees"] = puzzle->getStone()->getRotation();
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_StonePuzzleSpinFrame)->Unit(benchmark::kMillisecond);

void BM_SeesawRideFrame(benchmark::State& state) {
    auto* seesaw = dynamic_cast<UI_qiaoqiaoban*>(startRoom(17));
    if (!seesaw || !seesaw->getSeesaw()) {
        state.SkipWithError("no seesaw (no content pack?)");
        return;
    }
    const eng::Vec2 plank = seesaw->getSeesaw()->convertToWorldSpace({250, -282});
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    int64_t rides = 0;
    for (auto _ : state) {
        if (!seesaw->isRiding()) {
            touches().dispatchTouchBegan(0, plank);
            touches().dispatchTouchMoved(0, plank - eng::Vec2(120, 0));
            touches().dispatchTouchEnded(0, plank - eng::Vec2(120, 0));
            rides += seesaw->isRiding() ? 1 : 0;
        }
        drawFrame(renderer);
    }
    state.counters["rides"] = static_cast<double>(rides);
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_SeesawRideFrame)->Unit(benchmark::kMillisecond);

void BM_SwingBreathFrame(benchmark::State& state) {
    UI_qiuqian::girlIndex = 1;  // chosen by button: no dialogue, controls at once
    auto* swing = dynamic_cast<UI_qiuqian*>(startRoom(11));
    if (!swing || !swing->getSwing()) {
        state.SkipWithError("no swing (no content pack?)");
        return;
    }
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    int64_t cycles = 0;
    bool was = false;
    for (auto _ : state) {
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 70);
        drawFrame(renderer);
        cycles += swing->isStarted() && !was ? 1 : 0;
        was = swing->isStarted();
    }
    Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
    state.counters["cycles"] = static_cast<double>(cycles);
    eng::Director::getInstance()->reset();
    UI_qiuqian::girlIndex = -1;
}
BENCHMARK(BM_SwingBreathFrame)->Unit(benchmark::kMillisecond);

void BM_StreetScrollFrame(benchmark::State& state) {
    auto* street = dynamic_cast<StreetMediator*>(startRoom(1));
    if (!street || !street->getTableView()) {
        state.SkipWithError("no street (no content pack?)");
        return;
    }
    frames(120);  // the reveal is over
    eng::Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    float x = 600, dx = -12;
    touches().dispatchTouchBegan(0, {x, 500});
    for (auto _ : state) {
        x += dx;
        if (x < 100 || x > 700) dx = -dx;
        touches().dispatchTouchMoved(0, {x, 500});
        drawFrame(renderer);
    }
    touches().dispatchTouchEnded(0, {x, 500});
    state.counters["offset"] = street->getTableView()->getContentOffset().x;
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_StreetScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
