// The home intro, the halls and the family tree: their timing, their
// touches and the family tree window's states.
#include <string>

#include "framework/SpineNode.h"
#include "game/shell/rooms_fixture.h"
#include "neighborhood/UI_chushi.h"
#include "neighborhood/UI_guanjia.h"
#include "neighborhood/UI_jiapu.h"

namespace {

using HomeIntroTest = RoomsTest;
using HallTest = RoomsTest;

// Puts the family tree room on the stage and reads its state through small helpers. Each helper
// asks activity() again instead of keeping a pointer, so it still answers for the right room after
// a switch has replaced the old one. frame() and visibleFigures() use tree() unchecked, so the
// room has to be up before they are called.
class FamilyTreeTest : public RoomsTest {
protected:
    UI_jiapu* tree() { return dynamic_cast<UI_jiapu*>(activity()); }
    // The family tree after its pan, touches on.
    UI_jiapu* startTree() {
        // The pan keeps touches off while it runs, so a tap sent before the wait is over would be
        // lost.
        start(15);
        waitFor(roomReadyNow, 2.0);
        return tree();
    }
    // The null check matters because the predicate is polled and the router may not be there yet.
    static bool roomReadyNow() { return router() && router()->isTouchEnabled; }
    // The frame is the window's first child. The name plates come later in the same child list,
    // which the tests index directly.
    eng::Node* frame() { return tree()->getWindow()->getChildren().front().get(); }
    // Counting lets a test tell "only this figure" from "this figure among others".
    int visibleFigures() {
        int n = 0;
        for (int k = 0; k < UI_jiapu::kPersonCount; ++k) n += tree()->getFigure(k)->isVisible() ? 1 : 0;
        return n;
    }
};

TEST_F(HomeIntroTest, ZidovAndRozozStepInThenDialogue0Starts) {
    start(16);
    play.advanceFrames(1);
    auto* intro = dynamic_cast<UI_chushi*>(activity());
    ASSERT_NE(intro, nullptr);
    SpineNode* zidov = intro->getZidov();
    SpineNode* rozoz = intro->getRozoz();
    ASSERT_NE(zidov, nullptr);
    ASSERT_NE(rozoz, nullptr);
    EXPECT_LT(zidov->getPositionX(), 0) << "she waits off the left edge";
    EXPECT_GT(rozoz->getPositionX(), 768) << "he waits off the right edge";
    // Hidden at 0.95 s and shown 0.1 s later, so her entrance is pinned to about one second.
    play.advance(0.95);
    EXPECT_FALSE(zidov->isVisible());
    play.advance(0.1);
    EXPECT_TRUE(zidov->isVisible());
    EXPECT_FALSE(rozoz->isVisible());
    // He must appear between 1.05 and 1.25 s, with the dialogue still absent at that point; it has
    // to come before 1.55 s.
    play.advance(0.2);
    EXPECT_TRUE(rozoz->isVisible());
    EXPECT_EQ(dialogue(), nullptr);
    play.advance(0.3);  // 1.55 s
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(dialogue()->getScript(), 0);
    // The steps inwards end by about 1.85 s, while the dialogue is already up, so the final places
    // are checked only now.
    play.advance(0.3);
    EXPECT_EQ(zidov->getPosition(), eng::Vec2(80, 90));
    EXPECT_EQ(rozoz->getPosition(), eng::Vec2(410, 70));
    // The intro takes no touch itself (the dialogue takes them).
    EXPECT_FALSE(intro->onTouchBeganVirtual(nullptr));
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(HallTest, TheButlerSlidesInSpeaksAtOneSecondAndSendsThePlayerBackAt14_5) {
    struct Case {
        int house;
        const char* voice;
    };
    const Case cases[] = {{12, "guanjia1.mp3"}, {13, "guanjia2.mp3"}, {14, "guanjia3.mp3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        EXPECT_STREQ(UI_guanjia::voiceOf(c.house), c.voice);
        start(c.house);
        // Taken before any frame runs, so the 14.5 s limit below is measured from the room's
        // start, however much time the checks in between use up.
        const double t0 = play.getTime();
        play.advanceFrames(1);
        eng::Node* layout = router()->getReaderUINode();
        eng::Node* butler = layout->getChildByName("guanjia");
        eng::Node* bubble = layout->getChildByName("guanjiashuo");
        EXPECT_LT(butler->getPositionX(), 0);
        EXPECT_FLOAT_EQ(bubble->getScale(), 0);
        // The two looks at 0.9 and 1.05 s bracket the voice's start. By the second one the butler
        // has also finished his slide to x 220.
        play.advance(0.9);
        EXPECT_EQ(effectsPlayed(c.voice), 0);
        play.advance(0.15);
        EXPECT_EQ(effectsPlayed(c.voice), 1);
        EXPECT_FLOAT_EQ(butler->getPositionX(), 220);
        play.advance(1.0);
        EXPECT_FLOAT_EQ(bubble->getScale(), 1.0f);
        EXPECT_TRUE(layout->getChildByName("biyan")->isVisible()) << "the eyes blink at 2 s";
        // Touches on the hall are taken and change nothing.
        play.tap({384, 400});
        EXPECT_FALSE(host()->isSwitching);
        // Waits only for what is left: with about 2 s already spent this advances some 12.4 s. The
        // room is then checked at 14.4 and 14.6 s, on either side of the switch.
        play.advance(t0 + 14.4 - play.getTime());
        EXPECT_EQ(GameScene::_houseIndex, c.house);
        play.advance(0.2);
        EXPECT_EQ(GameScene::_houseIndex, 1);
        // Clears the stage so that the next hall starts from nothing. The voices differ from case
        // to case, so the expected count of 0 holds in each pass.
        eng::Director::getInstance()->reset();
    }
}

TEST_F(FamilyTreeTest, APortraitOpensItsPersonsWindowAndTheNextTapClosesIt) {
    UI_jiapu* t = startTree();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(frame()->isVisible());
    tapNode(t->getPortrait(3));
    EXPECT_EQ(t->getCurrent(), 3);
    EXPECT_EQ(effectsPlayed("jiapu_RorezWhite.mp3"), 1);
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(visibleFigures(), 1);
    EXPECT_TRUE(t->getFigure(3)->isVisible());
    eng::Node* window = t->getWindow();
    // The plate of person k is window child k + 2: child 5 belongs to person 3, and child 2,
    // checked next, to person 0.
    EXPECT_TRUE(window->getChildren()[3 + 2]->isVisible()) << "Rorez's name plate";
    EXPECT_FALSE(window->getChildren()[2]->isVisible());
    // A tap while the window grows does nothing.
    play.advance(0.2);
    play.tap({384, 300});
    // Now 0.7 s after opening, so the growth is over. The frame at full scale shows that the early
    // tap neither closed the window nor cut the growth short.
    play.advance(0.5);
    EXPECT_TRUE(t->isWindowOpen());
    EXPECT_FLOAT_EQ(frame()->getScale(), 1.0f);
    // Then a tap anywhere closes it.
    play.tap({700, 150});
    play.advance(0.6);
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_FALSE(t->isWindowOpen());
    // Every person's portrait opens their own figure and voice.
    for (int k = 0; k < UI_jiapu::kPersonCount; ++k) {
        SCOPED_TRACE(k);
        tapNode(t->getPortrait(k));
        play.advance(0.6);
        EXPECT_EQ(t->getCurrent(), k);
        EXPECT_TRUE(t->getFigure(k)->isVisible());
        // The count runs over the whole test. Person 3 already spoke once above, so a second play
        // is expected there and a first one for the others.
        EXPECT_EQ(effectsPlayed(t->getVoices()[static_cast<size_t>(k)]), k == 3 ? 2 : 1);
        play.tap({700, 150});
        play.advance(0.6);
    }
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(FamilyTreeTest, TheWindowStartsClosedWhateverTheLayoutSaysAndMinusOneCountsAsClosed) {
    // The scene is created by hand rather than with start(), which leaves a gap between building
    // the layout and running it in which the parts can be shown.
    eng::Scene* scene = GameScene::createScene(15, false);
    // A layout whose window parts are shown.
    for (const eng::Ref<eng::Node>& part : GameMain::gameMainInstance->getSecondNode()->getChildren()) part->setVisible(true);
    play.runScene(scene);
    waitFor(roomReadyNow, 2.0);
    ASSERT_NE(tree(), nullptr);
    EXPECT_FALSE(frame()->isVisible());
    // A baseline, so that warnings from loading do not count. With nobody chosen the current
    // person is -1, and a tap that treated it as a person would add a warning.
    const int warnings = eng::warningCount();
    play.tap({700, 150});  // no portrait there
    EXPECT_EQ(tree()->getCurrent(), -1);
    EXPECT_EQ(eng::warningCount(), warnings);
    // The frame shown by someone else with no person chosen: a tap on a
    // portrait still opens it.
    frame()->setVisible(true);
    tapNode(tree()->getPortrait(1));
    EXPECT_EQ(tree()->getCurrent(), 1);
    EXPECT_EQ(effectsPlayed("jiapu_DozirezaWhite.mp3"), 1);
    // Persons outside the five are refused.
    for (int k : {-1, 5, 99}) tree()->windowShoworHide(k, true);
    // One warning for each refused number: just below the range, just above it and far out. The
    // figure of person 1 stays the only one shown.
    EXPECT_EQ(eng::warningCount(), warnings + 3);
    EXPECT_EQ(visibleFigures(), 1);
}

TEST_F(FamilyTreeTest, FromTheStreetTheTreeIsThereAtOnceFromTheIntroItScrolls) {
    for (bool fromStreet : {true, false}) {
        SCOPED_TRACE(fromStreet ? "from the street" : "from the intro");
        start(16);
        play.advance(0.1);
        // Set just before the switch, so whatever start(16) left in the flag does not matter.
        host()->isHomeFromStreet = fromStreet;
        switchTo(15);
        eng::Node* root = background()->getLayoutRoot();
        // The background x that brings the family tree to x 384 of the layout, scaled to the
        // screen. A tree at x 1000 under a scale of 1 gives -616.
        const float target = (384 - root->getChildByName("tingliuquyu")->getChildByName("jiapu")->getPositionX()) *
                             root->getScaleX();
        // Comparing the equality with fromStreet tests both ways: at the target at once from the
        // street, and not yet there from the intro, where touches also stay off until the pan
        // ends.
        EXPECT_EQ(background()->getPositionX() == target, fromStreet);
        EXPECT_EQ(router()->isTouchEnabled, fromStreet);
        play.advance(1.6);
        EXPECT_FLOAT_EQ(background()->getPositionX(), target);
        EXPECT_TRUE(router()->isTouchEnabled);
        eng::Director::getInstance()->reset();
    }
}

TEST_F(FamilyTreeTest, ThePortraitsHangAndSwayOnceAcrossVisits) {
    startTree();
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < UI_jiapu::kPersonCount; ++k) {
            eng::Node* portrait = tree()->getPortrait(k);
            ASSERT_NE(portrait, nullptr);
            // Exactly one action: if a later visit set up the portraits again, a second sway would
            // run on top of the first.
            EXPECT_EQ(portrait->getNumberOfRunningActions(), 1) << k;
            EXPECT_FLOAT_EQ(portrait->getAnchorPoint().y, -0.5f);
        }
        switchTo(4);
        switchTo(15);  // the shared panorama keeps its portraits
    }
}

}  // namespace
