// Span kernels on warm data: texel fetches along a rotated row and the 1:1
// blend, for each kernel set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/raster_kernels.h"

namespace {

using eng::raster::Kernels;

// Levels 0 and 1 are references and so never null, while the AVX2 set comes as a pointer that may
// be null. Each benchmark below therefore tests the result before use and reports a skip. Any
// level other than 0 or 1 selects AVX2.
const Kernels* kernelSet(int level) {
    switch (level) {
    case 0: return &eng::raster::scalarKernels();
    case 1: return &eng::raster::sse2Kernels();
    default: return eng::raster::avx2Kernels();
    }
}

struct SpanFixture {
    static constexpr int kSize = 256;
    // One extra row and one extra texel leave room for the 2x2 neighbourhood of a bilinear fetch
    // at the clamped corner. At u = v = 255 the lower right neighbour is index 256 * 256 + 256 =
    // 65792, the last element here.
    std::vector<uint32_t> texels = std::vector<uint32_t>((kSize + 1) * kSize + 1);
    std::vector<uint32_t> out = std::vector<uint32_t>(256);
    SpanFixture() {
        for (size_t k = 0; k < texels.size(); ++k) texels[k] = static_cast<uint32_t>(k * 2654435761u) | 0xff000000u;
    }
    // A row crossing the texture at `degrees`, `count` pixels, one texel a step.
    eng::raster::SampleSpan span(double degrees, bool bilinear) const {
        // The span points into this fixture's texels, so the fixture must outlive it. Positions
        // and steps are 16.16 fixed point, and a step is 0.9 texel long: at 30 degrees du is 51080
        // and dv is 29491.
        eng::raster::SampleSpan s;
        s.texels = texels.data();
        s.stride = kSize;
        double r = degrees * M_PI / 180;
        s.du = static_cast<int32_t>(std::lround(std::cos(r) * 65536 * 0.9));
        s.dv = static_cast<int32_t>(std::lround(std::sin(r) * 65536 * 0.9));
        s.u = (kSize / 2) << 16;
        s.v = (kSize / 2) << 16;
        // Backing up 128 steps from the centre makes pixel 128 of a 256-pixel span hit the middle
        // of the texture. At 90 degrees v runs from 12.8 to about 242.3 with u fixed at 128, so
        // the row stays inside the texture.
        s.u -= s.du * 128;
        s.v -= s.dv * 128;
        s.minU = 0;
        s.minV = 0;
        // The limits are 16.16 for bilinear sampling but whole texel indices otherwise.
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
// Six runs: every kernel set at 30 degrees, and at 90 degrees, where each step moves down the
// texture instead of along a row.
BENCHMARK(BM_FetchBilinear)->ArgsProduct({{0, 1, 2}, {30, 90}});

void BM_BlendOver(benchmark::State& state) {
    const Kernels* k = kernelSet(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("kernel set not supported on this CPU");
        return;
    }
    std::vector<uint32_t> src(1024), dst(1024, 0xff336699u);
    // Alpha goes through all 256 values four times, so the kernel meets transparent, partial and
    // opaque pixels alike. Pixel 100, for example, is 0x64404040. The target is not refilled
    // between iterations, so each blends over the last result.
    for (size_t i = 0; i < src.size(); ++i) src[i] = (static_cast<uint32_t>(i % 256) << 24) | 0x00101010u * (i % 16);
    for (auto _ : state) {
        k->blendOver(dst.data(), src.data(), 1024);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    state.SetLabel(k->name);
}
BENCHMARK(BM_BlendOver)->Arg(0)->Arg(1)->Arg(2);

// The runs of small turned parts, as skeletons draw them: 24x24 quads from a
// 32x32 region (alpha 128 on every seventh texel) at 40 angles, each its own
// batch of row runs.
struct PartRuns {
    static constexpr int kRegion = 32;
    // Padded by a row and a texel for the same reason as in SpanFixture; the fill below leaves the
    // padding zero.
    std::vector<uint32_t> texels = std::vector<uint32_t>((kRegion + 1) * kRegion + 1);
    std::vector<uint32_t> target = std::vector<uint32_t>(64 * 64 * 40);
    // The runs hold pointers into target and the planes hold pointers into texels, so neither
    // vector may be resized and a copied PartRuns would still point at the original.
    std::vector<std::vector<eng::raster::RowRun>> parts;
    std::vector<eng::raster::SampleSpan> planes;
    int pixels = 0;
    PartRuns() {
        for (int k = 0; k < kRegion * kRegion; ++k)
            texels[k] = k % 7 ? 0xff000000u | static_cast<uint32_t>(k * 2654435761u) >> 8 : 0x80402010u;
        for (int p = 0; p < 40; ++p) {
            // Device -> texel: the inverse of a 24/32 scale and a turn about the part's centre.
            const double a = p * 9.1 * M_PI / 180, c = std::cos(a), s = std::sin(a), k = 32.0 / 24.0;
            eng::raster::SampleSpan plane;
            plane.texels = texels.data();
            plane.stride = kRegion;
            // One pixel to the right moves the sample by this much, and the runs supply their own
            // starting u and v. Part 0 is unturned: du = 87381 (1.333 texels) and dv = 0.
            plane.du = static_cast<int32_t>(std::lround(c * k * 65536));
            plane.dv = static_cast<int32_t>(std::lround(-s * k * 65536));
            plane.maxU = plane.maxV = (kRegion - 1) << 16;
            planes.push_back(plane);
            std::vector<eng::raster::RowRun> runs;
            uint32_t* base = target.data() + p * 64 * 64;
            for (int row = 0; row < 64; ++row) {
                int x0 = 64, x1 = 0;
                for (int col = 0; col < 64; ++col) {
                    const double dx = col + 0.5 - 32, dy = row + 0.5 - 32;
                    // The quad is convex, so the first and last covered pixel centres of a row
                    // bound one unbroken run. For part 0 columns 20 to 43 pass, giving x0 = 20, x1
                    // = 44 and 24 pixels.
                    if (std::fabs(c * dx - s * dy) < 12 && std::fabs(s * dx + c * dy) < 12)
                        x0 = std::min(x0, col), x1 = std::max(x1, col + 1);
                }
                // Rows that miss the quad keep x0 = 64 and x1 = 0 and add no run.
                if (x0 >= x1) continue;
                const double dx = x0 + 0.5 - 32, dy = row + 0.5 - 32;
                // The 16 is the region's centre and the 0.5 shifts from texel edges to texel
                // centres. Part 0 starts at u = -11.5 * 1.333 + 15.5 = 0.167. Over all angles u
                // and v can pass the region's texel centres by up to half a texel.
                const double u = (c * dx - s * dy) * k + 16 - 0.5, v = -(s * dx + c * dy) * k + 16 - 0.5;
                runs.push_back({base + row * 64 + x0, static_cast<int32_t>(std::lround(u * 65536)),
                                static_cast<int32_t>(std::lround(v * 65536)), x1 - x0});
                pixels += x1 - x0;
            }
            parts.push_back(std::move(runs));
        }
    }
};

void BM_BilinearOverPartRuns(benchmark::State& state) {
    const Kernels* k = kernelSet(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("kernel set not supported on this CPU");
        return;
    }
    PartRuns f;
    for (auto _ : state) {
        for (size_t p = 0; p < f.parts.size(); ++p)
            k->bilinearOverRuns(f.parts[p].data(), static_cast<int>(f.parts[p].size()), f.planes[p]);
        benchmark::DoNotOptimize(f.target.data());
    }
    state.SetItemsProcessed(state.iterations() * f.pixels);
    state.SetLabel(k->name);
}
BENCHMARK(BM_BilinearOverPartRuns)->Arg(1)->Arg(2);

}  // namespace
