// GameData: the start-up load and write-back of the persisted values, the
// in-memory defaults, and the unlock flags shared between lists.
#include <gtest/gtest.h>

#include <string>

#include "bridge/ADManager.h"
#include "engine/scene/scene.h"
#include "engine/storage/key_value_store.h"
#include "state/GameData.h"
#include "support/play_harness.h"

namespace {

// Seeds a key-value store, drops the cached singleton so the next access loads again, then
// compares the getters with what was written back. Both ends of each test reset the engine and
// discard the instance, so neither stored keys nor in-memory fields pass from one test to the
// next. The second fixture puts a rotated node in a running scene, asks for a lock badge on it and
// looks at two places that must agree: the node's children and the instance's registry of badges.
class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::test::resetEngine();
        GameData::discardInstance();
    }
    void TearDown() override {
        GameData::discardInstance();
        eng::test::resetEngine();
    }
    eng::KeyValueStore& store() { return eng::KeyValueStore::getInstance(); }
    // A new launch: the next getInstance() loads from the store again.
    GameData* launch() {
        // Only the instance goes; the store keeps its keys, so whatever a test stored before this
        // call is what the new instance loads.
        GameData::discardInstance();
        return GameData::getInstance();
    }
};

TEST_F(GameDataTest, FirstLaunchGivesTheGiftAndWritesTheMarkers) {
    GameData* data = GameData::getInstance();
    EXPECT_EQ(data->getMoney(), 300);
    EXPECT_TRUE(store().getBoolForKey("isFirstTimes", false));
    // The fallback of -1 is no expected value, so a key that was never written fails here.
    EXPECT_EQ(store().getIntegerForKey("money", -1), 300);
    EXPECT_TRUE(store().hasKey("launchtimes"));
    EXPECT_EQ(store().getIntegerForKey("launchtimes", -1), 0);
    std::vector<bool> gongju = data->getGongjuVector();
    ASSERT_EQ(gongju.size(), 25u);
    for (bool flag : gongju) EXPECT_FALSE(flag);
    EXPECT_EQ(GameData::getInstance(), data);  // one store
}

TEST_F(GameDataTest, StoredValuesDecideTheBalanceOnLaterLaunches) {
    struct Case {
        const char* name;
        // False leaves the key unwritten, which is a different case from storing false;
        // `firstTimes` is then ignored.
        bool hasFirstTimes;
        bool firstTimes;
        // False means no "money" key at all, so the 0 in the last row is never stored.
        bool hasMoney;
        int money;
        int expected;
    };
    // The gift needs both signs of a first launch: no true marker and no stored balance. Row one
    // keeps its 0 because the marker is true, row two keeps 120 although the marker is missing,
    // and only the last row gets 300.
    const Case cases[] = {
        {"later launch with 0 coins keeps 0", true, true, true, 0, 0},
        {"marker missing but 120 coins stored", false, false, true, 120, 120},
        {"later launch with 55 coins", true, true, true, 55, 55},
        {"marker false and no coins: gift", true, false, false, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not per row. Without this reset the last row would
        // still find the 55 coins of the row before it.
        eng::test::resetEngine();
        if (c.hasFirstTimes) store().setBoolForKey("isFirstTimes", c.firstTimes);
        if (c.hasMoney) store().setIntegerForKey("money", c.money);
        GameData* data = launch();
        EXPECT_EQ(data->getMoney(), c.expected);
        EXPECT_EQ(store().getIntegerForKey("money", -1), c.expected);
        // The marker ends up true on each path, also where the row stored false or nothing.
        EXPECT_TRUE(store().getBoolForKey("isFirstTimes", false));
    }
}

TEST_F(GameDataTest, LaunchCountAndToolFlagsAreReadAsStored) {
    store().setIntegerForKey("launchtimes", 5);
    store().setBoolForKey("gongju0", true);
    store().setBoolForKey("gongju24", true);
    store().setBoolForKey("gongju25", true);  // beyond the 25 flags: ignored
    GameData* data = launch();
    EXPECT_EQ(data->getLaunchTimes(), 5);
    // Loading does not count the launch: the stored 5 stays 5.
    EXPECT_EQ(store().getIntegerForKey("launchtimes", -1), 5);
    std::vector<bool> gongju = data->getGongjuVector();
    // An assertion that stops the test, because the indexing below, up to 24, is unchecked.
    ASSERT_EQ(gongju.size(), 25u);
    EXPECT_TRUE(gongju[0]);
    EXPECT_FALSE(gongju[1]);
    EXPECT_TRUE(gongju[24]);
}

TEST_F(GameDataTest, InMemoryStateStartsFromDefaultsOnEveryLaunch) {
    GameData* data = GameData::getInstance();
    EXPECT_EQ(data->getIsNeighborOpen1(), 1);
    EXPECT_EQ(data->getIsNeighborOpen2(), 0);
    EXPECT_EQ(data->getIsNeighborOpen3(), 0);
    EXPECT_TRUE(data->getIsLeftRoot());
    EXPECT_EQ(data->leftZhijiaRenders.size(), 5u);
    EXPECT_EQ(data->rightZhijiaRenders.size(), 5u);
    for (const std::vector<bool>* flags : {&data->eyeShadowADVector, &data->hairADVector, &data->earringADVector,
                                            &data->necklaceADVector, &data->dressADVector, &data->shoseADVector}) {
        // Stops the test on a short list, since the write to hairADVector[4] below would land
        // outside it.
        ASSERT_EQ(flags->size(), 30u);
    }
    EXPECT_EQ(data->gethuazhuangADVector().size(), 30u);

    // Unlocking hair item 4 shows in every list sharing the set, until a restart.
    data->hairADVector[4] = true;
    // These three values differ from their defaults, so a field that survived the relaunch would
    // show.
    data->setYoushanduCount(30);
    data->setHairIndex(3);
    data->setStreetVec2({-120, 0});
    EXPECT_TRUE(GameData::getInstance()->hairADVector[4]);
    // `data` belongs to the discarded instance from here on; only `relaunched` may be read.
    GameData* relaunched = launch();
    EXPECT_FALSE(relaunched->hairADVector[4]);
    EXPECT_EQ(relaunched->getYoushanduCount(), 0);
    EXPECT_EQ(relaunched->getHairIndex(), 0);
    EXPECT_EQ(relaunched->getStreetVec2(), eng::Vec2(0, 0));
}

TEST_F(GameDataTest, OutfitResetAndRefreshedInstance) {
    GameData* data = GameData::getInstance();
    data->setHairIndex(2);
    data->setNecklaceIndex(3);
    data->setearringIndex(4);
    data->setDressIndex(5);
    data->setShoseIndex(6);
    data->setYoushanduCount(9);
    data->initDressupData();
    // The indices add up to 20 before the reset. One left behind would show as its own amount, for
    // example 5 for the dress.
    EXPECT_EQ(data->getHairIndex() + data->getNecklaceIndex() + data->getearringIndex() + data->getDressIndex() +
                  data->getShoseIndex(),
              0);
    EXPECT_EQ(data->getYoushanduCount(), 9);  // not an outfit choice

    // Stored so that a load would be noticed: the fresh instance must report 0, not 77.
    store().setIntegerForKey("money", 77);
    GameData::refreshInstance();  // constructor defaults only, nothing loaded
    GameData* fresh = GameData::getInstance();
    EXPECT_NE(fresh, data);
    EXPECT_EQ(fresh->getMoney(), 0);
    // A launch fills this list with 30 flags, the constructor does not, so indexing it after
    // refreshInstance() is out of range.
    EXPECT_TRUE(fresh->hairADVector.empty());
}

}  // namespace

