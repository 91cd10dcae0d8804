// lumora-preview: renders a layout or a skeleton of the content pack to PNG
// with the engine's own loaders and renderer, so what it shows is what the
// game draws.
//
//   lumora-preview LAYOUT.csb OUT.png [options]
//   lumora-preview --skeleton NAME [--animation ANIM] [--time SECONDS] OUT.png [options]
//
// Both may be combined and repeated: --layout FILE adds a layout, each
// --skeleton starts a skeleton that the following --animation, --time and
// --at describe; all are drawn in the order given (a room and its figures).
//
// Options:
//   --size WxH          canvas in points (default 768x1024)
//   --content DIR       the pack folder (default: LUMORA_CONTENT, else the
//                       content/ folder beside this tool's build folder)
//   --anchor KEYWORD    where the layout root goes: center (default) or bottom
//   --pan X             put the first layout's point X in the middle of the canvas
//                       (the home panorama: --pan 1493 shows the family tree)
//   --show-all          show hidden nodes too (bubbles, figures of dialogues)
//   --show NAME         show the hidden nodes of that name (repeatable)
//   --at X,Y            position of the skeleton or extra layout just named
//                       (design points; default: the canvas centre)
//   --picture FILE X,Y  also draws a picture centred at X,Y (a button...)
//   --background #rgb   canvas colour (default #d8d8d8)
//   --watch             keep running: redraw OUT.png whenever a file of the
//                       pack changes; on the build tree's pack, edits of the
//                       content sources are regenerated first (as the game's
//                       --watch does) and their errors printed
// Exit status: 0 drawn with everything found; 1 drawn, but some asset was
// missing (listed); 2 bad arguments or an input that is missing or damaged.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/layout/layout_loader.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_node.h"
#include "cache_purge.h"
#include "folder_watcher.h"
#include "live_content.h"

