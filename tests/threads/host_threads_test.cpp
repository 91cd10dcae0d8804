// The entry points called from host threads while the main thread runs the
// frames of a real room, as the phone app's UI and recording threads do. Run
// under ThreadSanitizer in the tsan tree; the Java host runs the same traffic
// through a JVM (tests/jvm).
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "bridge/ADManager.h"
#include "bridge/NativeEntryPoints.h"
#include "framework/SpineNode.h"
#include "game/shell/rooms_fixture.h"
#include "neighborhood/UI_qiuqian.h"

namespace {

class HostThreadsTest : public RoomsTest {
protected:
    void SetUp() override {
        RoomsTest::SetUp();
        resetBridge();
    }
    void TearDown() override {
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
        resetBridge();
        RoomsTest::TearDown();
    }
    static void resetBridge() {
        ADManager::_isRewardCacheDone = false;
        ADManager::rewardCount = 0;
        GameScene::menuOffY = 0;
    }
    static int badges() {
        GameData* data = GameData::getInstance();
        return static_cast<int>(data->rewardLockSprites.size() + data->listRewardSprites.size());
    }
    // Runs each host thread while the main thread steps frames, until all
    // have ended; then one more frame takes what they posted last.
    void runHostThreads(const std::vector<std::function<void()>>& work) {
        std::atomic<int> running{static_cast<int>(work.size())};
        std::vector<std::thread> threads;
        for (const std::function<void()>& w : work)
            threads.emplace_back([&running, w] {
                w();
                running.fetch_sub(1);
            });
        while (running.load() > 0) play.advanceFrames(1);
        for (std::thread& t : threads) t.join();
        play.advanceFrames(1);
    }
    static void bannerShownRepeatedly() {
        for (int i = 0; i < 50; ++i) Java_org_lumora_game_ADBannerManager_callback(nullptr, nullptr);
    }
};

TEST_F(HostThreadsTest, EntryPointsFromHostThreadsWhileFramesRunShowAtTheNextFrames) {
    start(3);
    ASSERT_TRUE(waitFor([] { return router() && router()->isTouchEnabled; }, 10.0));
    ASSERT_EQ(badges(), 0);
    ASSERT_FLOAT_EQ(hud()->getPositionY(), 0);

    constexpr int kLastLevel = 57;
    runHostThreads({
        bannerShownRepeatedly,
        [] {
            const int counts[] = {1, 4, 0, 2, 5};
            for (int i = 0; i < 200; ++i) {
                const int c = counts[i % 5];
                Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, c > 0, c);
            }
            Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, 3);
        },
        [] {
            for (int i = 0; i < 5000; ++i) Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, i % 3000);
            Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, kLastLevel);
        },
    });

    EXPECT_FLOAT_EQ(hud()->getPositionY(), 1024 * -120.0f / 1024);  // the HUD made room for the banner
    EXPECT_EQ(ADManager::rewardCount, 3);  // the last report wins
    EXPECT_TRUE(ADManager::getCacheRewardState());
    EXPECT_GT(badges(), 0);
    EXPECT_EQ(microphoneLevel().load(), kLastLevel);
    EXPECT_EQ(GameScene::_houseIndex, 3);
}

TEST_F(HostThreadsTest, LevelsFromTheRecordingThreadPushTheSwingWhileTheBannerPosts) {
    UI_qiuqian::girlIndex = 1;
    start(11);
    play.advanceFrames(1);
    UI_qiuqian* swing = UI_qiuqian::qiuqianInstance.get();
    ASSERT_NE(swing, nullptr);
    ASSERT_EQ(swing->getSwing()->getCurrentAnimationName(0), swing->getIdleName());

    std::atomic<bool> blowing{true};
    std::thread recorder([&blowing] {
        while (blowing.load()) Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 57);
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
    });
    // Frames run far faster than real time: let the recorder begin first.
    while (microphoneLevel().load() != 57) std::this_thread::yield();
    runHostThreads({bannerShownRepeatedly});
    const bool swung = waitFor([swing] { return swing->isStarted() && !swing->isRising(); }, 5.0);
    blowing.store(false);
    recorder.join();
    ASSERT_TRUE(swung);
    EXPECT_EQ(swing->getLevel(), 4);  // 57 is band 4
    EXPECT_FLOAT_EQ(hud()->getPositionY(), -120.0f);
    EXPECT_TRUE(waitFor([swing] { return !swing->isStarted(); }, 30.0));
}

}  // namespace
