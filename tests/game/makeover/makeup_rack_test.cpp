// The makeup table's rack lists: what each list holds and how it slides in,
// what an item puts on, the hair fade, the reward badges on the list items,
// and the steps that must hold when the content has a gap.
#include <algorithm>

#include "bridge/ADManager.h"
#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "dressup/RackList.h"
#include "engine/render/screenshot.h"
#include "engine/render/texture_cache.h"
#include "framework/SpineNode.h"
#include "game/makeover/makeup_room.h"

namespace {

// Plays the makeup table's rack with real taps: a box on page 0 is tapped so that its list is
// built, an item is tapped, and the result is read back from sprites, skeleton slots and the
// GameData store. Tests call enter() first, which waits until the tools answer. open() must come
// before icon() or tapItem(), since both look up the list now in the rack. Ready videos, reward
// badges and unlock flags are shared state outside the room.
int countOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

// The helpers look the list up afresh on each call, because opening another box replaces the list
// together with its icons.
class MakeUpRack : public MakeUpRoom {
protected:
    ListMediator* list() { return RackList::listIn(room()->listArea.get()); }
    // Null when the rack has no list, when num lies outside it, or when the entry is of another
    // type. badged() accepts that null and reports it as not badged.
    GameListIconMediator* icon(int num) {
        ListMediator* l = list();
        if (!l || num < 0 || static_cast<size_t>(num) >= l->icons.size()) return nullptr;
        return dynamic_cast<GameListIconMediator*>(l->icons[static_cast<size_t>(num)].get());
    }
    static bool badged(GameListIconMediator* i) { return i && i->getChildByTag(GameListIconMediator::kBadgeTag); }
    // The 0.8 s outlast the slide to the list's start, during which scrolling is off. With another
    // list open the tap switches lists, so tests call this back to back; the open list's own box
    // would close the rack instead.
    void open(const char* box) {
        play.tap(centre(tool(0, box)));
        play.advance(0.8);
    }
    // Taps item `num` as a finger would, once its row is shown.
    void tapItem(int num) {
        ListMediator* l = list();
        // A fatal assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(icon(num), nullptr);
        float above = 0;
        for (int k = 0; k < num; ++k) above += l->tableCellSizeForIndex(l->tableView.get(), k).height;
        // The minimum offset shows the first row, and the heights above the item are added to it,
        // capped at the list's end. With a minimum of -500, a maximum of 0 and rows of 100, item 3
        // gives -200, while item 8 would give 300 and is held at 0.
        const float y = std::min(l->getListMinContentOffset().y + above, l->getListMaxContentOffset().y);
        l->tableView->setContentOffset({0, y}, false);
        play.advanceFrames(1);
        play.tap(centre(icon(num)->getItemImage()));
        // Exactly one frame: the hair fade test counts this one as the first frame of its fade.
        play.advanceFrames(1);
    }
    // An unknown slot and a slot with nothing attached both give an empty string.
    std::string hairShown(SpineNode* s, const std::string& slot) {
        eng::Slot* sl = s->getSkeleton()->findSlot(slot);
        return sl && sl->getAttachment() ? sl->getAttachment()->getRegionName() : "";
    }
    // Compares by cache key, that is by picture name; a missing child, a child that is no sprite
    // or one without a texture gives an empty string, so the comparison fails instead of crashing.
    std::string textureOf(eng::Node* parent, const char* name) {
        auto* s = dynamic_cast<eng::Sprite*>(parent->getChildByName(name));
        return s && s->getTexture() ? eng::TextureCache::getInstance()->getKeyForTexture(s->getTexture()) : "";
    }
};

struct ListCase {
    const char* box;
    unsigned type;
    size_t items;
    const char* firstIcon;
    const char* lastIcon;
    // Whether scrolling is enabled once the opening slide is over; during the slide it is off in
    // each case.
    bool slides;
};
// Earrings and necklaces start with "x.png", the item that takes the piece off, so pictures 1 to
// 10 make 1 + 10 = 11 items and item n wears picture n. Eyes and hair have no such item: there
// item 0 is already picture 1.
const ListCase kLists[] = {
    {"eyebox_makeup", 0, 10, "eye_box1.png", "eye_box10.png", true},
    {"hairbox_makeup", 2, 6, "_hair1.png", "_hair6.png", true},
    {"earringbox_makeup", 3, 11, "x.png", "_earring10.png", true},
    {"necklacebox_makeup", 4, 11, "x.png", "_necklace10.png", true},
};

TEST_F(MakeUpRack, EachBoxBuildsItsListWhichShowsItsEndAndSlidesToItsStart) {
    ASSERT_NE(enter(), nullptr);
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.box);
        play.tap(centre(tool(0, c.box)));
        // A single frame, so that the list is caught at its far end before the slide has moved it.
        play.advanceFrames(1);
        ListMediator* l = list();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(DropMediator::_curListType, c.type);
        ASSERT_EQ(l->icons.size(), c.items);
        EXPECT_EQ(l->icons.front()->getFileName(), c.firstIcon);
        EXPECT_EQ(l->icons.back()->getFileName(), c.lastIcon);
        // The registry must hold this list's icons alone; if the earlier lists' icons stayed, the
        // count would grow with each pass.
        EXPECT_EQ(GameData::getInstance()->listIconNodes.size(), c.items);
        // The far end first, no scrolling until it has slid to the start.
        EXPECT_FLOAT_EQ(l->tableView->getContentOffset().y, l->getListMaxContentOffset().y);
        EXPECT_FALSE(l->tableView->isMoveEnabled());
        play.advance(0.7);
        EXPECT_FLOAT_EQ(l->tableView->getContentOffset().y, l->getListMinContentOffset().y);
        EXPECT_EQ(l->tableView->isMoveEnabled(), c.slides);
        play.tap({384, 15});  // the rack closes, the list goes
        play.advance(0.5);
        EXPECT_EQ(list(), nullptr);
    }
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(MakeUpRack, AnItemDressesHerAtOnceAndTheStoreKeepsIt) {
    ASSERT_NE(enter(), nullptr);
    eng::Node* face = room()->faceNode.get();
    eng::Node* player = room()->getPlayerNode();
    GameData* data = GameData::getInstance();

    open("eyebox_makeup");
    // The fourth eye: item 3 wears picture 3 + 1 = 4.
    tapItem(3);
    EXPECT_EQ(textureOf(face, "eye_makeup"), "eye4.png");

    open("earringbox_makeup");
    tapItem(5);
    EXPECT_EQ(textureOf(player, "earring_makeup"), "earring5_makeup.png");
    EXPECT_EQ(data->getearringIndex(), 5);
    tapItem(0);  // none
    // Taking earrings off keeps the sprite and swaps its picture, so the child can still be found
    // by name.
    EXPECT_EQ(textureOf(player, "earring_makeup"), "touming.png");
    EXPECT_EQ(data->getearringIndex(), 0);

    open("necklacebox_makeup");
    tapItem(7);
    EXPECT_EQ(textureOf(player, "necklace_makeup"), "necklace7_makeup.png");
    EXPECT_EQ(data->getNecklaceIndex(), 7);
    // Four items were tapped (3, 5, 0 and 7), each owing one sound; the lower bound leaves room
    // for other plays of it.
    EXPECT_GE(countOf(env.playedEffects(), "liftbutton.mp3"), 4);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
    // A picture is written only when the variable names a folder; an ordinary run leaves no file.
    if (const char* dir = std::getenv("LUMORA_MAKEUP_SHOTS")) eng::saveScreenshot(std::string(dir) + "/rack-items.png");
}