namespace {

struct SkeletonSpec {
    std::string name, animation;
    float time = 0;
    bool hasAt = false;
    float atX = 0, atY = 0;
};

struct PictureSpec {
    std::string file;
    float x = 0, y = 0;
};

struct LayoutAt {
    bool has = false;
    float x = 0, y = 0;
};

struct Options {
    std::vector<std::string> layouts;
    std::vector<LayoutAt> layoutAt;  // one per layout
    bool lastWasLayout = false;
    std::vector<PictureSpec> pictures;
    std::vector<SkeletonSpec> skeletons;
    std::string out, content, anchor = "center";
    int width = 768, height = 1024;
    std::vector<std::string> show;
    bool pan = false, showAll = false, watch = false;
    float panX = 0;
    eng::Color4B background{216, 216, 216, 255};
};

int fail(const char* fmt, const std::string& a = {}) {
    std::fprintf(stderr, "lumora-preview: ");
    std::fprintf(stderr, fmt, a.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

int usage() {
    std::fprintf(stderr,
                 "usage: lumora-preview LAYOUT.csb OUT.png [--size WxH] [--anchor center|bottom] [--pan X] [--show-all]\n"
                 "       lumora-preview --skeleton NAME [--animation ANIM] [--time SECONDS] [--at X,Y] OUT.png\n"
                 "       common: [--content DIR] [--background #rrggbb] [--watch]\n");
    return 2;
}

bool parseColor(const std::string& s, eng::Color4B& c) {
    if (s.size() != 7 || s[0] != '#') return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str() + 1, &end, 16);
    if (*end) return false;
    c = eng::Color4B(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255);
    return true;
}

std::string defaultContentDir() {
    if (const char* env = std::getenv("LUMORA_CONTENT"); env && *env) return env;
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "content";
    buf[n] = 0;
    // build/tools/lumora-preview -> build/content
    return (std::filesystem::path(buf).parent_path().parent_path() / "content").string();
}

void showAll(eng::Node* n) {
    n->setVisible(true);
    for (const auto& c : n->getChildren()) showAll(c.get());
}

// Shows every node named `name` below `n`; true when one was found.
bool showNamed(eng::Node* n, const std::string& name) {
    bool found = false;
    for (const auto& c : n->getChildren()) {
        if (c->getName() == name) {
            c->setVisible(true);
            found = true;
        }
        found = showNamed(c.get(), name) || found;
    }
    return found;
}

// Draws the picture once; the exit status of a run.
int draw(const Options& o) {
    eng::Director* director = eng::Director::getInstance();
    director->setWinSize(eng::Size(float(o.width), float(o.height)));
    const float w = float(o.width), h = float(o.height);
    const float small = std::min(w / 768.f, h / 1024.f);
    eng::Scene* scene = eng::Scene::create();

    std::vector<bool> shown(o.show.size(), false);
    for (size_t li = 0; li < o.layouts.size(); ++li) {
        const std::string& layout = o.layouts[li];
        if (!eng::FileUtils::isFileExist(layout)) return fail("layout %s is not in the content folder", layout);
        eng::Node* root = eng::LayoutLoader::load(layout);
        if (!root) return fail("layout %s is damaged (see the warning above)", layout);
        // Placed as the room code places a layout: the small window scale,
        // anchor (0.5, 0.5), centred (or "bottom": on the bottom edge).
        root->setScale(small);
        root->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        root->setPosition(w / 2, o.anchor == "bottom" ? 512 * small : h / 2);
        if (o.pan && li == 0) root->setPositionX(w / 2 + (384 - o.panX) * small);
        if (o.layoutAt[li].has)
            root->setPosition(w / 2 + (o.layoutAt[li].x - 384) * small, h / 2 + (o.layoutAt[li].y - 512) * small);
        if (o.showAll) showAll(root);
        for (size_t k = 0; k < o.show.size(); ++k) shown[k] = showNamed(root, o.show[k]) || shown[k];
        scene->addChild(root);
    }
    for (size_t k = 0; k < o.show.size(); ++k)
        if (!shown[k]) std::fprintf(stderr, "lumora-preview: no node named '%s' in the layouts\n", o.show[k].c_str());
    for (const SkeletonSpec& spec : o.skeletons) {
        std::string data = spec.name + ".json", atlas = spec.name + ".atlas";
        if (!eng::FileUtils::isFileExist(data)) return fail("skeleton data %s is not in the content folder", data);
        if (!eng::FileUtils::isFileExist(atlas)) return fail("skeleton atlas %s is not in the content folder", atlas);
        eng::SkeletonNode* sk = eng::SkeletonNode::createWithFile(data, atlas, 1.0f);
        if (!sk->isLoaded()) return fail("skeleton %s is damaged (see the warning above)", spec.name);
        if (!spec.animation.empty()) {
            if (!sk->hasAnimation(spec.animation)) return fail("the skeleton has no animation '%s'", spec.animation);
            sk->setAnimation(0, spec.animation, true);
        }
        // Skeleton positions are design points, scaled like the layouts.
        sk->setScale(small);
        sk->setPosition(spec.hasAt ? w / 2 + (spec.atX - 384) * small : w / 2,
                        spec.hasAt ? h / 2 + (spec.atY - 512) * small : h / 2);
        scene->addChild(sk);
        sk->update(spec.time);
    }

    for (const PictureSpec& p : o.pictures) {
        if (!eng::FileUtils::isFileExist(p.file)) return fail("picture %s is not in the content folder", p.file);
        eng::Sprite* sprite = eng::Sprite::create(p.file);
        sprite->setScale(small);
        sprite->setPosition(w / 2 + (p.x - 384) * small, h / 2 + (p.y - 512) * small);
        scene->addChild(sprite);
    }

    director->runWithScene(scene);
    eng::Renderer renderer(o.width, o.height);
    renderer.clear(o.background);
    director->drawScene(renderer);
    eng::Image* image = renderer.newImage();
    if (!image->saveToFile(o.out)) return fail("cannot write %s", o.out);

    const auto& misses = eng::missingAssets();
    for (const auto& m : misses)
        std::fprintf(stderr, "lumora-preview: missing %s '%s'%s%s\n", eng::assetKindName(m.kind), m.name.c_str(),
                     m.context.empty() ? "" : " in ", m.context.c_str());
    std::printf("%s: %dx%d%s\n", o.out.c_str(), o.width, o.height, misses.empty() ? "" : " (with missing assets)");
    return misses.empty() ? 0 : 1;
}

// Draws, then redraws whenever a file of the pack changes (Ctrl-C ends).
int watch(const Options& o) {
    using Clock = std::chrono::steady_clock;
    constexpr double kQuietSeconds = 0.2;  // writers touch several files in a row
    constexpr useconds_t kPollMicros = 50000;
    std::unique_ptr<live::LiveContent> sources;
    std::error_code ec;
    const live::LiveSetup setup = live::buildTreeSetup(o.content, "content-live-preview");
    if (std::filesystem::equivalent(o.content, std::string(LUMORA_LIVE_BUILD_DIR) + "/content", ec)) {
        sources = std::make_unique<live::LiveContent>(setup);
        if (!sources->ok()) std::fprintf(stderr, "lumora-preview: not following the sources: %s\n", sources->error().c_str());
    }
    live::FolderWatcher pack({o.content});
    if (!pack.ok()) return fail("cannot watch %s", pack.error());
    draw(o);
    std::printf("watching %s%s; Ctrl-C ends\n", o.content.c_str(), sources ? " and the content sources" : "");
    std::fflush(stdout);
    std::vector<std::string> changed;
    Clock::time_point last;
    for (;;) {
        usleep(kPollMicros);
        live::LiveBatch batch;
        if (sources && sources->update(batch))
            for (const live::GroupResult& f : batch.failed) std::fprintf(stderr, "%s\n", f.error.c_str());
        for (const std::string& path : pack.poll()) {
            if (path == o.out) continue;  // our own picture
            changed.push_back(std::filesystem::path(path).filename().string());
            last = Clock::now();
        }
        if (changed.empty() || std::chrono::duration<double>(Clock::now() - last).count() < kQuietSeconds) continue;
        if (sources && sources->busy()) continue;  // the rest of the group is on its way
        eng::Director::getInstance()->reset();
        live::forgetCachedFiles(changed);
        eng::Director::getInstance()->purgeCachedData();
        eng::clearMissingAssets();
        changed.clear();
        draw(o);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--skeleton") {
            if (!next(v)) return usage();
            SkeletonSpec spec;
            spec.name = v;
            o.skeletons.push_back(spec);
            o.lastWasLayout = false;
        } else if (a == "--picture") {
            PictureSpec p;
            if (!next(p.file) || !next(v) || std::sscanf(v.c_str(), "%f,%f", &p.x, &p.y) != 2)
                return fail("--picture wants FILE.png X,Y");
            o.pictures.push_back(p);
        } else if (a == "--layout") {
            if (!next(v)) return usage();
            o.layouts.push_back(v);
            o.layoutAt.push_back({});
            o.lastWasLayout = true;
        } else if (a == "--animation") {
            if (o.skeletons.empty()) return fail("--animation belongs after --skeleton");
            if (!next(o.skeletons.back().animation)) return usage();
        } else if (a == "--time") {
            if (o.skeletons.empty()) return fail("--time belongs after --skeleton");
            if (!next(v)) return usage();
            char* end = nullptr;
            float t = std::strtof(v.c_str(), &end);
            if (*end || t < 0 || !std::isfinite(t)) return fail("--time wants seconds >= 0, got '%s'", v);
            o.skeletons.back().time = t;
        } else if (a == "--size") {
            if (!next(v) || std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 ||
                o.width > 8192 || o.height > 8192)
                return fail("--size wants WxH (1..8192), got '%s'", v);
        } else if (a == "--content") {
            if (!next(o.content)) return usage();
        } else if (a == "--anchor") {
            if (!next(o.anchor) || (o.anchor != "center" && o.anchor != "bottom"))
                return fail("--anchor wants center or bottom");
        } else if (a == "--pan") {
            if (!next(v)) return usage();
            o.pan = true;
            o.panX = std::strtof(v.c_str(), nullptr);
        } else if (a == "--at" && o.lastWasLayout) {
            LayoutAt& at = o.layoutAt.back();
            if (!next(v) || std::sscanf(v.c_str(), "%f,%f", &at.x, &at.y) != 2) return fail("--at wants X,Y");
            at.has = true;
        } else if (a == "--at") {
            if (o.skeletons.empty()) return fail("--at belongs after --skeleton or --layout");
            SkeletonSpec& sk = o.skeletons.back();
            if (!next(v) || std::sscanf(v.c_str(), "%f,%f", &sk.atX, &sk.atY) != 2) return fail("--at wants X,Y");
            sk.hasAt = true;
        } else if (a == "--background") {
            if (!next(v) || !parseColor(v, o.background)) return fail("--background wants #rrggbb");
        } else if (a == "--show") {
            if (!next(v)) return usage();
            o.show.push_back(v);
        } else if (a == "--show-all") {
            o.showAll = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() == 2) {
        o.layouts.insert(o.layouts.begin(), positional[0]);
        o.layoutAt.insert(o.layoutAt.begin(), LayoutAt{});
        o.out = positional[1];
    } else if (positional.size() == 1 && (!o.layouts.empty() || !o.skeletons.empty() || !o.pictures.empty())) {
        o.out = positional[0];
    } else {
        return usage();
    }
    o.out = std::filesystem::absolute(o.out).string();
    if (o.content.empty()) o.content = defaultContentDir();
    if (!std::filesystem::is_directory(o.content)) return fail("no content folder at %s (build the pack or pass --content)", o.content);
    eng::FileUtils::setSearchPaths({o.content});

    if (!o.watch) return draw(o);
    return watch(o);
}
