// Kernel sets chosen by CPU features.
#include "engine/render/raster_kernels.h"

namespace eng::raster {

const Kernels& sse2Kernels() { return scalarKernels(); }
const Kernels* avx2Kernels() { return nullptr; }

}  // namespace eng::raster