TEST_F(MakeUpRack, HairStyleZeroIsARealChoiceAndItsGreyFadesInFullWhateverListOpens) {
    ASSERT_NE(enter(), nullptr);
    SpineNode* lower = room()->lowerSkeleton.get();
    SpineNode* upper = room()->upperSkeleton.get();
    open("hairbox_makeup");
    tapItem(0);
    GameData* data = GameData::getInstance();
    // Entering the room also leaves this index at 0, so the index alone can't tell a chosen style
    // 0 from no choice; isHairChosen() does.
    EXPECT_EQ(data->getHairIndex(), 0);
    EXPECT_TRUE(data->isHairChosen());  // the wardrobe will dress style 0
    // Item n dresses from huanfa(n + 2): item 0 gives huanfa2 and item 4, further down, huanfa6.
    // The style is spread over slots of both skeletons, so both are checked.
    EXPECT_EQ(hairShown(lower, "_hair_3_makeup"), "huanfa2__hair_3_makeup");
    EXPECT_EQ(hairShown(lower, "_chushihair_makeup"), "huanfa2__chushihair_makeup");
    EXPECT_EQ(hairShown(upper, "chushihair_makeup"), "huanfa2_chushihair_makeup");
    EXPECT_EQ(hairShown(upper, "hair_1_makeup"), "huanfa2_hair_1_makeup");
    // One frame after the tap it has gained 4/255 from 166/255.
    EXPECT_NEAR(upper->getSlotColor("hair_1_makeup").r, 170.0f / 255.0f, 1e-4);

    // Another list opens halfway: the hair still comes back to full colour.
    play.advanceFrames(8);
    open("eyebox_makeup");
    ASSERT_EQ(DropMediator::_curListType, 0u);
    for (const char* slot : {"_hair_3_makeup", "_chushihair_makeup"})
        EXPECT_FLOAT_EQ(lower->getSlotColor(slot).r, 1.0f) << slot;
    EXPECT_FLOAT_EQ(upper->getSlotColor("chushihair_makeup").g, 1.0f);

    // The fade takes 23 frames.
    open("hairbox_makeup");
    tapItem(4);
    // Starts at 1 for the frame tapItem() has already run; the limit of 60 ends the loop if the
    // fade never finishes.
    int frames = 1;
    while (upper->getSlotColor("chushihair_makeup").r < 1.0f && frames < 60) {
        play.advanceFrames(1);
        ++frames;
    }
    // From 166 to 255 there are 89 steps, taken 4 a frame: 22 frames reach 254, and the 23rd
    // reaches full colour.
    EXPECT_EQ(frames, 23);
    EXPECT_EQ(data->getHairIndex(), 4);
    EXPECT_EQ(hairShown(upper, "chushihair_makeup"), "huanfa6_chushihair_makeup");
}

