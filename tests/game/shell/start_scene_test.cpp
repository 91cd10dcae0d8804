// Launch and the title: preloads, music, the heroine's idle cycle, the play
// button's pop-in and press, the hand-over to the room host, the back key,
// and going to the background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/GameOther.h"
#include "framework/SpineNode.h"
#include "game/framework/game_test_env.h"
#include "shell/GameApplication.h"
#include "shell/GameScene.h"
#include "shell/StartScene.h"
#include "support/play_harness.h"

namespace {

using Op = eng::AudioCall::Op;

// Each title animation lasts 0.5 s.
std::string titleSkeleton() {
    std::string animations;
    // The names are joined with commas by hand, since JSON allows none after the last entry.
    // Playback finds an animation by name, so a renamed entry counts as absent, which a test below
    // makes use of.
    for (const char* name : {"kaichang", "daiji", "daiji2", "daiji3"}) {
        if (!animations.empty()) animations += ",";
        animations += std::string("{\"name\":\"") + name +
                      "\",\"duration\":0.5,\"timelines\":[{\"bone\":\"root\",\"type\":\"rotation\",\"keys\":[[0,0],[0.5,0]]}]}";
    }
    return R"({"format":"lumora-skeleton","version":1,"bones":[{"name":"root"}],
        "slots":[{"name":"body","bone":"root","attachment":"body"}],
        "skins":[{"name":"default","attachments":[{"slot":"body","name":"body","region":"body","width":100,"height":100}]}],
        "animations":[)" + animations + "]}";
}

class StartSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both skeletons share one JSON text and one atlas page. The region "body" in the atlas
        // has to match the attachment's region in the JSON.
        for (const char* name : {"kaichang_renwu", "kaichang"}) {
            env.provideFile(std::string(name) + ".json", titleSkeleton());
            env.provideFile(std::string(name) + ".atlas", "page title_test.png\nregion body 0 0 8 8\n");
        }
        env.providePng("title_test.png", 8, 8);
        env.providePng("button_start.png", 120, 60);
        env.providePng("loading.png", 16, 16);
        // Only these sounds exist for the title. Other effects asked for at launch are recorded as
        // missing files, which the preload count allows for.
        env.provideFiles({"rozez_idavezuv2.mp3", "tiedongxi.mp3", "buttonup.mp3"});
        app.reset(GameApplication::createFromHost());
    }
    // A failed ASSERT leaves only this helper, not the calling test. The frame after the launch
    // lets the title scene start running before its first child is taken.
    void launch() {
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        play.advanceFrames(1);
        title = dynamic_cast<StartScene*>(play.getRunningScene()->getChildren().at(0).get());
        ASSERT_NE(title, nullptr);
    }
    // World centre of the play button.
    eng::Vec2 buttonAt() { return eng::test::PlayHarness::worldCenter(title->getPlayButton()); }

    eng::test::PlayHarness play;
    GameTestEnv env;
    // Declared after play and env, so it is destroyed before them.
    std::unique_ptr<GameApplication> app;
    // Not owned: the running scene holds the title. The pointer is good only until another scene
    // takes over, and each launch() sets it anew.
    StartScene* title = nullptr;
};

