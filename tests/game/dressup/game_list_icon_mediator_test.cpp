// GameListIconMediator: the icon layout for every kind of item and extra
// picture, and the lift / restore / click rules the icons keep between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressup/GameListIconMediator.h"
#include "engine/core/log.h"
#include "engine/render/sprite_frame.h"
#include "engine/scene/scene.h"
#include "game/dressup/list_test_support.h"
#include "game/framework/game_test_env.h"
#include "state/GameData.h"
#include "support/play_harness.h"

namespace {

// Fixture that builds single icons without a list and hangs them in an empty scene. A
// ListProbeRoom plays the activity: it logs each call as text such as "lift:2" and keeps the
// picture that came with it. The lift itself is held in statics of GameOther that all icons share,
// so it is cleared both before and after each test.
class IconTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetListLift();
        // The sizes matter: the positions expected in the layout table follow from them.
        env.providePng("getfree.png", 72, 40);
        env.providePng("lock.png", 50, 30);
        env.providePng("bg.png", 100, 120);
        env.providePng("frame.png", 120, 60);
        env.providePng("looked.png", 90, 90);
        play.runScene(eng::Scene::create());
        room = ListProbeRoom::create();
    }
    // The statics outlive the test, so a lift left open here would block the first lift of the
    // next one.
    void TearDown() override { resetListLift(); }

    // An empty lock, bg or frame means the icon has no such extra.
    GameListIconMediator* icon(const std::string& name, int num, const std::string& lock = "",
                               const std::string& bg = "", const std::string& frame = "") {
        GameListIconMediator* i = GameListIconMediator::initSprite(num, listTemplate(name, 80, 100), lock, bg, frame);
        // The activity has to be set by hand; without it the icon has nobody to report its touches
        // to.
        i->setparentNode(room.get());
        // From here on the scene owns the icon, so taking it out of its parent lets it die.
        play.getRunningScene()->addChild(i);
        return i;
    }

    eng::test::PlayHarness play;
    GameTestEnv env;
    // The probe is not in the scene; this reference is what keeps it alive.
    eng::Ref<ListProbeRoom> room;
};

// One kind of item with the layout it should get; an empty file name means that extra must not
// appear.
struct LayoutCase {
    const char* what;
    const char* name;
    const char* lock;
    const char* bg;
    const char* frame;
    eng::Size content;
    float imageScale;
    eng::Vec2 imageAt;
    eng::Vec2 frameAt;  // only checked when there is a frame
    eng::Vec2 badgeAt;  // only checked when there is a badge
    // Like badgeAt, read only for rows with a badge; the 0 in other rows means nothing.
    int badgeZ;
};

