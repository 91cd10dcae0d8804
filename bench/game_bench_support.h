// Shared set-up of the benchmarks that play the game on the content pack.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/input/event_dispatcher.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "framework/DropMediator.h"

namespace bench {

constexpr float kStep = 1.0f / 60.0f;

// The content pack: $LUMORA_CONTENT, else build/content beside build/bench.
inline std::string packDir() {
    if (const char* env = std::getenv("LUMORA_CONTENT"); env && *env) return env;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("build/content") : (exe.parent_path().parent_path() / "content").string();
}

// Runs `n` whole frames of the fixed step.
inline void frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::getInstance()->mainLoop(kStep);
}

// One frame as a player sees it: the step, then the running scene drawn.
inline void stepAndDraw(eng::Renderer& renderer) {
    eng::Director::getInstance()->mainLoop(kStep);
    renderer.beginFrame();
    eng::Director::getInstance()->drawScene(renderer);
    renderer.endFrame();
}

// Where the host's touches go in.
inline eng::EventDispatcher& touches() { return *eng::Director::getInstance()->getEventDispatcher(); }

// The world point at the middle of a node's content.
inline eng::Vec2 centreOf(eng::Node* n) {
    const eng::Size& s = n->getContentSize();
    return n->convertToWorldSpace({s.width / 2, s.height / 2});
}

// Touches `tool` and moves the finger up until the room lifts its floating
// copy; true when the room now drags that tool. The finger stays down.
inline bool liftTool(DropMediator* room, eng::Node* tool) {
    const eng::Vec2 at = centreOf(tool);
    touches().dispatchTouchBegan(0, at);
    frames(1);
    touches().dispatchTouchMoved(0, at + eng::Vec2(0, 30));
    frames(6);
    return room->getDropTargetNode() == tool;
}

}  // namespace bench