TEST_F(MakeUpRack, ABadgedItemUnlocksStartsAVideoAndIsNotPutOn) {
    ASSERT_NE(enter(), nullptr);
    GameData* data = GameData::getInstance();
    // No video: no badges anywhere, every item can be worn.
    open("hairbox_makeup");
    for (int i : {2, 5}) EXPECT_FALSE(badged(icon(i))) << i;
    EXPECT_TRUE(data->listRewardSprites.empty());

    // Videos become ready: the open list is badged, once.
    ADManager::cacheRewardDone(true, 1);
    EXPECT_TRUE(badged(icon(2)) && badged(icon(5)));
    EXPECT_EQ(data->listRewardSprites.size(), 2u);
    MakeUpMediator::listRewardIconRefresh();
    EXPECT_EQ(data->listRewardSprites.size(), 2u);

    // Forgets earlier host calls, so the count below covers the unlocking tap alone.
    env.host.clear();
    tapItem(2);
    EXPECT_FALSE(badged(icon(2)));
    EXPECT_FALSE(badged(icon(5))) << "one video: every list badge goes";
    EXPECT_TRUE(data->listRewardSprites.empty());
    EXPECT_TRUE(data->hairADVector[2]);
    // Badges leave the whole list but the unlock is kept per item: 5 has lost its badge and is
    // still locked in the store.
    EXPECT_FALSE(data->hairADVector[5]);
    EXPECT_EQ(countOf(env.host.methodNames(), "showCBRewardJNI"), 1);
    EXPECT_FALSE(data->isHairChosen()) << "the unlocking tap changes no hair";
    tapItem(2);
    EXPECT_EQ(data->getHairIndex(), 2);

    // The shared flags: the wardrobe's hair list knows it too; the eye list
    // is badged on its own items.
    open("eyebox_makeup");
    EXPECT_TRUE(badged(icon(4)) && badged(icon(9)));
    // Reward items differ from list to list: 2 is one among the hairs, not among the eyes.
    EXPECT_FALSE(badged(icon(2)));
}