TEST_F(IconTest, LaysOutPictureBadgeBackgroundAndFrameByKind) {
    // Template 80 x 100; frame 120 x 60; "lock.png" 50 x 30.
    const LayoutCase cases[] = {
        {"bare item", "_hair1.png", "", "", "", {80, 130}, 1.0f, {0, 0}, {}, {}, 0},
        {"decoration sits higher", "zhuangshitu1.png", "", "", "", {80, 130}, 1.0f, {0, 10}, {}, {}, 0},
        {"reward badge on the picture", "zhuangshitu2.png", "getfree.png", "", "", {80, 130}, 1.0f, {0, 10}, {}, {0, 10}, 4},
        {"other badge on top edge", "_hair2.png", "lock.png", "", "", {40, 130}, 1.0f, {0, 0}, {}, {0, -35}, 3},
        {"background keeps half width", "_hair3.png", "", "bg.png", "", {40, 130}, 1.0f, {0, 0}, {}, {}, 0},
        {"frame under the picture", "_dress1_dressup.png", "", "", "frame.png", {80, 130}, 1.0f, {0, 0}, {0, -50}, {}, 0},
        {"necklace frame", "privatenecklace1.png", "", "", "frame.png", {80, 130}, 0.3f, {0, 0}, {0, -55}, {}, 0},
        {"bag frame", "privatebag1.png", "", "", "frame.png", {80, 55}, 0.25f, {0, 0}, {0, -26.875f}, {}, 0},
        {"makeup frame", "privateMake1.png", "", "", "frame.png", {80, 75}, 0.25f, {0, 0}, {0, -29.375f}, {}, 0},
        {"makeup without frame", "privateMake2.png", "", "", "", {80, 55}, 0.25f, {0, 0}, {}, {}, 0},
    };
    // Worked numbers from the table: a plain item is 100 + 30 = 130 high, while a bag scaled by
    // 0.25 is 25 + 30 = 55. The lock badge and the background both cut the width from 80 to 40.
    // The lock badge sits at -(100 / 2 - 30 / 2) = -35, whereas the reward badge shares the
    // picture's position.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The list of badges is shared through GameData, so it is emptied for each row; otherwise
        // badges of earlier rows would spoil the size check.
        GameData::getInstance()->listRewardSprites.clear();
        GameListIconMediator* i = icon(c.name, 4, c.lock, c.bg, c.frame);
        EXPECT_EQ(i->getFileName(), c.name);
        EXPECT_EQ(i->getnum(), 4);
        EXPECT_FLOAT_EQ(i->getContentSize().width, c.content.width);
        EXPECT_FLOAT_EQ(i->getContentSize().height, c.content.height);
        EXPECT_EQ(i->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));

        eng::Sprite* image = i->getItemImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getLocalZOrder(), GameListIconMediator::kImageZ);
        EXPECT_FLOAT_EQ(image->getScaleX(), c.imageScale);
        EXPECT_EQ(image->getPosition(), c.imageAt);
        // Necklaces are copied by frame (their copies carry the "frame" mark).
        EXPECT_EQ(image->getUserString() == "frame", std::string(c.name).find("privatenecklace") == 0);

        eng::Node* badge = i->getChildByTag(GameListIconMediator::kBadgeTag);
        // Checks presence and absence in one line, and stops before a null badge could be used.
        ASSERT_EQ(badge != nullptr, *c.lock != '\0');
        if (badge) {
            EXPECT_EQ(badge->getName(), c.lock);
            EXPECT_EQ(badge->getPosition(), c.badgeAt);
            EXPECT_EQ(badge->getLocalZOrder(), c.badgeZ);
            ASSERT_EQ(GameData::getInstance()->listRewardSprites.size(), 1u);
            EXPECT_EQ(GameData::getInstance()->listRewardSprites[0].get(), badge);
            // A badge takes the touches in place of the picture it covers.
            EXPECT_EQ(i->getTouchTarget(), badge);
        } else {
            EXPECT_TRUE(GameData::getInstance()->listRewardSprites.empty());
            EXPECT_EQ(i->getTouchTarget(), image);
        }
        eng::Node* frame = i->getChildByName("frame.png");
        ASSERT_EQ(frame != nullptr, *c.frame != '\0');
        if (frame) {
            EXPECT_EQ(frame->getLocalZOrder(), GameListIconMediator::kFrameZ);
            EXPECT_FLOAT_EQ(frame->getPositionX(), c.frameAt.x);
            EXPECT_FLOAT_EQ(frame->getPositionY(), c.frameAt.y);
        }
        if (eng::Node* bg = i->getChildByName("bg.png")) {
            EXPECT_EQ(bg->getLocalZOrder(), GameListIconMediator::kBackgroundZ);
            // Hung by the middle of its top edge, so a background of another height would grow
            // downwards from the same line.
            EXPECT_EQ(bg->getAnchorPoint(), eng::Vec2(0.5f, 1.0f));
            EXPECT_EQ(bg->getPosition(), eng::Vec2(0, 10));
        }
    }
}

