// Helpers for the content generator tests: a scratch pack folder and a run
// of the generator over a source text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "generator.h"

namespace cgtest {

// Characters the tests draw and speak with.
inline const char* kCharacters =
    "character ann label=Ann skin=#f0c8b0 hair=#553322 hairstyle=long outfit=dress top=#ff6fa3 voice=en pitch=60\n"
    "character bob label=Bob hairstyle=short outfit=suit top=#3366aa bottom=#223355 voice=en pitch=30\n";

// Each instance owns a fresh folder under the system temp directory and removes it, with all it
// holds, on destruction.
class ScratchPack {
public:
    ScratchPack() {
        std::random_device rd;
        // Two random draws go into the name so that test processes running at once are unlikely to
        // share a folder.
        dir_ = std::filesystem::temp_directory_path() / ("lumora-cg-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~ScratchPack() {
        // The error_code overload keeps the destructor from throwing when something cannot be
        // removed.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // With no name this gives the folder itself, ending in a separator.
    std::string path(const std::string& name = {}) const { return (dir_ / name).string(); }

    // Parses and generates `source`; messages land in diag (not printed).
    bool run(const std::string& source, cg::Diag& diag, const std::string& espeak = "espeak-ng") {
        diag.setEcho(false);
        cg::GenOptions opt;
        opt.outDir = path();
        opt.espeak = espeak;
        // Each run gets a new generator but the same folder, so files from an earlier run stay. It
        // is kept in gen_ for generator() to hand out afterwards.
        gen_ = std::make_unique<cg::Generator>(opt, diag);
        cg::CharacterTable chars;
        std::map<std::string, cg::VoiceStyle> voices;
        cg::readCharacterFile(cg::parseSource(kCharacters, "characters.lc", diag), chars, voices, diag);
        gen_->setCharacters(chars, voices);
        auto entries = cg::parseSource(source, "test.lc", diag);
        return gen_->run(entries);
    }
    // Call run() first: until then gen_ is null.
    cg::Generator& generator() { return *gen_; }

    // A file that cannot be opened reads as an empty string; exists() tells it from an empty file.
    std::string read(const std::string& name) const {
        std::ifstream f(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<cg::Generator> gen_;
};

inline std::string joined(const cg::Diag& d) {
    std::string s;
    for (const auto& m : d.messages()) s += m + "\n";
    return s;
}

}  // namespace cgtest
