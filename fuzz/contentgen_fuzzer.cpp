// The content generator's source format, parsed and generated into a
// scratch pack (speech off: voices become tones).
#include <filesystem>

#include "engine/core/file_utils.h"
#include "fuzz_support.h"
#include "generator.h"
#include "source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    static const std::string outDir = [] {
        std::string dir = eng::FileUtils::fullPathForFilename(fuzz::writeInput("fuzz.lc", nullptr, 0));
        dir = std::filesystem::path(dir).parent_path().string() + "/pack";
        std::filesystem::create_directories(dir);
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
        generator.run(entries);
    }
    return 0;
}
