#include "raster_parallel.h"

#include <algorithm>
#include <atomic>

#include "raster_thread_pool.h"

namespace eng::raster {
namespace {

// Bands below this height cost more in per-band set-up than they return.
constexpr int kMinBandRows = 16;
// Frames with less work than this run on the calling thread.
constexpr int64_t kMinParallelPixels = 64 * 1024;
// Each extra thread must have about this much to do (a few milliseconds of
// blending): every band walks every draw, so more threads than the work needs
// only repeat that walk.
constexpr int64_t kPixelsPerThread = 4 * 1024 * 1024;

struct BandJob {
    const Renderer::Frame* frame;
    const Target* target;
    const Kernels* kernels;
    int bandRows;
    std::atomic<int64_t> pixels{0};
};

void runBand(void* context, int band) {
    auto* job = static_cast<BandJob*>(context);
    thread_local BandScratch scratch;
    int r0 = band * job->bandRows;
    int r1 = std::min(job->target->height, r0 + job->bandRows);
    int64_t n = executeBand(*job->frame, *job->target, r0, r1, *job->kernels, scratch);
    job->pixels.fetch_add(n, std::memory_order_relaxed);
}

// Rough pixel work of the frame: the row-by-column extent of every draw.
int64_t estimateWork(const Renderer::Frame& frame) {
    int64_t work = 0;
    for (const Command& c : frame.commands)
        if (c.op == Op::Textured || c.op == Op::Solid || c.op == Op::Clear)
            work += static_cast<int64_t>(std::max(0, std::min(c.rowEnd, c.clip.y1) - std::max(c.rowBegin, c.clip.y0))) *
                    std::max(0, c.colEnd - c.colBegin);
    return work;
}

}  // namespace

int64_t executeParallel(const Renderer::Frame& frame, const Target& target, const Kernels& kernels, int threads,
                        int& bands) {
    // 0: as many threads as the work needs, up to every core.
    const bool sized = threads <= 0;
    if (sized) threads = RenderThreadPool::hardwareThreads();
    threads = std::min(threads, RenderThreadPool::hardwareThreads());
    const int64_t work = threads > 1 ? estimateWork(frame) : 0;
    if (sized) threads = static_cast<int>(std::min<int64_t>(threads, 1 + work / kPixelsPerThread));
    if (threads <= 1 || target.height < 2 * kMinBandRows || work < kMinParallelPixels) {
        thread_local BandScratch scratch;
        bands = 1;
        return executeBand(frame, target, 0, target.height, kernels, scratch);
    }
    // A few bands per thread so uneven rows even out.
    int bandCount = std::min(threads * 4, target.height / kMinBandRows);
    BandJob job;
    job.frame = &frame;
    job.target = &target;
    job.kernels = &kernels;
    job.bandRows = (target.height + bandCount - 1) / bandCount;
    bands = (target.height + job.bandRows - 1) / job.bandRows;
    RenderThreadPool::instance().run(threads, bands, runBand, &job);
    return job.pixels.load();
}

}  // namespace eng::raster
