// The makeup table on the real content pack: the room host built for house 3
// with its background, overlay, HUD and the table, played through the
// headless harness. Gestures follow the harness timing; a tool is lifted the
// way a finger does it (down on the tool, a short move upwards, then the
// pick-up ghost's flight).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/scene.h"
#include "framework/GameOther.h"
#include "game/framework/game_test_env.h"
#include "makeover/MakeUpMediator.h"
#include "painting/DrawImageManager.h"
#include "shell/GameBGLayer.h"
#include "shell/GameScene.h"
#include "support/play_harness.h"
#include "support/content_pack.h"

class MakeUpRoom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pack_.install()) << eng::test::PackSearchPath::kNoPack;
    }
    void TearDown() override {
        play.start();  // the room leaves while its pictures can still be found
        pack_.restore();
    }

    // Builds the room host on house 3; `ready` waits until the tools answer.
    MakeUpMediator* enter(bool ready = true) {
        play.runScene(GameScene::createScene(3, false));
        play.advanceFrames(1);
        if (ready)
            for (int i = 0; i < 600 && room() && !room()->isTouchEnabled; ++i) play.advanceFrames(1);
        return room();
    }
    static MakeUpMediator* room() { return MakeUpMediator::makeupInstance.get(); }
    static GameBGLayer* background() {
        GameScene* host = GameScene::gameScene.get();
        return host ? host->getBackground() : nullptr;
    }
    static eng::Node* tool(int page, const std::string& name) {
        eng::Node* pages = room() ? room()->pageNode.get() : nullptr;
        eng::Node* p = pages ? pages->getChildByName("page" + std::to_string(page)) : nullptr;
        return p ? p->getChildByName(name) : nullptr;
    }
    static eng::Sprite* layer(const std::string& name) {
        eng::Node* face = room() ? room()->faceNode.get() : nullptr;
        return face ? dynamic_cast<eng::Sprite*>(face->getChildByName(name)) : nullptr;
    }
    static eng::Vec2 centre(eng::Node* n) { return eng::test::PlayHarness::worldCenter(n); }

    // Swipes on the bare table (below every tool) one page left or right.
    void swipe(bool toNextPage) {
        if (toNextPage)
            play.drag({700, 15}, {250, 15});
        else
            play.drag({70, 15}, {520, 15});
        play.advance(0.6);
    }
    void showPage(int page) {
        for (int i = 0; i < 12 && room() && room()->getCurrentPage() != page; ++i)
            swipe(room()->getCurrentPage() < page);
        ASSERT_EQ(room()->getCurrentPage(), page);
    }

    // Puts the finger on the tool and lifts it; the finger stays down.
    void lift(eng::Node* t) {
        ASSERT_NE(t, nullptr);
        const eng::Vec2 at = centre(t);
        play.touchDown(at);
        play.advanceFrames(1);
        play.touchMove(at + eng::Vec2(0, 30));
        play.advance(0.1);  // the pick-up ghost lands in the finger
        ASSERT_EQ(room()->getDropTargetNode(), t) << t->getName() << " was not lifted";
    }
    // Sweeps the lifted tool so that its tip passes through `target` (world):
    // the finger goes along a horizontal line through target - tip offset.
    void sweepTipThrough(const eng::Vec2& target, float halfWidth = 40, int steps = 16) {
        eng::Sprite* icon = room()->getDropIcon();
        ASSERT_NE(icon, nullptr);
        // The tip's offset from the finger, measured on the icon as it is now.
        const eng::Vec2 probe = target - eng::Vec2(0, 200);
        play.touchMove(probe);
        play.advanceFrames(1);
        const eng::Vec2 offset = lastTipWorld() - probe;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            play.touchMove(target - offset + eng::Vec2(-halfWidth + 2 * halfWidth * t, 0));
            play.advanceFrames(1);
        }
    }
    // The painter's last point, back in world coordinates (through the
    // stroke's layer).
    eng::Vec2 lastTipWorld() {
        eng::Sprite* l = layer(room()->getStrokeLayer());
        if (!l) return {};
        return l->convertToWorldSpace(DrawImageManager::getInstance()->getLastPoint());
    }

    // Straight RGBA of a sprite's current texture at node pixel (x, y up).
    static std::vector<uint8_t> pixelOf(eng::Sprite* s, int x, int y) {
        eng::Texture2D* t = s ? s->getTexture() : nullptr;
        if (!t) return {};
        eng::Ref<eng::Image> image(t->newImage());
        return pixelOf(image.get(), x, y);
    }
    static std::vector<uint8_t> pixelOf(const eng::Image* image, int x, int y) {
        if (!image || x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight()) return {};
        const size_t at = 4 * (static_cast<size_t>(image->getHeight() - 1 - y) * image->getWidth() + x);
        return {image->getData()[at], image->getData()[at + 1], image->getData()[at + 2], image->getData()[at + 3]};
    }
    static std::vector<uint8_t> filePixel(const std::string& file, int x, int y) {
        eng::Ref<eng::Image> image(eng::Image::createFromFile(file));
        return pixelOf(image.get(), x, y);
    }

    // Channels within `tolerance` (a texture keeps premultiplied colour, so
    // reading it back can be one step off the file).
    static bool near(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance = 2) {
        if (a.size() != b.size() || a.empty()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
        return true;
    }

    static std::string misses() {
        std::string s;
        for (const eng::MissingAsset& m : eng::missingAssets())
            s += std::string(eng::assetKindName(m.kind)) + " '" + m.name + "' in " + m.context + "\n";
        return s;
    }

    eng::test::PlayHarness play;
    GameTestEnv env;

private:
    eng::test::PackSearchPath pack_;
};
