/*
 * Runs the engine frame by frame on a clock that is just the frame count times the step.
 * advance(), advanceFrames() and stepUntil() all go through stepFrame(), which delivers due
 * scripted input, runs the Director once and then calls the frame callback. Touches and keys,
 * scripted or direct, end in the Director's event dispatcher. The screenshot renderer is shared by
 * the whole process, while the script, the carried time and the frame count belong to one host.
 */
#include "headless/headless_host.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/screenshot.h"
#include "engine/scene/director.h"

namespace eng {
namespace {

HeadlessHost::FrameRenderer& rendererSlot() {
    // Allocated once and never deleted, so the hook stays usable while other statics are destroyed
    // at exit.
    static auto* r = new HeadlessHost::FrameRenderer();
    return *r;
}

EventDispatcher& dispatcher() { return *Director::getInstance()->getEventDispatcher(); }

}  // namespace

HeadlessHost::FrameRenderer HeadlessHost::setFrameRenderer(FrameRenderer renderer) {
    FrameRenderer previous = std::move(rendererSlot());
    rendererSlot() = std::move(renderer);
    return previous;
}
bool HeadlessHost::hasFrameRenderer() { return static_cast<bool>(rendererSlot()); }

HeadlessHost::HeadlessHost(const HeadlessConfig& config) : config_(config) {
    // Written as a negation so that NaN, which fails every ordered comparison, takes the fallback
    // too.
    if (!(config_.step > 0)) {
        ENG_WARN("headless", "step %g is not positive; using 1/60 s", config_.step);
        config_.step = 1.0 / 60.0;
    }
    Director::getInstance()->setWinSize(config_.winSize);
    // Screenshots draw with the engine's renderer unless someone installed another.
    if (!hasFrameRenderer()) setFrameRenderer([](const std::string& path) { return eng::saveScreenshot(path); });
}

void HeadlessHost::stepFrame() {
    const double start = getTime();
    // Due input goes first, as a real host delivers events between frames.
    size_t due = 0;
    while (due < script_.size() && script_[due].at <= start + 1e-9) ++due;
    if (due) {
        // Due input leaves script_ before any of it is dispatched, because a handler may call
        // scheduleInput() and change the vector. Whatever it schedules waits for a later frame,
        // even if its time has already come.
        std::vector<ScriptedInput> now(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(due));
        script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(due));
        for (const ScriptedInput& in : now) dispatch(in);
    }
    Director::getInstance()->mainLoop(static_cast<float>(config_.step));
    // Counted after mainLoop, so getTime() still gives the frame's start time while the frame
    // runs.
    ++frames_;
    if (frameCallback_) frameCallback_(frames_);
}

void HeadlessHost::advance(double seconds) {
    ENG_FAIL_IF(!(seconds >= 0), , "advance(%g): time only goes forward", seconds);
    carry_ += seconds;
    // A tiny tolerance so that 4.0 s is 240 frames despite rounding.
    const double step = config_.step;
    while (carry_ >= step - 1e-9) {
        carry_ -= step;
        stepFrame();
    }
    // The tolerance can leave carry_ a hair below zero; clearing it keeps that error from building
    // up over many calls.
    if (carry_ < 0) carry_ = 0;
}

void HeadlessHost::advanceFrames(int frames) {
    for (int i = 0; i < frames; ++i) stepFrame();
}

bool HeadlessHost::stepUntil(const std::function<bool()>& done, double timeout) {
    const double end = getTime() + timeout;
    while (!done()) {
        // done() is asked before the clock, so a condition met by the last frame still counts, and
        // a zero timeout runs no frame.
        if (getTime() >= end) return false;
        stepFrame();
    }
    return true;
}

void HeadlessHost::touchBegan(int id, const Vec2& p) { dispatcher().dispatchTouchBegan(id, p); }
void HeadlessHost::touchMoved(int id, const Vec2& p) { dispatcher().dispatchTouchMoved(id, p); }
void HeadlessHost::touchEnded(int id, const Vec2& p) { dispatcher().dispatchTouchEnded(id, p); }
void HeadlessHost::touchCancelled(int id, const Vec2& p) { dispatcher().dispatchTouchCancelled(id, p); }
void HeadlessHost::key(KeyCode code, bool pressed) { dispatcher().dispatchKey(code, pressed); }

void HeadlessHost::scheduleInput(const ScriptedInput& input) {
    // upper_bound lands behind entries of the same time, so a press and a release both scheduled
    // for 1.0 s keep their order.
    auto it = std::upper_bound(script_.begin(), script_.end(), input.at,
                               [](double at, const ScriptedInput& s) { return at < s.at; });
    script_.insert(it, input);
}

void HeadlessHost::dispatch(const ScriptedInput& in) {
    using K = ScriptedInput::Kind;
    switch (in.kind) {
        case K::TouchBegan: touchBegan(in.touchId, in.point); break;
        case K::TouchMoved: touchMoved(in.touchId, in.point); break;
        case K::TouchEnded: touchEnded(in.touchId, in.point); break;
        case K::TouchCancelled: touchCancelled(in.touchId, in.point); break;
        case K::KeyPressed: key(in.key, true); break;
        case K::KeyReleased: key(in.key, false); break;
    }
}

bool HeadlessHost::saveScreenshot(const std::string& pngPath) {
    ENG_FAIL_IF(!hasFrameRenderer(), false, "no frame renderer installed; cannot write '%s'", pngPath.c_str());
    return rendererSlot()(pngPath);
}

}  // namespace eng
