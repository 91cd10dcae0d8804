#include "raster_parallel.h"

namespace eng::raster {

int64_t executeParallel(const Renderer::Frame& frame, const Target& target, const Kernels& kernels, int /*threads*/,
                        int& bands) {
    thread_local BandScratch scratch;
    bands = 1;
    return executeBand(frame, target, 0, target.height, kernels, scratch);
}

}  // namespace eng::raster
