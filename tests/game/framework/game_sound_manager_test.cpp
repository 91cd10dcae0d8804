// GameSoundManager: one loop per file name, the pause flag, and the
// background / foreground reaction.
#include <gtest/gtest.h>

#include "framework/GameSoundManager.h"
#include "game/framework/game_test_env.h"
#include "support/play_harness.h"

namespace {

using Op = eng::AudioCall::Op;

// The manager is a process-wide singleton, so isolation between tests comes from env: its
// constructor and destructor stop all effects and clear the pause flag. Tests drive the manager
// through sound() and read the outcome from the recording backend behind env.audio().
class GameSoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sounds are found by name, so a test that plays another file must add its name here.
        env.provideFiles({"mianmo.mp3", "shower.mp3", "fenpu.wav", "jump.mp3", "zidov_home.mp3", "rozez_idavezuv2.mp3"});
    }
    GameSoundManager* sound() { return GameSoundManager::getInstance(); }
    eng::test::PlayHarness play;
    GameTestEnv env;
};

TEST_F(GameSoundManagerTest, OneLoopPerNameAndStoppingEmptiesBothLists) {
    sound()->playLoopEffect("mianmo.mp3");
    sound()->playLoopEffect("mianmo.mp3");
    EXPECT_EQ(env.audio().countCalls(Op::PlayEffect, "mianmo.mp3"), 1);
    ASSERT_EQ(sound()->getLoopIds().size(), 1u);
    // The id is copied now because the stop below empties the list, and the last lookup still
    // needs it.
    eng::EffectId id = sound()->getLoopIds()[0];
    ASSERT_NE(env.audio().findEffect(id), nullptr);
    EXPECT_TRUE(env.audio().findEffect(id)->loop);

    sound()->stopLoopEffect("shower.mp3");  // not playing: nothing stops
    EXPECT_EQ(env.audio().countCalls(Op::StopEffect), 0);
    sound()->stopLoopEffect("mianmo.mp3");
    EXPECT_EQ(env.audio().findEffect(id), nullptr);
    EXPECT_TRUE(sound()->getLoopNames().empty());
    EXPECT_TRUE(sound()->getLoopIds().empty());
}

TEST_F(GameSoundManagerTest, StopLoopKeepsNamesAndIdsPaired) {
    sound()->playLoopEffect("fenpu.wav");
    sound()->playLoopEffect("mianmo.mp3");
    sound()->playLoopEffect("shower.mp3");
    // With three loops the removed one sits in the middle. Names are fenpu, mianmo, shower, and
    // the id at index 2 must move to index 1 together with its name.
    eng::EffectId showerId = sound()->getLoopIds()[2];
    sound()->stopLoopEffect("mianmo.mp3");
    ASSERT_EQ(sound()->getLoopNames(), (std::vector<std::string>{"fenpu.wav", "shower.mp3"}));
    EXPECT_EQ(sound()->getLoopIds()[1], showerId);
    sound()->stopLoopEffect("shower.mp3");
    // Had only the name been erased, shower would now pair with mianmo's id and this effect would
    // still be running.
    EXPECT_EQ(env.audio().findEffect(showerId), nullptr);
    EXPECT_EQ(env.audio().effectCount("fenpu.wav"), 1);
}

TEST_F(GameSoundManagerTest, StopAllForgetsTheLoopsSoTheyCanStartAgain) {
    sound()->playLoopEffect("mianmo.mp3");
    sound()->playEffect("jump.mp3");
    sound()->stopAllEffect();
    EXPECT_TRUE(env.audio().effects().empty());
    EXPECT_TRUE(sound()->getLoopNames().empty());
    // A name left behind by stopAllEffect would make this call look like a duplicate and start
    // nothing.
    sound()->playLoopEffect("mianmo.mp3");
    EXPECT_EQ(env.audio().effectCount("mianmo.mp3"), 1);
}

TEST_F(GameSoundManagerTest, PausedSoundPlaysNothingButStillStops) {
    sound()->playLoopEffect("shower.mp3");
    sound()->setIsPauseSound(true);
    sound()->playEffect("jump.mp3");
    sound()->playBgSound("zidov_home.mp3");
    sound()->playLoopEffect("fenpu.wav");
    // The one recorded start is shower, played before the flag was set; jump and fenpu added none.
    EXPECT_EQ(env.audio().countCalls(Op::PlayEffect), 1);
    EXPECT_EQ(env.audio().countCalls(Op::PlayMusic), 0);
    sound()->stopLoopEffect("shower.mp3");
    EXPECT_EQ(env.audio().effectCount("shower.mp3"), 0);
    sound()->WillEnterForeground();
    EXPECT_EQ(env.audio().countCalls(Op::ResumeMusic), 0);
}

TEST_F(GameSoundManagerTest, BackgroundPausesAllAndForegroundResumesOnlyTheMusic) {
    sound()->playBgSound("rozez_idavezuv2.mp3");
    sound()->playLoopEffect("mianmo.mp3");
    sound()->DidEnterBackground();
    EXPECT_TRUE(env.audio().music().paused);
    // The mianmo loop is the sole effect started here, so it is at index 0.
    EXPECT_TRUE(env.audio().effects().at(0).paused);
    sound()->WillEnterForeground();
    EXPECT_FALSE(env.audio().music().paused);
    EXPECT_TRUE(env.audio().effects().at(0).paused);  // effects stay silent
    sound()->playLoopEffect("mianmo.mp3");            // still listed: no second loop
    EXPECT_EQ(env.audio().countCalls(Op::PlayEffect, "mianmo.mp3"), 1);
    EXPECT_EQ(env.audio().music().file, "rozez_idavezuv2.mp3");
    EXPECT_TRUE(env.audio().music().loop);
}

}  // namespace
