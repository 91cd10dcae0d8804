// The makeup table's room: what it builds on entering, when it starts to
// answer, its reward badges, and what leaving puts back.
#include "bridge/ADManager.h"
#include "engine/skeleton/skeleton_node.h"
#include "framework/SpineNode.h"
#include "game/makeover/makeup_room.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"

namespace {

// Builds the room on house 3 and checks it as it stands after one frame, through the timed intro,
// and after the room has been left. Tests of the early state call enter(false); those that use
// tools call enter(), which waits for isTouchEnabled. Store values and the ready-video flag
// outlive the room, so whatever the building of the room should reset or read is set before
// entering. The last test repeats the door's placement on three window shapes.
TEST_F(MakeUpRoom, EnteringBuildsTheRoomAndBringsItInAfterTheIntro) {
    GameData* data = GameData::getInstance();
    // Set to non-zero values first, so that the zeros read after entering prove a reset.
    data->setHairIndex(4);
    data->setNecklaceIndex(2);
    data->setearringIndex(3);
    MakeUpMediator* r = enter(false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ButtonMediator::makeupTable.get(), r);
    EXPECT_EQ(GameMediator::instance.get(), r);
    EXPECT_EQ(data->getHairIndex(), 0);
    EXPECT_EQ(data->getNecklaceIndex(), 0);
    EXPECT_EQ(data->getearringIndex(), 0);

    eng::Node* player = r->getPlayerNode();
    eng::Node* table = r->bottomUi.get();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(r->faceNode.get(), nullptr);
    EXPECT_EQ(r->faceNode.get()->getParent(), player);
    EXPECT_EQ(r->getReaderUINode(), table);
    EXPECT_NE(r->pageNode.get(), nullptr);
    // Start places are written as the height 512 less an offset: the player begins 17 lower, the
    // table at 512 - 512 = 0, from where the intro brings it up to 512.
    EXPECT_FLOAT_EQ(player->getPositionY(), 512 - 17);
    EXPECT_FLOAT_EQ(r->centerNode.get()->getPositionY(), 512 - 17);
    EXPECT_FLOAT_EQ(table->getPositionY(), 512 - 512);
    EXPECT_EQ(player->getOpacity(), 0);

    // The two page skeletons: the lower one behind the face, the upper one
    // in front, both dressed in the first hair.
    struct SkeletonCase {
        SpineNode* skeleton;
        eng::Node* parent;
    };
    // Both skeletons share position and z order, so it is the parent that puts one behind the face
    // and the other in front.
    for (const SkeletonCase& c : {SkeletonCase{r->lowerSkeleton.get(), player},
                                  SkeletonCase{r->upperSkeleton.get(), r->centerNode.get()}}) {
        ASSERT_NE(c.skeleton, nullptr);
        EXPECT_EQ(c.skeleton->getParent(), c.parent);
        EXPECT_EQ(c.skeleton->getLocalZOrder(), -1);
        EXPECT_EQ(c.skeleton->getPosition(), eng::Vec2(384, 512));
        ASSERT_NE(c.skeleton->getSkin(), nullptr);
        EXPECT_EQ(c.skeleton->getCurrentAnimationName(0), "animation");
        EXPECT_EQ(c.skeleton->getOpacity(), 0);
    }
    // Compares the skin object itself; the skin was asserted non-null above, so an unknown name
    // can't pass as a match of two nulls.
    EXPECT_EQ(r->lowerSkeleton.get()->getSkin(), r->lowerSkeleton.get()->findSkin("huanfa1"));

    // The door waits in its doorway, closed.
    GameBGLayer* bg = background();
    ASSERT_NE(bg, nullptr);
    // The door hangs on the background, not on the room, and is found there by its tag.
    auto* door = dynamic_cast<SpineNode*>(bg->getChildByTag(MakeUpMediator::kDoorTag));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->getCurrentAnimationName(0), "guanmen");
    eng::Node* spot = bg->getLayoutRoot()->getChildByName("tingliuquyu")->getChildByName("makeup_door");
    // The layout only marks the spot; the door stands 7 to the right of it and 370 below.
    EXPECT_EQ(door->getPosition(), eng::Vec2(spot->getPositionX() + 7, spot->getPositionY() - 370));

