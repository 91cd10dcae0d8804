// Shared setup for the image, sheet and sprite tests: a private temp folder
// as the only content search path, and a log sink that keeps the warnings.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"

namespace lumora_test {

class ContentDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = eng::FileUtils::getSearchPaths();
        dir_ = std::filesystem::temp_directory_path() /
               ("lumora_render_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        eng::FileUtils::setSearchPaths({dir_.string()});
        eng::clearMissingAssets();
        eng::setLogSink([this](eng::LogLevel level, const char*, const std::string& message) {
            if (level >= eng::LogLevel::Warning) warnings_.push_back(message);
        });
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::drainAutoreleasePool();
        eng::FileUtils::setSearchPaths(savedPaths_);
        eng::clearMissingAssets();
        std::filesystem::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void writeText(const std::string& name, const std::string& text) const {
        std::ofstream out(path(name), std::ios::binary);
        out << text;
    }
    // Warnings logged since SetUp (or the last clear), joined for messages.
    std::string warningsText() const {
        std::string all;
        for (const auto& w : warnings_) all += w + "\n";
        return all;
    }

    std::filesystem::path dir_;
    std::vector<std::string> warnings_;

private:
    std::vector<std::string> savedPaths_;
};

}  // namespace lumora_test