TEST_F(StartSceneTest, LaunchPreloadsHidesTheBannerAndStartsTheMusic) {
    launch();
    EXPECT_DOUBLE_EQ(eng::Director::getInstance()->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(env.host.methodNames(), std::vector<std::string>{"hideAdmobJNI"});
    // A preload is recorded either as done or as missing, so the sum counts the requests,
    // whichever files the fixture provides.
    EXPECT_EQ(env.audio().countCalls(Op::PreloadEffect) + env.audio().countCalls(Op::FileMissing), 23);
    EXPECT_EQ(env.audio().countCalls(Op::PlayMusic), 0);  // music waits 0.05 s
    // Together with the frame already run in launch() this passes the 0.05 s delay. That one
    // frame, about 0.017 s, was too short for it.
    play.advance(0.05);
    EXPECT_EQ(env.audio().music().file, "rozez_idavezuv2.mp3");
    EXPECT_TRUE(env.audio().music().loop);
    ASSERT_NE(title->getHeroine(), nullptr);
    EXPECT_EQ(title->getHeroine()->getCurrentAnimationName(), "kaichang");
    EXPECT_EQ(title->getHeroine()->getPosition(), eng::Vec2(384, 512));
}

TEST_F(StartSceneTest, HeroineCyclesAndTheButtonPopsInAfterTheIntro) {
    launch();
    play.advance(0.3);
    EXPECT_EQ(title->getPlayButton(), nullptr);
    play.advance(0.3);  // the intro completed
    ASSERT_NE(title->getPlayButton(), nullptr);
    EXPECT_EQ(title->getPlayButton()->getPosition(), eng::Vec2(408.5f, 365.5f));
    EXPECT_EQ(env.audio().countCalls(Op::PlayEffect, "tiedongxi.mp3"), 1);
    std::vector<std::string> cycle;
    // The intro ends at 0.5 s and the loop starts at about 0.62 s, so each look falls roughly 0.1
    // s into an animation. The looks at about 1.12, 1.62, 2.12 and 2.62 s find daiji2, daiji3,
    // daiji and daiji2; the first daiji has passed before the loop.
    for (int i = 0; i < 4; ++i) {
        play.advance(0.5);
        cycle.push_back(title->getHeroine()->getCurrentAnimationName());
    }
    EXPECT_EQ(cycle, (std::vector<std::string>{"daiji2", "daiji3", "daiji", "daiji2"}));
    EXPECT_EQ(env.audio().countCalls(Op::PlayEffect, "tiedongxi.mp3"), 1);  // one button only
    // The pop-in settled at 1 and the button breathes around it.
    float smallest = 2, largest = 0;
    // 200 frames are about 3.3 s. The 2 s spent in the loop above have carried the button past its
    // pop-in, whose small scales would otherwise spoil the minimum.
    for (int i = 0; i < 200; ++i) {
        play.advanceFrames(1);
        smallest = std::min(smallest, title->getPlayButton()->getScale());
        largest = std::max(largest, title->getPlayButton()->getScale());
    }
    EXPECT_NEAR(smallest, 1.0f, 0.01f);
    EXPECT_NEAR(largest, 1.1f, 0.01f);
}

TEST_F(StartSceneTest, TheButtonComesEvenWhenTheHeroineCannotEndHerIntro) {
    const std::string withoutIntro = [] {
        std::string s = titleSkeleton();
        // Replaces the first "kaichang" with its two quotes, 8 + 2 = 10 characters. The result is
        // still a valid skeleton, only without the intro animation.
        s.replace(s.find("\"kaichang\""), 10, "\"welcome\"");
        return s;
    }();
    // Three ways to lose the intro: JSON that cannot be parsed, an empty file, and a sound
    // skeleton that lacks the animation.
    for (const std::string& heroine : {std::string("{\"bones\": [ damaged"), std::string(), withoutIntro}) {
        SCOPED_TRACE(heroine.empty() ? "empty" : heroine.substr(0, 20));
        play.start();
        env.provideFile("kaichang_renwu.json", heroine);
        app.reset(GameApplication::createFromHost());
        launch();
        // With no intro to complete, the button comes after about 1.5 s instead of 0.5 s: absent
        // at 1.4 s, present at 1.6 s.
        play.advance(1.4);
        EXPECT_EQ(title->getPlayButton(), nullptr);
        play.advance(0.2);
        ASSERT_NE(title->getPlayButton(), nullptr);
        play.advance(1.0);
        play.tap(buttonAt());
        // Longer than the 1.7 s from the press to the rooms: 0.5 s spin, 1 s wait and 0.2 s cover.
        play.advance(2.0);
        EXPECT_NE(GameScene::gameScene.get(), nullptr) << "the button leads into the rooms";
    }
}

TEST_F(StartSceneTest, PlayTapLeadsToTheHomeIntroAndLaterTapsAreIgnored) {
    launch();
    play.advance(0.6);
    ASSERT_NE(title->getPlayButton(), nullptr);
    play.advance(1.0);  // popped in
    play.tap({50, 50});  // outside: nothing
    EXPECT_EQ(title->getPlayButton()->getOpacity(), 255);
    play.tap(buttonAt());
    // The opacity doubles as the pressed mark: the first tap takes it from 255 to 254, and a
    // button below 255 takes no further tap, so the sound is not played again.
    EXPECT_EQ(title->getPlayButton()->getOpacity(), 254);
    EXPECT_EQ(env.audio().countCalls(Op::PlayEffect, "buttonup.mp3"), 1);
    play.tap(buttonAt());
    EXPECT_EQ(env.audio().countCalls(Op::PlayEffect, "buttonup.mp3"), 1);
    // Stops at 1.45 s, short of the 1.7 s the hand-over takes. The next step goes to 1.75 s, just
    // past it.
    play.advance(1.45);
    EXPECT_EQ(GameScene::gameScene.get(), nullptr);
    play.advance(0.3);  // spin 0.5 s, wait 1 s, cover 0.2 s
    ASSERT_NE(GameScene::gameScene.get(), nullptr);
    EXPECT_EQ(GameScene::_houseIndex, 16);
    EXPECT_EQ(play.getRunningScene(), GameScene::gameScene->getOwnScene());
}

TEST_F(StartSceneTest, TapWhilePoppingInIsAcceptedBecauseTheOpacityIsFull) {
    launch();
    play.advance(0.55);
    ASSERT_NE(title->getPlayButton(), nullptr);
    // The button appeared at about 0.5 s and is still growing. Only its opacity decides whether a
    // tap counts, not its scale.
    play.advance(0.5);  // halfway through the pop-in
    play.tap(buttonAt());
    EXPECT_EQ(title->getPlayButton()->getOpacity(), 254);
}

TEST_F(StartSceneTest, BackKeyAsksForTheExitDialog) {
    launch();
    play.advance(0.1);
    // Drops the hideAdmobJNI call made at launch. The list must then hold showMessage alone, which
    // also shows that the Menu key asked for nothing.
    env.host.clear();
    play.pressKey(eng::KeyCode::Menu);
    play.pressBack();
    EXPECT_EQ(env.host.methodNames(), std::vector<std::string>{"showMessage"});
}

TEST_F(StartSceneTest, BackgroundPausesSoundAndForegroundResumesOnlyTheMusic) {
    launch();
    play.advance(0.1);
    // A looping effect is still active when the app goes to the background. Being the last one
    // started, it is the back() checked at the end, where it stays paused while the music plays
    // on.
    GameSoundManager::getInstance()->playLoopEffect("tiedongxi.mp3");
    app->applicationDidEnterBackground();
    EXPECT_TRUE(eng::Director::getInstance()->isAnimationPaused());
    EXPECT_TRUE(env.audio().music().paused);
    app->applicationWillEnterForeground();
    EXPECT_FALSE(eng::Director::getInstance()->isAnimationPaused());
    EXPECT_FALSE(env.audio().music().paused);
    EXPECT_TRUE(env.audio().effects().back().paused);
}

TEST_F(StartSceneTest, RecordedVolumeOfZeroIsReadAgainFromTheEngine) {
    GameOther::_volume = 0.0f;
    eng::AudioEngine::getInstance()->setEffectsVolume(0.7f);
    // No application is launched here. Creating the scene is enough to replace a recorded 0 with
    // the engine's 0.7.
    StartScene::createScene(false);
    EXPECT_FLOAT_EQ(GameOther::_volume, 0.7f);
    EXPECT_EQ(env.host.countOf("hideAdmobJNI"), 0);  // not a return from the rooms
    // The audio engine is a single shared instance, so the volume is put back for the tests that
    // follow.
    eng::AudioEngine::getInstance()->setEffectsVolume(1.0f);
}

}  // namespace
