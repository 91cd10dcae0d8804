// GameOther's sprite helpers: star sparkles, sprite copies, captures and
// the skeleton hit tests.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/image.h"
#include "engine/render/loading_bar.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/GameOther.h"
#include "framework/SpineNode.h"
#include "game/framework/game_test_env.h"
#include "support/play_harness.h"

namespace {

// Runs the sprite helpers on a live scene, since the stars need frames to twinkle and fade. The
// holder's 200 x 100 size is the area in which stars may appear. The star list is static and owns
// its stars together with the holder, so emptying the list and removing the nodes are two separate
// events.
class GameOtherSpritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.providePng("starEffect.png", 10, 10);
        play.runScene(eng::Scene::create());
        holder = eng::Node::create();
        holder->setContentSize({200, 100});
        play.getRunningScene()->addChild(holder);
    }
    // The colour argument goes into green and blue, while red and alpha stay at 255. So 255 gives
    // opaque white and 0 gives opaque red.
    eng::Sprite* solid(int w, int h, uint8_t r) {
        std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4), 255);
        for (size_t i = 0; i < rgba.size(); i += 4) rgba[i + 1] = rgba[i + 2] = r;
        return eng::Sprite::createWithTexture(eng::Texture2D::createWithData(rgba.data(), w, h));
    }
    eng::test::PlayHarness play;
    GameTestEnv env;
    eng::Node* holder = nullptr;
};

// The first 16 stars and the other 14 run the same two half-second phases in opposite order, so at
// any half-second mark one group is large while the other is small.
TEST_F(GameOtherSpritesTest, ThirtyStarsTwinkleInTwoGroupsInsideTheNode) {
    GameOther::starEffect(holder, 1);
    ASSERT_EQ(GameOther::starVector.size(), 30u);
    ASSERT_EQ(holder->getChildrenCount(), 30u);
    for (const auto& star : GameOther::starVector) {
        EXPECT_FLOAT_EQ(star->getScale(), 0.3f);
        EXPECT_EQ(star->getOpacity(), 0);
        EXPECT_GE(star->getPositionX(), 0);
        EXPECT_LE(star->getPositionX(), 200);
        EXPECT_GE(star->getPositionY(), 0);
        EXPECT_LE(star->getPositionY(), 100);
        float r = star->getRotation();
        // Rotations are whole degrees from 0 to 359; the double cast compares the value with its
        // integer part.
        EXPECT_TRUE(r >= 0 && r <= 359 && r == static_cast<float>(static_cast<int>(r)));
    }
    // Start angles differ from star to star, so the turn can only be checked against a saved
    // value.
    std::vector<float> startRotation;
    for (const auto& star : GameOther::starVector) startRotation.push_back(star->getRotation());
    play.advance(0.5);
    for (size_t i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const auto& star = GameOther::starVector[i];
        EXPECT_EQ(star->getOpacity(), 255);
        if (i < 16) {  // rotate -30 at scale 0.3, then shrink to 0.05
            EXPECT_NEAR(star->getRotation(), startRotation[i] - 30, 0.01f);
            EXPECT_NEAR(star->getScale(), 0.3f, 1e-4f);
        } else {  // shrink first while rotating +30
            EXPECT_NEAR(star->getRotation(), startRotation[i] + 30, 0.01f);
            EXPECT_NEAR(star->getScale(), 0.05f, 1e-4f);
        }
    }
    // After a full second the groups have traded sizes. Stars 0 and 20 stand for one group each.
    play.advance(0.5);
    EXPECT_NEAR(GameOther::starVector[0]->getScale(), 0.05f, 1e-4f);
    EXPECT_NEAR(GameOther::starVector[20]->getScale(), 0.3f, 1e-4f);
}

// The list is emptied at once, but the sprites stay children of the holder until their fade ends,
// within 0.55 seconds. Two calls to starEffect() add up, 30 + 30, and one clear takes both sets.
TEST_F(GameOtherSpritesTest, ClearingFadesOutAndRemovesEveryStar) {
    GameOther::clearEffect();  // nothing to clear
    GameOther::starEffect(holder, 1);
    GameOther::starEffect(holder, 1);
    ASSERT_EQ(holder->getChildrenCount(), 60u);
    GameOther::clearEffect();
    EXPECT_TRUE(GameOther::starVector.empty());
    EXPECT_EQ(holder->getChildrenCount(), 60u);  // still fading
    play.advance(0.55);
    EXPECT_EQ(holder->getChildrenCount(), 0u);
}

// The list holds strong references, so removing the holder doesn't free the stars. They go only
// when clearEffect() drops them.
TEST_F(GameOtherSpritesTest, StarsOutliveTheirParentUntilCleared) {
    GameOther::starEffect(holder, 1);
    // A weak reference adds no owner of its own, so it turns null as soon as the last real one is
    // gone.
    eng::WeakRef<eng::Sprite> first(GameOther::starVector[0].get());
    holder->removeFromParent();
    play.advanceFrames(1);
    EXPECT_NE(first.get(), nullptr);
    GameOther::clearEffect();
    play.advanceFrames(1);
    EXPECT_EQ(first.get(), nullptr);
}

