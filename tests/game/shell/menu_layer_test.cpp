// The menu HUD: the meter's digits and their cap, the rises and the houses
// they open, the alert panel, the menu column and its items, and the arrows
// with their block until the next room.
#include <cctype>
#include <string>

#include "bridge/ADManager.h"
#include "engine/audio/audio_engine.h"
#include "game/shell/rooms_fixture.h"
#include "makeover/MakeUpMediator.h"
#include "makeover/MaskMediator.h"
#include "dressup/DressUpMediator.h"
#include "neighborhood/StandInRoom.h"

namespace {

class MenuLayerTest : public RoomsTest {
protected:
    // A room host in `house` whose room answers touches.
    void startIn(int house) {
        start(house);
        play.advance(0.1);
        enableTouches();
    }
    eng::Node* meterChild(const char* name) { return hud()->meterNode.get()->getChildByName(name); }
    // The digits the meter shows, left to right, by the places that show.
    std::string shownDigits() {
        std::string s;
        for (const char* place : {"baiwei", "shiwei_0", "shiwei", "gewei_0", "gewei"}) {
            eng::Node* n = meterChild(place);
            if (!n || !n->isVisible()) continue;
            std::string picture = pictureOf(n);
            // The blank hundreds place shows no digit.
            if (picture.rfind("shuzi", 0) != 0 || !std::isdigit(static_cast<unsigned char>(picture[5]))) continue;
            int d = std::stoi(picture.substr(5)) - 1;
            s += std::to_string(d);
        }
        return s;
    }
    // Taps the toggle and lets the column arrive.
    void unfold() {
        tapNode(hud()->menuToggle.get());
        play.advance(0.6);
        ASSERT_TRUE(hud()->isUnfolded());
    }
};

TEST_F(MenuLayerTest, TheMeterShowsItsDigitsOnTheirPlacesAndAtMost999) {
    struct Case {
        int count;
        const char* digits;
        bool pairShown;  // the two-digit places
    };
    const Case cases[] = {{0, "0", false},   {7, "7", false},     {42, "42", true},     {105, "105", false},
                          {999, "999", false}, {1000, "999", false}, {12345, "999", false}, {-3, "0", false}};
    startIn(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GameData::getInstance()->setYoushanduCount(c.count);
        hud()->setYoushandu();
        EXPECT_EQ(shownDigits(), c.digits);
        EXPECT_EQ(meterChild("shiwei_0")->isVisible(), c.pairShown);
        EXPECT_EQ(meterChild("gewei_0")->isVisible(), c.pairShown);
        EXPECT_EQ(meterChild("shiwei")->isVisible(), !c.pairShown);
        EXPECT_EQ(GameData::getInstance()->getYoushanduCount(), c.count) << "the count itself is not capped";
    }
    // One digit sits on "shiwei", the middle place.
    GameData::getInstance()->setYoushanduCount(7);
    hud()->setYoushandu();
    EXPECT_FALSE(meterChild("gewei")->isVisible());
    EXPECT_EQ(pictureOf(meterChild("shiwei")), "shuzi8_youshandu.png");
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(MenuLayerTest, ARiseCountsAtOnceRedrawsWhenTheHeartLandsAndOpensOneHouseAtATime) {
    struct Case {
        int count;
        int open2, open3;
        bool big;
        int wantCount, want2, want3;
    };
    const Case cases[] = {
        {0, 0, 0, true, 2, 0, 0},     {23, 0, 0, true, 25, 1, 0}, {24, 0, 0, false, 25, 1, 0},
        {48, 0, 0, true, 50, 1, 0},   // only neighbour 2 on this raise
        {48, 1, 0, true, 50, 1, 1},   {49, 2, 0, false, 50, 2, 1}, {60, 2, 2, true, 62, 2, 2},
        {23, 0, 0, false, 24, 0, 0},
    };
    startIn(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GameData* data = GameData::getInstance();
        data->setYoushanduCount(c.count);
        data->setIsNeighborOpen2(c.open2);
        data->setIsNeighborOpen3(c.open3);
        hud()->setYoushandu();
        const std::string before = shownDigits();
        hud()->addYoushandu(c.big, {384, 512});
        EXPECT_EQ(data->getYoushanduCount(), c.wantCount);
        EXPECT_EQ(data->getIsNeighborOpen2(), c.want2);
        EXPECT_EQ(data->getIsNeighborOpen3(), c.want3);
        play.advance(0.5);
        EXPECT_EQ(shownDigits(), before) << "the digits wait for the heart";
        play.advance(0.5);
        EXPECT_EQ(shownDigits(), std::to_string(c.wantCount));
        play.advance(0.6);  // the +1 / +2 label is gone
    }
}

TEST_F(MenuLayerTest, TheAlertPanelOpensFromTheMeterAndAnyTouchClosesIt) {
    startIn(15);
    eng::Node* alert = hud()->alertNode.get();
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->isVisible());
    eng::Node* bar = hud()->meterNode.get()->getChildren().front().get();
    tapNode(bar);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(effectsPlayed("UIIn.mp3"), 1);
    play.advance(0.6);
    EXPECT_FLOAT_EQ(alert->getScale(), GameOther::getWindowSmallScale());
    // A touch far from the HUD: the HUD takes it (the room sees nothing).
    play.tap({600, 300});
    EXPECT_EQ(effectsPlayed("UIOut.mp3"), 1);
    play.advance(0.4);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(host()->isSwitching);
}

TEST_F(MenuLayerTest, TheColumnUnfoldsFoldsAndItsItemsWork) {
    startIn(15);
    MenuLayer* menu = hud();
    const eng::Vec2 meterHome = menu->meterHome;
    unfold();
    EXPECT_FALSE(menu->menuToggle->isVisible());
    EXPECT_TRUE(menu->closeToggle->isVisible());
    EXPECT_FALSE(menu->spareItem->isVisible());
    EXPECT_EQ(pictureOf(menu->soundItem.get()), "anniu5.png");
    // The items stand in a column under the toggle, home to its right.
    EXPECT_GT(menu->homeItem->getPositionX(), menu->menuToggle->getPositionX());
    EXPECT_LT(menu->soundItem->getPositionY(), menu->menuToggle->getPositionY());
    EXPECT_LT(menu->photoItem->getPositionY(), menu->replayItem->getPositionY());
    play.advance(0.5);
    EXPECT_GT(menu->meterNode->getPositionX(), meterHome.x) << "the meter makes way";

    // Sound off: both volumes 0 and the off picture; then on again.
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    tapNode(menu->soundItem.get());
    EXPECT_FALSE(StartScene::isSound);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.0f);
    play.advance(0.3);
    EXPECT_FALSE(menu->isUnfolded()) << "an item folds the column";
    unfold();
    EXPECT_EQ(pictureOf(menu->soundItem.get()), "anniu6.png");
    tapNode(menu->soundItem.get());
    EXPECT_TRUE(StartScene::isSound);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    play.advance(0.3);

