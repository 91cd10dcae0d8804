// The painting engine's image caches and clearDrawImage, on PNG files the
// test writes from in-memory images.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "painting/DrawImageManager.h"

namespace {

class DrawManagerCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = eng::FileUtils::getSearchPaths();
        dir_ = std::filesystem::path(::testing::TempDir()) / ("lumora_paint_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        eng::FileUtils::addSearchPath(dir_.string(), true);
        eng::setLogSink([this](eng::LogLevel level, const char*, const std::string&) {
            if (level >= eng::LogLevel::Warning) ++warnings_;
        });
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::FileUtils::setSearchPaths(savedPaths_);
        std::filesystem::remove_all(dir_);
    }
    // Writes a w x h PNG whose every byte is `value`.
    void writePng(const std::string& name, int w, int h, uint8_t value) {
        eng::Ref<eng::Image> image = eng::Image::create(w, h);
        std::fill(image->pixels().begin(), image->pixels().end(), value);
        ASSERT_TRUE(image->saveToFile((dir_ / name).string()));
    }

    std::filesystem::path dir_;
    std::vector<std::string> savedPaths_;
    int warnings_ = 0;
};

TEST_F(DrawManagerCacheTest, CachesAreKeyedByExactNameAndKeptApart) {
    writePng("face.png", 4, 4, 10);
    eng::Ref<DrawImageManager> m = DrawImageManager::create();
    eng::Image* init = m->getInitImageIcon("face.png");
    ASSERT_EQ(init->getWidth(), 4);
    EXPECT_EQ(m->getInitImageIcon("face.png"), init);  // hit: same object
    // The shower draws with the file of its own face: a separate object.
    eng::Image* draw = m->getDrawImageIcon("face.png");
    EXPECT_NE(draw, init);
    EXPECT_EQ(draw->pixels(), init->pixels());
    init->pixels()[0] = 99;
    EXPECT_EQ(draw->pixels()[0], 10);
    EXPECT_EQ(m->getInitIcons().size(), 1u);
    EXPECT_EQ(m->getDrawIcons().size(), 1u);
}

TEST_F(DrawManagerCacheTest, RangeNamesWithoutPngGiveNoRangeAndMissingFilesAreCachedEmpty) {
    writePng("range.png", 2, 2, 0);
    eng::Ref<DrawImageManager> m = DrawImageManager::create();
    EXPECT_EQ(m->getRangeImageIcon(""), nullptr);
    EXPECT_EQ(m->getRangeImageIcon("range.jpg"), nullptr);
    EXPECT_TRUE(m->getRangeIcons().empty());
    ASSERT_NE(m->getRangeImageIcon("range.png"), nullptr);
    EXPECT_EQ(m->getRangeImageIcon("range.png")->getWidth(), 2);

    eng::Image* missing = m->getInitImageIcon("no_such_face.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->isEmpty());
    EXPECT_GE(warnings_, 1);
    EXPECT_EQ(m->getInitImageIcon("no_such_face.png"), missing);
    // A stroke on a face that failed to decode paints nothing, harmlessly.
    writePng("blush.png", 4, 4, 200);
    m->addDrawImage(nullptr, "no_such_face.png", "blush.png", "", DRAW_COPY, 3, true);
    m->onBeganTouch({2, 2});
    m->update(0.05f);
    EXPECT_FALSE(m->isChanged());
}

TEST_F(DrawManagerCacheTest, StrokesContinueOnTheSameFaceUntilClearDrawImageRestoresItInPlace) {
    writePng("mouth_kongbai.png", 8, 8, 0);
    writePng("mouth1.png", 8, 8, 200);
    eng::Ref<DrawImageManager> m = DrawImageManager::create();
    m->addDrawImage(nullptr, "mouth_kongbai.png", "mouth1.png", "", DRAW_COPY, 2, false);
    eng::Image* face = m->getInitImage();
    m->onBeganTouch({1, 1});
    m->onEndTouch();
    m->update(0.05f);
    m->update(0.05f);  // drained: the draw image is dropped
    EXPECT_TRUE(m->getDrawIcons().empty());

    m->addDrawImage(nullptr, "mouth_kongbai.png", "mouth1.png", "", DRAW_COPY, 2, false);
    EXPECT_EQ(m->getInitImage(), face);
    m->onBeganTouch({6, 6});
    m->update(0.05f);
    const uint8_t* px = face->getData();
    EXPECT_EQ(px[4 * ((8 - 1) * 8 + 1)], 200);  // first stroke, node (1, 1)
    EXPECT_EQ(px[4 * ((8 - 6) * 8 + 6)], 200);  // second stroke, node (6, 6)

    m->clearDrawImage("mouth_kongbai.png");
    EXPECT_EQ(m->getInitImage(), face);
    EXPECT_EQ(m->getInitImageIcon("mouth_kongbai.png"), face);
    EXPECT_EQ(face->pixels(), std::vector<uint8_t>(8 * 8 * 4, 0));
    // Other names are left alone.
    m->clearDrawImage("mouth1.png");
    EXPECT_EQ(m->getInitIcons().size(), 1u);
}

// Restoring the face while the sprite still shows the painter's texture: the
// next refresh must show the whole restored face, not just the new stamp.
TEST_F(DrawManagerCacheTest, RefreshAfterClearDrawImageShowsTheWholeRestoredFace) {
    writePng("blush_kongbai.png", 12, 12, 0);
    writePng("blush1.png", 12, 12, 180);
    eng::Ref<eng::Sprite> sprite = eng::Sprite::create();
    eng::Ref<DrawImageManager> m = DrawImageManager::create();
    m->addDrawImage(sprite.get(), "blush_kongbai.png", "blush1.png", "", DRAW_COPY, 20, false);
    m->onBeganTouch({6, 6});
    m->update(0.05f);  // the whole face painted, shown through the painter's texture
    m->clearDrawImage("blush_kongbai.png");
    m->onMovedTouch({1, 1}, true);
    m->setRadius(1);
    m->update(0.05f);
    std::vector<uint8_t> shown;
    sprite->getTexture()->readPixels(shown);
    EXPECT_EQ(shown, m->getInitImage()->pixels());
    EXPECT_EQ(shown[4 * (11 * 12 + 1)], 180);  // node (1, 1) painted again
    EXPECT_EQ(shown[4 * (0 * 12 + 6)], 0);     // the rest restored
}

}  // namespace
