// One frame of the engine's update with many animated nodes: the cost of the
// scheduler, the action manager and the actions themselves (no drawing).
#include <benchmark/benchmark.h>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

namespace {

using namespace eng;

// 5,000 nodes, each running a sequence of moves, fades, scales, rotations,
// a jump, a tint and a callback, repeated for ever so every frame is alike.
void BM_NodeUpdate5000(benchmark::State& state) {
    Director* d = Director::getInstance();
    d->reset();
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    Layer* layer = Layer::create();
    scene->addChild(layer);
    Random& rng = d->random();
    int calls = 0;
    for (int i = 0; i < 5000; ++i) {
        Node* n = Node::create();
        n->setPosition(rng.randomReal(0, 768), rng.randomReal(0, 1024));
        layer->addChild(n, i % 7);
        auto* move = MoveBy::create(0.4f + 0.001f * (i % 50), {30, -10});
        n->runAction(RepeatForever::create(Sequence::create(
            EaseSineInOut::create(move), move->reverse(), Spawn::create(FadeTo::create(0.3f, 120), ScaleBy::create(0.3f, 1.2f)),
            JumpBy::create(0.5f, {0, 0}, 20, 2), RotateBy::create(0.25f, 45), TintTo::create(0.2f, 200, 180, 160),
            Spawn::create(FadeTo::create(0.3f, 255), ScaleTo::create(0.3f, 1.0f)), CallFunc::create([&calls] { ++calls; }),
            nullptr)));
    }
    // Skip the first frames (start-up of every action).
    for (int i = 0; i < 10; ++i) d->mainLoop(1.0f / 60);
    for (auto _ : state) d->mainLoop(1.0f / 60);
    state.counters["nodes"] = 5000;
    benchmark::DoNotOptimize(calls);
    d->reset();
}
BENCHMARK(BM_NodeUpdate5000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
