// The spa played as a player plays it: the room host built for house 4 on
// the content pack, the table's pages turned by swipes on the desk, tools
// lifted by holding a finger on them and moved over the face.
//
// Every test also checks that the pack had every file, node, animation and
// skin the room asked for while it played.
//
// The room starts as on a second visit (its opening dialogue already seen),
// so the table is ready about 4.5 s in; a test that wants the first visit
// calls startRoom(false) itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "game/framework/game_test_env.h"
#include "makeover/MaskMediator.h"
#include "painting/DrawImageManager.h"
#include "shell/GameScene.h"
#include "state/GameData.h"
#include "support/play_harness.h"
#include "support/content_pack.h"

class SpaTest : public ::testing::Test {
protected:
    static constexpr float kDiag = 0.70710677f;

    void SetUp() override {
        ASSERT_TRUE(pack_.install()) << eng::test::PackSearchPath::kNoPack;
        if (autoStart_) startRoom(true);
    }
    // Whatever a test played, the pack had everything the room asked for.
    void TearDown() override {
        std::string misses;
        for (const eng::MissingAsset& m : eng::missingAssets()) misses += m.name + " (" + m.context + ")\n";
        EXPECT_EQ(eng::missingAssetCount(), 0u) << "missing in the pack:\n" << misses;
        pack_.restore();
    }

    // Builds the spa; `seenOpening` says whether this launch has shown its
    // opening dialogue. With it seen, waits until the table takes touches.
    void startRoom(bool seenOpening) {
        GameData::getInstance()->setIsMaskDuihua(seenOpening);
        play.runScene(GameScene::createScene(4, false));
        if (!seenOpening) return;
        for (int i = 0; i < 600 && !(room() && room()->isTouchEnabled); ++i) play.advanceFrames(1);
        ASSERT_TRUE(room() && room()->isTouchEnabled) << "the spa never took touches";
        play.advance(0.3);  // the strip's last snap
    }

    static MaskMediator* room() { return MaskMediator::maskInstance.get(); }
    static eng::Node* player() { return room() ? room()->getPlayerNode() : nullptr; }
    // A node under the player node by a path of names ("mianbuzawu/niba").
    static eng::Node* part(const std::string& path) {
        eng::Node* n = player();
        size_t pos = 0;
        while (n && pos <= path.size()) {
            size_t slash = path.find('/', pos);
            n = n->getChildByName(path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos));
            if (slash == std::string::npos) break;
            pos = slash + 1;
        }
        return n;
    }
    static eng::Node* face(const std::string& name) { return part("mianbuzawu/" + name); }
    static eng::Node* tool(int page, const std::string& name) {
        eng::Node* strip = MaskMediator::_node.get();
        eng::Node* p = strip ? strip->getChildByName("page" + std::to_string(page)) : nullptr;
        return p ? p->getChildByName(name) : nullptr;
    }
    static eng::Vec2 world(eng::Node* n) { return eng::test::PlayHarness::worldCenter(n); }
    // Opacity as a number (gtest prints a byte as a character).
    static int opacity(eng::Node* n) { return n ? n->getOpacity() : -1; }

    // Swipes on the desk until page `page` (1..6) is shown.
    void showPage(int page) {
        for (int guard = 0; guard < 8 && room()->getCurrentPage() + 1 != page; ++guard) {
            bool forward = room()->getCurrentPage() + 1 < page;
            eng::Vec2 from{forward ? 700.0f : 68.0f, 30}, to{forward ? 68.0f : 700.0f, 30};
            play.drag(from, to, 8);
            play.advance(0.4);
        }
        ASSERT_EQ(room()->getCurrentPage() + 1, page);
    }

    // Holds a finger on the tool until the room lifts its floating copy.
    eng::Sprite* lift(eng::Node* t) {
        EXPECT_NE(t, nullptr);
        if (!t) return nullptr;
        finger_ = world(t);
        play.touchDown(finger_);
        play.advance(0.3);  // the hold, then the copy's flight into the finger
        EXPECT_EQ(room()->getDropTargetNode(), t) << t->getName() << " was not lifted";
        return room()->getDropIcon();
    }
    void moveFinger(const eng::Vec2& p) {
        finger_ = p;
        play.touchMove(p);
        play.advanceFrames(1);
    }
    // A few moves from where the finger is to `p`.
    void slideFinger(const eng::Vec2& p, int steps = 6) {
        eng::Vec2 from = finger_;
        for (int i = 1; i <= steps; ++i) moveFinger(from + (p - from) * (static_cast<float>(i) / steps));
    }
    void release() { play.touchUp(finger_); }

    // The alpha of the mask layer's painted image under a world point; -1
    // off the layer or before its first stroke.
    static int maskAlphaAt(const eng::Vec2& worldPoint) {
        auto* layer = dynamic_cast<eng::Sprite*>(face("mianmo_kongbai"));
        if (!layer) return -1;
        for (const DrawImageIcon& icon : DrawImageManager::getInstance()->getInitIcons()) {
            if (icon.name != "mianmo_kongbai.png") continue;
            const eng::Image* image = icon.image.get();
            eng::Vec2 q = layer->convertToNodeSpace(worldPoint);
            int x = static_cast<int>(q.x), y = static_cast<int>(q.y);
            int w = image->getWidth(), h = image->getHeight();
            if (x < 0 || x >= w || y < 1 || y > h) return -1;
            return image->pixels()[static_cast<size_t>(4 * ((h - y) * w + x) + 3)];
        }
        return -1;
    }
    // Lets the painter's ticks paint everything queued.
    void drain() { play.advance(0.5); }

    eng::test::PlayHarness play;
    GameTestEnv env;
    eng::Vec2 finger_;
    bool autoStart_ = true;

private:
    eng::test::PackSearchPath pack_;
};
