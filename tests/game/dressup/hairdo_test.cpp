// The hairdo station (house 7) in the room host on the real pack: the style
// panel, the tools of each style in order, and the faults it must not have
// (a second set of parts, a tool applied twice, a spray that loses the tray).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressup/DressUpMediator2.h"
#include "framework/SpineNode.h"
#include "game/neighborhood/minigame_fixture.h"

namespace {

class HairdoTest : public MiniGameTest {
protected:
    void SetUp() override {
        MiniGameTest::SetUp();
        if (HasFatalFailure()) return;
        start(7);
        ASSERT_NE(room(), nullptr) << "house 7 is not the hairdo station";
    }
    static DressUpMediator2* room() { return dynamic_cast<DressUpMediator2*>(activity()); }
    static eng::Node* panel() { return room()->getScene()->getChildByName("faxingxuanze"); }
    static eng::Node* choice(int style) { return panel()->getChildren().at(static_cast<size_t>(style)).get(); }
    static int partsInScene() {
        int n = 0;
        for (const eng::Ref<eng::Node>& c : room()->getScene()->getChildren()) n += dynamic_cast<SpineNode*>(c.get()) ? 1 : 0;
        return n;
    }
    // Skips the dialogue, lets the choices arrive and picks `style`; the
    // tray is in afterwards.
    void choose(int style) {
        skipDialogue();
        play.advance(1.2);
        play.tap(centre(choice(style)));
        ASSERT_TRUE(room()->isStyleChosen());
        play.advance(1.2);
    }
    eng::Node* grip() const { return DressUpMediator2::dragNodeOf(room()->currentTool()); }
    // Picks up the step's tool and moves it through `path` (the finger stays down).
    void drag(const std::vector<eng::Vec2>& path) {
        eng::Node* tool = grip();
        ASSERT_NE(tool, nullptr);
        eng::Vec2 at = centre(tool);
        play.touchDown(at);
        play.advanceFrames(4);  // the tool is in the finger
        for (const eng::Vec2& to : path) {
            for (int i = 1; i <= 6; ++i) {
                play.touchMove(at + (to - at) * (static_cast<float>(i) / 6.0f));
                play.advanceFrames(1);
            }
            at = to;
        }
    }
    void dragAndRelease(const std::vector<eng::Vec2>& path) {
        drag(path);
        play.touchUp(path.back());
        play.advanceFrames(1);
    }
    // The finger position that puts the comb's teeth on `target`.
    static eng::Vec2 combOn(eng::Node* target) { return centre(target) + eng::Vec2(64, -60); }
    std::vector<eng::Node*> targets(int digit) const {
        std::vector<eng::Node*> out;
        for (eng::Node* t : room()->getPointNodes())
            if (t->getName()[0] == static_cast<char>('0' + digit)) out.push_back(t);
        return out;
    }
    void waitIdle() {
        ASSERT_TRUE(waitFor([] { return !room()->isApplying(); }, 10.0));
        play.advance(1.2);
    }
    static const eng::Vec2 kOnHair;
};
const eng::Vec2 HairdoTest::kOnHair{440, 560};

TEST_F(HairdoTest, TheDialogueEndBringsThePanelAndOneTapBuildsOneSetOfParts) {
    EXPECT_EQ(DressUpMediator2::dressupInstance.get(), room());
    EXPECT_FALSE(panel()->isVisible());
    ASSERT_EQ(dialogue()->getScript(), DressUpMediator2::kOpeningScript);
    EXPECT_FALSE(room()->getTray()->isVisible());
    skipDialogue();
    play.advance(1.2);
    EXPECT_TRUE(panel()->isVisible());
    // The panel is still on screen while it leaves: a second tap must not
    // build a second set of parts or change the style.
    play.tap(centre(choice(1)));
    play.advanceFrames(2);
    play.tap(centre(choice(2)));
    play.advance(1.5);
    EXPECT_EQ(room()->getFaxingIndex(), 1);
    EXPECT_EQ(room()->getPartCount(), 6u);
    EXPECT_EQ(partsInScene(), 6);
    EXPECT_TRUE(room()->getPart(0)->isVisible());
    EXPECT_FALSE(room()->getPart(1)->isVisible());
    EXPECT_EQ(room()->currentTool()->getName(), "zhifajia_dress_lin1");
    EXPECT_TRUE(room()->getTray()->isVisible());
}

TEST_F(HairdoTest, StyleOneCombsTargetsInOrderThreeTimesThenSprays) {
    choose(0);
    ASSERT_EQ(room()->currentTool()->getName(), "shuzi");
    std::vector<eng::Node*> pass = targets(1);
    ASSERT_EQ(pass.size(), 3u);
    // Out of order: the last target first stays unmarked.
    drag({{centre(grip()).x, 300}, combOn(pass[2])});
    EXPECT_NE(pass[2]->getOpacity(), DressUpMediator2::kMarked);
    EXPECT_EQ(room()->getHairStep(), 0);
    // In order: the three targets, and the next part comes in.
    for (eng::Node* t : pass) {
        for (int i = 0; i < 6; ++i) {
            play.touchMove(combOn(t) + eng::Vec2(0, static_cast<float>(i)));
            play.advanceFrames(1);
        }
    }
    EXPECT_EQ(room()->getHairStep(), 1);
    play.touchUp(combOn(pass[2]));
    play.advance(1.0);
    for (int digit : {2, 3}) {
        std::vector<eng::Vec2> path;
        for (eng::Node* t : targets(digit)) path.push_back(combOn(t));
        dragAndRelease(path);
        play.advance(1.0);
        EXPECT_EQ(room()->getHairStep(), digit) << "pass " << digit;
    }
    // The combed-through hair: releasing the comb brings the spray.
    play.advance(1.2);
    ASSERT_EQ(room()->currentTool()->getName(), "dingxingshui");
    EXPECT_TRUE(room()->getPart(3)->isVisible());
    EXPECT_FALSE(room()->getPart(2)->isVisible());
}

TEST_F(HairdoTest, StyleTwoStraightensOnceCurlsPutsTheBowAndTheSprayEndsOnce) {
    choose(1);
    drag({{centre(grip()).x, 300}, kOnHair});
    EXPECT_TRUE(room()->isApplying());
    play.touchUp(kOnHair);
    // While the effect fades the straightener is back in the tray but locked:
    // a second press must neither pick it up nor skip a step.
    ASSERT_TRUE(waitFor([] { return room()->currentTool()->isVisible() && room()->isApplying(); }, 3.0));
    play.touchDown(centre(room()->currentTool()));
    play.advanceFrames(4);
    play.touchMove(kOnHair);
    play.advanceFrames(2);
    play.touchUp(kOnHair);
    EXPECT_EQ(room()->getDropTargetNode(), nullptr);
    waitIdle();
    EXPECT_EQ(room()->getHairStep(), 1);
    EXPECT_TRUE(room()->getPart(1)->isVisible());
    EXPECT_FALSE(room()->getPart(0)->isVisible());

    ASSERT_EQ(room()->currentTool()->getName(), "juanfaqi_dress_lin1");
    dragAndRelease({{centre(grip()).x, 300}, kOnHair});
    waitIdle();
    EXPECT_EQ(room()->getHairStep(), 2);
    for (int i : {2, 3, 4}) EXPECT_TRUE(room()->getPart(i)->isVisible()) << i;

    ASSERT_EQ(room()->currentTool()->getName(), "hudiejie_dress_lin1");
    dragAndRelease({{centre(grip()).x, 300}, kOnHair});
    waitIdle();
    EXPECT_TRUE(room()->getPart(5)->isVisible());
    EXPECT_EQ(room()->getHairStep(), 3);

    // Two puffs within a second: one end of the hairdo, two seconds later.
    ASSERT_EQ(room()->currentTool()->getName(), "dingxingshui");
    drag({{centre(grip()).x, 300}, {440, 330}});  // just below the hair
    eng::Sprite* bottle = room()->getDropIcon();
    ASSERT_NE(bottle, nullptr);
    EXPECT_EQ(particlesFrom(bottle, "shachong_android.plist"), 0);
    for (int i = 0; i < 10; ++i) {
        play.touchMove(kOnHair + eng::Vec2(static_cast<float>(i % 2), 0));
        play.advanceFrames(1);
    }
    EXPECT_EQ(particlesFrom(bottle, "shachong_android.plist"), 1);
    play.touchUp(kOnHair);
    play.advance(1.6);
    EXPECT_FALSE(room()->isFinished());
    play.advance(0.4);
    EXPECT_TRUE(room()->isFinished());
    play.advance(1.2);
    EXPECT_TRUE(room()->getFrontSkeleton()->isVisible());
    EXPECT_EQ(room()->getFrontSkeleton()->getOpacity(), 255);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(room()->getPart(i)->isVisible()) << i;
}

TEST_F(HairdoTest, ASprayPutBackUnusedComesBackAndCanStillEndTheHairdo) {
    choose(2);
    dragAndRelease({{centre(grip()).x, 300}, kOnHair});  // curler
    waitIdle();
    dragAndRelease({{centre(grip()).x, 300}, {384, 520}});  // clip on the curls
    ASSERT_TRUE(waitFor([] { return room()->getHairStep() == 2 && !room()->isApplying(); }, 8.0));
    play.advance(1.2);
    ASSERT_EQ(room()->currentTool()->getName(), "dingxingshui");
    const eng::Vec2 home = room()->getTray()->getPosition();
    // Lifted and put back without touching the hair.
    dragAndRelease({{centre(grip()).x, 250}});
    play.advance(1.0);
    EXPECT_EQ(room()->getTray()->getPosition(), home);
    EXPECT_TRUE(grip()->isVisible());
    EXPECT_FALSE(room()->isFinished());
    dragAndRelease({{centre(grip()).x, 300}, kOnHair});
    play.advance(2.5);
    EXPECT_TRUE(room()->isFinished());
}

TEST_F(HairdoTest, StyleFourRollsBothSidesThreeTimesBeforeTheSpray) {
    choose(3);
    std::vector<eng::Vec2> path;
    for (eng::Node* t : targets(1)) path.push_back(combOn(t));
    dragAndRelease(path);
    waitIdle();
    ASSERT_EQ(room()->getHairStep(), 1);
    for (int i : {2, 3, 6}) EXPECT_TRUE(room()->getPart(i)->isVisible()) << i;
    ASSERT_EQ(room()->currentTool()->getName(), "fajuan_dress_lin1");
    const int shownAfter[3][2] = {{5, 4}, {11, 12}, {7, 8}};
    for (int round = 0; round < 3; ++round) {
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(room()->currentTool()->getName(), "fajuan_dress_lin1") << round << side;
            dragAndRelease({{centre(grip()).x, 300}, kOnHair});
            waitIdle();
            EXPECT_TRUE(room()->getPart(shownAfter[round][side])->isVisible()) << round << side;
        }
        EXPECT_EQ(room()->getHairStep(), round + 2) << round;
    }
    play.advance(1.0);
    EXPECT_EQ(room()->currentTool()->getName(), "dingxingshui");
}

}  // namespace
