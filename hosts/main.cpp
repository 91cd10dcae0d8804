// The `lumora` program. For now it only proves the engine runs:
//   lumora --headless [--seconds N]   runs a small demo scene on the virtual
//                                     clock and prints its state hash.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "headless/headless_host.h"
#include "headless/state_hash.h"

namespace {

int usage(FILE* out) {
    std::fprintf(out,
                 "usage: lumora --headless [--seconds N]\n"
                 "  --headless     run the demo scene without a window and print its state hash\n"
                 "  --seconds N    virtual seconds to run (default 3)\n");
    return out == stdout ? 0 : 2;
}

eng::Scene* buildDemoScene() {
    using namespace eng;
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    layer->setName("demo");
    scene->addChild(layer);
    Random& rng = Director::getInstance()->random();
    for (int i = 0; i < 12; ++i) {
        Node* n = Node::create();
        n->setName("dot" + std::to_string(i));
        n->setContentSize({20, 20});
        n->setAnchorPoint({0.5f, 0.5f});
        n->setPosition(rng.randomReal(0, 768), rng.randomReal(0, 1024));
        layer->addChild(n, rng.randomInt(-2, 2));
        auto* hop = JumpBy::create(0.6f, {rng.randomReal(-40, 40), 0}, 30, 1);
        n->runAction(RepeatForever::create(
            Sequence::create(EaseSineInOut::create(hop), hop->reverse(), RotateBy::create(0.3f, 90), nullptr)));
    }
    layer->scheduleOnce([layer](float) { layer->runAction(FadeTo::create(1.0f, 128)); }, 1.0f, "fade");
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    double seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (*end || !(seconds >= 0)) return usage(stderr);
        } else if (!std::strcmp(argv[i], "--help")) {
            return usage(stdout);
        } else {
            std::fprintf(stderr, "lumora: unknown option '%s'\n", argv[i]);
            return usage(stderr);
        }
    }
    if (!headless) return usage(stderr);

    eng::HeadlessHost host;
    eng::Director::getInstance()->runWithScene(buildDemoScene());
    host.advance(seconds);
    std::printf("frames=%llu time=%.3f hash=%016llx\n", static_cast<unsigned long long>(host.getFrameCount()),
                host.getTime(),
                static_cast<unsigned long long>(eng::hashSceneState(eng::Director::getInstance()->getRunningScene())));
    eng::Director::getInstance()->reset();
    return 0;
}
