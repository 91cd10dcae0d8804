// Shared setup for the image, sheet and sprite tests: a private temp folder
// as the only content search path, and a log sink that keeps the warnings.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/render/animation.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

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

using Pixel = std::array<uint8_t, 4>;  // straight R, G, B, A

// Adds a running scene and empties the picture caches, which are keyed by
// file name and would otherwise leak pictures between tests' folders.
class SceneContentTest : public ContentDirTest {
protected:
    void SetUp() override {
        ContentDirTest::SetUp();
        clearCaches();
        eng::Director::getInstance()->reset();
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        eng::Director::getInstance()->reset();
        clearCaches();
        ContentDirTest::TearDown();
    }
    static void clearCaches() {
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::AnimationCache::getInstance()->removeAllAnimations();
    }
    void frame(float dt = 1.0f / 60) { eng::Director::getInstance()->mainLoop(dt); }

    // Writes a PNG of w x h pixels given top row first.
    void writePng(const std::string& name, int w, int h, const std::vector<Pixel>& pixels) const {
        eng::Ref<eng::Image> image(eng::Image::create(w, h));
        for (size_t i = 0; i < pixels.size(); ++i)
            std::copy(pixels[i].begin(), pixels[i].end(), image->getData() + i * 4);
        ASSERT_TRUE(image->saveToFile(path(name)));
    }

    // Draws `node` (as a root, world = target points) into a w x h target
    // cleared to transparent and returns its straight pixels, top row first.
    static std::vector<Pixel> render(eng::Node* node, int w, int h, eng::RenderStats* stats = nullptr) {
        eng::Renderer renderer(w, h);
        renderer.setThreadCount(1);
        node->visit(renderer, eng::Affine::identity());
        renderer.flush();
        if (stats) *stats = renderer.getStats();
        std::vector<uint8_t> bytes;
        renderer.readPixels(bytes);
        std::vector<Pixel> out(size_t(w) * size_t(h));
        for (size_t i = 0; i < out.size(); ++i) std::copy(bytes.begin() + long(i * 4), bytes.begin() + long(i * 4 + 4), out[i].begin());
        return out;
    }

    eng::Scene* scene = nullptr;
};

inline std::string describe(const std::vector<Pixel>& pixels, int w) {
    std::string out;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Pixel& p = pixels[i];
        out.append("(").append(std::to_string(p[0])).append(",").append(std::to_string(p[1])).append(",");
        out.append(std::to_string(p[2])).append(",").append(std::to_string(p[3])).append(")");
        out += (int(i % size_t(w)) == w - 1) ? "\n" : " ";
    }
    return out;
}

}  // namespace lumora_test
