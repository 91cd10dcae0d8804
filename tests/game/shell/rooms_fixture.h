// The rooms on the real content pack: a room host started in a house, the
// recording host and audio, and small helpers to wait, tap and look. The
// rooms' names (nodes, pictures, sounds) are the pack's, so these tests also
// catch a pack that lost something a room asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bridge/HostContract.h"
#include "dialogue/UI_duihua.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/input/touch.h"
#include "engine/render/sprite.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/ButtonMediator.h"
#include "game/framework/game_test_env.h"
#include "shell/GameBGLayer.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"
#include "support/play_harness.h"
#include "support/content_pack.h"

class RoomsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pack_.install()) << eng::test::PackSearchPath::kNoPack;
        StartScene::isSound = true;
        GameScene::_lastHouseIndex = 0;
    }
    void TearDown() override {
        eng::Director::getInstance()->reset();
        pack_.restore();
        StartScene::isSound = true;
    }

    // Starts the room host in `house` (the host is built, not yet advanced).
    GameScene* start(int house) {
        play.runScene(GameScene::createScene(house, false));
        return host();
    }
    // Requests a switch and waits until it is done (cover and rebuild).
    void switchTo(int house) {
        UpdateLayer::setLoading(house, 0);
        waitFor([house] { return !host()->isSwitching && GameScene::_houseIndex == house; }, 1.0);
    }
    bool waitFor(const std::function<bool()>& done, double timeout) { return play.host().stepUntil(done, timeout); }

    static GameScene* host() { return GameScene::gameScene.get(); }
    static MenuLayer* hud() { return host() ? host()->getMenu() : nullptr; }
    static eng::Node* activity() { return host() ? host()->getActivity() : nullptr; }
    static ButtonMediator* router() { return dynamic_cast<ButtonMediator*>(activity()); }
    static GameBGLayer* background() { return host() ? host()->getBackground() : nullptr; }
    static UI_duihua* dialogue() {
        eng::Node* room = activity();
        return room ? dynamic_cast<UI_duihua*>(room->getChildByTag(UI_duihua::kTag)) : nullptr;
    }
    // Lets the room answer touches now (as after its pan or intro).
    static void enableTouches() {
        if (ButtonMediator* r = router()) r->isTouchEnabled = true;
    }

    void tapNode(eng::Node* node) {
        ASSERT_NE(node, nullptr);
        play.tap(eng::test::PlayHarness::worldCenter(node));
    }
    // The picture a sprite shows, by file name ("" for none).
    static std::string pictureOf(eng::Node* node) {
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        if (!sprite || !sprite->getTexture()) return "";
        return eng::TextureCache::getInstance()->getKeyForTexture(sprite->getTexture());
    }
    int hostCalls(const HostMethod& method) const {
        int n = 0;
        for (const RecordingHost::Call& c : env.host.calls()) n += c.method == method.name ? 1 : 0;
        return n;
    }
    int effectsPlayed(const std::string& file) const {
        int n = 0;
        for (const std::string& f : env.playedEffects()) n += f == file ? 1 : 0;
        return n;
    }
    // A one-bone skeleton "<name>.json" / ".atlas" whose animations last
    // `seconds` each, in a private folder before the pack.
    void provideSkeleton(const std::string& name, const std::vector<std::string>& animations, float seconds = 0.5f) {
        std::string list;
        for (const std::string& a : animations) {
            if (!list.empty()) list += ",";
            list += "{\"name\":\"" + a + "\",\"duration\":" + std::to_string(seconds) +
                    ",\"timelines\":[{\"bone\":\"root\",\"type\":\"rotation\",\"keys\":[[0,0],[" +
                    std::to_string(seconds) + ",0]]}]}";
        }
        env.provideFile(name + ".json",
                        R"({"format":"lumora-skeleton","version":1,"bones":[{"name":"root"}],
            "slots":[{"name":"body","bone":"root","attachment":"body"}],
            "skins":[{"name":"default","attachments":[{"slot":"body","name":"body","region":"body","width":40,"height":80}]}],
            "animations":[)" + list + "]}");
        env.provideFile(name + ".atlas", "page rooms_test_skeleton.png\nregion body 0 0 8 8\n");
        env.providePng("rooms_test_skeleton.png", 8, 8);
    }
    static std::string misses() {
        std::string s;
        for (const eng::MissingAsset& m : eng::missingAssets())
            s += std::string(eng::assetKindName(m.kind)) + " '" + m.name + "'" +
                 (m.context.empty() ? "" : " in " + m.context) + "\n";
        return s;
    }

    eng::test::PlayHarness play;
    GameTestEnv env;

private:
    eng::test::PackSearchPath pack_;
};