TEST_F(MakeUpRack, RebuildingAListReleasesTheOldIconsAndBadges) {
    ADManager::cacheRewardDone(true, 3);
    ASSERT_NE(enter(), nullptr);
    open("earringbox_makeup");
    ASSERT_EQ(GameData::getInstance()->listRewardSprites.size(), 3u);
    // Weak references don't keep their nodes alive, so a null later proves that the last owner has
    // let go.
    eng::WeakRef<eng::Node> badge(GameData::getInstance()->listRewardSprites.front().get());
    eng::WeakRef<eng::Node> oldIcon(icon(3));
    open("necklacebox_makeup");
    play.advanceFrames(2);
    EXPECT_EQ(badge.get(), nullptr) << "the registry let its badge go";
    EXPECT_EQ(oldIcon.get(), nullptr);
    // Had the earrings' badges stayed registered, this would be 3 + 3 = 6.
    EXPECT_EQ(GameData::getInstance()->listRewardSprites.size(), 3u);  // the necklaces' own
}

TEST_F(MakeUpRack, ClearingALayerDropsTheStampsStillQueuedForIt) {
    ASSERT_NE(enter(), nullptr);
    showPage(7);
    lift(tool(7, "blush_brush2"));
    eng::Sprite* blush = layer("blush_kongbai");
    // The brush crosses the cheek within one tick: its stamps wait in the queue.
    DrawImageManager* painter = DrawImageManager::getInstance();
    // Sixteen points are sent straight to the painter with no frame in between, so no tick can
    // work off the queue.
    for (float x = 40; x <= 100; x += 4) painter->onMovedTouch({x, 50}, true);
    ASSERT_FALSE(painter->getPendingRects().empty());
    room()->clearSaihong();
    EXPECT_TRUE(painter->getPendingRects().empty());
    play.touchUp(blush->convertToWorldSpace({68, 50}));
    play.advance(0.5);
    // x = 68 is one of the points sent (40 + 7 * 4), so a stamp that outlived the clearing would
    // fall here.
    EXPECT_TRUE(near(pixelOf(blush, 68, 50), filePixel("blush_kongbai.png", 68, 50)));
}

TEST_F(MakeUpRack, AGapInTheContentMakesTheStepDoNothingAndIsReported) {
    ASSERT_NE(enter(), nullptr);
    // The face loses its eye picture and the room its earrings.
    room()->faceNode.get()->removeChildByName("eye_makeup");
    room()->getPlayerNode()->removeChildByName("earring_makeup");
    open("eyebox_makeup");
    tapItem(2);
    open("earringbox_makeup");
    tapItem(4);
    // The store still takes the choice although there is no sprite to show it.
    EXPECT_EQ(GameData::getInstance()->getearringIndex(), 4);
    // A bottle whose name carries no pencil number.
    tool(1, "eyeliner_bottle1")->setName("eyeliner_bottleX");
    // Called directly with a null touch, so the bottle's path must manage with the name alone. The
    // pencil's name is made from the bottle's ending, hence the report about "eyeliner_pencilX".
    room()->touchEndFunc(nullptr, "eyeliner_bottleX", -1);
    const std::string m = misses();
    EXPECT_NE(m.find("eye_makeup"), std::string::npos) << m;
    EXPECT_NE(m.find("earring_makeup"), std::string::npos) << m;
    EXPECT_NE(m.find("eyeliner_pencilX"), std::string::npos) << m;
}
