// ButtonMediator: picking tools from the pages, tap / hold / drag / swipe,
// snapping and dots, hops and shadows, the reward unlock, and the touches
// that must never leave the room refusing later ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/ButtonMediator.h"
#include "framework/GameOther.h"
#include "game/framework/game_test_env.h"
#include "support/play_harness.h"

namespace {

// Plays simulated touches against a ButtonMediator and checks its answer through its state, its
// nodes and the hooks that ProbeRoom records. The fixture builds a room with a strip of two pages,
// a brush and the brush's shadow, but leaves it off stage. A test can therefore add tools or set
// the house index first; start() then adds the room to the running scene and waits out the page
// intro. RewardUnlockTest builds on this with three locked tools on the second page and calls
// start() in its own SetUp, so its tests begin with the room on stage.
class ProbeRoom : public ButtonMediator {
public:
    static ProbeRoom* create() {
        auto* p = new ProbeRoom();
        p->init();
        p->autorelease();
        return p;
    }
    void onVirtualEnd(eng::Touch*, const std::string& name) override { taps.push_back(name); }
    void onVirtualDropBegin(eng::Touch*) override { ++dropBegins; }
    void onVirtualPage(bool toRight) override { pageTurns.push_back(toRight); }
    // Starts out true so that readiness holds nothing back; the makeup table test turns it off to
    // see touches refused.
    bool isActivityReady() override { return ready; }
    std::vector<std::string> taps;
    std::vector<bool> pageTurns;
    int dropBegins = 0;
    bool ready = true;
};

class ButtonMediatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.provideFiles({"jump.mp3", "naqiwupin.mp3"});
        env.providePng("dotBlue.png", 20, 20);
        play.runScene(eng::Scene::create());
        room = ProbeRoom::create();
        layout = eng::Node::create();
        room->addChild(layout);
        room->setReaderUINode(layout);
        strip = eng::Node::create();
        strip->setName("page");
        layout->addChild(strip);
        // The pages stand side by side, page 0 at x 0 and page 1 at x 768, so moving the strip to
        // -768 brings page 1 into view.
        for (int i = 0; i < 2; ++i) {
            eng::Node* page = eng::Node::create();
            page->setPosition(768.0f * static_cast<float>(i), 0);
            page->setContentSize({768, 1024});
            strip->addChild(page);
            pages.push_back(page);
        }
        brush = tool(0, "brush1_makeup", {200, 500});
        // The shadow carries the tool's name with an underscore in front. Tests expect it to
        // vanish and return together with the brush, so the two names must keep matching.
        shadow = tool(0, "_brush1_makeup", {210, 420});
    }
    // A 60 x 100 sprite tool centred at `at` on page `page`.
    eng::Sprite* tool(int page, const std::string& name, eng::Vec2 at) {
        // The position is local to the page. It equals the touch point on screen only while that
        // page is in view: strip at 0 for page 0, at -768 for page 1.
        eng::Sprite* s = eng::Sprite::createWithTexture(eng::Texture2D::create(60, 100));
        s->setName(name);
        s->setPosition(at);
        pages[static_cast<size_t>(page)]->addChild(s);
        return s;
    }
    // Puts the room on stage with its page intro over.
    void start(int pageCount = 2) {
        // The page count has to be set before the room joins the scene, because the intro places
        // the strip from it as soon as the room is added.
        room->setPageMaxNum(pageCount);
        play.getRunningScene()->addChild(room);
        // The house index is read here, so a test that needs a certain house must set it before
        // calling start().
        int house = GameScene::_houseIndex;
        if (house == 3 || house == 4 || house == 5) room->onInitPage();  // the room's own intro ended
        // The intro test finds touches still off at 2.9 s and on at 3.1 s, so a shorter wait could
        // end too early.
        play.advance(3.1);
        // A failed ASSERT in a helper returns from the helper only; the calling test would still
        // run on.
        ASSERT_TRUE(room->isTouchEnabled);
    }
    eng::test::PlayHarness play;
    GameTestEnv env;
    ProbeRoom* room = nullptr;
    eng::Node* layout = nullptr;
    eng::Node* strip = nullptr;
    std::vector<eng::Node*> pages;
    eng::Sprite* brush = nullptr;
    eng::Sprite* shadow = nullptr;
};

