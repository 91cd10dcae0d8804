// The built content pack (build/content) against the inventory kept in the
// sources (`expect` lines of content/**/*.lc): everything the game's code
// asks for by name is there, and every file the pack refers to exists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/file_utils.h"
#include "engine/layout/layout_def.h"
#include "engine/particles/particle_def.h"
#include "engine/render/png_codec.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_data.h"
#include "source.h"

namespace fs = std::filesystem;

namespace {

// The build passes the source tree in: __FILE__ may be relative (compiler
// caches rewrite it) and then depends on where the test runs.
fs::path sourceDir() { return fs::path(LUMORA_SOURCE_DIR) / "content"; }

// LUMORA_CONTENT wins when it is set and not empty; otherwise the folder is found from the running
// program's own path, so the result does not depend on the directory the test is started in.
fs::path packDir() {
    if (const char* env = std::getenv("LUMORA_CONTENT"); env && *env) return env;
    char buf[4096];
    // One byte is held back because readlink() writes no terminating zero; the next line adds it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // On failure `n` is -1 and the text becomes empty, so the function returns the relative path
    // "content", which SetUp() then checks like any other.
    buf[n > 0 ? n : 0] = 0;
    return fs::path(buf).parent_path().parent_path() / "content";  // build/tests/x -> build/content
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error, so
// it is up to the caller's parser or decoder to report it.
std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Points the engine's file lookup at the built pack for the length of a test, and offers the
// lookups the tests share.
class ContentPack : public ::testing::Test {
protected:
    void SetUp() override {
        pack_ = packDir();
        ASSERT_TRUE(fs::is_directory(pack_)) << "no pack at " << pack_ << " (build the lumora_content target)";
        savedPaths_ = eng::FileUtils::getSearchPaths();
        // Replaces the list instead of adding to it, so that a file in some other search folder
        // does not hide a gap in the pack.
        eng::FileUtils::setSearchPaths({pack_.string()});
    }
    void TearDown() override { eng::FileUtils::setSearchPaths(savedPaths_); }

    // A folder does not count as a file. An empty name therefore gives false, since it leads to
    // the pack folder itself.
    bool has(const std::string& f) const { return fs::is_regular_file(pack_ / f); }

    // Parsed layouts, cached per file.
    const eng::LayoutDef* layout(const std::string& f) {
        // A null entry is a cached answer as well: a missing or damaged layout is tried once, and
        // later requests get null again without another parse.
        auto it = layouts_.find(f);
        if (it != layouts_.end()) return it->second.get();
        auto def = std::make_unique<eng::LayoutDef>();
        if (!has(f) || !eng::parseLayout(readFile(pack_ / f), f, *def)) def.reset();
        // The map owns the parsed layout, so the returned pointer stays good as long as the
        // fixture does.
        return (layouts_[f] = std::move(def)).get();
    }

    fs::path pack_;
    std::vector<std::string> savedPaths_;
    std::map<std::string, std::unique_ptr<eng::LayoutDef>> layouts_;
};

// Follows child names from the root, whose own name is not part of the path: "a/b" is child b of
// the root's child a, and "." is the root itself. Returns null as soon as a part is not found.
const eng::LayoutNodeDef* findPath(const eng::LayoutNodeDef& root, const std::string& path) {
    if (path == ".") return &root;
    const eng::LayoutNodeDef* n = &root;
    for (const std::string& part : cg::splitList(path, '/')) {
        const eng::LayoutNodeDef* next = nullptr;
        for (const auto& c : n->children)
            if (c.name == part) {
                // The first child of that name is taken and the walk does not come back. Where two
                // siblings share a name, the second and what lies under it cannot be reached by
                // path.
                next = &c;
                break;
            }
        if (!next) return nullptr;
        n = next;
    }
    return n;
}

// Seconds of a 16-bit mono WAV; -1 when the bytes are not one.
double wavSeconds(const std::string& b) {
    // compare() returns 0 for equal text, so a nonzero result means that the mark is absent. 44
    // bytes are the usual header of a plain WAV file.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE")) return -1;
    auto u32 = [&](size_t o) {
        // Little-endian, as WAV stores its numbers. The cast to uint8_t comes first because a
        // plain char of 0x80 or more may be negative and would spill ones into the higher bytes.
        return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 | uint32_t(uint8_t(b[o + 2])) << 16 |
               uint32_t(uint8_t(b[o + 3])) << 24;
    };
    uint32_t rate = 0;
    // The chunks start after the 12 bytes of RIFF header. Each has a 4-byte name and a 4-byte
    // length before its body, so the step is 8 plus that length, and chunks of other kinds are
    // passed over.
    for (size_t o = 12; o + 8 <= b.size(); o += 8 + u32(o + 4)) {
        // The sample rate lies 12 bytes into the chunk: 8 of chunk header, 2 of format and 2 of
        // channel count.
        if (!b.compare(o, 4, "fmt ")) rate = u32(o + 12);
        // Needs the rate first, so a data chunk ahead of the format is passed over. The stated
        // length is cut to the bytes really there, then divided by 2 bytes a sample: 88200 bytes
        // at 44100 Hz last 1 s.
        if (!b.compare(o, 4, "data") && rate) return std::min<double>(u32(o + 4), b.size() - o - 8) / 2.0 / rate;
    }
    return -1;
}

// Gathers the `expect` entries of the .lc files below the source folder and drops the other kinds.
// Parse errors do not end the walk; they collect in `diag`, which the caller has to check before
// relying on the list.
std::vector<cg::Entry> inventory(cg::Diag& diag) {
    std::vector<cg::Entry> out;
    for (const auto& f : fs::recursive_directory_iterator(sourceDir())) {
        if (f.path().extension() != ".lc") continue;
        std::vector<cg::Entry> entries;
        cg::parseSourceFile(f.path().string(), entries, diag);
        for (auto& e : entries)
            if (e.kind == "expect") out.push_back(std::move(e));
    }
    return out;
}

TEST_F(ContentPack, EveryInventoryEntryIsInThePack) {
    cg::Diag diag;
    auto entries = inventory(diag);
    ASSERT_FALSE(diag.failed());
    // Without a lower bound an inventory that was not found would be an empty list, and the test
    // would pass without checking anything.
    ASSERT_GT(entries.size(), 50u) << "the inventory was not found under " << sourceDir();
    std::vector<std::string> faults;
    // Faults are collected with the source file and line of the entry, so one run shows the
    // complete list instead of stopping at the first.
    auto fault = [&](const cg::Entry& e, const std::string& what) {
        faults.push_back(fs::relative(e.file, sourceDir()).string() + ":" + std::to_string(e.line) + ": " + what);
    };
    for (const cg::Entry& e : entries) {
        // The first word selects the check; the words after it are its operands.
        const std::vector<std::string>& w = e.words;
        std::string kind = w.empty() ? "" : w[0];
        if (kind == "files") {
            for (size_t i = 1; i < w.size(); ++i)
                if (!has(w[i])) fault(e, "missing file " + w[i]);
        } else if (kind == "nodes" || kind == "sprites" || kind == "children") {
            // The three layout checks share this guard: the layout comes in word 1 and the first
            // node path in word 2.
            if (w.size() < 3) {
                fault(e, "expect " + kind + " needs a layout and node paths");
                continue;
            }
            const eng::LayoutDef* def = layout(w[1]);
            if (!def) {
                fault(e, "missing or damaged layout " + w[1]);
                continue;
            }
            if (kind == "children") {
                const eng::LayoutNodeDef* n = findPath(def->root, w[2]);
                // This kind takes exactly one path and one comma-separated list, so a line with
                // more or fewer words is a fault as well.
                if (!n || w.size() != 4) {
                    fault(e, w[1] + ": no node " + w[2]);
                    continue;
                }
                auto want = cg::splitList(w[3]);
                std::string got;
                for (const auto& c : n->children) got += (got.empty() ? "" : ",") + c.name;
                bool same = want.size() == n->children.size();
                // Order and number both count. A "*" accepts whatever name stands at its place but
                // still needs a child there: "a,*,c" fits a, b, c but not a, c.
                for (size_t i = 0; same && i < want.size(); ++i) same = want[i] == "*" || want[i] == n->children[i].name;
                if (!same) fault(e, w[1] + " " + w[2] + ": children are " + got + ", the code needs " + w[3]);
                continue;
            }
            // One line may list many paths. For `sprites` the node must also be of the sprite
            // type, not merely exist.
            for (size_t i = 2; i < w.size(); ++i) {
                const eng::LayoutNodeDef* n = findPath(def->root, w[i]);
                if (!n) fault(e, w[1] + ": no node " + w[i]);
                else if (kind == "sprites" && n->type != eng::LayoutNodeType::Sprite) fault(e, w[1] + ": " + w[i] + " is not a sprite");
            }
        } else if (kind == "skeleton") {
            if (w.size() != 2) {
                fault(e, "expect skeleton needs a name");
                continue;
            }
            // Loaded through the engine by base name, so the search path set in SetUp() leads it
            // to the pack.
            eng::Ref<eng::SkeletonData> data = eng::SkeletonData::createFromFile(w[1] + ".json", w[1] + ".atlas", 1.0f);
            if (!data || !has(w[1] + ".atlas")) {
                fault(e, "missing or damaged skeleton " + w[1]);
                continue;
            }
            cg::Diag d2;
            // Gives access to the named lists of the same entry: the animations, skins, slots and
            // bones that the skeleton has to contain.
            cg::Reader r(e, d2);
            for (const auto& a : r.list("animations"))
                if (!data->findAnimation(a)) fault(e, w[1] + ": no animation " + a);
            for (const auto& s : r.list("skins"))
                if (!data->findSkin(s)) fault(e, w[1] + ": no skin " + s);
            // Slots and bones are looked up by index, where a negative number means absent;
            // animations and skins above come back as null instead.
            for (const auto& s : r.list("slots"))
                if (data->findSlotIndex(s) < 0) fault(e, w[1] + ": no slot " + s);
            for (const auto& b : r.list("bones"))
                if (data->findBoneIndex(b) < 0) fault(e, w[1] + ": no bone " + b);
        } else if (kind == "twins") {
            // Pictures the code lays over each other: one size for all.
            int w0 = -1, h0 = -1;
            for (size_t i = 1; i < w.size(); ++i) {
                std::string bytes = readFile(pack_ / w[i]);
                eng::DecodedPng png;
                std::string why;
                if (!eng::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), png, why)) {
                    fault(e, "missing or damaged picture " + w[i]);
                    continue;
                }
                // The first picture that decodes sets the size for the rest. A damaged one is
                // reported and skipped before this, so it cannot become the measure.
                if (w0 < 0) w0 = png.width, h0 = png.height;
                else if (png.width != w0 || png.height != h0)
                    fault(e, w[i] + " is " + std::to_string(png.width) + "x" + std::to_string(png.height) + ", its twin " +
                                 std::to_string(w0) + "x" + std::to_string(h0));
            }
        } else if (kind == "audio") {
            // A clip that must end in time (a voice before the next line's).
            cg::Diag d2;
            cg::Reader r(e, d2);
            double seconds = wavSeconds(readFile(pack_ / (w.size() > 1 ? w[1] : "")));
            // A sound without a `max` gets a limit of 1e9 seconds, so in effect it only has to
            // exist and be readable.
            if (w.size() != 2 || seconds < 0) fault(e, "missing or damaged sound " + (w.size() > 1 ? w[1] : ""));
            else if (seconds > r.num("max", 1e9))
                fault(e, w[1] + " lasts " + std::to_string(seconds) + " s, longer than " + r.str("max") + " s");
        } else {
            // A misspelt kind is a fault, since skipping it would quietly switch off the check it
            // was meant to be. An entry without words ends here too.
            fault(e, "unknown expect '" + kind + "' (files, nodes, sprites, children, skeleton, twins, audio)");
        }
    }
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " inventory fault(s):\n" << all;
}

