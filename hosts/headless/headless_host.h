// The headless runtime: drives the Director on a virtual clock with a fixed
// step and no window. Tests, tours, screenshots and benchmarks use it.
//
//   HeadlessHost host;                     // 768 x 1024, 1/60 s steps
//   Director::getInstance()->runWithScene(scene);
//   host.touchBegan(0, {100, 200});        // delivered at once
//   host.advance(0.5);                     // 30 frames
//   host.touchEnded(0, {100, 200});
//
// Input given directly is dispatched at once, i.e. before the next frame, as
// a real host does between frames. scheduleInput() queues input for a
// virtual time; it is dispatched just before the first frame that starts at
// or after that time.
//
// Screenshots: the render module installs a FrameRenderer (a process-wide
// hook, so this host does not depend on rendering); saveScreenshot() calls it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/input/key_code.h"

namespace eng {

struct HeadlessConfig {
    Size winSize{768, 1024};
    double step = 1.0 / 60.0;  // seconds per frame
};

struct ScriptedInput {
    enum class Kind { TouchBegan, TouchMoved, TouchEnded, TouchCancelled, KeyPressed, KeyReleased };
    double at = 0;  // virtual seconds since the host started
    Kind kind = Kind::TouchBegan;
    int touchId = 0;
    Vec2 point;
    KeyCode key = KeyCode::None;
};

class HeadlessHost {
public:
    // Renders the running scene and writes it as a PNG to `pngPath`; returns
    // false (after logging why) on failure. Installed once by the render code.
    using FrameRenderer = std::function<bool(const std::string& pngPath)>;
    // Returns the renderer that was installed before (so a test can restore it).
    static FrameRenderer setFrameRenderer(FrameRenderer renderer);
    static bool hasFrameRenderer();

    // Called after every frame with the frame's index (from 1).
    using FrameCallback = std::function<void(uint64_t frame)>;

    // Sets the Director's window size. Does not reset the Director.
    explicit HeadlessHost(const HeadlessConfig& config = {});

    // One frame: due scripted input, then Director::mainLoop(step).
    void stepFrame();
    // Runs as many whole frames as fit in `seconds` (the remainder carries
    // to the next call, so advance(0.01) six times runs 3 or 4 frames and
    // advance(4.0) always runs 240).
    void advance(double seconds);
    void advanceFrames(int frames);
    // Steps frames until `done` holds (checked before each frame) or
    // `timeout` virtual seconds have passed; true when done.
    bool stepUntil(const std::function<bool()>& done, double timeout);

    double getTime() const { return static_cast<double>(frames_) * config_.step; }
    uint64_t getFrameCount() const { return frames_; }
    const HeadlessConfig& getConfig() const { return config_; }

    void touchBegan(int id, const Vec2& point);
    void touchMoved(int id, const Vec2& point);
    void touchEnded(int id, const Vec2& point);
    void touchCancelled(int id, const Vec2& point);
    void key(KeyCode code, bool pressed);

    void scheduleInput(const ScriptedInput& input);
    size_t pendingInputCount() const { return script_.size(); }

    void setFrameCallback(FrameCallback callback) { frameCallback_ = std::move(callback); }

    // Uses the installed FrameRenderer; without one logs a warning and
    // returns false.
    bool saveScreenshot(const std::string& pngPath);

private:
    void dispatch(const ScriptedInput& input);

    HeadlessConfig config_;
    uint64_t frames_ = 0;
    double carry_ = 0;
    std::vector<ScriptedInput> script_;  // sorted by time, stable
    FrameCallback frameCallback_;
};

}  // namespace eng
