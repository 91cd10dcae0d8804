// The rooms on the real content pack (build/content, or $LUMORA_CONTENT):
//  - BM_HouseSwitch: one switch of the room host between the family tree
//    and a neighbour's hall (cover, take-down, rebuild of background,
//    overlay, activity and HUD refresh), frames included until it is done;
//  - BM_FamilyTreeFrame: one frame of the family tree with its window open
//    at 768 x 1024: the update (portraits, panorama decorations, the figure)
//    and the drawing on one renderer thread.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/file_utils.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/storage/key_value_store.h"
#include "neighborhood/UI_jiapu.h"
#include "shell/GameScene.h"
#include "shell/UpdateLayer.h"
#include "game_bench_support.h"
#include "busy_frames.h"
#include "room_states.h"

namespace {

using bench::frames;
using bench::kStep;
using bench::packDir;

// The room host in `house` on the real pack, built and settled.
bool startRooms(int house) {
    eng::FileUtils::setSearchPaths({packDir()});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(house, false));
    for (int i = 0; i < 120; ++i) director->mainLoop(kStep);
    return GameScene::gameScene.get() && GameScene::gameScene->getActivity();
}

void stepUntilBuilt(int house) {
    eng::Director* director = eng::Director::getInstance();
    for (int i = 0; i < 60; ++i) {
        director->mainLoop(kStep);
        GameScene* host = GameScene::gameScene.get();
        if (host && !host->isSwitching && GameScene::_houseIndex == house) return;
    }
}

void BM_HouseSwitch(benchmark::State& state) {
    if (!startRooms(15)) {
        state.SkipWithError("the rooms did not start (no content pack?)");
        return;
    }
    int to = 12;
    int64_t rebuilt = 0;
    for (auto _ : state) {
        eng::Node* before = GameScene::gameScene->getActivity();
        UpdateLayer::setLoading(to, 0);
        stepUntilBuilt(to);
        rebuilt += GameScene::gameScene->getActivity() != before ? 1 : 0;
        to = to == 12 ? 15 : 12;
    }
    // Every iteration must have rebuilt the room.
    state.counters["rebuilt"] = benchmark::Counter(static_cast<double>(rebuilt) / static_cast<double>(state.iterations()));
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_HouseSwitch)->Unit(benchmark::kMillisecond);

void BM_FamilyTreeFrame(benchmark::State& state) {
    bench::BusyRoom room = bench::familyTreeWindowOpen();
    if (!bench::runFrames(state, room)) return;
    eng::Director::getInstance()->reset();
}
BENCHMARK(BM_FamilyTreeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