TEST_F(IconTest, MissingPicturesAndTemplateLeaveAWorkingIcon) {
    // A badge that cannot be loaded locks nothing: no tag 121, not registered,
    // and the item taps through to the activity.
    GameListIconMediator* unbadged = icon("_dress4_dressup.png", 3, "no_such_badge.png", "no_bg.png", "no_frame.png");
    EXPECT_EQ(unbadged->getChildByTag(GameListIconMediator::kBadgeTag), nullptr);
    EXPECT_TRUE(GameData::getInstance()->listRewardSprites.empty());
    // Only the item picture: a background or frame that cannot be loaded adds no empty child.
    EXPECT_EQ(unbadged->getChildrenCount(), 1u);
    // The width stays 80. A background that loads would have halved it to 40, so the layout
    // depends on the loaded picture and not on the name passed in.
    EXPECT_EQ(unbadged->getContentSize(), eng::Size(80, 130));
    unbadged->onClick(false);
    EXPECT_EQ(room->events, (std::vector<std::string>{"click:3"}));

    // Without a template there is no picture, and every touch is ignored.
    const int warningsBefore = eng::warningCount();
    GameListIconMediator* empty = GameListIconMediator::initSprite(5, nullptr, "getfree.png", "", "");
    // The counter is global, so only the difference counts: a null template warns exactly once.
    EXPECT_EQ(eng::warningCount() - warningsBefore, 1);
    empty->setparentNode(room.get());
    // Not even the badge is added, although "getfree.png" could be loaded.
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    EXPECT_EQ(empty->getTouchTarget(), nullptr);
    empty->onTouchBegan(nullptr);
    empty->onBeginTouch(nullptr);
    empty->onMoveTouch(nullptr);
    empty->onEndTouch(nullptr);
    empty->onClick(false);
    empty->onClick(true);
    // The one entry is still the click of the first icon, as both icons report to the same room.
    EXPECT_EQ(room->events, (std::vector<std::string>{"click:3"}));
    EXPECT_TRUE(GameOther::listSpriteFrameMap.empty());
}

TEST_F(IconTest, LiftSavesTheFrameAndRestoreGivesItBack) {
    GameListIconMediator* a = icon("_meigui1_dress_lin3.png", 2);
    eng::Sprite* image = a->getItemImage();
    // Holding a reference keeps the first frame alive after it is replaced, so comparing pointers
    // later stays meaningful.
    eng::Ref<eng::SpriteFrame> before(image->getSpriteFrame());

    // One touch-began does four things, checked in turn: it raises the image, marks it as the
    // lifted node, saves its frame and tells the activity.
    a->onTouchBegan(nullptr);
    EXPECT_EQ(image->getLocalZOrder(), GameListIconMediator::kLiftedZ);
    EXPECT_EQ(GameOther::listTouchingNode.get(), image);
    ASSERT_EQ(GameOther::listSpriteFrameMap.size(), 1u);
    EXPECT_EQ(GameOther::listSpriteFrameMap[0].node.get(), image);
    EXPECT_EQ(GameOther::listSpriteFrameMap[0].frame.get(), before.get());
    // ASSERT rather than EXPECT, because the next line reads the first picture logged.
    ASSERT_EQ(room->events, (std::vector<std::string>{"lift:2"}));
    EXPECT_EQ(room->images[0], image);

    // What an activity does to a lifted image, then the drag-out.
    image->setSpriteFrame(eng::SpriteFrame::createWithTexture(eng::Texture2D::create(30, 30), {0, 0, 30, 30}));
    // The frame is not the only thing to be put back; the scale must return to 1.0 too.
    image->setScale(1.2f);
    a->onBeginTouch(nullptr);
    // Once the drag begins the picture in the list is hidden, until the end of the touch shows it
    // again.
    EXPECT_FALSE(image->isVisible());
    a->onMoveTouch(nullptr);
    a->onEndTouch(nullptr);
    // The outer parentheses stop the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(room->events, (std::vector<std::string>{"lift:2", "begin:2", "move:2", "end:2"}));
    EXPECT_TRUE(image->isVisible());
    EXPECT_TRUE(image->isFrameDisplayed(before.get()));
    EXPECT_FLOAT_EQ(image->getScaleX(), 1.0f);
    // A restored image gets its own z value rather than the original kImageZ, and that value is
    // how a second restore knows there is nothing left to do.
    EXPECT_EQ(image->getLocalZOrder(), GameListIconMediator::kRestoredZ);
    EXPECT_TRUE(GameOther::listSpriteFrameMap.empty());
    EXPECT_EQ(GameOther::listTouchingNode.get(), nullptr);

    // A restored image can be lifted again.
    a->onTouchBegan(nullptr);
    // The restored z must not be taken for a lifted one, or each icon could be dragged only once.
    EXPECT_EQ(image->getLocalZOrder(), GameListIconMediator::kLiftedZ);
}

