// The content generator's source format, parsed and generated into a
// scratch pack (speech off: voices become tones). What a run writes, the
// engine must read back: no generated file may load as damaged.
#include <filesystem>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/layout/layout_loader.h"
#include "engine/render/image.h"
#include "engine/render/property_list.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton_data.h"
#include "fuzz_support.h"
#include "generator.h"
#include "source.h"

namespace {

bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Reads each written file with the engine's loader for its kind.
void readBack(const std::vector<std::string>& outputs) {
    for (const std::string& name : outputs) {
        if (endsWith(name, ".csb")) {
            eng::LayoutLoader::load(name);
        } else if (endsWith(name, ".plist")) {
            eng::PlistValue root;
            eng::loadPropertyList(name, root);
        } else if (endsWith(name, ".atlas")) {
            eng::Atlas::createFromFile(name);
        } else if (endsWith(name, ".json")) {
            eng::SkeletonData::createFromFile(name, name.substr(0, name.size() - 5) + ".atlas", 1.0f);
        } else if (endsWith(name, ".png")) {
            eng::Image::createFromFile(name);
        }
    }
    for (const eng::MissingAsset& miss : eng::missingAssets())
        if (miss.kind == eng::AssetKind::Damaged) __builtin_trap();  // the generator wrote what the engine refuses
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    static const std::string outDir = [] {
        std::string dir = eng::FileUtils::fullPathForFilename(fuzz::writeInput("fuzz.lc", nullptr, 0));
        dir = std::filesystem::path(dir).parent_path().string() + "/pack";
        std::filesystem::create_directories(dir);
        eng::FileUtils::addSearchPath(dir, true);
        return dir;
    }();
    const std::string source = eng::FileUtils::fullPathForFilename(fuzz::writeInput("fuzz.lc", data, size));
    cg::Diag diag;
    diag.setEcho(false);
    std::vector<cg::Entry> entries;
    if (cg::parseSourceFile(source, entries, diag)) {
        cg::GenOptions options;
        options.outDir = outDir;
        options.espeak = "/nonexistent/espeak-ng";
        options.jobs = 1;
        cg::Generator generator(options, diag);
        if (generator.run(entries)) {
            readBack(generator.outputs());
            // The next input starts from an empty pack.
            for (const std::string& name : generator.outputs()) std::filesystem::remove(outDir + "/" + name);
        }
    }
    fuzz::cleanUp();
    return 0;
}
