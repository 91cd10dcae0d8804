/*
 * Tests the harness that plays scenes without a window: finding nodes by path, sending touches and
 * keys, stepping a virtual clock and taking screenshots. A test creates the harness first, since
 * that resets the engine, then builds a ButtonScene, runs it and reads the log its listeners fill.
 * Time moves in whole fixed steps, so frame counts and the order of input can be compared exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "headless/state_hash.h"
#include "support/play_harness.h"

namespace {

using namespace eng;
using test::PlayHarness;

// A layer with one 100x100 button at (200, 300) that logs its touches.
struct ButtonScene {
    Scene* scene = nullptr;
    Node* button = nullptr;
    std::vector<std::string> log;

    // Registers with the director's dispatcher, so it has to run after the harness has reset the
    // engine. The listeners capture this, so the object must stay where it is and outlive the
    // input sent to it.
    ButtonScene() {
        scene = Scene::create();
        Layer* room = Layer::create();
        room->setName("room");
        room->setTag(11111);
        scene->addChild(room);
        Node* panel = Node::create();
        panel->setName("panel");
        room->addChild(panel);
        button = Node::create();
        button->setName("next");
        button->setContentSize({100, 100});
        button->setPosition(200, 300);
        panel->addChild(button);
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this](Touch* t, Event*) {
            // The bounding box is in the parent's space, so the touch is converted with the
            // parent's transform and not the button's own.
            const Rect box = button->getBoundingBox();
            const Vec2 p = button->getParent()->convertToNodeSpace(t->getLocation());
            log.push_back(box.containsPoint(p) ? "began in" : "began out");
            // Claims the touch even when it falls outside the button, so its moves and its end are
            // logged as well.
            return true;
        };
        l->onTouchMoved = [this](Touch*, Event*) { log.push_back("moved"); };
        l->onTouchEnded = [this](Touch* t, Event*) {
            log.push_back("ended " + std::to_string(static_cast<int>(t->getLocation().x)));
        };
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](KeyCode c, Event*) { log.push_back("key " + std::to_string(static_cast<int>(c))); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, button);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, button);
    }
};

TEST(PlayHarnessTest, FindsNodesByNameAndTagPaths) {
    PlayHarness play;
    ButtonScene s;
    play.runScene(s.scene);
    struct Case {
        const char* path;
        bool found;
    };
    // A path step matches at any depth below the one before, so "room/next" finds the button
    // without naming the panel. "#" looks up a tag and needs a number after it, and a path fails
    // as a whole when its last step has no match.
    const Case cases[] = {
        {"room/panel/next", true}, {"#11111/next", true}, {"next", true},      {"room/next", true},
        {"room/missing", false},   {"#999", false},       {"#x1", false},      {"panel/next/deeper", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Node* n = play.findNode(c.path);
        EXPECT_EQ(n != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(n, s.button);
        }
    }
    // The button's lower left corner sits on its position, so the centre is (200 + 50, 300 + 50).
    EXPECT_EQ(PlayHarness::worldCenter(s.button), Vec2(250, 350));
    EXPECT_TRUE(PlayHarness::isShown(s.button));
    // Hides the panel, not the button: a node counts as shown only if its ancestors are visible
    // too.
    s.button->getParent()->setVisible(false);
    EXPECT_FALSE(PlayHarness::isShown(s.button));
}

TEST(PlayHarnessTest, GesturesDeliverTheExpectedTouches) {
    PlayHarness play;
    ButtonScene s;
    play.runScene(s.scene);
    EXPECT_TRUE(play.tapNode("room/panel/next"));
    // A tap takes one frame.
    EXPECT_EQ(play.host().getFrameCount(), 1u);
    // Starts away from the button, hence "began out", and its 4 steps give four "moved" entries
    // before the end at x = 110.
    play.drag({10, 10}, {110, 10}, 4);
    play.pressBack();
    EXPECT_EQ(s.log, (std::vector<std::string>{"began in", "ended 250", "began out", "moved", "moved", "moved",
                                               "moved", "ended 110", "key 6"}));
}

TEST(PlayHarnessTest, AdvanceIsExactOnTheVirtualClock) {
    PlayHarness play;
    play.advance(4.0);
    // 4 seconds at 60 frames per second.
    EXPECT_EQ(play.host().getFrameCount(), 240u);
    for (int i = 0; i < 6; ++i) play.advance(0.01);  // 0.06 s: 3 whole frames, rest carried
    EXPECT_EQ(play.host().getFrameCount(), 243u);
    // The clock counts finished frames, 243 / 60 = 4.05, and not the 4.06 seconds asked for.
    EXPECT_NEAR(play.getTime(), 4.05, 1e-9);
}

TEST(PlayHarnessTest, ScriptedInputArrivesBeforeTheFrameItIsDueIn) {
    PlayHarness play;
    ButtonScene s;
    play.runScene(s.scene);
    std::vector<uint64_t> framesAtInput;
    // Added out of order on purpose: the key due at 0.1 must still arrive before the touch due at
    // 0.5.
    play.host().scheduleInput({0.5, ScriptedInput::Kind::TouchBegan, 0, {250, 350}, KeyCode::None});
    play.host().scheduleInput({0.1, ScriptedInput::Kind::KeyReleased, 0, {}, KeyCode::Back});
    play.host().scheduleInput({0.6, ScriptedInput::Kind::TouchEnded, 0, {250, 350}, KeyCode::None});
    play.advance(0.55);
    EXPECT_EQ(s.log, (std::vector<std::string>{"key 6", "began in"}));
    // After 0.55 seconds the event due at 0.6 is still waiting; the next advance takes the clock
    // past it.
    EXPECT_EQ(play.host().pendingInputCount(), 1u);
    play.advance(0.1);
    EXPECT_EQ(s.log.back(), "ended 250");
}

TEST(PlayHarnessTest, EachHarnessStartsFromACleanEngine) {
    uint64_t firstHash = 0;
    int firstRandom = 0;
    // Plays the same second twice. The first round records the state hash and a random draw, and
    // the second must reproduce both, which fails if anything is carried over from one harness to
    // the next.
    for (int round = 0; round < 2; ++round) {
        PlayHarness play({{480, 800}, 5, 1.0 / 30});
        EXPECT_EQ(Director::getInstance()->getWinSize(), Size(480, 800));
        EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
        ButtonScene s;
        play.runScene(s.scene);
        // Moves the button halfway through, so the hash covers a state that changed during play.
        s.button->scheduleOnce([&](float) { s.button->setPositionX(1); }, 0.5f, "k");
        play.advance(1);
        // A step of 1/30 makes one second 30 frames.
        EXPECT_EQ(play.host().getFrameCount(), 30u);
        const int r = Director::getInstance()->random().randomInt(0, 1 << 30);
        const uint64_t h = hashSceneState(play.getRunningScene());
        if (round == 0) {
            firstHash = h;
            firstRandom = r;
        } else {
            EXPECT_EQ(h, firstHash);
            EXPECT_EQ(r, firstRandom);
        }
    }
    // The second harness has been destroyed by now and has taken its scene off the director.
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
}

TEST(PlayHarnessTest, ScreenshotGoesThroughTheInstalledRenderer) {
    PlayHarness play;
    // The renderer is shared by the whole process, so the old one is kept here and put back at the
    // end.
    HeadlessHost::FrameRenderer previous = HeadlessHost::setFrameRenderer(nullptr);
    // Mutes the output of the expected warning; warningCount still goes up.
    setLogSink([](LogLevel, const char*, const std::string&) {});
    const int before = warningCount();
    EXPECT_FALSE(play.host().saveScreenshot("/tmp/never.png"));
    setLogSink(nullptr);
    EXPECT_EQ(warningCount() - before, 1);

    std::string asked;
    // The renderer's return value becomes the result of saveScreenshot. It refers to the local
    // string, so it must be replaced before the test returns.
    HeadlessHost::setFrameRenderer([&](const std::string& path) { asked = path; return true; });
    EXPECT_TRUE(play.host().saveScreenshot("/tmp/shot.png"));
    EXPECT_EQ(asked, "/tmp/shot.png");
    HeadlessHost::setFrameRenderer(std::move(previous));
}

}  // namespace