// Walks the node and its children, adding to both lists. Files and sheets can be looked for in the
// pack by name, while frames are kept apart because they are names inside sheets and need a
// different lookup.
void collectFiles(const eng::LayoutNodeDef& n, std::vector<std::string>& files, std::vector<std::string>& frames) {
    if (!n.file.empty()) files.push_back(n.file);
    if (!n.sheet.empty()) files.push_back(n.sheet);
    if (!n.frame.empty()) frames.push_back(n.frame);
    for (const auto& c : n.children) collectFiles(c, files, frames);
}

TEST_F(ContentPack, EveryFileThePackNamesExists) {
    std::vector<std::string> faults;
    size_t layouts = 0, skeletons = 0;
    // Goes through the top level of the pack and picks the check by file extension; other
    // extensions are passed over.
    for (const auto& f : fs::directory_iterator(pack_)) {
        const std::string name = f.path().filename().string(), ext = f.path().extension().string();
        if (ext == ".csb") {
            ++layouts;
            const eng::LayoutDef* def = layout(name);
            if (!def) {
                faults.push_back(name + ": damaged layout");
                continue;
            }
            // `files` starts as a copy of the layout's sheet list, so adding to it leaves the
            // cached layout alone; `frames` starts empty.
            std::vector<std::string> files = def->sheets, frames;
            collectFiles(def->root, files, frames);
            // The sheets named here are loaded into the frame cache in this loop, so it has to run
            // before the frames are looked up below.
            for (const auto& p : files)
                if (!has(p)) faults.push_back(name + ": names missing " + p);
                else if (p.size() > 6 && p.compare(p.size() - 6, 6, ".plist") == 0)
                    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(p);
            for (const auto& fr : frames)
                if (!eng::SpriteFrameCache::getInstance()->findSpriteFrame(fr))
                    faults.push_back(name + ": names the frame " + fr + ", which no sheet or picture provides");
        } else if (ext == ".atlas") {
            ++skeletons;
            eng::Ref<eng::Atlas> atlas = eng::Atlas::createFromText(readFile(f.path()), name);
            // Each page is decoded in full because its real size is needed to judge the regions.
            for (const auto& page : atlas->getPages()) {
                std::string bytes = readFile(pack_ / page.file);
                eng::DecodedPng png;
                std::string why;
                if (!eng::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), png, why)) {
                    faults.push_back(name + ": page " + page.file + " missing or damaged");
                    continue;
                }
                // A region may touch the border: x + width equal to the picture's width is still
                // inside.
                for (const auto& r : atlas->getRegions())
                    if (r.x < 0 || r.y < 0 || r.x + r.width > png.width || r.y + r.height > png.height)
                        faults.push_back(name + ": region " + r.name + " reaches outside " + page.file);
            }
            // Cuts the 6 characters of ".atlas", so "hero.atlas" is paired with "hero.json".
            std::string base = name.substr(0, name.size() - 6);
            eng::Ref<eng::SkeletonData> data = eng::SkeletonData::createFromJson(readFile(pack_ / (base + ".json")), atlas.get(), 1, base);
            if (!data) {
                faults.push_back(base + ".json: missing or damaged");
                continue;
            }
            // An attachment's own name and the region it draws can differ, so the region name is
            // the one looked up and the message gives both.
            for (const auto& skin : data->getSkins())
                for (const auto& entry : skin->getEntries())
                    if (!atlas->findRegion(entry.attachment->getRegionName()))
                        faults.push_back(base + ": attachment " + entry.name + " draws region " +
                                         entry.attachment->getRegionName() + ", which the atlas lacks");
        } else if (ext == ".plist" && readFile(f.path()).find("<key>frames</key>") != std::string::npos) {
            // A sprite sheet: the engine takes it whole or not at all.
            if (!eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name))
                faults.push_back(name + ": the sprite sheet does not load (see the warning)");
        } else if (ext == ".plist") {
            // Sprite sheets and particle definitions share the .plist extension; one without a
            // frames key ends up here. A definition that names no texture is accepted.
            eng::ParticleDef def;
            if (!eng::parseParticleDef(readFile(f.path()), name, def)) faults.push_back(name + ": damaged");
            else if (!def.texture.empty() && !has(def.texture)) faults.push_back(name + ": names missing " + def.texture);
        }
    }
    // Lower bounds again: an empty or half-built pack would offer nothing to find fault with.
    EXPECT_GT(layouts, 30u);
    EXPECT_GT(skeletons, 10u);
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

TEST_F(ContentPack, NoFileIsMadeByTwoSources) {
    // Each source file's stamp lists what it wrote (build/content-stamps).
    fs::path stamps = pack_.parent_path() / "content-stamps";
    // The stamps are expected beside the pack folder, so a pack chosen through LUMORA_CONTENT
    // needs its content-stamps folder next to it as well.
    ASSERT_TRUE(fs::is_directory(stamps)) << stamps;
    std::map<std::string, std::string> maker;
    std::vector<std::string> faults;
    for (const auto& f : fs::directory_iterator(stamps)) {
        std::istringstream in(readFile(f.path()));
        for (std::string line; std::getline(in, line);) {
            // emplace() leaves an existing entry alone, so `it` still names the stamp that listed
            // the file first and the message can give both. A file listed twice in one stamp is
            // reported too, with the same name on both sides.
            auto [it, fresh] = maker.emplace(line, f.path().filename().string());
            if (!fresh) faults.push_back(line + " is made by " + it->second + " and " + f.path().filename().string());
        }
    }
    // Guards against stamps that are absent or empty, in which no double could turn up.
    EXPECT_GT(maker.size(), 100u);
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
