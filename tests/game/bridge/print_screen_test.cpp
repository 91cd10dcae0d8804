// The photo in the room host on the real pack: the overlay from the HUD's
// photo item, the picture (the room as the screen shows it, without the
// HUD), the file written to the host's path and the host's calls, failed
// writes, and the back key with the overlay open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/PrintScreen.h"
#include "bridge/PrintScreenManager.h"
#include "engine/render/image.h"
#include "engine/render/png_codec.h"
#include "engine/render/screenshot.h"
#include "game/shell/rooms_fixture.h"
#include "support/warning_capture.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PhotoTest : public RoomsTest {
protected:
    void SetUp() override {
        RoomsTest::SetUp();
        char tmpl[] = "/tmp/lumora_photo_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/picture.png";
        env.host.setStringResult(HostMethods::getSDPictures.name, path_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        RoomsTest::TearDown();
    }
    static PrintScreen* overlay() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        return scene ? dynamic_cast<PrintScreen*>(scene->getChildByTag(PrintScreen::kTag)) : nullptr;
    }
    static PrintScreenManager* manager() { return PrintScreenManager::getInstance(); }
    // Starts `house` and waits until the room answers touches.
    void enterRoom(int house) {
        start(house);
        ASSERT_TRUE(waitFor([] { return router() && router()->isTouchEnabled; }, 6.0)) << "house " << house;
    }
    // The screen as the player sees it, without the HUD (and in house 6
    // without the palette panel).
    static std::vector<uint8_t> screenWithoutHud(bool withoutPalette) {
        hud()->setVisible(false);
        eng::Node* palette = withoutPalette ? host()->getOverlay()->getSecondNode() : nullptr;
        if (palette) palette->setVisible(false);
        eng::Ref<eng::Image> frame = eng::captureScreen();
        hud()->setVisible(true);
        if (palette) palette->setVisible(true);
        std::vector<uint8_t> png;
        std::string why;
        EXPECT_TRUE(eng::encodePng(frame->getData(), frame->getWidth(), frame->getHeight(), png, why)) << why;
        return png;
    }
    std::vector<std::string> photoCalls() const {
        std::vector<std::string> names;
        for (const std::string& m : env.host.methodNames())
            if (m == HostMethods::savePrintScreen.name || m == HostMethods::sharePrintScreen.name ||
                m == HostMethods::sendEmailPrintScreen.name)
                names.push_back(m);
        return names;
    }
    void press(eng::Sprite* button) { tapNode(button); }

    std::string dir_;
    std::string path_;
};

TEST_F(PhotoTest, ThePhotoItemOpensTheOverlayAboveTheRoomHost) {
    enterRoom(15);
    tapNode(hud()->menuToggle.get());
    play.advance(0.7);
    const int shutter = effectsPlayed(PrintScreen::kShutterSound);
    tapNode(hud()->photoItem.get());
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->getParent(), host()->getParent());
    EXPECT_EQ(effectsPlayed(PrintScreen::kShutterSound), shutter + 1);
    EXPECT_EQ(env.host.methodNames().back(), HostMethods::hideAdmobJNI.name) << "the banner hides";
    EXPECT_TRUE(hud()->isVisible()) << "the HUD is back on screen after the capture";
    ASSERT_NE(overlay()->getPicture(), nullptr);
    EXPECT_EQ(overlay()->getPicture(), manager()->getRenderTarget());
    EXPECT_FLOAT_EQ(overlay()->getPicture()->getScale(), PrintScreen::kCaptureScale);
    for (eng::Sprite* b : {overlay()->getCloseButton(), overlay()->getSaveButton(), overlay()->getEmailButton()})
        EXPECT_TRUE(b && eng::test::PlayHarness::isShown(b));
    play.advance(0.5);
    EXPECT_EQ(misses(), "");
}

// The file the host gets is the screen frame (without the HUD) to the byte,
// in several rooms; in house 6 without the palette panel, which comes back.
TEST_F(PhotoTest, TheWrittenFileIsTheScreenWithoutTheHud) {
    for (int house : {8, 15, 17, 6}) {
        SCOPED_TRACE("house " + std::to_string(house));
        enterRoom(house);
        play.advance(2.5);  // the room is lively: customers, dialogues
        const bool palette = house == 6;
        if (palette) {
            ASSERT_NE(host()->getOverlay()->getSecondNode(), nullptr);
        }
        const std::vector<uint8_t> screen = screenWithoutHud(palette);
        ASSERT_NE(PrintScreen::open(), nullptr);
        if (palette) {
            EXPECT_TRUE(host()->getOverlay()->getSecondNode()->isVisible()) << "the palette comes back";
        }
        const size_t before = env.host.pictures().size();
        press(overlay()->getSaveButton());
        const std::vector<uint8_t> written = readBytes(path_);
        EXPECT_TRUE(written == screen) << "the picture differs from the screen";
        play.advance(0.3);
        ASSERT_EQ(env.host.pictures().size(), before + 1);
        EXPECT_EQ(env.host.pictures().back().method, HostMethods::savePrintScreen.name);
        EXPECT_TRUE(env.host.pictures().back().bytes == written);
        overlay()->removeFromParent();
        std::filesystem::remove(path_);
    }
}

