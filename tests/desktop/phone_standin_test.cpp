// The desktop's stand-in for the phone app: where it draws the banner.
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/HostContract.h"
#include "phone/phone_standin.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "shell/GameScene.h"
#include "support/play_harness.h"

namespace {

// The banner sits where the phone app puts it: across the top of the game
// view, in the strip the HUD moves down to leave free.
TEST(PhoneStandIn, TheBannerFillsTheStripAtTheTopThatTheHudLeavesFree) {
    eng::test::PlayHarness play;
    play.runScene(eng::Scene::create());
    GameScene::menuOffY = 0;
    PhoneStandIn phone([] {}, nullptr);
    ASSERT_TRUE(phone.callStaticVoidMethod(kHostActivityClass, HostMethods::showAdmobJNI.name, "()V"));
    phone.tick(0);
    eng::Node* overlay = play.getRunningScene()->getChildByName("phone_standin");
    ASSERT_NE(overlay, nullptr);
    ASSERT_FALSE(overlay->getChildren().empty());
    float bottom = 1e9f, top = -1e9f;
    for (const eng::Ref<eng::Node>& part : overlay->getChildren()) {
        const eng::Rect box = part->getBoundingBox();
        if (box.size.width <= 0 || box.size.height <= 0) continue;  // drawn shapes report their own bounds
        bottom = std::min(bottom, box.getMinY());
        top = std::max(top, box.getMaxY());
    }
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    EXPECT_FLOAT_EQ(top, win.height);
    EXPECT_FLOAT_EQ(bottom, win.height - win.height * 120.0f / 1024.0f);

    // Half a second later the app calls the banner entry point: the HUD's
    // offset is exactly that strip.
    for (int i = 0; i < 40; ++i) {
        phone.tick(1.0 / 60);
        play.advanceFrames(1);
    }
    EXPECT_FLOAT_EQ(GameScene::menuOffY, -(top - bottom));
    GameScene::menuOffY = 0;
}

}  // namespace