TEST_F(IconTest, OneImageIsLiftedAtATime) {
    GameListIconMediator* a = icon("_hua1_yangtai_lin2.png", 0);
    GameListIconMediator* b = icon("_hua2_yangtai_lin2.png", 1);
    a->onTouchBegan(nullptr);
    b->onTouchBegan(nullptr);
    // The second icon is refused while the first is up: its z is untouched, and the log below has
    // no "lift:1".
    EXPECT_EQ(b->getItemImage()->getLocalZOrder(), GameListIconMediator::kImageZ);
    EXPECT_EQ(GameOther::listTouchingNode.get(), a->getItemImage());
    EXPECT_EQ(GameOther::listSpriteFrameMap.size(), 1u);
    // A second touch-began on the image already lifted changes nothing.
    a->onTouchBegan(nullptr);
    // A second saved entry would hold the lifted look as if it were the original.
    EXPECT_EQ(GameOther::listSpriteFrameMap.size(), 1u);
    EXPECT_EQ(room->events, (std::vector<std::string>{"lift:0"}));

    // Restoring through any icon puts back the one lifted image.
    b->setSpriteRecoverTexture(b->getItemImage());
    // The call was given b's picture, yet a's went back: the restore goes by the shared marker,
    // not by its argument.
    EXPECT_EQ(a->getItemImage()->getLocalZOrder(), GameListIconMediator::kRestoredZ);
    EXPECT_TRUE(GameOther::listSpriteFrameMap.empty());
}

