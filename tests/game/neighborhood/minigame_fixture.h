// The mini-games on the real content pack, inside the real room host: the
// house is built as the player gets there (background, overlay, HUD,
// activity, its dialogue). The rooms' names are the pack's, so these tests
// also catch a pack whose geometry no longer fits the code.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dialogue/UI_duihua.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "game/framework/game_test_env.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"
#include "support/play_harness.h"

class MiniGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* pack = std::getenv("LUMORA_CONTENT");
        ASSERT_TRUE(pack && *pack) << "LUMORA_CONTENT names no pack (ctest sets it to build/content)";
        saved_ = eng::FileUtils::getSearchPaths();
        eng::FileUtils::setSearchPaths({pack});
        eng::clearMissingAssets();
        StartScene::isSound = true;
        GameScene::_lastHouseIndex = 0;
    }
    void TearDown() override {
        eng::Director::getInstance()->reset();
        eng::FileUtils::setSearchPaths(saved_);
    }

    void start(int house) { play.runScene(GameScene::createScene(house, false)); }
    // Taps the dialogue's skip button and waits until the dialogue has gone
    // and its continuation has run.
    void skipDialogue() {
        play.advanceFrames(1);
        UI_duihua* d = dialogue();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->getSkipButton(), nullptr);
        play.tap(eng::test::PlayHarness::worldCenter(d->getSkipButton()));
        ASSERT_TRUE(waitFor([this] { return dialogue() == nullptr; }, 2.0)) << "the dialogue did not go";
        play.advance(0.1);
    }
    bool waitFor(const std::function<bool()>& done, double timeout) {
        const double end = play.getTime() + timeout;
        while (!done()) {
            if (play.getTime() >= end) return false;
            play.advanceFrames(1);
        }
        return true;
    }

    static GameScene* host() { return GameScene::gameScene.get(); }
    static eng::Node* activity() { return host() ? host()->getActivity() : nullptr; }
    static MenuLayer* hud() { return host() ? host()->getMenu() : nullptr; }
    static UI_duihua* dialogue() {
        eng::Node* room = activity();
        return room ? dynamic_cast<UI_duihua*>(room->getChildByTag(UI_duihua::kTag)) : nullptr;
    }
    static int dialogueCount() {
        int n = 0;
        if (eng::Node* room = activity())
            for (const eng::Ref<eng::Node>& c : room->getChildren()) n += c->getTag() == UI_duihua::kTag ? 1 : 0;
        return n;
    }
    // Particle systems from `file` among the children of `parent`.
    static int particlesFrom(eng::Node* parent, const std::string& file) {
        int n = 0;
        if (parent)
            for (const eng::Ref<eng::Node>& c : parent->getChildren()) {
                auto* p = dynamic_cast<eng::ParticleSystem*>(c.get());
                n += p && p->getFileName() == file ? 1 : 0;
            }
        return n;
    }
    int effectsPlayed(const std::string& file) const {
        int n = 0;
        for (const std::string& f : env.playedEffects()) n += f == file ? 1 : 0;
        return n;
    }
    static std::string misses() {
        std::string s;
        for (const eng::MissingAsset& m : eng::missingAssets())
            s += std::string(eng::assetKindName(m.kind)) + " '" + m.name + "'" +
                 (m.context.empty() ? "" : " in " + m.context) + "\n";
        return s;
    }
    static eng::Vec2 centre(const eng::Node* n) { return eng::test::PlayHarness::worldCenter(n); }

    eng::test::PlayHarness play;
    GameTestEnv env;

private:
    std::vector<std::string> saved_;
};
