/*
 * Holds the running scene and the services that nodes share, and drives them frame by frame.
 * mainLoop runs the work queued from other threads, updates the scheduler, swaps in a waiting
 * scene and then drains the autorelease pool, while drawScene only walks the scene tree. A
 * replaceScene made while a scene runs is parked in next_ until that point of the frame, so the
 * scene is not torn down under its own callbacks. Of this state, only the work queue is guarded by
 * the mutex.
 */
#include "engine/scene/director.h"

#include "engine/actions/action_manager.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/scene.h"
#include "engine/scheduler/scheduler.h"

namespace eng {

Director* Director::getInstance() {
    static Director* d = new Director();  // never destroyed, see header
    return d;
}

// The scheduler is handed the action manager, so actionManager_ must be declared ahead of
// scheduler_ in the class: members are initialised in declaration order.
Director::Director()
    : actionManager_(std::make_unique<ActionManager>()),
      scheduler_(std::make_unique<Scheduler>(actionManager_.get())),
      eventDispatcher_(std::make_unique<EventDispatcher>()) {}

void Director::setWinSize(const Size& size) {
    ENG_FAIL_IF(!(size.width > 0 && size.height > 0), , "window size %gx%g is not positive", size.width,
                size.height);
    winSize_ = size;
}

void Director::runWithScene(Scene* scene) {
    ENG_FAIL_IF(!scene, , "runWithScene with a null scene");
    if (running_) {
        ENG_WARN("Director", "runWithScene while a scene runs; replacing it at frame end instead");
        replaceScene(scene);
        return;
    }
    running_ = scene;
    scene->onEnter();
    // onEnter may have ended this scene, in which case the second callback no longer applies.
    if (running_ == scene) scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    ENG_FAIL_IF(!scene, , "replaceScene with a null scene");
    if (!running_) {
        runWithScene(scene);
        return;
    }
    next_ = scene;
}

void Director::endScene(Ref<Scene>& scene) {
    if (!scene) return;
    // The local reference keeps the scene alive through its own callbacks after the caller's
    // reference is cleared.
    Ref<Scene> old = scene;
    scene = nullptr;
    if (old->isRunning()) old->onExit();
    old->cleanup();
}

void Director::applyNextScene() {
    if (!next_) return;
    Ref<Scene> incoming = next_;
    // Cleared before any callback runs, so a replaceScene made in the incoming scene's onEnter
    // stays parked for the next frame.
    next_ = nullptr;
    if (incoming == running_.get()) return;
    endScene(running_);
    running_ = incoming;
    incoming->onEnter();
    if (running_ == incoming.get()) incoming->onEnterTransitionDidFinish();
}

void Director::setAnimationInterval(double seconds) {
    // Negated so that NaN is refused along with zero and negative values.
    ENG_FAIL_IF(!(seconds > 0), , "animation interval %g is not positive", seconds);
    animationInterval_ = seconds;
}

int Director::addPurgeCallback(std::function<void()> callback) {
    ENG_FAIL_IF(!callback, 0, "empty purge callback");
    purgeCallbacks_.push_back({nextPurgeId_, std::move(callback)});
    return nextPurgeId_++;
}

void Director::removePurgeCallback(int id) {
    for (auto it = purgeCallbacks_.begin(); it != purgeCallbacks_.end(); ++it) {
        if (it->id == id) {
            purgeCallbacks_.erase(it);
            return;
        }
    }
}

void Director::purgeCachedData() {
    // Copy: a callback may register or remove callbacks.
    std::vector<PurgeCallback> callbacks = purgeCallbacks_;
    for (PurgeCallback& p : callbacks) p.callback();
}

void Director::runOnMainThread(std::function<void()> work) {
    if (!work) return;
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(work));
}

size_t Director::pendingMainThreadWork() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return queue_.size();
}

void Director::mainLoop(float dt) {
    if (!(dt >= 0)) {
        ENG_WARN("Director", "mainLoop with dt %g; using 0", dt);
        dt = 0;
    }
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Swapping the queue out lets the work run without the lock: it may call runOnMainThread
        // without deadlocking, and what it adds waits for the next frame.
        work.swap(queue_);
    }
    for (auto& w : work) w();

    deltaTime_ = animationPaused_ ? 0 : dt;
    if (!animationPaused_) {
        scheduler_->update(dt);
        totalTime_ += dt;
    }
    applyNextScene();
    ++totalFrames_;
    drainAutoreleasePool();
}

void Director::drawScene(Renderer& renderer) { drawScene(renderer, Affine::identity()); }

void Director::drawScene(Renderer& renderer, const Affine& base) {
    if (running_) running_->visit(renderer, base);
}

void Director::reset() {
    eventDispatcher_->cancelAllTouches();
    next_ = nullptr;
    endScene(running_);
    // Emptied after the scene has ended, since its exit callbacks could still start actions or
    // schedules.
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    scheduler_->setTimeScale(1);
    eventDispatcher_->removeAllEventListeners();
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.clear();
    }
    drainAutoreleasePool();
    winSize_ = {kDefaultWidth, kDefaultHeight};
    animationInterval_ = 1.0 / 60.0;
    animationPaused_ = false;
    random_.setSeed(1);
    totalFrames_ = 0;
    totalTime_ = 0;
    deltaTime_ = 0;
}

}  // namespace eng