// Each property is given a value unlike its default, so one that the copy forgot would show up in
// the checks.
TEST_F(GameOtherSpritesTest, CloneSpriteCopiesTwoLevelsAndRebuildsTheProgressBar) {
    eng::Sprite* source = solid(40, 20, 255);
    source->setName("icon");
    source->setRotation(12);
    source->setFlippedX(true);
    source->setScale(0.5f, 2);
    source->setOpacity(100);
    eng::Sprite* child = solid(10, 10, 0);
    child->setName("gem");
    child->setTag(7);
    child->setPosition(3, 4);
    child->setColor({10, 20, 30});
    child->setVisible(false);
    source->addChild(child);
    eng::Sprite* grandchild = solid(5, 5, 0);
    grandchild->setName("spark");
    child->addChild(grandchild);
    grandchild->addChild(solid(2, 2, 0));  // third level: not copied
    // The bar is recognised and built anew from its texture file, so the checks below want a real
    // LoadingBar back and not a plain sprite.
    eng::LoadingBar* bar = eng::LoadingBar::create("bar_test.png", 40);
    bar->setName("nengliangtiao");
    bar->setPosition(5, 6);
    source->addChild(bar);

    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    // The copy has no parent, so this Ref is what keeps it for the rest of the test.
    eng::Ref<eng::Sprite> copy(GameOther::cloneSprite(source));
    eng::setLogSink(nullptr);
    EXPECT_EQ(copy->getName(), "icon");
    EXPECT_FLOAT_EQ(copy->getRotation(), 12);
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FLOAT_EQ(copy->getScaleY(), 2);
    EXPECT_EQ(copy->getOpacity(), 100);
    // The pointers are compared: the copy shares the source's texture and makes no second one.
    EXPECT_EQ(copy->getTexture(), source->getTexture());
    ASSERT_EQ(copy->getChildrenCount(), 2u);
    eng::Node* gem = copy->getChildByName("gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->getTag(), 7);
    EXPECT_EQ(gem->getPosition(), eng::Vec2(3, 4));
    EXPECT_EQ(gem->getColor(), eng::Color3B(10, 20, 30));
    EXPECT_FALSE(gem->isVisible());
    ASSERT_EQ(gem->getChildrenCount(), 1u);
    // In the source "spark" has one child. The copy has none, which shows where the copying stops.
    EXPECT_EQ(gem->getChildren()[0]->getChildrenCount(), 0u);
    auto* barCopy = dynamic_cast<eng::LoadingBar*>(copy->getChildByName("nengliangtiao"));
    ASSERT_NE(barCopy, nullptr);
    EXPECT_EQ(barCopy->getTextureFile(), "bar_test.png");
    EXPECT_EQ(barCopy->getPosition(), eng::Vec2(5, 6));
    EXPECT_EQ(GameOther::cloneSprite(nullptr) == nullptr, true);
}

// Unlike cloneSprite(), this copy leaves hidden children out: two children go in and one comes
// out.
TEST_F(GameOtherSpritesTest, CloneFrameCopiesOnlyVisibleChildrenAndMarksFrames) {
    eng::Sprite* source = solid(40, 20, 255);
    eng::Sprite* shown = solid(10, 10, 0);
    shown->setName("shown");
    shown->setUserString("frame");
    source->addChild(shown);
    eng::Sprite* hidden = solid(10, 10, 0);
    hidden->setVisible(false);
    source->addChild(hidden);
    eng::Sprite* flipped = solid(4, 4, 0);
    flipped->setFlippedX(true);
    shown->addChild(flipped);
    eng::Ref<eng::Sprite> copy(GameOther::cloneSpriteFrame(source));
    // The source never had a user string, so the mark on the copy was put there by the cloning.
    EXPECT_EQ(copy->getUserString(), "frame");
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    auto* shownCopy = static_cast<eng::Sprite*>(copy->getChildren()[0].get());
    EXPECT_EQ(shownCopy->getUserString(), "frame");
    ASSERT_EQ(shownCopy->getChildrenCount(), 1u);
    // The level below is copied as well, with its flip.
    EXPECT_TRUE(static_cast<eng::Sprite*>(shownCopy->getChildren()[0].get())->isFlippedX());
}

// The sprite is one flat colour, so the first pixel is the same whichever row the image data
// starts with.
TEST_F(GameOtherSpritesTest, CaptureHasTheSpriteSizeAndPixels) {
    eng::Sprite* sprite = solid(6, 4, 0);  // opaque red
    sprite->setPosition(500, 500);          // where it sits does not matter
    holder->addChild(sprite);
    // The image comes back with a reference that the caller owns. The Ref adds a second one and
    // release() gives up the first, leaving the Ref as sole owner.
    eng::Image* image = GameOther::createImageFromSprite(sprite);
    ASSERT_NE(image, nullptr);
    eng::Ref<eng::Image> owned(image);
    image->release();  // the Ref holds it now
    EXPECT_EQ(image->getWidth(), 6);
    EXPECT_EQ(image->getHeight(), 4);
    const uint8_t* p = image->getData();
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 255);
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    // A sprite without a texture yields null, so callers have to check before they read the size
    // or the data.
    EXPECT_EQ(GameOther::createImageFromSprite(eng::Sprite::create()), nullptr);
    eng::setLogSink(nullptr);
}

}  // namespace