namespace {

class RewardLockSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::discardInstance();
        // A static flag that badge creation depends on; while it is false no badge is added.
        ADManager::_isRewardCacheDone = true;
        play.runScene(eng::Scene::create());
        tool = eng::Node::create();
        // Source of the expected badge values: half of 80 x 40 is the centre (40, 20), and a turn
        // of 30 needs -30 to cancel it.
        tool->setContentSize({80, 40});
        tool->setRotation(30);
        play.getRunningScene()->addChild(tool, 4);
    }
    void TearDown() override {
        // The flag outlives the fixture, so it is put back for the tests that follow.
        ADManager::_isRewardCacheDone = false;
        GameData::discardInstance();
    }
    eng::test::PlayHarness play;
    eng::Node* tool = nullptr;
};

TEST_F(RewardLockSpriteTest, BadgeIsUprightAtTheCentreAndAddedOnce) {
    GameData::setRewardLockSprite(tool);
    // The repeated call must find the first badge: children and registry both stay at one.
    GameData::setRewardLockSprite(tool);
    eng::Node* badge = tool->getChildByName("RewardLock");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(tool->getChildrenCount(), 1u);
    EXPECT_FLOAT_EQ(badge->getRotation(), -30.0f);
    EXPECT_EQ(badge->getPosition(), eng::Vec2(40, 20));
    EXPECT_EQ(badge->getLocalZOrder(), 4);
    // A reference, so the check after the removal sees the live registry and not an earlier copy.
    auto& registry = GameData::getInstance()->rewardLockSprites;
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0].get(), badge);
    // The registry does not keep a removed badge alive.
    tool->removeFromParent();
    play.advanceFrames(1);
    // The slot stays and its reference turns null, so code walking the registry has to check
    // get().
    EXPECT_EQ(registry[0].get(), nullptr);
}

TEST_F(RewardLockSpriteTest, NoBadgeWithoutAReadyVideoOrATool) {
    ADManager::_isRewardCacheDone = false;
    GameData::setRewardLockSprite(tool);
    GameData::setRewardLockSprite(nullptr);
    EXPECT_EQ(tool->getChildrenCount(), 0u);
    EXPECT_TRUE(GameData::getInstance()->rewardLockSprites.empty());
}

}  // namespace
