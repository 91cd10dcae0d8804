// Taps and page turns at the makeup table: the list boxes and the rack, the
// swipe rule, the eyeliner bottles, the eye helpers and the panning that
// follows the pages.
#include <algorithm>

#include "dressup/ListMediator.h"
#include "engine/actions/actions.h"
#include "framework/GameSoundManager.h"
#include "game/makeover/makeup_room.h"
#include "shell/GameMain.h"

namespace {

// Tests the table's input in two ways: taps and swipes played through the harness, and direct
// calls to touchEndFunc, initListContent or onVirtualPage where an exact drift, name or moment
// matters. A box tap sets the shared _curListType, builds that list and slides the rack in; a
// second tap, a tap elsewhere or a page turn slides it out. Sliding parts refuse some requests, so
// the waits between gestures are part of each test.
int countOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

struct BoxCase {
    const char* box;
    unsigned type;
};
// Type 1 belongs to none of these boxes, so tests preset it as a mark that no list has been
// opened.
const BoxCase kBoxes[] = {
    {"eyebox_makeup", 0}, {"hairbox_makeup", 2}, {"earringbox_makeup", 3}, {"necklacebox_makeup", 4}};

TEST_F(MakeUpRoom, ABoxTapOpensTheRackForItsListAndATapElsewhereClosesIt) {
    MakeUpMediator* r = enter();
    ASSERT_NE(r, nullptr);
    eng::Node* rack = r->sidePanel.get();
    const float hidden = rack->getPositionX();
    // Opening moves the rack left by half its scaled width. At a width of 200 and a scale of 1, a
    // hidden position of 100 becomes 0.
    const float shown = hidden - rack->getContentSize().width * rack->getScaleX() / 2;
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.box);
        DropMediator::_curListType = 1;
        // Counted before each tap, since the played effects pile up over the passes.
        const int jumps = countOf(env.playedEffects(), "jump.mp3");
        play.tap(centre(tool(0, c.box)));
        play.advance(0.3);
        EXPECT_EQ(DropMediator::_curListType, c.type);
        EXPECT_TRUE(r->panelShown);
        EXPECT_TRUE(rack->isVisible());
        EXPECT_FLOAT_EQ(rack->getPositionX(), shown);
        EXPECT_GE(countOf(env.playedEffects(), "jump.mp3"), jumps + 1);
        play.advance(0.4);  // the list has slid to its start

        // A tap on the bare table only closes the rack.
        play.tap({384, 15});
        play.advance(0.3);
        EXPECT_FALSE(r->panelShown);
        EXPECT_FALSE(rack->isVisible());
        EXPECT_FLOAT_EQ(rack->getPositionX(), hidden);
        EXPECT_EQ(r->getClickTargetNode(), nullptr);
        play.advance(1.0);  // the box's whitening ends
    }
}

TEST_F(MakeUpRoom, WithTheRackOpenAnotherBoxSwitchesTheListAndItsOwnBoxClosesIt) {
    MakeUpMediator* r = enter();
    ASSERT_NE(r, nullptr);
    play.tap(centre(tool(0, "eyebox_makeup")));
    // Long enough for the rack, the list's slide and the box's whitening to end, so the next tap
    // meets a table at rest.
    play.advance(1.2);
    ASSERT_TRUE(r->panelShown);
    play.tap(centre(tool(0, "necklacebox_makeup")));
    play.advance(1.2);
    EXPECT_EQ(DropMediator::_curListType, 4u);
    EXPECT_TRUE(r->panelShown);
    // The same box again: its list is already open, so the tap closes the rack instead of
    // switching.
    play.tap(centre(tool(0, "necklacebox_makeup")));
    play.advance(0.3);
    EXPECT_FALSE(r->panelShown);
    EXPECT_FALSE(r->sidePanel.get()->isVisible());
}

