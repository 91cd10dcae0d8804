// The house backgrounds and the room overlay: which layouts each house gets,
// the pillow's random rests, the eye helpers, and the background taking the
// touches that reach it.
#include <string>

#include "engine/core/random.h"
#include "engine/input/event_dispatcher.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/shell/rooms_fixture.h"

namespace {

using BackgroundOverlayTest = RoomsTest;

TEST_F(BackgroundOverlayTest, EachHouseGetsItsLayouts) {
    struct Case {
        int house;
        const char* main;  // the main layout's anchor keyword ("" no main layout)
        bool mainShown;
        bool second, third;
        const char* background;
        bool stretched;  // the panorama fills the window in x and y separately
    };
    const Case cases[] = {
        {1, "", true, false, false, "center", false},      {3, "center", true, false, false, "center", true},
        {4, "center", false, false, false, "center", true}, {5, "center", true, false, false, "center", true},
        {6, "center", true, true, true, "center", false},   {7, "center", true, true, true, "center", false},
        {10, "bottom", true, true, false, "center", false}, {12, "center", true, false, false, "center", false},
        {15, "center", true, true, false, "center", true},  {16, "bottom", true, false, false, "center", true},
    };
    // A window of another shape shows the difference between the modes.
    eng::Director::getInstance()->setWinSize({600, 1024});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        start(c.house);
        GameMain* overlay = host()->getOverlay();
        eng::Node* main = overlay->getMainNode();
        ASSERT_EQ(main != nullptr, *c.main != 0);
        if (main) {
            EXPECT_EQ(main->isVisible(), c.mainShown);
            // "bottom" keeps the canvas's middle at 512 scaled; "center" at the window's middle.
            float y = std::string(c.main) == "bottom" ? 512 * main->getScaleY() : 512;
            if (c.house == 3) y -= 17 * main->getScaleY();  // the makeup table lowers its face
            if (c.house == 4) y -= 34 * main->getScaleY();  // the spa, once per page skeleton
            EXPECT_FLOAT_EQ(main->getPositionY(), y);
        }
        EXPECT_EQ(overlay->getSecondNode() != nullptr, c.second);
        EXPECT_EQ(overlay->getThirdNode() != nullptr, c.third);
        eng::Node* root = background()->getLayoutRoot();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getScaleX() != root->getScaleY(), c.stretched);
        eng::Director::getInstance()->reset();
        eng::Director::getInstance()->setWinSize({600, 1024});
    }
    // The colour-wheel board sits above the other layouts with tag 1.
    start(6);
    EXPECT_EQ(host()->getOverlay()->getSecondNode()->getTag(), 1);
    EXPECT_EQ(host()->getOverlay()->getSecondNode()->getLocalZOrder(), 1);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(BackgroundOverlayTest, TheEyeHelpersCloseAndOpenTheHeroinesEyes) {
    for (int house : {3, 4}) {
        start(house);
        GameMain* overlay = host()->getOverlay();
        eng::Node* face = overlay->getMainNode()->getChildByName("mianbuzawu");
        ASSERT_NE(face, nullptr);
        overlay->RenwuBiyan();
        for (const char* eye : {"biyan1_mask", "biyan2_mask", "biyan3_mask"}) EXPECT_TRUE(face->getChildByName(eye)->isVisible());
        overlay->Renwuzhengyan();
        for (const char* eye : {"biyan1_mask", "biyan2_mask", "biyan3_mask"}) EXPECT_FALSE(face->getChildByName(eye)->isVisible());
        eng::Director::getInstance()->reset();
    }
    // Where there is no face the helpers do nothing.
    start(12);
    host()->getOverlay()->RenwuBiyan();
    eng::clearMissingAssets();
}

// The first draw a seed gives for 0..3.
int firstDraw(uint64_t seed) {
    eng::Random r(seed);
    return r.randomInt(0, 3);
}

TEST_F(BackgroundOverlayTest, ThePillowPicksItsNextMoveAtRandomAndRestsForGoodOnA3) {
    struct Case {
        int draw;
        const char* next;  // what plays after the first move
    };
    const Case cases[] = {{0, "donghua1"}, {1, "donghua2"}, {2, "donghua3"}, {3, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        uint64_t seed = 1;
        while (firstDraw(seed) != c.draw) ++seed;
        start(3);
        eng::SkeletonNode* pillow = nullptr;
        for (const eng::Ref<eng::Node>& n : background()->getLayoutRoot()->getChildByName("chuanglianceng")->getChildren())
            if (auto* s = dynamic_cast<eng::SkeletonNode*>(n.get()); s && s->getSkeletonName() == "fangjian1_baozhen") pillow = s;
        ASSERT_NE(pillow, nullptr);
        EXPECT_EQ(pillow->getCurrentAnimationName(), "donghua1");
        eng::Director::getInstance()->random().setSeed(seed);
        play.advance(pillow->getAnimationDuration("donghua1") + 0.1);
        if (c.next) {
            EXPECT_EQ(pillow->getCurrentAnimationName(), c.next);
        } else {
            eng::TrackEntry* rest = pillow->getCurrent(0);
            play.advance(10.0);
            EXPECT_EQ(pillow->getCurrent(0), rest) << "nothing more is queued";
        }
        eng::Director::getInstance()->reset();
    }
}

TEST_F(BackgroundOverlayTest, TheBackgroundTakesTheTouchesThatReachIt) {
    start(12);
    play.advance(0.1);
    GameBGLayer* bg = background();
    bool reachedHost = false;
    // A listener on the room host, below the background in touch order.
    auto* below = eng::EventListenerTouchOneByOne::create();
    below->onTouchBegan = [&reachedHost](eng::Touch*, eng::Event*) {
        reachedHost = true;
        return true;
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(below, host());
    router()->isTouchEnabled = false;  // the room lets the touch through
    play.tap({384, 300});
    EXPECT_FALSE(reachedHost);
    EXPECT_EQ(GameBGLayer::gameBGLayer.get(), bg);
    eng::Director::getInstance()->reset();
    EXPECT_EQ(GameBGLayer::gameBGLayer.get(), nullptr) << "it leaves the stage with the rooms";
}

}  // namespace
