// The rooms' item lists built from the real content pack (build/content):
// every icon, board and badge the lists name is there and has a picture,
// and a tap on a built list reaches the activity. A miss is fixed in
// content/lists/*.lc, never here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "game/dressup/list_test_support.h"
#include "game/framework/game_test_env.h"
#include "support/play_harness.h"
#include "support/content_pack.h"

namespace {

struct ListSet {
    const char* room;
    const char* pattern;  // printf pattern of item i's icon
    int count;
    int firstNumber;  // the number item 0 (or item 1 when it is "x.png") shows
    bool noneFirst;   // item 0 is "x.png"
    const char* frame;
};

// Item i's icon: "x.png" at the head of the jewel lists, else the pattern
// with firstNumber + i (jewel lists count from item 0, so item i shows i).
std::string iconFile(const ListSet& set, int i) {
    if (set.noneFirst && i == 0) return "x.png";
    char name[96];
    std::snprintf(name, sizeof name, set.pattern, set.firstNumber + i);
    return name;
}

constexpr ListSet kListSets[] = {
    {"makeup eyes", "eye_box%d.png", 10, 1, false, ""},
    {"makeup hair", "_hair%d.png", 6, 1, false, ""},
    {"makeup earrings", "_earring%d.png", 11, 0, true, ""},
    {"makeup necklaces", "_necklace%d.png", 11, 0, true, ""},
    {"wardrobe hair", "_hair%d_dressup.png", 6, 1, false, "2ban_dressup.png"},
    {"wardrobe earrings", "_earring%d_dressup.png", 11, 0, true, "2ban_dressup.png"},
    {"wardrobe necklaces", "_necklace%d_dressup.png", 11, 0, true, "2ban_dressup.png"},
    {"wardrobe dresses", "_dress%d_dressup.png", 12, 1, false, "2ban_dressup.png"},
    {"wardrobe shoes", "_shose%d_dressup.png", 12, 1, false, "2ban_dressup.png"},
    {"changing room roses", "_meigui%d_dress_lin3.png", 6, 1, false, ""},
    {"changing room bows", "_hudiejie%d_dress_lin3.png", 6, 1, false, ""},
    {"changing room ornaments", "_zhuangshi%d_dress_lin3.png", 6, 1, false, ""},
    {"balcony vases", "_huaping%d_lin2.png", 6, 1, false, ""},
    {"balcony flowers", "_hua%d_yangtai_lin2.png", 4, 1, false, ""},
    {"balcony filler flowers", "_peihua%d_yangtai_lin2.png", 6, 1, false, ""},
    {"balcony branches", "_huazhi%d_yangtai_lin2.png", 4, 1, false, ""},
};

class ListContent : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pack_.install()) << eng::test::PackSearchPath::kNoPack;
        resetListLift();
        play.runScene(eng::Scene::create());
        room = ListProbeRoom::create();
    }
    void TearDown() override {
        resetListLift();
        pack_.restore();
    }

    eng::test::PlayHarness play;
    GameTestEnv env;
    eng::Ref<ListProbeRoom> room;
    eng::test::PackSearchPath pack_;
};

TEST_F(ListContent, EveryListOfTheRoomsBuildsFromThePack) {
    for (const ListSet& set : kListSets) {
        SCOPED_TRACE(set.room);
        std::vector<ListIconMediator*> icons;
        for (int i = 0; i < set.count; ++i) {
            const std::string file = iconFile(set, i);
            eng::Sprite* picture = eng::Sprite::create(file);
            picture->setName(file);
            // Every third item carries the reward badge, as a locked item does.
            GameListIconMediator* icon =
                GameListIconMediator::initSprite(i, picture, i % 3 == 2 ? "getfree.png" : "", "", set.frame);
            icon->setparentNode(room.get());
            ASSERT_NE(icon->getItemImage(), nullptr);
            EXPECT_GT(icon->getItemImage()->getContentSize().width, 0) << file;
            EXPECT_EQ(icon->getChildByName(set.frame) != nullptr, *set.frame != '\0') << file;
            EXPECT_EQ(icon->getChildByTag(GameListIconMediator::kBadgeTag) != nullptr, i % 3 == 2) << file;
            icons.push_back(icon);
        }
        ListMediator* list = ListMediator::create();
        list->setListView(icons, true, {200, 700}, false);
        list->setPosition(100, 100);
        play.getRunningScene()->addChild(list);
        list->runSlideEnd({0, 0});
        list->runEndSlideStart();
        play.advance(0.6);

        room->events.clear();
        eng::TableViewCell* first = list->tableView->cellAtIndex(0);
        ASSERT_NE(first, nullptr);
        play.tap(first->convertToWorldSpace({100, first->getContentSize().height / 2}));
        EXPECT_EQ(room->events, (std::vector<std::string>{"click:0"}));
        list->removeFromParent();
        play.advanceFrames(1);
    }
    std::string misses;
    for (const eng::MissingAsset& m : eng::missingAssets()) misses += m.name + "\n";
    EXPECT_TRUE(misses.empty()) << misses;
}

}  // namespace
