// Picks the AVX2 kernels only when the CPU has them (the rest of the build
// is baseline x86-64, so SSE2 is always there).
#include "engine/render/raster_kernels.h"

namespace eng::raster {

const Kernels* avx2KernelsUnchecked();  // raster_avx2.cpp

const Kernels* avx2Kernels() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? avx2KernelsUnchecked() : nullptr;
#else
    return nullptr;
#endif
}

}  // namespace eng::raster
