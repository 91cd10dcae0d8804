// Span kernels on warm data: texel fetches along a rotated row and the 1:1
// blend, for each kernel set.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render/raster_kernels.h"

namespace {

using eng::raster::Kernels;

const Kernels* kernelSet(int level) {
    switch (level) {
    case 0: return &eng::raster::scalarKernels();
    case 1: return &eng::raster::sse2Kernels();
    default: return eng::raster::avx2Kernels();
    }
}

struct SpanFixture {
    static constexpr int kSize = 256;
    std::vector<uint32_t> texels = std::vector<uint32_t>((kSize + 1) * kSize + 1);
    std::vector<uint32_t> out = std::vector<uint32_t>(256);
    SpanFixture() {
        for (size_t k = 0; k < texels.size(); ++k) texels[k] = static_cast<uint32_t>(k * 2654435761u) | 0xff000000u;
    }
    // A row crossing the texture at `degrees`, `count` pixels, one texel a step.
    eng::raster::SampleSpan span(double degrees, bool bilinear) const {
        eng::raster::SampleSpan s;
        s.texels = texels.data();
        s.stride = kSize;
        double r = degrees * M_PI / 180;
        s.du = static_cast<int32_t>(std::lround(std::cos(r) * 65536 * 0.9));
        s.dv = static_cast<int32_t>(std::lround(std::sin(r) * 65536 * 0.9));
        s.u = (kSize / 2) << 16;
        s.v = (kSize / 2) << 16;
        s.u -= s.du * 128;
        s.v -= s.dv * 128;
        s.minU = 0;
        s.minV = 0;
        s.maxU = bilinear ? (kSize - 1) << 16 : kSize - 1;
        s.maxV = bilinear ? (kSize - 1) << 16 : kSize - 1;
        return s;
    }
};

void BM_FetchBilinear(benchmark::State& state) {
    const Kernels* k = kernelSet(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("kernel set not supported on this CPU");
        return;
    }
    SpanFixture f;
    auto s = f.span(static_cast<double>(state.range(1)), true);
    for (auto _ : state) {
        k->fetchBilinear(f.out.data(), s, 256);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
    state.SetLabel(k->name);
}
BENCHMARK(BM_FetchBilinear)->ArgsProduct({{0, 1, 2}, {30, 90}});

void BM_BlendOver(benchmark::State& state) {
    const Kernels* k = kernelSet(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("kernel set not supported on this CPU");
        return;
    }
    std::vector<uint32_t> src(1024), dst(1024, 0xff336699u);
    for (size_t i = 0; i < src.size(); ++i) src[i] = (static_cast<uint32_t>(i % 256) << 24) | 0x00101010u * (i % 16);
    for (auto _ : state) {
        k->blendOver(dst.data(), src.data(), 1024);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    state.SetLabel(k->name);
}
BENCHMARK(BM_BlendOver)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
