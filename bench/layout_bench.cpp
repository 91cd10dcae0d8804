// Loading a room-sized layout: reading the file, parsing the JSON and
// building 300 nodes (mostly sprites sharing a few cached pictures).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/file_utils.h"
#include "engine/core/ref.h"
#include "engine/layout/layout_loader.h"
#include "engine/render/image.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"

namespace {

using namespace eng;

// Both benchmarks load the same generated document, so changing either constant changes the work
// in both. The names keep their literal 300, while the "nodes" counter reports the real count.
constexpr int kGroups = 20;
constexpr int kSpritesPerGroup = 14;  // 1 root + 20 groups + 20 x 14 (one bar each) = 301 nodes

// Builds one child object of group g, with every value derived from g and i so that each run sees
// the same text. For g = 2, i = 5 it gives item_2_5 with bench_pic1.png at [185, 90], rotation 25,
// z 2, tag 205 and flipX true. Tags stay distinct across groups while a group has at most 100
// children.
std::string spriteJson(int g, int i) {
    const std::string n = std::to_string(g) + "_" + std::to_string(i);
    std::string pic = "bench_pic" + std::to_string(i % 4) + ".png";
    // The first child of each group is a bar, so the loader's other node type is exercised 20
    // times per document.
    if (i == 0) {
        return R"({"type": "loadingBar", "name": "bar_)" + n + R"(", "file": ")" + pic +
               R"(", "percent": 50, "position": [10, 10]})";
    }
    return R"({"type": "sprite", "name": "item_)" + n + R"(", "file": ")" + pic + R"(", "position": [)" +
           std::to_string(i * 37 % 700) + ", " + std::to_string(g * 45 % 1000) + R"(], "anchor": [0.5, 0.5],
      "scale": [0.8, 0.8], "rotation": )" + std::to_string(i * 5) + R"(, "opacity": 230, "color": [255, 240, 230],
      "z": )" + std::to_string(i % 3) + R"(, "tag": )" + std::to_string(g * 100 + i) + R"(, "userInt": 1,
      "flipX": )" + (i % 2 ? "true" : "false") + "}";
}

std::string layoutJson() {
    std::string s = R"({"format": "lumora-layout", "version": 1, "root": {"name": "root", "size": [768, 1024],
      "children": [)";
    for (int g = 0; g < kGroups; ++g) {
        // The separator goes before every element but the first, because JSON allows no trailing
        // comma.
        if (g) s += ",\n";
        s += R"({"name": "group_)" + std::to_string(g) + R"(", "position": [0, 0], "size": [768, 1024],
          "cascadeOpacity": true, "children": [)";
        for (int i = 0; i < kSpritesPerGroup; ++i) {
            if (i) s += ",\n";
            s += spriteJson(g, i);
        }
        s += "]}";
    }
    s += "]}}";
    return s;
}

// Counts n itself plus its whole subtree, so a leaf gives 1. n must not be null.
int countNodes(const Node* n) {
    int c = 1;
    for (const auto& child : n->getChildren()) c += countNodes(child.get());
    return c;
}

void BM_LayoutLoad300(benchmark::State& state) {
    Director::getInstance()->reset();
    // The process id keeps two runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("lumora_layout_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 4; ++i) {
        Image* img = Image::create(32, 32);
        // The product wraps at 256 and the factor runs from 3 to 6, so the four pictures differ.
        for (size_t b = 0; b < img->getDataLen(); ++b) img->getData()[b] = static_cast<uint8_t>(b * (i + 3));
        img->saveToFile((dir / ("bench_pic" + std::to_string(i) + ".png")).string());
    }
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the first load.
    std::ofstream(dir / "bench_room.csb") << layoutJson();
    const auto savedPaths = FileUtils::getSearchPaths();
    FileUtils::addSearchPath(dir.string(), true);

    // Warm: the pictures are in the texture cache, as in a running game.
    {
        Ref<Node> warm = LayoutLoader::load("bench_room.csb");
        if (!warm) {
            state.SkipWithError("layout did not load");
            return;
        }
        state.counters["nodes"] = countNodes(warm.get());
    }
    // Clears what the warm load left in the pool, so that the first timed iteration does not pay
    // for it.
    drainAutoreleasePool();

    for (auto _ : state) {
        Ref<Node> root = LayoutLoader::load("bench_room.csb");
        benchmark::DoNotOptimize(root.get());
        // Our own reference has to go first, since the drain cannot destroy a tree that is still
        // held.
        root.reset();
        drainAutoreleasePool();  // the tree dies here: part of a room switch
    }

    TextureCache::getInstance()->removeAllTextures();
    // Puts back the paths saved above, so later benchmarks do not search the folder deleted next.
    FileUtils::setSearchPaths(savedPaths);
    std::filesystem::remove_all(dir);
    Director::getInstance()->reset();
}
BENCHMARK(BM_LayoutLoad300)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

// The same document parsed only (no file, no nodes): the share of the JSON.
void BM_LayoutParse300(benchmark::State& state) {
    // Built once outside the loop, so that only parsing is timed.
    const std::string text = layoutJson();
    for (auto _ : state) {
        // A fresh definition each time keeps one parse from adding to the last; its destruction is
        // timed too.
        LayoutDef def;
        parseLayout(text, "bench_room.csb", def);
        benchmark::DoNotOptimize(def.nodeCount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LayoutParse300)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