TEST_F(ButtonMediatorTest, PageIntroSlidesInFromTheLastPageThenEnablesTouches) {
    GameScene::_houseIndex = 15;  // a home room: touches wait for the intro
    room->setPageMaxNum(3);
    play.getRunningScene()->addChild(room);
    // Three pages put the last one in view: -(3 - 1) * 768 = -1536. The count comes from
    // setPageMaxNum, as the strip itself holds just two page nodes.
    EXPECT_FLOAT_EQ(strip->getPositionX(), -1536.0f);
    EXPECT_FALSE(room->isTouchEnabled);
    EXPECT_EQ(room->deskNodeName, "zhuomian_makeup");
    EXPECT_TRUE(room->getIsDropHeight());
    play.advance(2.9);
    EXPECT_FALSE(room->isTouchEnabled);
    play.advance(0.2);
    EXPECT_TRUE(room->isTouchEnabled);
    EXPECT_FLOAT_EQ(strip->getPositionX(), 0.0f);
    ASSERT_NE(room->getPageDots(), nullptr);
    EXPECT_EQ(room->getPageDots()->getChildrenCount(), 3u);
    // The first dot is white for the page in view and the next is gray, since the intro ends on
    // page 0.
    EXPECT_EQ(room->getPageDots()->getChildren()[0]->getColor(), eng::Color3B::white());
    EXPECT_EQ(room->getPageDots()->getChildren()[1]->getColor(), eng::Color3B::gray());
}

TEST_F(ButtonMediatorTest, HoldingAToolStillLiftsItAndMovingFirstDoesNot) {
    start();
    play.touchDown({200, 500});
    // Long enough for the hold timer to fire without any movement.
    play.advance(0.25);
    EXPECT_EQ(room->getDropTargetNode(), brush);
    // During a lift a separate icon stands in for the tool, while the tool and its shadow are
    // hidden until the release has played out.
    EXPECT_NE(room->getDropIcon(), nullptr);
    EXPECT_FALSE(brush->isVisible());
    EXPECT_FALSE(shadow->isVisible());
    play.touchUp({200, 500});
    play.advance(0.4);
    EXPECT_TRUE(brush->isVisible());
    EXPECT_EQ(room->getClickTargetNode(), nullptr);

    play.touchDown({200, 500});
    play.touchMove({203, 497});  // moved in both axes: the timer is cancelled
    // The same wait that lifted the brush above now lifts nothing, which shows that the timer was
    // cancelled and not merely delayed.
    play.advance(0.25);
    EXPECT_EQ(room->getDropTargetNode(), nullptr);
    EXPECT_EQ(room->getDropIcon(), nullptr);
    play.touchUp({203, 497});
}

TEST_F(ButtonMediatorTest, SwipeDirectionDecidesBetweenLiftingAndScrolling) {
    start();
    // Upward, within 50 units sideways: the tool is lifted.
    play.touchDown({200, 500});
    // The finger goes 30 up and 10 sideways. The lift is checked with no time passing, so it comes
    // from the direction and not from the hold timer.
    play.touchMove({210, 530});
    EXPECT_EQ(room->getDropTargetNode(), brush);
    EXPECT_EQ(room->dropBegins, 1);
    play.touchUp({210, 530});
    play.advance(0.4);

    // Mostly sideways: the strip follows the finger.
    play.touchDown({200, 500});
    play.touchMove({150, 505});
    // The strip shifts by the whole travel since the touch began: 100 - 200 = -100, not just the
    // 50 of this last move.
    play.touchMove({100, 505});
    EXPECT_FLOAT_EQ(strip->getPositionX(), -100.0f);
    EXPECT_EQ(room->getDropTargetNode(), nullptr);
    play.touchUp({100, 505});
    play.advance(0.3);
    EXPECT_FLOAT_EQ(strip->getPositionX(), 0.0f);  // 100 units: snaps back

    // On an empty part of the page nothing is picked, nothing scrolls.
    play.touchDown({600, 900});
    play.touchMove({300, 905});
    EXPECT_FLOAT_EQ(strip->getPositionX(), 0.0f);
    play.touchUp({300, 905});
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
}