TEST_F(MakeUpRoom, WhileTheListSlidesTouchesAreTakenAndNoListIsRebuilt) {
    MakeUpMediator* r = enter();
    ASSERT_NE(r, nullptr);
    // Sets the current type to 0 the regular way, so that the refused request for type 3 can be
    // told by the type staying 0.
    r->initListContent(0);
    play.advance(0.5);
    ListMediator* list = ListMediator::create();
    list->setListView({}, true, r->listArea.get()->getContentSize(), false);
    // The old list goes first, so the tag leads the room to the hand-made list only.
    r->listArea.get()->removeChildByTag(MakeUpMediator::kListTag);
    r->listArea.get()->addChild(list, 0, MakeUpMediator::kListTag);
    // A running move on the table's container is what counts as a sliding list; half a second
    // leaves time for the checks below.
    list->tableView->getContainer()->runAction(eng::MoveBy::create(0.5f, {0, 100}));

    eng::Ref<eng::Touch> touch(eng::Touch::create(0, {100, 600}));
    EXPECT_TRUE(r->judgeListMove());
    EXPECT_TRUE(r->onTouchBeganVirtual(touch.get()));
    // Refused without being queued: type and list stay as they are, and the earrings have to be
    // asked for again after the slide.
    r->initListContent(3);
    EXPECT_EQ(DropMediator::_curListType, 0u);
    EXPECT_EQ(r->listArea.get()->getChildByTag(MakeUpMediator::kListTag), list);

    play.advance(0.6);  // the slide is over
    EXPECT_FALSE(r->judgeListMove());
    r->initListContent(3);
    EXPECT_EQ(DropMediator::_curListType, 3u);
    eng::Node* now = r->listArea.get()->getChildByTag(MakeUpMediator::kListTag);
    EXPECT_TRUE(now && now != list) << "the earrings' list replaced the old one";
}

// touchEndFunc's own swipe rule: a drift of 50 or more along x is a swipe.
struct SwipeCase {
    const char* box;
    float drift;
    bool opens;
};
// Covers both sides of the limit: 50 is a swipe and 49 is still a tap, while -50 shows that the
// direction doesn't matter. The earring box opens even at 80.
const SwipeCase kSwipes[] = {
    {"hairbox_makeup", 50, false},   {"hairbox_makeup", 49, true},   {"eyebox_makeup", -50, false},
    {"necklacebox_makeup", 60, false}, {"earringbox_makeup", 80, true}, {"earringbox_makeup", 0, true},
};

TEST_F(MakeUpRoom, ASwipeOpensNoListExceptTheEarrings) {
    MakeUpMediator* r = enter();
    ASSERT_NE(r, nullptr);
    for (const SwipeCase& c : kSwipes) {
        SCOPED_TRACE(std::string(c.box) + " drift " + std::to_string(c.drift));
        DropMediator::_curListType = 1;
        // Set by hand because touchEndFunc is called with no touch-down before it; the drift is
        // measured from here, so a touch at 250 has drifted 50.
        r->touchStartPos = {200, 150};
        eng::Ref<eng::Touch> touch(eng::Touch::create(0, {200, 150}));
        touch->moveTo({200 + c.drift, 150});
        // moveJudge() calls 80 a swipe for the earrings too; the exception is made in
        // touchEndFunc.
        EXPECT_EQ(r->moveJudge(touch.get()), std::abs(c.drift) >= 50);
        r->touchEndFunc(touch.get(), c.box, -1);
        EXPECT_EQ(r->panelShown, c.opens);
        EXPECT_EQ(DropMediator::_curListType != 1, c.opens);
        play.advance(0.3);  // a rack that is still sliding in does not close
        // Closes the rack, so that panelShown in the next case can only come from that case.
        r->jiaziMoveOut(nullptr);
        play.advance(0.3);
    }
}

TEST_F(MakeUpRoom, ABottleTapMakesItsOwnPencilHop) {
    MakeUpMediator* r = enter();
    ASSERT_NE(r, nullptr);
    showPage(1);
    eng::Node* pencil3 = tool(1, "eyeliner_pencil3");
    eng::Node* pencil2 = tool(1, "eyeliner_pencil2");
    ASSERT_NE(pencil3, nullptr);
    const eng::Vec2 home = pencil3->getPosition();
    play.tap(centre(tool(1, "eyeliner_bottle3")));
    // Caught in mid-hop; after 0.8 s in all the pencil must be back at exactly its old place, so
    // repeated taps don't make it drift.
    play.advance(0.3);
    EXPECT_GT(pencil3->getPositionY(), home.y);  // in the air
    EXPECT_EQ(pencil2->getNumberOfRunningActions(), 0);
    play.advance(0.5);
    EXPECT_EQ(pencil3->getPosition(), home);
    EXPECT_EQ(r->getClickTargetNode(), nullptr);

    // A two-digit bottle holds the pencil of its two last digits.
    eng::Node* page = r->pageNode.get()->getChildByName("page1");
    struct Added {
        const char* bottle;
        const char* pencil;
    };
    // One number of each length: reading only the last digit of bottle 10 would look for pencil 0,
    // and bottle 4 must still work with a single digit.
    for (const Added& a : {Added{"eyeliner_bottle10", "eyeliner_pencil10"}, Added{"eyeliner_bottle4", "eyeliner_pencil4"}}) {
        SCOPED_TRACE(a.bottle);
        eng::Sprite* bottle = page->getChildByName<eng::Sprite>(a.bottle);
        if (!bottle) {
            // Stands in where the page has no such bottle. Any picture will do, as the pencil is
            // found by name.
            bottle = eng::Sprite::create("eyeliner_bottle1.png");
            bottle->setName(a.bottle);
            page->addChild(bottle);
        }
        eng::Sprite* pencil = page->getChildByName<eng::Sprite>(a.pencil);
        if (!pencil) {
            pencil = eng::Sprite::create("eyeliner_pencil1.png");
            pencil->setName(a.pencil);
            page->addChild(pencil);
        }
        // The touch starts and ends at the same point, so the drift is 0 and the tap isn't taken
        // for a swipe.
        r->touchStartPos = centre(bottle);
        eng::Ref<eng::Touch> touch(eng::Touch::create(0, centre(bottle)));
        r->touchEndFunc(touch.get(), a.bottle, -1);
        EXPECT_GT(pencil->getNumberOfRunningActions(), 0);
        play.advance(1.2);
    }
}