    // The photo item clicks, opens the photo overlay and folds.
    unfold();
    tapNode(menu->photoItem.get());
    EXPECT_EQ(effectsPlayed("takephotos.mp3"), 1);
    eng::Node* photo = host()->getOwnScene()->getChildByTag(GameScene::kPhotoTag);
    ASSERT_NE(photo, nullptr);
    play.advance(0.3);
    EXPECT_FALSE(menu->isUnfolded());
    photo->removeFromParent();

    // The close toggle folds; the meter goes home.
    unfold();
    tapNode(menu->closeToggle.get());
    play.advance(0.25);
    EXPECT_FALSE(menu->isUnfolded());
    EXPECT_TRUE(menu->menuToggle->isVisible());
    play.advance(1.0);
    EXPECT_NEAR(menu->meterNode->getPositionX(), meterHome.x, 0.01f);

    // Replay reloads the current room.
    unfold();
    tapNode(menu->replayItem.get());
    EXPECT_TRUE(host()->isSwitching);
    EXPECT_EQ(GameScene::_houseIndex, 15);
    play.advance(0.3);

    // Home goes back to the title.
    waitFor([] { return !host()->isSwitching; }, 1.0);
    play.advance(1.6);
    unfold();
    tapNode(menu->homeItem.get());
    play.advanceFrames(1);
    EXPECT_NE(dynamic_cast<StartScene*>(play.getRunningScene()->getChildren().at(0).get()), nullptr);
}

