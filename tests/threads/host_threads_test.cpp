// The entry points called from host threads while the main thread runs the
// frames of a real room, as the phone app's UI and recording threads do. Run
// under ThreadSanitizer in the tsan tree; the Java host runs the same traffic
// through a JVM (tests/jvm).
#include <atomic>
#include <thread>
#include <vector>

#include "bridge/ADManager.h"
#include "bridge/NativeEntryPoints.h"
#include "game/shell/rooms_fixture.h"

namespace {

class HostThreadsTest : public RoomsTest {
protected:
    void SetUp() override {
        RoomsTest::SetUp();
        ADManager::_isRewardCacheDone = false;
        ADManager::rewardCount = 0;
        GameScene::menuOffY = 0;
    }
    void TearDown() override {
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
        ADManager::_isRewardCacheDone = false;
        ADManager::rewardCount = 0;
        GameScene::menuOffY = 0;
        RoomsTest::TearDown();
    }
    static int badges() {
        GameData* data = GameData::getInstance();
        return static_cast<int>(data->rewardLockSprites.size() + data->listRewardSprites.size());
    }
};

TEST_F(HostThreadsTest, EntryPointsFromHostThreadsWhileFramesRunShowAtTheNextFrames) {
    start(3);
    ASSERT_TRUE(waitFor([] { return router() && router()->isTouchEnabled; }, 10.0));
    ASSERT_EQ(badges(), 0);
    ASSERT_FLOAT_EQ(hud()->getPositionY(), 0);

    constexpr int kLastLevel = 57;
    std::atomic<int> running{3};
    std::vector<std::thread> hostThreads;
    hostThreads.emplace_back([&running] {
        for (int i = 0; i < 50; ++i) Java_org_lumora_game_ADBannerManager_callback(nullptr, nullptr);
        running.fetch_sub(1);
    });
    hostThreads.emplace_back([&running] {
        const int counts[] = {1, 4, 0, 2, 5};
        for (int i = 0; i < 200; ++i) {
            const int c = counts[i % 5];
            Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, c > 0, c);
        }
        Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, 3);
        running.fetch_sub(1);
    });
    hostThreads.emplace_back([&running] {
        for (int i = 0; i < 5000; ++i) Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, i % 3000);
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, kLastLevel);
        running.fetch_sub(1);
    });
    while (running.load() > 0) play.advanceFrames(1);
    for (std::thread& t : hostThreads) t.join();
    play.advanceFrames(1);

    EXPECT_FLOAT_EQ(hud()->getPositionY(), 1024 * -120.0f / 1024);  // the HUD made room for the banner
    EXPECT_EQ(ADManager::rewardCount, 3);  // the last report wins
    EXPECT_TRUE(ADManager::getCacheRewardState());
    EXPECT_GT(badges(), 0);
    EXPECT_EQ(microphoneLevel().load(), kLastLevel);
    EXPECT_EQ(GameScene::_houseIndex, 3);
}

}  // namespace
