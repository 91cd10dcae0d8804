// The mini-games on the real content pack (build/content, or
// $LUMORA_CONTENT), one frame each at 768 x 1024 on one renderer thread
// (update, touch and drawing):
//  - BM_StonePuzzleSpinFrame: the solved stone being swiped round: the
//    finger circles the stone, the stone turns, the trail follows and the
//    swipe hint runs;
//  - BM_SeesawRideFrame: the seesaw riding with both riders (pushed again
//    whenever a ride ends).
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
#include "neighborhood/UI_qiaoqiaoban.h"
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

}  // namespace