TEST_F(IconTest, RestoreWithNothingToRestoreOnlyClearsTheMarker) {
    GameListIconMediator* a = icon("_hua1_yangtai_lin2.png", 0);
    eng::Sprite* image = a->getItemImage();
    // One state before the restore (marker and z) and what must be left after it.
    struct Case {
        const char* what;
        bool markLifted;
        int z;
        bool saveFrame;
        int zAfter;
        bool markerAfter;
    };
    // A restore needs a marked image that is not at kRestoredZ and has a saved frame. An image
    // already restored returns early and keeps its marker; one without a saved frame keeps its z
    // but loses the marker, so later lifts are not blocked.
    const Case cases[] = {
        {"nothing lifted", false, 3, false, 3, false},
        {"already restored", true, GameListIconMediator::kRestoredZ, false, GameListIconMediator::kRestoredZ, true},
        {"no saved frame", true, GameListIconMediator::kLiftedZ, false, GameListIconMediator::kLiftedZ, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetListLift();
        image->setLocalZOrder(c.z);
        // A full restore shows the image again, so one that stays hidden proves nothing was
        // restored.
        image->setVisible(false);
        // Sets the marker directly instead of through onTouchBegan(), which would save a frame as
        // well.
        if (c.markLifted) GameOther::listTouchingNode = image;
        a->setSpriteRecoverTexture(image);
        EXPECT_EQ(image->getLocalZOrder(), c.zAfter);
        EXPECT_FALSE(image->isVisible());
        EXPECT_EQ(GameOther::listTouchingNode.get() != nullptr, c.markerAfter);
    }
}

TEST_F(IconTest, ClickRules) {
    // A tap list always clicks; a cell-touch list clicks only the icon whose
    // image the touch lifted, and that click also puts the image back.
    GameListIconMediator* a = icon("_meigui1_dress_lin3.png", 0);
    GameListIconMediator* b = icon("_meigui2_dress_lin3.png", 1);
    // The argument tells the kind of list: false for a tap list, true for a cell-touch list.
    a->onClick(false);
    EXPECT_EQ(room->events, (std::vector<std::string>{"click:0"}));
    EXPECT_EQ(room->images.back(), a->getItemImage());

    // Clears only the texts; the pictures logged so far stay, so images and events no longer line
    // up by index.
    room->events.clear();
    a->onClick(true);  // nothing lifted
    a->onTouchBegan(nullptr);
    b->onClick(true);  // another icon's image is lifted
    // Neither cell-touch click was logged: the first came with nothing lifted, the second from an
    // icon that does not own the lifted image.
    EXPECT_EQ(room->events, (std::vector<std::string>{"lift:0"}));
    a->onClick(true);
    EXPECT_EQ(room->events, (std::vector<std::string>{"lift:0", "click:0"}));
    // The click ends the lift by itself, with no onEndTouch() needed.
    EXPECT_EQ(a->getItemImage()->getLocalZOrder(), GameListIconMediator::kRestoredZ);
    EXPECT_TRUE(GameOther::listSpriteFrameMap.empty());
}

TEST_F(IconTest, BadgedIconLiftsItsBadgeAndStillClicksInCellTouchMode) {
    GameListIconMediator* a = icon("_zhuangshi1_dress_lin3.png", 6, "getfree.png");
    eng::Node* badge = a->getChildByTag(GameListIconMediator::kBadgeTag);
    a->onTouchBegan(nullptr);
    // The lifted node is the badge, so the rule "only the lifted icon clicks" has to compare with
    // the touch target and not with the item picture.
    EXPECT_EQ(GameOther::listTouchingNode.get(), badge);
    EXPECT_EQ(room->images.back(), badge);
    a->onClick(true);
    // The click names the item picture; the badge is put back, nothing stays lifted.
    EXPECT_EQ(room->events, (std::vector<std::string>{"lift:6", "click:6"}));
    // The activity is handed the badge when it is lifted but the item picture when it is clicked.
    EXPECT_EQ(room->images.back(), a->getItemImage());
    EXPECT_EQ(badge->getLocalZOrder(), GameListIconMediator::kRestoredZ);
    EXPECT_TRUE(GameOther::listSpriteFrameMap.empty());
}

TEST_F(IconTest, AnImageThatDiedDoesNotBlockLaterLifts) {
    GameListIconMediator* a = icon("_hua1_yangtai_lin2.png", 0);
    GameListIconMediator* b = icon("_hua2_yangtai_lin2.png", 1);
    a->onTouchBegan(nullptr);
    // No onEndTouch() will follow, so nothing puts the image back in the usual way.
    a->removeFromParent();  // the list went with its icon in mid-touch
    // Gives the engine a frame to let go of the removed icon and its picture.
    play.advanceFrames(1);
    // The marker does not keep the image alive; it turns null by itself when the image dies.
    EXPECT_EQ(GameOther::listTouchingNode.get(), nullptr);
    // With the image gone the lift counts as free again, so the next icon can take it.
    EXPECT_TRUE(GameListIconMediator::isLiftFree());
    b->onTouchBegan(nullptr);
    EXPECT_EQ(GameOther::listTouchingNode.get(), b->getItemImage());
}

TEST_F(IconTest, IconsOfAnActivityThatHasGoneStillLiftAndRestore) {
    GameListIconMediator* a = icon("_hua1_yangtai_lin2.png", 0);
    // Drops the fixture's reference while the icon is still in the scene.
    room = nullptr;  // the activity has gone
    play.advanceFrames(1);
    // The icon does not own its activity and sees null once it is gone, rather than a dangling
    // pointer.
    EXPECT_EQ(a->getparentNode(), nullptr);
    a->onTouchBegan(nullptr);
    a->onBeginTouch(nullptr);
    a->onEndTouch(nullptr);
    // onBeginTouch() had hidden the picture; the touch ends properly even with nobody to report
    // to.
    EXPECT_TRUE(a->getItemImage()->isVisible());
    EXPECT_TRUE(GameOther::listSpriteFrameMap.empty());
}

}  // namespace