TEST_F(ButtonMediatorTest, SnappingThresholds) {
    start();
    struct Case {
        const char* name;
        float from;  // shown page position
        float x;     // released strip position
        bool toRight;
        int page;
        float settled;
    };
    // Turning forward takes 110 units and turning back takes 115. In the third case the strip goes
    // from -768 to -653, which is 115, so page 0 comes up; one unit less returns to -768.
    const Case cases[] = {
        {"110 left: next page", 0, -110, false, -1, -768},
        {"109 left: back", 0, -109, false, 0, 0},
        {"115 right: previous page", -768, -653, true, 0, 0},
        {"114 right: back", -768, -654, true, -1, -768},
        {"beyond the first page", 0, 40, true, 0, 0},
        {"beyond the last page", -768, -900, false, -1, -768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Page indexes run from zero downwards: -768 / 768 gives -1 for the second page.
        // getCurrentPage() reports the same page as a positive number.
        room->pageIndex = static_cast<int>(c.from / 768.0f);
        room->pageTurns.clear();
        // The strip is placed by hand and decodePage called directly, so each threshold is tested
        // to the unit without a simulated drag.
        strip->setPositionX(c.x);
        room->decodePage(c.toRight);
        play.advance(0.25);
        EXPECT_EQ(room->pageIndex, c.page);
        EXPECT_FLOAT_EQ(strip->getPositionX(), c.settled);
        bool changed = c.page != static_cast<int>(c.from / 768.0f);
        // The flag describes the latest release only: the first case leaves it true and the second
        // expects false.
        EXPECT_EQ(room->isPageChanged, changed);
        EXPECT_EQ(room->pageTurns.size(), changed ? 1u : 0u);
        EXPECT_EQ(room->getCurrentPage(), -c.page);
        EXPECT_EQ(room->getPageDots()->getChildren()[static_cast<size_t>(-c.page)]->getColor(),
                  eng::Color3B::white());
    }
}

TEST_F(ButtonMediatorTest, TapHopsTheToolAndASecondTouchIsRefusedMeanwhile) {
    start();
    play.tap({200, 500});
    EXPECT_EQ(room->taps, std::vector<std::string>{"brush1_makeup"});
    EXPECT_EQ(env.playedEffects(), std::vector<std::string>{"jump.mp3"});
    EXPECT_FALSE(shadow->isVisible());
    // The click target stays set for the length of the hop, and the next tap is refused during
    // that time.
    EXPECT_EQ(room->getClickTargetNode(), brush);
    play.tap({200, 500});  // refused while the hop runs
    EXPECT_EQ(room->taps.size(), 1u);
    play.advance(0.65);
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    EXPECT_TRUE(shadow->isVisible());
    // The hop must end exactly where it began, or repeated taps would make the tool drift.
    EXPECT_EQ(brush->getPosition(), eng::Vec2(200, 500));
    play.tap({200, 500});
    EXPECT_EQ(room->taps.size(), 2u);
}

TEST_F(ButtonMediatorTest, ShadowsAndUnpickableNamesAreNeverPicked) {
    eng::Sprite* cover = tool(0, "noclick", {400, 300});
    // This one has the underscore but no tool of the matching name, so the prefix alone must keep
    // it from being picked.
    eng::Sprite* lone = tool(0, "_lonely", {400, 700});
    start();
    for (eng::Vec2 p : {cover->getPosition(), lone->getPosition()}) {
        play.touchDown(p);
        // Waiting past the hold time covers the lift as well as the pick at touch down.
        play.advance(0.25);
        EXPECT_EQ(room->getClickTargetNode(), nullptr);
        EXPECT_EQ(room->getDropTargetNode(), nullptr);
        play.touchUp(p);
    }
    EXPECT_TRUE(room->taps.empty());
}

TEST_F(ButtonMediatorTest, ContainerTapClearsTheClickTargetWhenNoHopStarts) {
    eng::Sprite* box = tool(1, "blush_box", {300, 200});
    start();
    // The box is on page 1, so the strip and pageIndex are both moved there; its local (300, 200)
    // is then also the touch point.
    strip->setPositionX(-768);
    room->pageIndex = -1;
    struct Case {
        const char* name;
        bool gray;
        bool toolNear;
    };
    const Case cases[] = {{"gray container", true, true}, {"no tool on the strip", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gray)
            GameOther::setGray(box);
        else
            box->setColor(eng::Color3B::white());
        // Removing the brush is not undone, so this case has to come last. The shadow is renamed
        // so that it no longer pairs with the brush's name.
        if (!c.toolNear) {
            brush->removeFromParent();
            shadow->setName("_gone");
        }
        play.touchDown({300, 200});
        play.touchMove({310, 190});  // moved a little: still a tap, not a reward tap
        play.touchUp({305, 195});
        // With no hop there is no later moment that would clear the target, so it has to be empty
        // as soon as the finger lifts.
        EXPECT_EQ(room->getClickTargetNode(), nullptr);
        // The room still takes the next touch.
        play.touchDown({300, 200});
        EXPECT_EQ(room->getClickTargetNode(), box);
        play.touchMove({310, 190});
        play.touchUp({305, 195});
        // Lets whatever the second tap started run out before the next case changes the nodes.
        play.advance(0.7);
    }
}

TEST_F(ButtonMediatorTest, ContainerTapMakesTheNearestToolHop) {
    eng::Sprite* box = tool(0, "blush_box", {320, 500});
    // Measured along the strip, this tool is at 768 + 100 = 868, which is 548 from the box at 320.
    // The brush at 200 is only 120 away, so it is the one to hop.
    eng::Sprite* far = tool(1, "lipstick1_makeup", {100, 500});
    start();
    play.tap({320, 500});
    EXPECT_GT(brush->getNumberOfRunningActions(), 0);
    EXPECT_EQ(far->getNumberOfRunningActions(), 0);
    EXPECT_EQ(box->getColor(), eng::Color3B::gray());  // whitening starts from the engine gray
    play.advance(1.05);
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    EXPECT_EQ(box->getColor(), eng::Color3B::white());
}

TEST_F(ButtonMediatorTest, AnUnclaimedTouchArmsNothing) {
    strip->removeFromParent();  // a room without a page strip
    eng::Sprite* prop = eng::Sprite::createWithTexture(eng::Texture2D::create(100, 100));
    prop->setPosition(300, 300);
    // The prop hangs directly on the layout and belongs to no page, so the touch hits a sprite
    // that no page offers as a tool.
    layout->addChild(prop);
    start(1);
    play.touchDown({300, 300});
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    EXPECT_FALSE(room->isPickUpPending());
    // Goes past the hold time, so a timer armed by mistake would show up as a drop icon.
    play.advance(0.3);
    EXPECT_EQ(room->getDropIcon(), nullptr);
    play.touchUp({300, 300});
    play.touchDown({300, 300});  // and the next touch is not refused for it
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    play.touchUp({300, 300});
}

TEST_F(ButtonMediatorTest, TheMakeupTableRefusesTouchesUntilItIsReady) {
    GameScene::_houseIndex = 3;
    room->ready = false;
    ButtonMediator::makeupTable = room;
    start();
    // With touches switched on explicitly, the refusal below points to the room's readiness.
    room->isTouchEnabled = true;
    play.touchDown({200, 500});
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    play.touchUp({200, 500});
    room->ready = true;
    play.touchDown({200, 500});
    EXPECT_EQ(room->getClickTargetNode(), brush);
    play.touchUp({200, 500});
    // The pointer is static and would carry over into the next test. The checks above are EXPECTs,
    // which do not stop the test, so this line is reached even when one fails.
    ButtonMediator::makeupTable = nullptr;
}

class RewardUnlockTest : public ButtonMediatorTest {
protected:
    void SetUp() override {
        ButtonMediatorTest::SetUp();
        // Set before start(), which calls onInitPage() itself for this house.
        GameScene::_houseIndex = 3;
        ButtonMediator::makeupTable = room;
        ADManager::_isRewardCacheDone = true;
        data = GameData::getInstance();
        for (int i = 0; i < 3; ++i) {
            eng::Sprite* t = tool(1, "lock" + std::to_string(i), {100.0f + 200.0f * static_cast<float>(i), 300});
            GameOther::setGray(t);
            // The order matters: the tool's place in this list is the index of the flag it
            // unlocks, so lock1 belongs to flag 1.
            data->rewardLockNodes.emplace_back(t);
            GameData::setRewardLockSprite(t);
            locked.push_back(t);
        }
        start();
        room->isTouchEnabled = true;
        // Brings page 1 into view, so that tapLocked() can use the tools' page positions as touch
        // points.
        strip->setPositionX(-768);
        room->pageIndex = -1;
    }
    void TearDown() override { ButtonMediator::makeupTable = nullptr; }
    void tapLocked(int i) { play.tap(locked[static_cast<size_t>(i)]->getPosition()); }
    GameData* data = nullptr;
    std::vector<eng::Sprite*> locked;
};

TEST_F(RewardUnlockTest, OneReadyVideoRemovesEveryBadgeAndUnlocksTheTappedTool) {
    // With a single video the tap uses up the last one. All three badges go, yet only flag 1 is
    // set: losing the badge is not the same as being unlocked.
    ADManager::rewardCount = 1;
    tapLocked(1);
    std::vector<bool> flags = data->gethuazhuangADVector();
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[2]);
    for (eng::Sprite* t : locked) EXPECT_FALSE(GameOther::isRewardLock(t));
    EXPECT_TRUE(data->rewardLockSprites.empty());
    EXPECT_EQ(env.host.methodNames(), std::vector<std::string>{"showCBRewardJNI"});
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    EXPECT_EQ(room->getDropIcon(), nullptr);  // the tap applies nothing
}

