// The face sprite's refresh: after every batch that changed pixels the sprite
// shows exactly the face image, textures it got from elsewhere are never
// written, and a sprite that died is simply no longer refreshed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "painting/DrawImageManager.h"

namespace {

eng::Ref<eng::Image> randomImage(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    eng::Ref<eng::Image> image = eng::Image::create(w, h);
    for (auto& b : image->pixels()) b = static_cast<uint8_t>(rng());
    return image;
}

std::vector<uint32_t> texels(const eng::Texture2D* t) {
    const size_t n = static_cast<size_t>(t->getPixelsWide()) * t->getPixelsHigh();
    return {t->premultipliedPixels(), t->premultipliedPixels() + n};
}

// What the sprite must show: the face image as a texture of its own.
::testing::AssertionResult showsFace(const eng::Sprite* sprite, const eng::Image& face) {
    const eng::Texture2D* shown = sprite->getTexture();
    if (!shown) return ::testing::AssertionFailure() << "no texture";
    eng::Ref<eng::Texture2D> expected = eng::Texture2D::createWithImage(face);
    if (shown->getPixelsWide() != face.getWidth() || shown->getPixelsHigh() != face.getHeight())
        return ::testing::AssertionFailure() << "texture size differs";
    const std::vector<uint32_t> a = texels(shown);
    const std::vector<uint32_t> b = texels(expected.get());
    const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
    if (diff.first != a.end())
        return ::testing::AssertionFailure() << "first wrong texel at " << (diff.first - a.begin());
    return ::testing::AssertionSuccess();
}

struct SpriteStroke {
    eng::Ref<eng::Image> face = randomImage(40, 30, 1);
    eng::Ref<eng::Image> draw = randomImage(40, 30, 2);
    // The sprite's own picture, as a layout would give it (shared, cached).
    eng::Ref<eng::Texture2D> original = eng::Texture2D::createWithImage(*randomImage(40, 30, 3));
    eng::Ref<eng::Sprite> sprite = eng::Sprite::createWithTexture(original.get());
    eng::Ref<DrawImageManager> manager = DrawImageManager::create();

    explicit SpriteStroke(DRAWTYPE type) {
        manager->setSprite(sprite.get());
        manager->setDrawType(type);
        manager->setRadius(6);
        manager->setIsAuto(true);
        manager->setInitImage(face.get());
        manager->setDrawImage(draw.get());
        eng::drainAutoreleasePool();  // the handles here are the only owners
    }
};

TEST(DrawManagerSprite, EveryChangingBatchLeavesTheSpriteShowingExactlyTheFace) {
    for (DRAWTYPE type : {DRAW_COPY, DRAW_COVER, DRAW_CLEAR}) {
        SCOPED_TRACE("type " + std::to_string(type));
        SpriteStroke s(type);
        const std::vector<uint32_t> pristine = texels(s.original.get());
        s.manager->onBeganTouch({3, 3});
        s.manager->update(0.05f);
        ASSERT_TRUE(showsFace(s.sprite.get(), *s.face));
        eng::Texture2D* mine = s.sprite->getTexture();
        EXPECT_NE(mine, s.original.get());
        EXPECT_EQ(texels(s.original.get()), pristine);  // the shared picture is untouched
        // Later batches in other places update that same texture in place.
        const eng::Vec2 path[] = {{20, 15}, {37, 28}, {39, 2}, {0, 29}, {14, 1}};
        for (const eng::Vec2& p : path) {
            s.manager->onMovedTouch(p, true);
            while (!s.manager->getPendingRects().empty()) {
                s.manager->update(0.05f);
                ASSERT_TRUE(showsFace(s.sprite.get(), *s.face)) << p.x << "," << p.y;
            }
        }
        EXPECT_EQ(s.sprite->getTexture(), mine);
    }
}

TEST(DrawManagerSprite, BatchThatChangesNothingLeavesTheTextureAlone) {
    SpriteStroke s(DRAW_COPY);
    s.manager->onBeganTouch({3, 3});
    s.manager->update(0.05f);
    eng::Texture2D* mine = s.sprite->getTexture();
    const uint64_t revision = mine->getRevision();
    s.manager->decodePointVector({-100, -100});
    s.manager->update(0.05f);
    EXPECT_EQ(s.sprite->getTexture(), mine);
    EXPECT_EQ(mine->getRevision(), revision);
}

// The room resets its sprite's picture and restores the face; the next batch
// must show the whole restored face, not patch the room's texture.
TEST(DrawManagerSprite, NewPictureOrUnseenChangesGetAWholeNewTexture) {
    SpriteStroke s(DRAW_COPY);
    s.manager->onBeganTouch({3, 3});
    s.manager->update(0.05f);
    s.sprite->setTexture(s.original.get());
    const std::vector<uint32_t> pristine = texels(s.original.get());
    s.face->pixels() = randomImage(40, 30, 9)->pixels();  // as clearDrawImage would
    s.manager->onMovedTouch({30, 20}, true);
    s.manager->update(0.05f);
    EXPECT_NE(s.sprite->getTexture(), s.original.get());
    EXPECT_EQ(texels(s.original.get()), pristine);
    EXPECT_TRUE(showsFace(s.sprite.get(), *s.face));

    // Pixels painted while no sprite was attached are not lost on the next
    // refresh of the same texture.
    eng::Texture2D* mine = s.sprite->getTexture();
    s.manager->setSprite(nullptr);
    s.manager->decodePointVector({5, 25});
    s.manager->update(0.05f);
    s.manager->setSprite(s.sprite.get());
    s.manager->decodePointVector({35, 5});
    s.manager->update(0.05f);
    EXPECT_NE(s.sprite->getTexture(), mine);
    EXPECT_TRUE(showsFace(s.sprite.get(), *s.face));
}

TEST(DrawManagerSprite, SpriteThatDiesWhileStampsDrainIsNotRefreshed) {
    SpriteStroke s(DRAW_COPY);
    s.manager->onBeganTouch({3, 3});
    // The first tick takes the began circle and 99 of these; the rest lie
    // elsewhere, so the second tick still changes pixels.
    for (int i = 0; i < 150; ++i) s.manager->decodePointVector({static_cast<float>(i % 40), i < 99 ? 5.0f : 25.0f});
    s.manager->onEndTouch();
    s.manager->update(0.05f);
    s.sprite = nullptr;  // the room left: its sprite is gone
    EXPECT_EQ(s.manager->getSprite(), nullptr);
    const std::vector<uint8_t> before = s.face->pixels();
    s.manager->update(0.05f);  // paints the rest, refreshes nothing
    EXPECT_NE(s.face->pixels(), before);
    s.manager->update(0.05f);  // drained: drop
    EXPECT_FALSE(s.manager->hasStroke());
}

}  // namespace
