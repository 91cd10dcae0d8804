// lumora-preview --watch redraws its picture when a file it shows changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/ref.h"
#include "engine/render/image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxPolls = 3000;  // 10 ms each: generous

constexpr int kSide = 64;  // 16 pixels on the quarter-size canvas

// A square picture of one colour, written whole (as the generator does).
void writePicture(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    eng::Ref<eng::Image> image(eng::Image::create(kSide, kSide));
    for (int i = 0; i < kSide * kSide; ++i) {
        uint8_t* p = image->getData() + i * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    ASSERT_TRUE(image->saveToFile(path));
}

// The red and blue of the preview's middle pixel; -1 while it cannot be read.
std::pair<int, int> middle(const std::string& path) {
    if (!fs::exists(path)) return {-1, -1};
    eng::Ref<eng::Image> shot(eng::Image::createFromFile(path));
    if (shot->isEmpty()) return {-1, -1};
    const uint8_t* p = shot->getData() + (size_t(shot->getHeight() / 2) * shot->getWidth() + shot->getWidth() / 2) * 4;
    return {p[0], p[2]};
}

TEST(PreviewWatch, RedrawsWhenAPictureItShowsChanges) {
    const fs::path root = fs::temp_directory_path() / ("lumora-preview-watch-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "pack");
    const std::string pack = (root / "pack").string(), out = (root / "out.png").string();
    writePicture(pack + "/dot.png", 255, 0, 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(LUMORA_PREVIEW, LUMORA_PREVIEW, "--content", pack.c_str(), "--size", "192x256", "--picture", "dot.png",
              "384,512", "--watch", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Red or blue in the middle of the preview.
    auto waitFor = [&](bool blue) {
        for (int i = 0; i < kMaxPolls; ++i) {
            auto [r, b] = middle(out);
            if ((blue ? b : r) > 200 && (blue ? r : b) < 60) return true;
            usleep(10000);
        }
        return false;
    };
    EXPECT_TRUE(waitFor(false)) << "the first picture";
    // Through a temporary file and a rename, as the pack's writers do.
    writePicture(pack + "/dot.png.new", 0, 0, 255);
    fs::rename(pack + "/dot.png.new", pack + "/dot.png");
    EXPECT_TRUE(waitFor(true)) << "the redrawn picture";
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fs::remove_all(root);
}

}  // namespace
