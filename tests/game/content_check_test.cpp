// The content check: the game plays its main path on the real content pack
// (build/content) and the engine must not have recorded a single missing
// asset (file, layout node, animation, skin, slot or bone). A miss found
// here is fixed in the content (content/**/*.lc), never in this test.
//
// Each room joins the table of paths when it exists; the rooms' owners add
// their main path here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "game/framework/game_test_env.h"
#include "shell/GameApplication.h"
#include "shell/GameScene.h"
#include "shell/StartScene.h"
#include "support/play_harness.h"

namespace {

std::string packDir() {
    const char* env = std::getenv("LUMORA_CONTENT");
    return env && *env ? env : "";
}

class ContentCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(packDir().empty()) << "LUMORA_CONTENT names no pack (ctest sets it to build/content)";
        saved_ = eng::FileUtils::getSearchPaths();
        eng::FileUtils::setSearchPaths({packDir()});
        eng::clearMissingAssets();
        app_.reset(GameApplication::createFromHost());
    }
    void TearDown() override { eng::FileUtils::setSearchPaths(saved_); }

    // Launches and waits on the title until its play button has popped in.
    StartScene* launchTitle() {
        EXPECT_TRUE(app_->applicationDidFinishLaunching());
        play.advanceFrames(1);
        auto* title = dynamic_cast<StartScene*>(play.getRunningScene()->getChildren().at(0).get());
        if (!title) return nullptr;
        for (int i = 0; i < 600 && !title->getPlayButton(); ++i) play.advanceFrames(1);
        play.advance(1.0);
        return title;
    }

    static std::string misses() {
        std::string s;
        for (const eng::MissingAsset& m : eng::missingAssets())
            s += std::string(eng::assetKindName(m.kind)) + " '" + m.name + "'" + (m.context.empty() ? "" : " in " + m.context) + "\n";
        return s;
    }

    eng::test::PlayHarness play;
    GameTestEnv env;

private:
    std::vector<std::string> saved_;
    std::unique_ptr<GameApplication> app_;
};

TEST_F(ContentCheck, TitleAndPlayIntoTheRoomsFindEverything) {
    StartScene* title = launchTitle();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->getPlayButton(), nullptr) << "the play button never popped in";
    // A few idle cycles of the heroine: every animation of the title plays.
    play.advance(3.0);
    play.tap(eng::test::PlayHarness::worldCenter(title->getPlayButton()));
    play.advance(2.0);
    ASSERT_NE(GameScene::gameScene.get(), nullptr) << "the play button did not lead into the rooms";
    play.advance(4.0);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << "missing in the pack:\n" << misses();
}

}  // namespace
