// The home wardrobe played on the real pack: the start, the item lists and
// what an item puts on, the grey flash, the reward badges, the rack's moves,
// the face from the makeup table and the exit to the shop.
#include <algorithm>

#include "bridge/ADManager.h"
#include "dialogue/UI_duihua.h"
#include "engine/render/render_texture.h"
#include "game/dressup/wardrobe_room.h"
#include "shell/UpdateLayer.h"

namespace {

int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

TEST_F(WardrobeRoom, EnteringBringsZidovAndTheButtonsAndKeepsTheRackOut) {
    ASSERT_NE(enter(), nullptr);
    SpineNode* lower = room()->lowerSkeleton.get();
    SpineNode* upper = room()->upperSkeleton.get();
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(lower->getSkin()->getName(), "huanzhauang1");
    EXPECT_EQ(lower->getCurrentAnimationName(0), "animation2");
    EXPECT_EQ(lower->getPosition(), eng::Vec2(384, 512));
    // The buttons rest at the first child's x; the rack is hidden, no list.
    for (int c = 0; c < DressUpMediator::kCategoryCount; ++c) {
        ASSERT_NE(button(c), nullptr);
        EXPECT_TRUE(button(c)->isVisible());
        EXPECT_FLOAT_EQ(button(c)->getPositionX(), room()->homePosition.x) << c;
    }
    EXPECT_FALSE(room()->getBar()->getChildByName("_button1_dressup")->isVisible());
    EXPECT_FALSE(room()->rack.get()->isVisible());
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(room()->getFace(), nullptr);  // nothing was painted
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
    shot("enter");
}

// What item `num` of each list puts on, on which slot of which skeleton
// (0 lower, 1 upper), and what the store keeps.
struct PutOnCase {
    int category;
    int num;
    int skeleton;
    const char* slot;
    const char* region;  // the skin's part: <skin>_<slot>
    int (GameData::*stored)();
};
const PutOnCase kPutOn[] = {
    {DressUpMediator::kHair, 3, 0, "hair_3_dressup", "huanzhauang5_hair_3_dressup", &GameData::getHairIndex},
    {DressUpMediator::kHair, 3, 0, "_chushihair_dressup", "huanzhauang5__chushihair_dressup", &GameData::getHairIndex},
    {DressUpMediator::kHair, 3, 1, "chushihair_dressup", "huanzhauang5_chushihair_dressup", &GameData::getHairIndex},
    {DressUpMediator::kEarrings, 4, 0, "earring6_dressup", "huanzhauang5_earring6_dressup", &GameData::getearringIndex},
    // Item 0 ("x.png") puts the outfit's own (none) back.
    {DressUpMediator::kEarrings, 0, 0, "earring6_dressup", "huanzhauang1_earring6_dressup", &GameData::getearringIndex},
    {DressUpMediator::kNecklaces, 10, 0, "necklace1_dressup", "huanzhauang11_necklace1_dressup", &GameData::getNecklaceIndex},
    {DressUpMediator::kDresses, 5, 0, "chushidress_2_dressup", "huanzhauang7_chushidress_2_dressup", &GameData::getDressIndex},
    {DressUpMediator::kDresses, 0, 0, "chushiyouxiu_dressup", "huanzhauang2_chushiyouxiu_dressup", &GameData::getDressIndex},
    {DressUpMediator::kShoes, 11, 0, "chushishoes_2_dressup", "huanzhauang13_chushishoes_2_dressup", &GameData::getShoseIndex},
};

TEST_F(WardrobeRoom, AnItemPutsItsSkinOnItsCategorysSlotsAndIsKept) {
    ASSERT_NE(enter(), nullptr);
    for (const PutOnCase& c : kPutOn) {
        SCOPED_TRACE(std::string(c.slot) + " item " + std::to_string(c.num));
        if (!list() || DropMediator::_curListType != static_cast<unsigned>(c.category)) openList(c.category);
        tapItem(c.num);
        EXPECT_EQ(wearing(c.skeleton, c.slot), c.region);
        EXPECT_EQ((GameData::getInstance()->*c.stored)(), c.num);
        EXPECT_EQ(room()->lowerSkeleton.get()->getCurrentAnimationName(0), "animation3");  // she poses
        play.advance(1.5);
    }
    EXPECT_TRUE(GameData::getInstance()->isHairChosen());
    EXPECT_GE(count(env.playedEffects(), "liftbutton.mp3"), static_cast<int>(std::size(kPutOn)));
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
    shot("dressed");
}

TEST_F(WardrobeRoom, TheChangedPartsFlashGreyAndFadeBackIn35Frames) {
    ASSERT_NE(enter(), nullptr);
    openList(DressUpMediator::kDresses);
    SpineNode* lower = room()->lowerSkeleton.get();
    // tapItem's frames after the tap have faded it by 0.01 each.
    const float grey = 166.0f / 255.0f + 0.02f;
    tapItem(2);
    EXPECT_NEAR(lower->getSlotColor("chushidress_1_dressup").r, grey, 1e-4);
    EXPECT_NEAR(lower->getSlotColor("chushidress_1_dressup").g, grey, 1e-4);
    play.advanceFrames(10);
    // Chosen again in mid-fade: the fade starts over, one entry.
    tapItem(4);
    EXPECT_NEAR(lower->getSlotColor("chushidress_1_dressup").r, grey, 1e-4);
    EXPECT_EQ(room()->grayVector.size(), 1u);
    int frames = 2;
    while (!room()->grayVector.empty() && frames < 100) {
        play.advanceFrames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 35, 2);
    EXPECT_FLOAT_EQ(lower->getSlotColor("chushidress_1_dressup").r, 1.0f);
    EXPECT_FLOAT_EQ(lower->getSlotColor("chushiyouxiu_dressup").b, 1.0f);
}

TEST_F(WardrobeRoom, BadgesLockTheirItemsWhileAVideoIsReady) {
    ASSERT_NE(enter(), nullptr);
    // No video: no badge, every dress can be worn.
    openList(DressUpMediator::kDresses);
    for (int i : {3, 7, 11}) EXPECT_EQ(icon(i)->getChildByTag(GameListIconMediator::kBadgeTag), nullptr) << i;
    EXPECT_TRUE(GameData::getInstance()->listRewardSprites.empty());

    struct Case {
        int videos;
        size_t badgesLeft;  // after the tap on dress 7
    };
    for (const Case& c : {Case{2, 2}, Case{1, 0}}) {
        SCOPED_TRACE(c.videos);
        GameData::getInstance()->dressADVector.assign(GameData::kUnlockFlagCount, false);
        ADManager::cacheRewardDone(false, 0);
        openList(DressUpMediator::kShoes);
        openList(DressUpMediator::kDresses);
        ADManager::cacheRewardDone(true, c.videos);
        // The refresh the bridge made badged the open list.
        ASSERT_EQ(GameData::getInstance()->listRewardSprites.size(), 3u);
        for (int i : {3, 7, 11}) EXPECT_NE(icon(i)->getChildByTag(GameListIconMediator::kBadgeTag), nullptr) << i;
        const int dressBefore = GameData::getInstance()->getDressIndex();
        env.host.clear();
        tapItem(7);
        EXPECT_EQ(icon(7)->getChildByTag(GameListIconMediator::kBadgeTag), nullptr);
        EXPECT_EQ(GameData::getInstance()->listRewardSprites.size(), c.badgesLeft);
        EXPECT_TRUE(GameData::getInstance()->dressADVector[7]);
        EXPECT_EQ(count(env.host.methodNames(), "showCBRewardJNI"), 1);
        EXPECT_EQ(GameData::getInstance()->getDressIndex(), dressBefore);  // not put on
        tapItem(7);
        EXPECT_EQ(GameData::getInstance()->getDressIndex(), 7);
        EXPECT_EQ(wearing(0, "chushidress_2_dressup"), "huanzhauang9_chushidress_2_dressup");
        // Rebuilding the list shows the badges of what is still locked.
        openList(DressUpMediator::kShoes);
        openList(DressUpMediator::kDresses);
        EXPECT_EQ(icon(7)->getChildByTag(GameListIconMediator::kBadgeTag), nullptr);
        EXPECT_NE(icon(3)->getChildByTag(GameListIconMediator::kBadgeTag), nullptr);
        shot("badges");
    }
    // A refresh on a list that has its badges adds none.
    DressUpMediator::listRewardIconRefresh();
    EXPECT_EQ(GameData::getInstance()->listRewardSprites.size(), 2u);
    // The videos went: the list's badges stay, a new list has none.
    ADManager::cacheRewardDone(false, 0);
    EXPECT_NE(icon(3)->getChildByTag(GameListIconMediator::kBadgeTag), nullptr);
    openList(DressUpMediator::kShoes);
    for (int i : {3, 7, 11}) EXPECT_EQ(icon(i)->getChildByTag(GameListIconMediator::kBadgeTag), nullptr) << i;
}

TEST_F(WardrobeRoom, TheRackSlidesOutOnAMissAndSwitchesListsOnAnotherButton) {
    ASSERT_NE(enter(), nullptr);
    play.tap(centre(button(DressUpMediator::kHair)));
    play.advanceFrames(3);
    // Still sliding: another button does nothing, its picture stays.
    play.tap(centre(button(DressUpMediator::kShoes)));
    EXPECT_EQ(DropMediator::_curListType, static_cast<unsigned>(DressUpMediator::kHair));
    EXPECT_EQ(button(DressUpMediator::kShoes)->getUserInt(), 0);
    play.advance(0.8);
    EXPECT_TRUE(room()->rackIn);
    EXPECT_TRUE(room()->listReady);
    EXPECT_EQ(button(DressUpMediator::kHair)->getUserInt(), 1);
    EXPECT_EQ(list()->icons.size(), 6u);

    // Another button: the list changes, the rack stays.
    play.tap(centre(button(DressUpMediator::kShoes)));
    play.advance(0.8);
    EXPECT_TRUE(room()->rackIn);
    EXPECT_EQ(DropMediator::_curListType, static_cast<unsigned>(DressUpMediator::kShoes));
    EXPECT_EQ(list()->icons.size(), 12u);
    EXPECT_EQ(button(DressUpMediator::kHair)->getUserInt(), 0);
    EXPECT_EQ(button(DressUpMediator::kShoes)->getUserInt(), 1);

    // A tap on the floor: the rack slides out and the list goes.
    play.tap({300, 60});
    play.advance(0.5);
    EXPECT_FALSE(room()->rackIn);
    EXPECT_TRUE(room()->rackOutDone);
    EXPECT_FALSE(room()->rack.get()->isVisible());
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(button(DressUpMediator::kShoes)->getUserInt(), 0);
}

TEST_F(WardrobeRoom, ThePaintedFaceFollowsTheHeadAndEarlierChoicesAreWorn) {
    // What the makeup table left: a face, hair style 0 (a real style),
    // necklace 4, no earrings.
    eng::Ref<eng::RenderTexture> face(eng::RenderTexture::create(380, 460));
    face->clear({255, 0, 0, 255});
    GameData* data = GameData::getInstance();
    data->setMakeUpRender(face.get());
    data->chooseHair(0);
    data->setNecklaceIndex(4);
    ASSERT_NE(enter(), nullptr);
    eng::Sprite* sprite = room()->getFace();
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width * sprite->getScaleX(), 216.0f);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height * sprite->getScaleY(), 232.0f);
    // It keeps to the head bone as she moves (both skeletons stand at the
    // same place, so the offset is the skeleton's).
    for (int step = 0; step < 3; ++step) {
        play.advance(0.4);
        eng::Bone& head = room()->lowerSkeleton.get()->getSkeleton()->findSlot("toubu")->getBone();
        const eng::Vec2 h = eng::Vec2(384, 512) + head.getWorldPosition();
        EXPECT_NEAR(sprite->getPositionX(), 0.9 * h.x + 37.49 - 1.5, 0.01);
        EXPECT_NEAR(sprite->getPositionY(), 0.9 * h.y + 66.212 + 112, 0.01);
        EXPECT_NEAR(sprite->getRotation(), 0.9 * (92.5 - head.getRotation()), 0.01);
    }
    EXPECT_EQ(wearing(0, "hair_3_dressup"), "huanzhauang2_hair_3_dressup");
    EXPECT_EQ(wearing(1, "chushihair_dressup"), "huanzhauang2_chushihair_dressup");
    EXPECT_EQ(wearing(0, "necklace1_dressup"), "huanzhauang5_necklace1_dressup");
    EXPECT_EQ(wearing(0, "earring6_dressup"), "huanzhauang1_earring6_dressup");
    shot("face");
}

