// Reading skeleton data: the largest skeleton of the content pack parsed
// into bones, slots, skins and animations (its atlas is loaded once; the
// text is in memory, so only the JSON and the data building are timed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/file_utils.h"
#include "engine/core/ref.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_data.h"
#include "game_bench_support.h"

namespace {

using namespace eng;

// The pack's largest skeleton data file (by size), or "" without a pack.
std::filesystem::path largestSkeleton() {
    std::filesystem::path best;
    std::uintmax_t bestSize = 0;
    std::error_code ec;
    // Absolute: files are read through the search path, which a relative
    // LUMORA_CONTENT would be looked up in.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::absolute(bench::packDir(), ec), ec)) {
        if (entry.path().extension() != ".json") continue;
        std::string text;
        if (!FileUtils::readText(entry.path().string(), text) || text.find("\"lumora-skeleton\"") == std::string::npos)
            continue;
        if (entry.file_size() > bestSize) best = entry.path(), bestSize = entry.file_size();
    }
    return best;
}

void BM_SkeletonLoad(benchmark::State& state) {
    const std::filesystem::path file = largestSkeleton();
    std::string text;
    if (file.empty() || !FileUtils::readText(file.string(), text)) {
        state.SkipWithError("no skeleton in the content pack (build it, or set LUMORA_CONTENT)");
        return;
    }
    std::filesystem::path atlasFile = file;
    atlasFile.replace_extension(".atlas");
    FileUtils::addSearchPath(file.parent_path().string());
    Ref<Atlas> atlas(Atlas::createFromFile(atlasFile.string()));
    const std::string name = file.stem().string();
    size_t bones = 0;
    for (auto _ : state) {
        Ref<SkeletonData> data(SkeletonData::createFromJson(text, atlas.get(), 1.0f, name));
        bones = data ? data->getBones().size() : 0;
        benchmark::DoNotOptimize(bones);
    }
    state.SetLabel(name);
    state.counters["bones"] = static_cast<double>(bones);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SkeletonLoad)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
