// lumora-contentgen: writes the content pack from readable sources.
//
//   lumora-contentgen --out build/content [--characters content/characters.lc]
//                     [--cache DIR] [--stamp FILE] [--jobs N] SOURCE.lc...
//
// Each source's entries are generated in order. The stamp lists the files
// written, one a line; the build uses it to know the group is up to date.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "generator.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: lumora-contentgen --out DIR [--characters FILE] [--cache DIR] [--stamp FILE] [--jobs N] SOURCE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    cg::GenOptions opt;
    std::string characters, stamp;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& dst) {
            if (i + 1 >= argc) return false;
            dst = argv[++i];
            return true;
        };
        std::string jobs;
        if (a == "--out") {
            if (!value(opt.outDir)) return usage();
        } else if (a == "--characters") {
            if (!value(characters)) return usage();
        } else if (a == "--cache") {
            if (!value(opt.cacheDir)) return usage();
        } else if (a == "--stamp") {
            if (!value(stamp)) return usage();
        } else if (a == "--jobs") {
            if (!value(jobs)) return usage();
            opt.jobs = std::max(1, std::atoi(jobs.c_str()));
        } else if (a == "--espeak") {
            if (!value(opt.espeak)) return usage();
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            sources.push_back(a);
        }
    }
    if (opt.outDir.empty() || sources.empty()) return usage();

    std::error_code ec;
    std::filesystem::create_directories(opt.outDir, ec);
    if (!opt.cacheDir.empty()) std::filesystem::create_directories(opt.cacheDir, ec);
    opt.outDir = std::filesystem::absolute(opt.outDir).string();

    cg::Diag diag;
    cg::Generator gen(opt, diag);
    if (!characters.empty()) {
        std::vector<cg::Entry> entries;
        cg::parseSourceFile(characters, entries, diag);
        cg::CharacterTable chars;
        std::map<std::string, cg::VoiceStyle> voices;
        cg::readCharacterFile(entries, chars, voices, diag);
        gen.setCharacters(chars, voices);
    }
    for (const auto& src : sources) {
        std::vector<cg::Entry> entries;
        if (!cg::parseSourceFile(src, entries, diag)) continue;
        // The sources are checked before anything is made; a throw here is
        // our fault, and must still end as an error, not an abort.
        try {
            gen.run(entries);
        } catch (const std::exception& ex) {
            diag.error(src, 0, std::string("internal error: ") + ex.what());
        }
    }
    if (diag.failed()) {
        std::fprintf(stderr, "lumora-contentgen: %d error(s); the stamp was not written\n", diag.errorCount());
        if (!stamp.empty()) std::filesystem::remove(stamp, ec);
        return 1;
    }
    if (!stamp.empty()) {
        std::filesystem::path sp(stamp);
        if (sp.has_parent_path()) std::filesystem::create_directories(sp.parent_path(), ec);
        std::ofstream f(stamp, std::ios::trunc);
        for (const auto& o : gen.outputs()) f << o << "\n";
        if (!f) {
            std::fprintf(stderr, "lumora-contentgen: cannot write the stamp %s\n", stamp.c_str());
            return 1;
        }
    }
    return 0;
}
