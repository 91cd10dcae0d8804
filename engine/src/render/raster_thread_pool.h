// A small fixed pool of render workers. run() hands out task indices to the
// calling thread and up to threads-1 workers and returns when all are done.
// Only the renderer uses it, from the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace eng::raster {

class RenderThreadPool {
public:
    using TaskFn = void (*)(void* context, int task);

    static RenderThreadPool& instance();
    ~RenderThreadPool();

    // Hardware threads available to rendering (at least 1, at most 16).
    static int hardwareThreads();

    // Runs fn(context, t) for t in [0, tasks) on `threads` threads in total
    // (the caller included), spawning workers on first need.
    void run(int threads, int tasks, TaskFn fn, void* context);

private:
    RenderThreadPool() = default;
    void workerLoop(int index);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    uint64_t generation_ = 0;  // bumped per job
    bool stopping_ = false;
    // The current job (valid while busy_ > 0).
    TaskFn fn_ = nullptr;
    void* context_ = nullptr;
    int tasks_ = 0;
    int helpers_ = 0;  // workers with index < helpers_ take part
    int busy_ = 0;     // helpers not yet done with this job
    std::atomic<int> next_{0};
};

}  // namespace eng::raster