    eng::Node* rack = r->sidePanel.get();
    ASSERT_NE(rack, nullptr);
    EXPECT_FALSE(rack->isVisible());
    // While hidden, the rack's centre lies half its width from the left edge of its parent's
    // coordinates; opening slides it from here.
    EXPECT_FLOAT_EQ(rack->getPositionX(), rack->getContentSize().width / 2);
    EXPECT_NE(r->listArea.get(), nullptr);

    // The waits add up: not ready after 1.4 s, ready by 1.8 s, fully visible by 2.2 s, and
    // touchable by 5.2 s.
    play.advance(1.4);
    EXPECT_FALSE(r->isActivityReady());
    play.advance(0.4);
    EXPECT_TRUE(r->isActivityReady());
    EXPECT_FLOAT_EQ(table->getPositionY(), 512);
    play.advance(0.4);
    EXPECT_EQ(player->getOpacity(), 255);
    EXPECT_EQ(r->lowerSkeleton.get()->getOpacity(), 255);
    // Being ready and taking touches are separate states: the room has been ready for a while
    // here, yet the tools don't answer. Code that waits for the tools must look at isTouchEnabled,
    // as enter() does.
    EXPECT_FALSE(r->isTouchEnabled);  // the pages still scroll in
    play.advance(3.0);
    EXPECT_TRUE(r->isTouchEnabled);
    EXPECT_EQ(r->getCurrentPage(), 0);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(MakeUpRoom, ATouchDuringTheIntroTakesNothing) {
    MakeUpMediator* r = enter(false);
    ASSERT_NE(r, nullptr);
    // Well inside the intro, which is still not ready after 1.4 s.
    play.advance(1.0);
    eng::Node* box = tool(0, "eyebox_makeup");
    ASSERT_NE(box, nullptr);
    play.tap(centre(box));
    play.advance(0.3);
    EXPECT_FALSE(r->panelShown);
    // A refused tap must also leave no click target behind for the next touch.
    EXPECT_EQ(r->getClickTargetNode(), nullptr);
}

TEST_F(MakeUpRoom, RewardToolsAreRegisteredAndBadgedWhileAVideoIsReady) {
    // Set before entering, because the badges are expected as soon as the room is built.
    ADManager::_isRewardCacheDone = true;
    std::vector<bool> unlocked = GameData::getInstance()->gethuazhuangADVector();
    // The flags follow the order of registration, so flag 2 belongs to the third entry of kOrder.
    // The getter's vector is copied, changed and handed back whole.
    unlocked[2] = true;  // browbrush8_1 was unlocked earlier in this launch
    GameData::getInstance()->sethuazhuangADVector(unlocked);
    ASSERT_NE(enter(false), nullptr);

    struct Registered {
        int page;
        const char* name;
    };
    // Order matters, since nodes are compared by position. The page is needed as well as the name:
    // browbrush10_1 stands on both page 3 and page 4.
    const Registered kOrder[] = {{3, "browbrush9_1"},      {3, "browbrush10_1"},      {4, "browbrush8_1"},
                                 {4, "browbrush10_1"},     {5, "eye_shadow_brush9"}, {5, "eye_shadow_brush10"},
                                 {7, "blush_brush9"},      {7, "blush_brush10"},     {9, "lipstick9"},
                                 {9, "lipstick10"}};
    const auto& nodes = GameData::getInstance()->rewardLockNodes;
    ASSERT_EQ(nodes.size(), std::size(kOrder));
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(kOrder[i].name);
        eng::Node* t = tool(kOrder[i].page, kOrder[i].name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(nodes[i].get(), t);
        // An unlocked tool stays registered but gets no badge, which is why ten nodes go with nine
        // badge sprites.
        EXPECT_EQ(GameOther::isRewardLock(t), i != 2);
    }
    EXPECT_EQ(GameData::getInstance()->rewardLockSprites.size(), 9u);
}

TEST_F(MakeUpRoom, AddRewardIconDoesNothingWithoutTheTable) {
    ADManager::_isRewardCacheDone = true;
    eng::Node* loose = eng::Node::create();
    // The node has no parent to own it, so this reference keeps it alive for the checks.
    eng::Ref<eng::Node> keep(loose);
    // With a video ready and a node registered, the missing table is the only reason left for
    // adding no badge.
    GameData::getInstance()->rewardLockNodes.emplace_back(loose);
    MakeUpMediator::addRewardIcon();
    EXPECT_FALSE(GameOther::isRewardLock(loose));
    EXPECT_TRUE(GameData::getInstance()->rewardLockSprites.empty());
}

TEST_F(MakeUpRoom, LeavingPutsEveryLayerBackAndPaintsNothingAfterwards) {
    ASSERT_NE(enter(), nullptr);
    // Blush just before leaving: its stamps are still queued when the room
    // goes, and none may land on the cleared layer afterwards.
    showPage(7);
    lift(tool(7, "blush_brush2"));
    // Long zigzag strokes, with x jumping between 560 and 200 while y climbs from 470 to 542,
    // queue more stamps than ten frames work off.
    for (int i = 0; i < 10; ++i) {
        play.touchMove({i % 2 ? 200.0f : 560.0f, 470.0f + 8 * i});
        play.advanceFrames(1);
    }
    play.touchUp({384, 470});
    DrawImageManager* painter = DrawImageManager::getInstance();
    // Guards the premise: lifting the finger doesn't empty the queue, and with an empty one the
    // checks after leaving would prove nothing.
    ASSERT_FALSE(painter->getPendingRects().empty());
    // Leaves for house 4 through the loading layer, the way that is expected to capture no face.
    UpdateLayer::setLoading(4, 0);
    play.advance(1.0);
    ASSERT_EQ(GameScene::_houseIndex, 4);
    EXPECT_EQ(MakeUpMediator::makeupInstance.get(), nullptr);
    EXPECT_EQ(ButtonMediator::makeupTable.get(), nullptr);
    EXPECT_EQ(GameData::getInstance()->getMakeUpRender(), nullptr) << "only the exit captures the face";
    // One more second with the room gone, in which a late stamp would still find time to land.
    play.advance(1.0);

    // The painter's picture of each layer is its file again.
    for (const char* file : {"blush_kongbai.png", "mouth_kongbai.png", "eye_shadow_kongbai.png", "brow_kongbai.png"}) {
        SCOPED_TRACE(file);
        eng::Ref<eng::Image> fresh(eng::Image::createFromFile(file));
        // Exact equality is possible because both sides are images; near() allows for textures,
        // whose colours can come back one step off.
        EXPECT_EQ(painter->getInitImageIcon(file)->pixels(), fresh->pixels());
    }
    EXPECT_TRUE(painter->getPendingRects().empty());
}

// The door and Zidov belong to the panorama: placed in its scale they stand
// in the doorway whatever the window's shape.
TEST_F(MakeUpRoom, TheDoorStandsInItsDoorwayOnAnyWindow) {
    for (eng::Size win : {eng::Size{768, 1024}, eng::Size{1024, 768}, eng::Size{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(int(win.width)) + "x" + std::to_string(int(win.height)));
        // Restarts the harness for each shape, so the room is built anew at that size instead of
        // being resized.
        play.start({win});
        ASSERT_NE(enter(false), nullptr);
        eng::Node* root = background()->getLayoutRoot();
        eng::Node* spot = root->getChildByName("tingliuquyu")->getChildByName("makeup_door");
        eng::Node* door = background()->getChildByTag(MakeUpMediator::kDoorTag);
        ASSERT_NE(door, nullptr);
        // The offset is added before the conversion, so it scales with the panorama; the door's
        // place is converted through its own parent and has to meet it in world coordinates.
        const eng::Vec2 want = root->convertToWorldSpace(spot->getPosition() + eng::Vec2(7, -370));
        const eng::Vec2 got = door->getParent()->convertToWorldSpace(door->getPosition());
        EXPECT_NEAR(got.x, want.x, 0.01);
        EXPECT_NEAR(got.y, want.y, 0.01);
        // The door is the background's child and not the layout root's, so it doesn't inherit the
        // root's scale and must carry the same one itself.
        EXPECT_FLOAT_EQ(door->getScaleX(), root->getScaleX());
        EXPECT_FLOAT_EQ(door->getScaleY(), root->getScaleY());
    }
}

}  // namespace
