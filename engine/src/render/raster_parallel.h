// Band splitting of a frame's execution over the render thread pool.
#pragma once

#include "raster_internal.h"

namespace eng::raster {

// Executes the whole frame. `threads` as Renderer::setThreadCount (0 = all
// cores). Sets `bands` to the number of bands run; returns pixels drawn.
int64_t executeParallel(const Renderer::Frame& frame, const Target& target, const Kernels& kernels, int threads,
                        int& bands);

}  // namespace eng::raster
