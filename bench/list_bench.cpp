// Item lists: building a wardrobe-sized list (12 icons on their shelf board,
// three with the reward badge) as a category tap does, and one frame of a
// list scrolled by the finger (no drawing in either).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/core/file_utils.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "state/GameData.h"

namespace {

// Sets the length of both the picture vector and the icon list, which buildList relies on when it
// indexes one by the other.
constexpr int kIcons = 12;
constexpr float kFrame = 1.0f / 60;

// A private folder with the board and the badge, at the front of the path.
struct BenchFiles {
    // The folder must exist before the pictures are written, and both must be there before
    // buildList asks for them by name. Each benchmark therefore creates this object ahead of its
    // first list.
    BenchFiles() {
        dir = std::filesystem::temp_directory_path() / ("lumora_list_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        write("2ban_dressup.png", 140, 28);
        write("getfree.png", 72, 40);
        eng::FileUtils::addSearchPath(dir.string(), true);
    }
    // Takes only its own folder out of the search path and keeps the others in their order. The
    // error_code form of remove_all reports a failed delete without throwing, as an exception
    // leaving a destructor would end the program.
    ~BenchFiles() {
        std::vector<std::string> paths;
        for (const std::string& p : eng::FileUtils::getSearchPaths())
            if (p != dir.string()) paths.push_back(p);
        eng::FileUtils::setSearchPaths(paths);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& name, int w, int h) {
        eng::Ref<eng::Image> image(eng::Image::create(w, h));
        // Bytes wrap at 256, so byte 37 becomes 259 - 256 = 3.
        for (size_t b = 0; b < image->getDataLen(); ++b) image->getData()[b] = static_cast<uint8_t>(b * 7);
        image->saveToFile((dir / name).string());
    }
    std::filesystem::path dir;
};

// Returns a list that is not yet in a scene; the caller adds it. The two store vectors are emptied
// first, otherwise each build would append to the icons of the one before. pictures needs at least
// kIcons entries.
ListMediator* buildList(const std::vector<eng::Ref<eng::Texture2D>>& pictures) {
    GameData* store = GameData::getInstance();
    store->listIconNodes.clear();
    store->listRewardSprites.clear();
    std::vector<ListIconMediator*> icons;
    for (int i = 0; i < kIcons; ++i) {
        eng::Sprite* picture = eng::Sprite::createWithTexture(pictures[static_cast<size_t>(i)].get());
        picture->setName("_dress" + std::to_string(i + 1) + "_dressup.png");
        // Picks i = 3, 7 and 11, the three badged icons out of twelve.
        const char* badge = i % 4 == 3 ? "getfree.png" : "";
        GameListIconMediator* icon = GameListIconMediator::initSprite(i, picture, badge, "", "2ban_dressup.png");
        store->listIconNodes.push_back(icon);
        icons.push_back(icon);
    }
    ListMediator* list = ListMediator::create();
    list->setListView(icons, true, {200, 700}, false);
    // Dragging is off after a build; the scroll benchmark turns it on again itself.
    list->tableView->setMoveEnabled(false);
    list->runSlideEnd({0, 700});
    return list;
}

// The caller's vector keeps a reference to each texture, so they are made once and outlive every
// list built from them.
std::vector<eng::Ref<eng::Texture2D>> makePictures() {
    std::vector<eng::Ref<eng::Texture2D>> pictures;
    for (int i = 0; i < kIcons; ++i) pictures.emplace_back(eng::Texture2D::create(110, 140));
    return pictures;
}

void BM_ListBuildWardrobe12(benchmark::State& state) {
    eng::Director* d = eng::Director::getInstance();
    d->reset();
    BenchFiles files;
    eng::Scene* scene = eng::Scene::create();
    d->runWithScene(scene);
    const auto pictures = makePictures();
    for (auto _ : state) {
        ListMediator* list = buildList(pictures);
        scene->addChild(list, 0, 100);
        // One step with the list in the scene, so work put off until the first update is counted
        // as well.
        d->mainLoop(kFrame);
        // Without this the scene would gain a list per iteration and the frames would grow slower.
        scene->removeChild(list);
    }
    state.counters["icons"] = kIcons;
    // The store is a singleton, so its entries would otherwise stay behind after the benchmark.
    GameData::getInstance()->listIconNodes.clear();
    GameData::getInstance()->listRewardSprites.clear();
    d->reset();
}
BENCHMARK(BM_ListBuildWardrobe12)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The finger goes up and down over the list (one move per frame); cells
// leave and enter the view and their icons change cells.
void BM_ListScrollFrame(benchmark::State& state) {
    eng::Director* d = eng::Director::getInstance();
    d->reset();
    BenchFiles files;
    eng::Scene* scene = eng::Scene::create();
    d->runWithScene(scene);
    const auto pictures = makePictures();
    ListMediator* list = buildList(pictures);
    list->tableView->setMoveEnabled(true);
    list->setPosition(100, 100);
    scene->addChild(list, 0, 100);
    for (int i = 0; i < 10; ++i) d->mainLoop(kFrame);
    eng::EventDispatcher* input = d->getEventDispatcher();
    // Touch 0 stays down for the whole loop, so each timed frame handles one move and no new
    // press.
    input->dispatchTouchBegan(0, {200, 450});
    d->mainLoop(kFrame);
    float y = 450, step = 12;
    float low = 0, high = -1e9f;
    for (auto _ : state) {
        y += step;
        // Turns the finger round just past a limit. From 450 in steps of 12 it reaches 786 on the
        // 28th frame, then falls to 114 after 56 more. The overshoot is less than a step, so the
        // next move is back inside and the direction does not flip twice.
        if (y > 780 || y < 120) step = -step;
        input->dispatchTouchMoved(0, {200, y});
        d->mainLoop(kFrame);
        const float at = list->tableView->getContentOffset().y;
        // high starts at -1e9 so the first offset replaces it, while low starts at 0 and moves
        // only for offsets below that.
        low = std::min(low, at);
        high = std::max(high, at);
    }
    // How far the content travelled: proof that the frames really scrolled.
    state.counters["span"] = high - low;
    // Lifts the finger before the reset, so the press does not outlast the list it is dragging.
    input->dispatchTouchEnded(0, {200, y});
    GameData::getInstance()->listIconNodes.clear();
    GameData::getInstance()->listRewardSprites.clear();
    d->reset();
}
BENCHMARK(BM_ListScrollFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
