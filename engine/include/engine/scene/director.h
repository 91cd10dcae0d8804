// The Director: the one object that runs the frame loop.
//
// A frame (mainLoop(dt)), in this order:
//   1. the run-on-main-thread queue (work posted by other threads);
//   2. the Scheduler: actions, then per-frame updates and timers;
//   3. a scene replace requested during the frame;
//   4. the autorelease pool drains.
// Input is not part of the frame: hosts dispatch touches and keys through
// getEventDispatcher() before calling mainLoop. Drawing is separate too:
// drawScene(renderer) walks the running scene.
//
// Main thread only, except runOnMainThread().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"

namespace eng {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

class Director {
public:
    static constexpr float kDefaultWidth = 768;
    static constexpr float kDefaultHeight = 1024;

    // Created on first use, never destroyed (nodes may die during static
    // teardown and still unregister themselves).
    static Director* getInstance();

    // Window size in points (default 768 x 1024).
    const Size& getWinSize() const { return winSize_; }
    void setWinSize(const Size& size);
    // The whole window is visible: same as the window size, origin (0,0).
    Size getVisibleSize() const { return winSize_; }
    Vec2 getVisibleOrigin() const { return {}; }

    // Starts `scene` at once (it enters the stage now). With a scene already
    // running this acts as replaceScene (with a warning).
    void runWithScene(Scene* scene);
    // The switch happens at the end of the current frame (after updates);
    // until then getRunningScene() is the old scene. A second request in the
    // same frame wins over the first.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    // The scene waiting to replace the running one at frame end, or null.
    Scene* getNextScene() const { return next_.get(); }

    // Seconds between frames that the host should aim for (default 1/60).
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    // While stopped, mainLoop still runs the main-thread queue but no
    // actions, updates or timers: the game's clock stands still.
    void stopAnimation() { animationPaused_ = true; }
    void startAnimation() { animationPaused_ = false; }
    bool isAnimationPaused() const { return animationPaused_; }

    // Subsystems with caches (textures, frames, sounds) register here; the
    // callbacks run in registration order. Returns an id for removal.
    int addPurgeCallback(std::function<void()> callback);
    void removePurgeCallback(int id);
    void purgeCachedData();

    // One frame of `dt` seconds (see the top of this file).
    void mainLoop(float dt);
    // Draws the running scene; `base` maps world points to target pixels.
    void drawScene(Renderer& renderer);
    void drawScene(Renderer& renderer, const Affine& base);

    // Any thread may post; the work runs at the start of the next frame, in
    // posting order, on the main thread.
    void runOnMainThread(std::function<void()> work);
    size_t pendingMainThreadWork() const;

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }
    // The engine's seedable generator; all game randomness comes from here.
    Random& random() { return random_; }

    // Frames run and virtual seconds elapsed since start (or the last reset).
    uint64_t getTotalFrames() const { return totalFrames_; }
    double getTotalTime() const { return totalTime_; }
    float getDeltaTime() const { return deltaTime_; }

    // Back to the start state: ends the running scene (onExit, cleanup),
    // drops every action, schedule, listener, touch and queued work, drains
    // the pool, restores the window size, interval, seed 1 and a running
    // clock. Purge callbacks stay (caches register once per process). Tests
    // call it between cases.
    void reset();

private:
    Director();
    void applyNextScene();
    void endScene(Ref<Scene>& scene);

    Size winSize_{kDefaultWidth, kDefaultHeight};
    Ref<Scene> running_;
    Ref<Scene> next_;
    double animationInterval_ = 1.0 / 60.0;
    bool animationPaused_ = false;

    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    Random random_;

    struct PurgeCallback {
        int id;
        std::function<void()> callback;
    };
    std::vector<PurgeCallback> purgeCallbacks_;
    int nextPurgeId_ = 1;

    mutable std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;

    uint64_t totalFrames_ = 0;
    double totalTime_ = 0;
    float deltaTime_ = 0;
};

}  // namespace eng