// One write for the overlay; each press asks the host in its own mode, also
// when the second press comes before the first one's call.
TEST_F(PhotoTest, EachPressAsksTheHostInItsOwnModeAfterOneWrite) {
    struct Case {
        bool emailFirst;
        double gap;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, 0.3, {HostMethods::savePrintScreen.name, HostMethods::sendEmailPrintScreen.name}},
        {true, 0.05, {HostMethods::sendEmailPrintScreen.name, HostMethods::savePrintScreen.name}},
    };
    enterRoom(15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emailFirst ? "e-mail, then save soon after" : "save, then e-mail");
        ASSERT_NE(PrintScreen::open(), nullptr);
        env.host.clear();
        eng::Sprite* first = c.emailFirst ? overlay()->getEmailButton() : overlay()->getSaveButton();
        eng::Sprite* second = c.emailFirst ? overlay()->getSaveButton() : overlay()->getEmailButton();
        press(first);
        play.advance(c.gap);
        press(second);
        EXPECT_TRUE(photoCalls().size() < 2) << "the host call waits 0.2 s";
        play.advance(0.3);
        EXPECT_EQ(photoCalls(), c.calls);
        EXPECT_EQ(env.host.countOf(HostMethods::getSDPictures.name), 1) << "one write";
        overlay()->removeFromParent();
    }
}

TEST_F(PhotoTest, AFailedWriteTellsTheHostNothingAndTheNextPressTriesAgain) {
    struct Case {
        const char* what;
        bool hostLacksPath;
        std::string path;
        const char* warning;
    };
    const Case cases[] = {
        {"no getSDPictures", true, "", "getSDPictures"},
        {"an empty path", false, "", "empty path"},
        {"a relative path", false, "picture.png", "not absolute"},
        {"a folder that is not there", false, "/nonexistent-lumora/picture.png", "could not be written"},
    };
    enterRoom(15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;  // a fresh host per case, so a missing method is missing once
        ScopedHost installed(&host);
        if (c.hostLacksPath)
            host.removeMethod(HostMethods::getSDPictures.name);
        else
            host.setStringResult(HostMethods::getSDPictures.name, c.path);
        ASSERT_NE(PrintScreen::open(), nullptr);
        {
            eng::test::WarningCapture warnings;
            press(overlay()->getSaveButton());
            play.advance(0.3);
            EXPECT_TRUE(warnings.saw({c.warning})) << warnings.all();
        }
        EXPECT_FALSE(manager()->isSaved());
        EXPECT_EQ(host.countOf(HostMethods::savePrintScreen.name), 0);
        EXPECT_FALSE(std::filesystem::exists(path_));
        if (!c.path.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.path)) << "nothing written where the path points";
        }
        // The host mends its answer: the next press writes and tells it.
        RecordingHost good;
        ScopedHost mended(&good);
        good.setStringResult(HostMethods::getSDPictures.name, path_);
        press(overlay()->getEmailButton());
        play.advance(0.3);
        EXPECT_TRUE(manager()->isSaved());
        EXPECT_EQ(manager()->getSavedPath(), path_);
        EXPECT_EQ(good.countOf(HostMethods::sendEmailPrintScreen.name), 1);
        ASSERT_EQ(good.pictures().size(), 1u);
        EXPECT_FALSE(good.pictures()[0].bytes.empty());
        overlay()->removeFromParent();
        std::filesystem::remove(path_);
    }
}

// In the family tree the back key leads to the title: with the overlay open
// it only closes the overlay.
TEST_F(PhotoTest, TheBackKeyClosesOnlyTheOverlay) {
    enterRoom(15);
    ASSERT_NE(PrintScreen::open(), nullptr);
    env.host.clear();
    play.pressBack();
    play.advanceFrames(2);
    EXPECT_EQ(overlay(), nullptr);
    ASSERT_NE(host(), nullptr) << "still in the rooms";
    EXPECT_EQ(GameScene::_houseIndex, 15);
    EXPECT_FALSE(host()->isSwitching);
    EXPECT_EQ(env.host.methodNames(),
              (std::vector<std::string>{HostMethods::showAdmobJNI.name, HostMethods::showChartBoostJNI.name}))
        << "closing shows the banner and asks for an interstitial";
    // Without the overlay the back key works again.
    play.pressBack();
    play.advanceFrames(2);
    EXPECT_EQ(GameScene::gameScene.get(), nullptr) << "back to the title";
}

TEST_F(PhotoTest, TheOverlayTakesEveryTouchUntilItsCloseButton) {
    enterRoom(8);
    ASSERT_TRUE(waitFor([] { return dynamic_cast<ButtonMediator*>(activity()) != nullptr; }, 1.0));
    ASSERT_NE(PrintScreen::open(), nullptr);
    // The HUD's toggle and the room below are not reached.
    tapNode(hud()->menuToggle.get());
    play.advance(0.7);
    EXPECT_FALSE(hud()->isUnfolded());
    tapNode(overlay()->getCloseButton());
    EXPECT_EQ(overlay(), nullptr);
    tapNode(hud()->menuToggle.get());
    play.advance(0.7);
    EXPECT_TRUE(hud()->isUnfolded());
}

}  // namespace
