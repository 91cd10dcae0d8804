// The three entry points called from host threads, as the phone app does
// (its UI thread for the ad callbacks, its recording thread for the
// microphone), while the main thread runs frames and switches houses. Run
// under ThreadSanitizer in CI: any data race fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "bridge/ADManager.h"
#include "bridge/NativeEntryPoints.h"
#include "bridge/RecordingHost.h"
#include "bridge/HostBridge.h"
#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "shell/GameScene.h"
#include "shell/HouseTable.h"
#include "shell/UpdateLayer.h"
#include "support/content_pack.h"
#include "support/play_harness.h"

namespace {

// A host thread calling one entry point at random short intervals until told
// to stop; it remembers what it sent last.
class HostThread {
public:
    template <class Call>
    HostThread(unsigned seed, Call call)
        : thread_([this, seed, call] {
              std::mt19937 rng(seed);
              while (!stop_) {
                  call(rng);
                  ++calls_;
                  std::this_thread::sleep_for(std::chrono::microseconds(rng() % 200));
              }
          }) {}
    ~HostThread() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long calls() const { return calls_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> calls_{0};
    std::thread thread_;
};

class EntryPointThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pack_.install()) << eng::test::PackSearchPath::kNoPack;
        eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    }
    void TearDown() override {
        eng::setLogSink(nullptr);
        eng::Director::getInstance()->reset();
        pack_.restore();
    }
    bool waitFor(const std::function<bool()>& done, double timeout) { return play.host().stepUntil(done, timeout); }

    eng::test::PlayHarness play;
    RecordingHost host;
    ScopedHost installed{&host};
    eng::test::PackSearchPath pack_;
};

TEST_F(EntryPointThreads, CallbacksFromHostThreadsWhileHousesSwitch) {
    std::atomic<int> lastLevel{-1};
    std::atomic<uint32_t> lastReward{0};
    play.runScene(GameScene::createScene(16, false));
    {
        HostThread banner(1, [](std::mt19937&) { Java_org_lumora_game_ADBannerManager_callback(nullptr, nullptr); });
        HostThread reward(2, [&lastReward](std::mt19937& rng) {
            const bool ready = rng() % 2;
            const int count = ready ? int(rng() % 4) : 0;
            lastReward = (uint32_t(ready) << 8) | uint32_t(count);
            Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, ready, count);
        });
        HostThread microphone(3, [&lastLevel](std::mt19937& rng) {
            const int level = int(rng() % 100);
            lastLevel = level;
            Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, level);
        });
        // Through every house; the makeup table and the wardrobe put reward
        // badges on screen when the reward callback says videos are ready.
        for (int i = 0; i < kAllHouseCount; ++i) {
            const int house = kAllHouses[i];
            UpdateLayer::setLoading(house, 0);
            EXPECT_TRUE(waitFor([house] {
                GameScene* g = GameScene::gameScene.get();
                return g && !g->isSwitching && GameScene::_houseIndex == house;
            }, 3.0)) << "house " << house;
            play.advance(1.0);
            host.clear();
        }
        banner.finish();
        reward.finish();
        microphone.finish();
        EXPECT_GT(banner.calls(), 0);
        EXPECT_GT(reward.calls(), 0);
        EXPECT_GT(microphone.calls(), 0);
    }
    // The last posts land on the next frame: the state is the latest sent.
    play.advanceFrames(1);
    EXPECT_EQ(eng::Director::getInstance()->pendingMainThreadWork(), 0u);
    EXPECT_EQ(ADManager::getCacheRewardState(), (lastReward >> 8) != 0);
    EXPECT_EQ(ADManager::rewardCount, int(lastReward & 0xff));
    EXPECT_EQ(microphoneLevel().load(), lastLevel.load());
    EXPECT_LT(GameScene::menuOffY, 0.0f);
}

}  // namespace
