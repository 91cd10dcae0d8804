/*
 * Runs numbered tasks on the calling thread together with workers that are started when first
 * needed and then kept. A call publishes the function, context and task count under the mutex,
 * raises the generation and wakes the workers. Caller and helpers then draw task numbers from one
 * atomic counter until none remain. The call returns after each helper has checked in.
 */
#include "raster_thread_pool.h"

#include <algorithm>

namespace eng::raster {

RenderThreadPool& RenderThreadPool::instance() {
    // Never destroyed: a renderer flushed from a static destructor must still
    // find its pool. The idle workers simply end with the process.
    static RenderThreadPool* pool = new RenderThreadPool();
    return *pool;
}

int RenderThreadPool::hardwareThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;  // a page without shared memory has only its own thread
#endif
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
    static const int n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16);
    return n;
}

RenderThreadPool::~RenderThreadPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void RenderThreadPool::workerLoop(int index) {
    uint64_t seen = 0;
    for (;;) {
        TaskFn fn;
        void* context;
        int tasks;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The generation keeps a worker from joining the same call twice, and wakeups without
            // new work put it back to sleep.
            wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && index < helpers_); });
            if (stopping_) return;
            seen = generation_;
            fn = fn_;
            context = context_;
            tasks = tasks_;
        }
        for (int t = next_.fetch_add(1); t < tasks; t = next_.fetch_add(1)) fn(context, t);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0) finished_.notify_one();
        }
    }
}

void RenderThreadPool::run(int threads, int tasks, TaskFn fn, void* context) {
    const int helpers = std::min(threads, tasks) - 1;
    if (helpers <= 0) {
        for (int t = 0; t < tasks; ++t) fn(context, t);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (static_cast<int>(workers_.size()) < helpers) {
            int index = static_cast<int>(workers_.size());
            workers_.emplace_back([this, index] { workerLoop(index); });
        }
        fn_ = fn;
        context_ = context;
        tasks_ = tasks;
        helpers_ = helpers;
        busy_ = helpers;
        next_.store(0);
        ++generation_;
    }
    wake_.notify_all();
    for (int t = next_.fetch_add(1); t < tasks; t = next_.fetch_add(1)) fn(context, t);
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits even for helpers that got no task: one still drawing numbers could otherwise disturb
    // the next call's counter.
    finished_.wait(lock, [&] { return busy_ == 0; });
    helpers_ = 0;
}

}  // namespace eng::raster