// Pressing a settled item (or the meter) squeezes it while the column folds:
// the fold stops the slides only.
TEST_F(MenuLayerTest, ItemsAndTheMeterKeepTheirPressSqueezeWhileTheColumnFolds) {
    startIn(15);
    MenuLayer* menu = hud();
    unfold();
    play.advance(0.6);  // the meter has arrived too
    eng::Node* meter = menu->meterNode.get();
    const float meterScale = meter->getScale();
    tapNode(meter->getChildren().front().get());
    play.advance(0.1);
    EXPECT_LT(meter->getScale(), meterScale * 0.97f) << "the meter's squeeze was stopped";
    play.advance(0.4);
    EXPECT_FLOAT_EQ(meter->getScale(), meterScale);
    play.tap({384, 300});  // closes the alert panel the meter opened
    play.advance(0.5);

    unfold();
    eng::Sprite* photo = menu->photoItem.get();
    const float itemScale = photo->getScale();
    const float settledY = photo->getPositionY();
    tapNode(photo);
    play.advance(0.1);
    ASSERT_NE(menu->photoItem.get(), nullptr) << "still folding";
    EXPECT_LT(photo->getScale(), itemScale * 0.97f) << "the item's squeeze was stopped";
    EXPECT_GT(photo->getPositionY(), settledY + 1) << "the fold moves it up to the toggle";
}

// The banner came while no HUD existed (during the title): the HUD built
// for the next room starts below it, before any touch.
TEST_F(MenuLayerTest, AHudBuiltAfterTheBannerStartsAtItsOffset) {
    ADManager::bannerCallBack();
    ASSERT_LT(GameScene::menuOffY, 0.0f);
    start(16);
    play.advance(0.1);
    ASSERT_NE(hud(), nullptr);
    EXPECT_FLOAT_EQ(hud()->getPositionY(), GameScene::menuOffY);
}

TEST_F(MenuLayerTest, TheArrowsShowPerHouse) {
    struct Case {
        int house;
        bool nextShown, nextMirrored;
        const char* nextPicture;
        bool prevShown;
    };
    const Case cases[] = {
        {16, false, false, "anniu13.png", false}, {15, true, false, "anniu13.png", false},
        {4, true, false, "anniu13.png", true},    {3, true, false, "anniu13.png", true},
        {5, true, false, "anniu13.png", true},
        // The shop hides its next arrow until the last customer has been served.
        {8, false, false, "anniu13.png", false},
        {1, true, true, "anniu13.png", false},    {12, true, false, "anniu11.png", false},
        {6, true, false, "anniu11.png", false},   {17, true, false, "anniu11.png", false},
    };
    start(16);
    play.advance(0.1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        switchTo(c.house);
        MenuLayer* menu = hud();
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(menu->backPressed);
        EXPECT_EQ(menu->nextButton->isVisible(), c.nextShown);
        EXPECT_EQ(menu->nextButton->isFlippedX(), c.nextMirrored);
        EXPECT_EQ(pictureOf(menu->nextButton.get()), c.nextPicture);
        EXPECT_EQ(menu->prevButton->isVisible(), c.prevShown);
        EXPECT_TRUE(menu->prevButton->isFlippedX());
    }
    // Top corners: the toggle on the left, the arrows on the right.
    MenuLayer* menu = hud();
    EXPECT_LT(menu->menuToggle->getPositionX(), 100);
    EXPECT_GT(menu->nextButton->getPositionX(), 668);
    EXPECT_GT(menu->menuToggle->getPositionY(), 924);
    EXPECT_LT(menu->prevButton->getPositionX(), menu->nextButton->getPositionX());
}

