// The singleton on stage: where it lives, its 0.05 s tick through the
// director's frames, and its end with the scene.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "painting/DrawImageManager.h"

namespace {

// Runs the shared painter under a real director and checks that it joins the running scene, uses
// up queued stamps as frames pass and dies with that scene. The fixture resets the director before
// and after each test, so no scene carries over, and steps frames by hand at 1/60 s, which makes
// the tick count predictable.
class DrawImageManagerStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::getInstance()->reset();
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { eng::Director::getInstance()->reset(); }
    void frame() { eng::Director::getInstance()->mainLoop(1.0f / 60); }

    eng::Scene* scene = nullptr;
};

TEST_F(DrawImageManagerStageTest, SingletonLivesInTheRunningSceneAndTicksEveryFiftyMilliseconds) {
    DrawImageManager* m = DrawImageManager::getInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(DrawImageManager::getInstance(), m);
    EXPECT_EQ(m->getParent(), scene);
    EXPECT_EQ(m->getLocalZOrder(), 1000);
    EXPECT_TRUE(m->isRunning());

    eng::Ref<eng::Image> face = eng::Image::create(32, 32);
    eng::Ref<eng::Image> draw = eng::Image::create(32, 32);
    m->setInitImage(face.get());
    m->setDrawImage(draw.get());
    m->setDrawType(DRAW_COPY);
    m->setRadius(2);
    // A DRAW_COPY tick takes up to 100 stamps, so 250 drain as 100, 100 and 50 on frames 3, 6 and
    // 9. One shared point is enough, since only the queue length is checked.
    for (int i = 0; i < 250; ++i) m->decodePointVector({5, 5});
    // 3 frames of 1/60 s make one tick.
    const size_t expected[] = {250, 250, 150, 150, 150, 50, 50, 50, 0};
    for (size_t left : expected) {
        frame();
        EXPECT_EQ(m->getPendingRects().size(), left);
    }
    // Off stage the tick stops.
    for (int i = 0; i < 10; ++i) m->decodePointVector({5, 5});
    // Removal ends the scene's hold on the manager, so this handle keeps it alive for the last
    // check. Six frames would span two ticks, more than enough to empty ten stamps.
    eng::Ref<DrawImageManager> keep(m);
    m->removeFromParent();
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(m->getPendingRects().size(), 10u);
}

TEST_F(DrawImageManagerStageTest, NextInstanceIsMadeOnWhateverSceneRunsAfterTheOldOneDied) {
    // Held weakly, since a strong handle would keep the old manager alive and expired() could not
    // become true.
    eng::WeakRef<DrawImageManager> first = DrawImageManager::getInstance();
    eng::Director::getInstance()->replaceScene(eng::Scene::create());
    frame();
    frame();
    EXPECT_TRUE(first.expired());
    DrawImageManager* second = DrawImageManager::getInstance();
    EXPECT_EQ(second->getParent(), eng::Director::getInstance()->getRunningScene());
    EXPECT_TRUE(second->isRunning());
}

TEST(DrawImageManagerNoScene, WarnsAndLivesOnlyUntilTheFrameEnds) {
    eng::Director::getInstance()->reset();
    int warnings = 0;
    eng::setLogSink([&](eng::LogLevel level, const char*, const std::string&) {
        if (level >= eng::LogLevel::Warning) ++warnings;
    });
    eng::WeakRef<DrawImageManager> orphan = DrawImageManager::getInstance();
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(DrawImageManager::getInstance(), orphan.get());
    // Without a scene as parent, the autorelease pool is the last owner, so draining it destroys
    // the manager.
    eng::drainAutoreleasePool();
    EXPECT_TRUE(orphan.expired());
    eng::Scene* scene = eng::Scene::create();
    eng::Director::getInstance()->runWithScene(scene);
    EXPECT_EQ(DrawImageManager::getInstance()->getParent(), scene);
    // The sink captures a local counter by reference, so it must be removed before the test
    // returns.
    eng::setLogSink(nullptr);
    eng::Director::getInstance()->reset();
}

}  // namespace