TEST_F(MakeUpRoom, TheSpaToolNamesOpenTheEyesAndStopTheLoop) {
    MakeUpMediator* r = enter();
    ASSERT_NE(r, nullptr);
    GameMain* overlay = GameMain::gameMainInstance.get();
    ASSERT_NE(overlay, nullptr);
    eng::Node* eyes = overlay->getMainNode()->getChildByName("mianbuzawu");
    ASSERT_NE(eyes, nullptr);
    for (const char* name : {"spone2_mask", "brush4_mask", "baoshi5_mask"}) {
        SCOPED_TRACE(name);
        // The eyes and the loop are set up again in each pass, so every name has to undo both by
        // itself.
        overlay->RenwuBiyan();
        GameSoundManager::getInstance()->playLoopEffect("mianmo.mp3");
        eng::Ref<eng::Touch> touch(eng::Touch::create(0, {10, 10}));
        r->touchEndFunc(touch.get(), name, -1);
        // The eyes count as open when no child of this node is visible.
        for (const eng::Ref<eng::Node>& eye : eyes->getChildren()) EXPECT_FALSE(eye->isVisible());
        EXPECT_EQ(countOf(GameSoundManager::getInstance()->getLoopNames(), "mianmo.mp3"), 0);
    }
}

TEST_F(MakeUpRoom, APageTurnPansTheRoomAndItsFrontLayerAndClosesTheRack) {
    MakeUpMediator* r = enter();
    ASSERT_NE(r, nullptr);
    GameBGLayer* bg = background();
    eng::Node* front = bg->getLayoutRoot()->getChildByName("qianceng_bg");
    const float bgStart = bg->getPositionX();
    const float frontStart = front->getPositionX();
    // One page pans the room by 1550 / 10 = 155 layout units, turned into the background's own
    // units by the layout's scale.
    const float step = 1550.0f / 10 * bg->getLayoutRoot()->getScaleX();

    swipe(true);
    ASSERT_EQ(r->getCurrentPage(), 1);
    EXPECT_FLOAT_EQ(bg->getPositionX(), bgStart - step);
    // The front layer shifts 60 within the layout on top of the room's own pan, so it moves
    // further than what lies behind it.
    EXPECT_FLOAT_EQ(front->getPositionX(), frontStart - 60);
    swipe(true);
    EXPECT_FLOAT_EQ(bg->getPositionX(), bgStart - 2 * step);
    swipe(false);
    EXPECT_FLOAT_EQ(bg->getPositionX(), bgStart - step);
    // Two pages on and one back end exactly one step from the start, so the pans add up without
    // error.
    EXPECT_FLOAT_EQ(front->getPositionX(), frontStart - 60);

    r->initListContent(2);
    play.advance(0.3);
    ASSERT_TRUE(r->panelShown);
    // Here true turns back, unlike swipe(true): from page 1 the room returns to its starting
    // place.
    r->onVirtualPage(true);
    // The flag drops at once, while the rack stays visible until it has slid out.
    EXPECT_FALSE(r->panelShown);
    play.advance(0.6);
    EXPECT_FALSE(r->sidePanel.get()->isVisible());
    EXPECT_FLOAT_EQ(bg->getPositionX(), bgStart);
}

}  // namespace