TEST_F(MenuLayerTest, TheNextArrowWalksTheHouseChain) {
    struct Case {
        int from;
        int to;
    };
    const Case cases[] = {{16, 15}, {15, 4}, {8, 1}, {12, 1}, {9, 1}, {17, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        start(16);
        play.advance(0.1);
        switchTo(c.from);
        // A room that opens its dialogue at once keeps the HUD behind it.
        if (UI_duihua* d = dialogue()) {
            tapNode(d->getSkipButton());
            waitFor([] { return dialogue() == nullptr; }, 2.0);
        }
        enableTouches();
        hud()->nextButton->setVisible(true);  // 16 has none to tap
        tapNode(hud()->nextButton.get());
        EXPECT_TRUE(hud()->backPressed);
        EXPECT_EQ(GameScene::_houseIndex, c.to);
        eng::Director::getInstance()->reset();
    }
}

TEST_F(MenuLayerTest, FromTheStreetBothArrowsWalkHome) {
    start(1);
    play.advance(0.1);
    enableTouches();
    tapNode(hud()->nextButton.get());
    EXPECT_FALSE(hud()->isVisible());
    EXPECT_EQ(env.audio().music().file, "zidov_home.mp3");
    EXPECT_TRUE(host()->isHomeFromStreet);
    EXPECT_EQ(GameScene::_houseIndex, 15);
    waitFor([] { return !host()->isSwitching; }, 1.0);
    EXPECT_TRUE(hud()->isVisible()) << "the next room shows the HUD again";
    // The family tree arrived at from the street is centred at once.
    EXPECT_TRUE(router()->isTouchEnabled);
}

TEST_F(MenuLayerTest, ThePreviousArrowWalksBack) {
    struct Case {
        int from;
        int to;
    };
    const Case cases[] = {{4, 15}, {3, 4}, {5, 3}, {15, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        start(16);
        play.advance(0.1);
        switchTo(c.from);
        // The makeup table lets no touch through, to the HUD neither, until its intro has ended.
        waitFor([] { return router()->isActivityReady(); }, 2.0);
        enableTouches();
        hud()->prevButton->setVisible(true);
        tapNode(hud()->prevButton.get());
        EXPECT_EQ(GameScene::_houseIndex, c.to);
        eng::Director::getInstance()->reset();
    }
    // Where it leads nowhere it does not block the HUD.
    start(12);
    play.advance(0.1);
    hud()->_backMenuFunc(hud()->prevButton.get());
    EXPECT_FALSE(hud()->backPressed);
    EXPECT_FALSE(host()->isSwitching);
}

TEST_F(MenuLayerTest, AfterAnArrowTheHudWaitsForTheNextRoom) {
    startIn(15);
    tapNode(hud()->nextButton.get());
    EXPECT_TRUE(hud()->backPressed);
    const int clicks = effectsPlayed("buttonup.mp3");
    // Two quick taps start one switch; the toggle is refused too.
    tapNode(hud()->nextButton.get());
    tapNode(hud()->menuToggle.get());
    EXPECT_EQ(effectsPlayed("buttonup.mp3"), clicks);
    EXPECT_FALSE(hud()->isUnfolded());
    waitFor([] { return !host()->isSwitching; }, 1.0);
    EXPECT_EQ(GameScene::_houseIndex, 4);
    EXPECT_FALSE(hud()->backPressed);
}

TEST_F(MenuLayerTest, TheUnfoldedColumnStillWorksAfterAnArrowOnceItStopsMoving) {
    startIn(15);
    unfold();
    hud()->backPressed = true;  // as after an arrow press
    tapNode(hud()->spareItem.get());  // hidden: no hit, no fold
    tapNode(hud()->closeToggle.get());
    play.advance(0.25);
    EXPECT_FALSE(hud()->isUnfolded());
    // While the items still move, the HUD refuses.
    hud()->backPressed = false;
    tapNode(hud()->menuToggle.get());
    hud()->backPressed = true;
    const int clicks = effectsPlayed("buttonup.mp3");
    tapNode(hud()->closeToggle.get());
    EXPECT_EQ(effectsPlayed("buttonup.mp3"), clicks);
    EXPECT_TRUE(hud()->isUnfolded());
}

TEST_F(MenuLayerTest, TheHomeRoomsLeaveThroughTheirClosingDialogue) {
    struct Case {
        int house;
        int script;
        const char* hook;
    };
    const Case cases[] = {{4, 3, "enterMakeupAndOpenDuihua"}, {3, 4, "enterDressupAndOpenDoorAnimation"},
                          {5, 5, "enterShopAndOpenDuihua"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        GameData::getInstance()->setIsMaskDuihua(true);  // the spa without its opening dialogue
        startIn(c.house);
        waitFor([] { return router()->isActivityReady(); }, 2.0);
        tapNode(hud()->nextButton.get());
        if (auto* table = dynamic_cast<MakeUpMediator*>(activity())) {
            EXPECT_TRUE(table->isExitStarted()) << c.hook;
        } else if (dynamic_cast<MaskMediator*>(activity()) || dynamic_cast<DressUpMediator*>(activity())) {
            // The spa and the wardrobe answer with their closing dialogue
            // (checked below).
        } else {
            auto* room = dynamic_cast<StandInRoom*>(activity());
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(room->hookCalls.back(), c.hook);
        }
        ASSERT_NE(dialogue(), nullptr);
        EXPECT_EQ(dialogue()->getScript(), c.script);
        EXPECT_FALSE(host()->isSwitching) << "the dialogue's continuation switches";
        eng::Director::getInstance()->reset();
        GameData::discardInstance();
    }
}

}  // namespace