TEST_F(WardrobeRoom, NoHairChoiceLeavesHerOwnHair) {
    ASSERT_NE(enter(), nullptr);
    EXPECT_EQ(wearing(0, "hair_3_dressup"), "huanzhauang1_hair_3_dressup");
    EXPECT_EQ(wearing(1, "chushihair_dressup"), "huanzhauang1_chushihair_dressup");
}

TEST_F(WardrobeRoom, TheNextArrowLeavesThroughDialogueFiveToTheShop) {
    ASSERT_NE(enter(), nullptr);
    openList(DressUpMediator::kHair);
    room()->enterShopAndOpenDuihua();
    room()->enterShopAndOpenDuihua();  // a second press opens no second one
    auto* dialogue = dynamic_cast<UI_duihua*>(room()->getChildByTag(UI_duihua::kTag));
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->getScript(), 5);
    play.advance(0.5);
    EXPECT_FALSE(room()->rackIn);  // the rack made way
    for (int i = 0; i < 40 * 60 && GameScene::_houseIndex != 8; ++i) play.advanceFrames(1);
    EXPECT_EQ(GameScene::_houseIndex, 8);
}

TEST_F(WardrobeRoom, UnlocksLastUntilTheGameIsClosed) {
    ASSERT_NE(enter(), nullptr);
    ADManager::cacheRewardDone(true, 1);
    openList(DressUpMediator::kHair);
    tapItem(2);
    EXPECT_TRUE(GameData::getInstance()->hairADVector[2]);
    // A new launch builds the store again: the flags live in memory only.
    GameData::discardInstance();
    EXPECT_FALSE(GameData::getInstance()->hairADVector[2]);
}