TEST_F(RewardUnlockTest, SeveralReadyVideosRemoveOnlyTheTappedBadge) {
    // Videos remain after this tap, so the other two tools keep their badges and can still be
    // unlocked.
    ADManager::rewardCount = 3;
    tapLocked(2);
    EXPECT_TRUE(data->gethuazhuangADVector()[2]);
    EXPECT_TRUE(GameOther::isRewardLock(locked[0]));
    EXPECT_TRUE(GameOther::isRewardLock(locked[1]));
    EXPECT_FALSE(GameOther::isRewardLock(locked[2]));
    EXPECT_EQ(data->rewardLockSprites.size(), 2u);
    EXPECT_EQ(env.host.countOf("showCBRewardJNI"), 1);
}

TEST_F(RewardUnlockTest, AToolOutsideTheRegistryUnlocksNothingAndRequestsNoVideo) {
    ADManager::rewardCount = 3;
    struct Case {
        const char* name;
        void (*breakIt)(GameData*, eng::Node* tool);
    };
    // Two ways for the lookup to fail. Erasing the first entry leaves lock0 unlisted; the second
    // case rebuilds the list with lock0 at index 35, past the 30 flags. It replaces the whole
    // list, so it does not depend on what the first case left.
    const Case cases[] = {
        {"tool not in rewardLockNodes", [](GameData* d, eng::Node*) { d->rewardLockNodes.erase(d->rewardLockNodes.begin()); }},
        {"index beyond the flags", [](GameData* d, eng::Node* t) {
             d->rewardLockNodes.assign(40, eng::WeakRef<eng::Node>());
             d->rewardLockNodes[35] = t;
         }},
    };
    std::vector<std::string> warnings;
    // The sink holds a reference to the local vector, so it must be taken off again before the
    // test returns.
    eng::setLogSink([&](eng::LogLevel level, const char*, const std::string& m) {
        if (level >= eng::LogLevel::Warning) warnings.push_back(m);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        c.breakIt(data, locked[0]);
        tapLocked(0);
        EXPECT_EQ(data->gethuazhuangADVector(), std::vector<bool>(30, false));
        EXPECT_TRUE(GameOther::isRewardLock(locked[0]));
        EXPECT_EQ(env.host.countOf("showCBRewardJNI"), 0);
        // Even when nothing can be unlocked the touch has to end cleanly, or later touches would
        // be refused.
        EXPECT_EQ(room->getClickTargetNode(), nullptr);
        EXPECT_EQ(warnings.size(), 1u);
    }
    eng::setLogSink(nullptr);
}

TEST_F(RewardUnlockTest, GrayToolWithoutBadgeOrOutsideTheMakeupTableOnlyEndsTheTouch) {
    // Takes away just the badge; the tool stays gray, so gray alone must not lead to a video.
    locked[0]->removeChildByName("RewardLock");
    tapLocked(0);
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    // Now the badge is in place but no makeup table is registered. The tap must leave the badge on
    // and ask for no video.
    ButtonMediator::makeupTable = nullptr;
    tapLocked(1);
    EXPECT_EQ(room->getClickTargetNode(), nullptr);
    EXPECT_TRUE(GameOther::isRewardLock(locked[1]));
    EXPECT_EQ(env.host.countOf("showCBRewardJNI"), 0);
}

}  // namespace
