/*
 * Gives the process one temporary folder, made on first use and deleted by an exit handler. The
 * static initialiser in setUp runs once, so the log sink, the search path and that handler are
 * installed a single time however many inputs follow. Files stay in the folder between inputs,
 * since cleanUp resets only engine state.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/render/png_codec.h"
#include "engine/scene/director.h"

namespace fuzz {
namespace {

std::string& folder() {
    // Allocated and not deleted, so the path is still valid when removeFolder runs at exit.
    static std::string* dir = [] {
        char pattern[] = "/tmp/lumora-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) {
            std::perror("mkdtemp");
            std::abort();
        }
        return new std::string(made);
    }();
    return *dir;
}

void removeFolder() {
    const std::string cmd = "rm -rf '" + folder() + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder().c_str());
}

}  // namespace

void setUp() {
    static bool done = [] {
        eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
        eng::FileUtils::addSearchPath(folder(), true);
        std::atexit(removeFolder);
        return true;
    }();
    (void)done;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    // Truncating keeps the tail of a longer earlier input out of a shorter one.
    std::ofstream out(folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return name;
}

void writePicture(const std::string& name, int width, int height) {
    static std::set<std::string> written;
    if (!written.insert(name).second) return;
    // Four bytes per pixel, so 64 x 64 takes 16384 bytes; alpha is 0xc0 like the colours.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0xc0);
    std::vector<uint8_t> png;
    std::string error;
    if (!eng::encodePng(rgba.data(), width, height, png, error)) std::abort();
    writeInput(name, png.data(), png.size());
}

void cleanUp() {
    eng::drainAutoreleasePool();
    eng::Director::getInstance()->purgeCachedData();
    eng::clearMissingAssets();
}

}  // namespace fuzz
