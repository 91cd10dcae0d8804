// One frame of 20 animated skeletons of 40 bones, one 24x24 region
// attachment per bone: animation update, pose and drawing into a
// 768x1024 target on one thread.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/file_utils.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/skeleton/skeleton_data_cache.h"
#include "engine/skeleton/skeleton_node.h"

namespace {

using namespace eng;

constexpr int kSkeletons = 20;
constexpr int kBones = 40;
constexpr int kChains = 4;  // root + 4 arms of bones that each turn a little

// Four chains of bones fanning out from the root, each bone keyed to sway.
std::string benchSkeletonJson() {
    // Built with append() only: operator+ on literals trips a GCC 12
    // -Wrestrict false positive.
    std::string bones = R"({"name": "b0"})", slots, attachments, timelines;
    for (int i = 1; i < kBones; ++i) {
        const int chainPos = (i - 1) / kChains;
        const int parent = chainPos == 0 ? 0 : i - kChains;
        const int rotation = chainPos == 0 ? 90 * ((i - 1) % kChains) : 8;
        bones.append(R"(, {"name": "b)").append(std::to_string(i)).append(R"(", "parent": "b)");
        bones.append(std::to_string(parent)).append(R"(", "x": 14, "rotation": )");
        bones.append(std::to_string(rotation)).append("}");
    }
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        if (i) slots.append(", "), attachments.append(", "), timelines.append(", ");
        slots.append(R"({"name": "s)").append(n).append(R"(", "bone": "b)").append(n).append(R"(", "attachment": "a"})");
        attachments.append(R"({"slot": "s)").append(n).append(
            R"(", "name": "a", "region": "tile", "width": 24, "height": 24})");
        timelines.append(R"({"bone": "b)").append(n).append(
            R"(", "type": "rotation", "keys": [[0, 0], [0.5, 12], [1, 0]]})");
    }
    std::string json = R"({"format": "lumora-skeleton", "bones": [)";
    json.append(bones).append(R"(], "slots": [)").append(slots);
    json.append(R"(], "skins": [{"name": "default", "attachments": [)").append(attachments);
    json.append(R"(]}], "animations": [{"name": "sway", "timelines": [)").append(timelines).append("]}]}");
    return json;
}

// Writes the bench skeleton's files and makes the nodes, spread over the
// canvas and out of step with each other.
struct BenchScene {
    BenchScene() {
        // One directory per process: two runs at once must not delete each other's files.
        dir = std::filesystem::temp_directory_path() / ("lumora_skeleton_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        Ref<Image> page(Image::create(32, 32));
        for (size_t i = 0; i < page->getDataLen(); i += 4) {
            uint8_t* p = page->getData() + i;
            p[0] = static_cast<uint8_t>(i), p[1] = 120, p[2] = 200, p[3] = (i / 4) % 7 ? 255 : 128;
        }
        page->saveToFile((dir / "bench_skel.png").string());
        const std::string atlas = "page bench_skel.png\nregion tile 0 0 32 32\n";
        FileUtils::writeFileAtomically((dir / "bench_skel.atlas").string(), atlas.data(), atlas.size());
        const std::string json = benchSkeletonJson();
        FileUtils::writeFileAtomically((dir / "bench_skel.json").string(), json.data(), json.size());
        FileUtils::addSearchPath(dir.string(), true);
        for (int i = 0; i < kSkeletons; ++i) {
            Ref<SkeletonNode> n(SkeletonNode::createWithFile("bench_skel.json", "bench_skel.atlas", 1.0f));
            n->setPosition(96.0f + 192.0f * (i % 4), 100.0f + 205.0f * (i / 4));
            n->setAnimation(0, "sway", true);
            n->update(0.05f * i);
            nodes.push_back(n);
        }
    }
    ~BenchScene() {
        nodes.clear();
        SkeletonDataCache::clear();
        std::filesystem::remove_all(dir);
    }
    void update() {
        for (auto& n : nodes) n->update(1.0f / 60);
    }
    std::filesystem::path dir;
    std::vector<Ref<SkeletonNode>> nodes;
};

// The whole frame: animation, pose, and drawing on one thread.
void BM_Skeletons20x40(benchmark::State& state) {
    BenchScene scene;
    Renderer renderer(768, 1024);
    renderer.setThreadCount(1);
    auto frame = [&] {
        scene.update();
        renderer.beginFrame();
        for (auto& n : scene.nodes) n->visit(renderer, Affine::identity());
        renderer.flush();
    };
    frame();  // the first frame loads the page texture
    for (auto _ : state) frame();
    state.counters["quads"] = static_cast<double>(renderer.getStats().texturedQuads);
    // Parallelogram parts are single affine draws: no triangle split.
    state.counters["triangles"] = static_cast<double>(renderer.getStats().triangles);
    state.counters["pixels"] = static_cast<double>(renderer.getStats().pixelsDrawn);
}
BENCHMARK(BM_Skeletons20x40)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The skeleton side alone: animation state, pose and world transforms.
void BM_Skeletons20x40Update(benchmark::State& state) {
    BenchScene scene;
    scene.update();
    for (auto _ : state) scene.update();
}
BENCHMARK(BM_Skeletons20x40Update)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
