// GameEffectLayer: particle systems keyed by their owner node.
#include <gtest/gtest.h>

#include "engine/particles/particle_system.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/GameEffectLayer.h"
#include "game/framework/game_test_env.h"
#include "support/play_harness.h"

namespace {

// Checks how particle systems are added, moved and stopped through an owner node that serves as
// their key. The owner and the parent are separate arguments: with a null parent the system hangs
// on the layer itself, yet it is still found by its owner. The layer is a static instance that the
// running scene owns once it is added, so each test starts by clearing the instance.
class GameEffectLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.provideParticles("spray.plist");
        play.runScene(eng::Scene::create());
        // The static pointer is shared by all tests in the process. Clearing it makes
        // getInstance() supply a layer for this scene, not one that belonged to an earlier scene.
        GameEffectLayer::_s_instance = nullptr;
        layer = GameEffectLayer::getInstance();
        play.getRunningScene()->addChild(layer, 11, 11114);
        tool = eng::Node::create();
        play.getRunningScene()->addChild(tool);
    }
    eng::test::PlayHarness play;
    GameTestEnv env;
    GameEffectLayer* layer = nullptr;
    eng::Node* tool = nullptr;
};

TEST_F(GameEffectLayerTest, FlippedSystemKeepsTheFileSizeAtTheSmallScale) {
    // The scales are measured against 768 x 1024: 614.4 / 768 is 0.8 and 1024 / 1024 is 1, so the
    // smaller one is 0.8.
    eng::Director::getInstance()->setWinSize({614.4f, 1024});  // small scale 0.8
    eng::ParticleSystem* p = layer->addParticleSystemQuad("spray.plist", tool, {10, 20}, nullptr, true, 15);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getParent(), layer);
    EXPECT_EQ(p->getLocalZOrder(), -1);
    // The flip is a negative x scale, so only the sign differs between the axes.
    EXPECT_FLOAT_EQ(p->getScaleX(), -0.8f);
    EXPECT_FLOAT_EQ(p->getScaleY(), 0.8f);
    // Dividing cancels the node's scale: the file's 20 becomes 25, and 25 drawn at 0.8 is 20
    // again. The variance goes from 4 to 5 in the same way.
    EXPECT_FLOAT_EQ(p->getStartSize(), 20 / 0.8f);
    EXPECT_FLOAT_EQ(p->getStartSizeVar(), 4 / 0.8f);
    EXPECT_FLOAT_EQ(p->getEndSize(), 2);  // end sizes are not divided
    EXPECT_FLOAT_EQ(p->getRotation(), 15);
    EXPECT_EQ(p->getPosition(), eng::Vec2(10, 20));
}

// One owner may have several systems. Move and remove each act on a single one, the oldest that is
// still active, so stopping two systems takes two calls.
TEST_F(GameEffectLayerTest, TheOldestActiveSystemOfAnOwnerIsMovedAndStopped) {
    eng::ParticleSystem* older = layer->addParticleSystemQuad("spray.plist", tool, {}, nullptr, false, 0);
    eng::ParticleSystem* newer = layer->addParticleSystemQuad("spray.plist", tool, {}, tool, false, 0);
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(newer->getParent(), tool);
    layer->moveParticleSystemQuad(tool, {50, 60});
    EXPECT_EQ(older->getPosition(), eng::Vec2(50, 60));
    EXPECT_EQ(newer->getPosition(), eng::Vec2(0, 0));

    layer->removeParticleSystemQuad(tool);
    EXPECT_FALSE(older->isActive());
    EXPECT_TRUE(newer->isActive());
    // Stopping also drops the entry, which makes the newer system the next one to be found.
    EXPECT_EQ(layer->particleCount(), 1u);
    layer->removeParticleSystemQuad(tool);
    EXPECT_FALSE(newer->isActive());
    EXPECT_EQ(layer->particleCount(), 0u);

    // An inactive entry is never erased, and another owner is untouched.
    eng::ParticleSystem* stopped = layer->addParticleSystemQuad("spray.plist", tool, {}, nullptr, false, 0);
    // Stopped behind the layer's back, the system keeps its entry: the removal looks for an active
    // one and passes it by.
    stopped->stopSystem();
    eng::Node* other = eng::Node::create();
    layer->removeParticleSystemQuad(tool);
    layer->removeParticleSystemQuad(other);
    EXPECT_EQ(layer->particleCount(), 1u);
}

// The system under holder is the oldest entry, so the search meets it first and must step over it
// to reach the live one.
TEST_F(GameEffectLayerTest, SystemsWhoseParentHasGoneAreSkipped) {
    eng::Node* holder = eng::Node::create();
    play.getRunningScene()->addChild(holder);
    layer->addParticleSystemQuad("spray.plist", tool, {}, holder, false, 0);
    eng::ParticleSystem* live = layer->addParticleSystemQuad("spray.plist", tool, {}, nullptr, false, 0);
    holder->removeFromParent();
    // The frame drains the autorelease pool, which may still hold the node after its removal.
    // Without it the system might not be dead yet.
    play.advanceFrames(1);
    layer->moveParticleSystemQuad(tool, {5, 5});  // must not reach the dead system
    EXPECT_EQ(live->getPosition(), eng::Vec2(5, 5));
    layer->removeParticleSystemQuad(tool);
    EXPECT_FALSE(live->isActive());
    EXPECT_TRUE(layer->liveParticles().empty());
}

// A failed load returns null and leaves no entry behind. Destroying the layer must also reset the
// static pointer, or the next getInstance() would hand out freed memory.
TEST_F(GameEffectLayerTest, MissingFileListsNothingAndTheInstanceNeverDangles) {
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    EXPECT_EQ(layer->addParticleSystemQuad("no_such.plist", tool, {}, nullptr, false, 0), nullptr);
    eng::setLogSink(nullptr);
    EXPECT_EQ(layer->particleCount(), 0u);
    EXPECT_EQ(GameEffectLayer::getInstance(), layer);
    layer->removeFromParent();
    play.advanceFrames(1);
    EXPECT_EQ(GameEffectLayer::_s_instance, nullptr);
}

}  // namespace
