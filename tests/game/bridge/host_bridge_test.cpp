// The host contract: what the module sends, in what order, and how the three
// entry points reach the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bridge/ADManager.h"
#include "bridge/HostBridge.h"
#include "bridge/NativeEntryPoints.h"
#include "bridge/RecordingHost.h"
#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "shell/GameScene.h"

namespace {

// Collects warnings so expected ones stay quiet and can be asserted.
struct WarningLog {
    // The sink lambda holds this, so the object must stay where it was built for as long as the
    // sink is installed. Levels below Warning are dropped, so messages.size() counts warnings and
    // anything more severe.
    WarningLog() {
        eng::setLogSink([this](eng::LogLevel level, const char*, const std::string& m) {
            if (level >= eng::LogLevel::Warning) messages.push_back(m);
        });
    }
    // Taking the sink out here is enough for the lambda's sake, because messages is destroyed
    // after the destructor body has run.
    ~WarningLog() { eng::setLogSink(nullptr); }
    std::vector<std::string> messages;
};

class HostBridgeTest : public ::testing::Test {
protected:
    // The director, the ADManager fields and GameScene::menuOffY are static and outlive a test, so
    // they are put back here. Without this, a reward count or HUD offset from one test would show
    // up in the next.
    void SetUp() override {
        eng::Director::getInstance()->reset();
        ADManager::_isRewardCacheDone = false;
        ADManager::rewardCount = 0;
        GameScene::menuOffY = 0;
        // A hook left over from an earlier test would run again on the next ready reward and push
        // into gHookOrder.
        for (int i = 0; i < ADManager::kRewardHookCount; ++i)
            ADManager::setRewardHook(static_cast<ADManager::RewardHook>(i), nullptr);
    }
    // TearDown runs before the fixture's members are destroyed, so the recording host is still
    // installed while the director is reset.
    void TearDown() override {
        eng::Director::getInstance()->reset();
        GameScene::menuOffY = 0;
    }
    // The test's own thread plays the main thread: work posted by the entry points waits until
    // this call runs it.
    void frame() { eng::Director::getInstance()->mainLoop(1.0f / 60.0f); }

    // The order of these two members matters. installed takes the address of host, and members are
    // destroyed in reverse order, so the host is uninstalled before it dies.
    RecordingHost host;
    ScopedHost installed{&host};
};

TEST_F(HostBridgeTest, EachAdCallReachesItsHostMethodWithClassAndSignature) {
    struct Case {
        void (*call)();
        const char* method;
    };
    const Case cases[] = {
        {ADManager::showBanner, "showAdmobJNI"},           {ADManager::hideBanner, "hideAdmobJNI"},
        {ADManager::showCBInterstial, "showChartBoostJNI"}, {ADManager::showAmobInterstial, "showAdmobInterstitialAdJNI"},
        {ADManager::showAlert, "showMessage"},             {ADManager::showRewardInterstial, "showCBRewardJNI"},
    };
    for (const Case& c : cases) c.call();
    // Fatal on a wrong count, because the loop below indexes calls() up to the size of the table.
    ASSERT_EQ(host.calls().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].method);
        // The index ties call i to case i, so the order of the calls is checked along with class,
        // name and signature. "()V" is the JNI form for no arguments and no result.
        EXPECT_EQ(host.calls()[i], (RecordingHost::Call{kHostActivityClass, cases[i].method, "()V"}));
    }
}

TEST_F(HostBridgeTest, MissingHostMethodOrNoHostIsSkippedSilently) {
    WarningLog log;
    // With this method gone, the first call below leaves no record and the second still gets
    // through, so a missing method does not stop later ones.
    host.removeMethod("showChartBoostJNI");
    ADManager::showCBInterstial();
    ADManager::showBanner();
    EXPECT_EQ(host.methodNames(), std::vector<std::string>{"showAdmobJNI"});
    {
        // The null host hides the fixture's one for this block. The banner call inside must reach
        // nobody, which is why the count after the block is still 1.
        ScopedHost none(nullptr);
        ADManager::showBanner();
        // callVoid tells its caller by the return value that nothing was called, while the log
        // stays quiet.
        EXPECT_FALSE(HostBridge::callVoid(HostMethods::hideAdmobJNI));
    }
    EXPECT_EQ(host.countOf("showAdmobJNI"), 1);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(HostBridgeTest, PicturePathIsEmptyWithAWarningWhenTheHostGivesNone) {
    struct Case {
        const char* name;
        bool hasMethod;
        std::string result;
        std::string expected;
        bool warns;
    };
    // The last case gives the removed method a result as well: if "/never" came back, the bridge
    // would have used a method the host does not have.
    const Case cases[] = {
        {"path given", true, "/pictures/lumora_1.png", "/pictures/lumora_1.png", false},
        {"empty path", true, "", "", true},
        {"no method", false, "/never", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost h;
        ScopedHost scope(&h);
        if (!c.hasMethod) h.removeMethod("getSDPictures");
        h.setStringResult("getSDPictures", c.result);
        // Created after the host is set up, so the count covers just the one getSDPictures call
        // below.
        WarningLog log;
        EXPECT_EQ(HostBridge::getSDPictures(), c.expected);
        EXPECT_EQ(log.messages.size(), c.warns ? 1u : 0u);
        // A call to a removed method is not recorded, so there is no entry to read a signature
        // from in that case.
        if (c.hasMethod) {
            EXPECT_EQ(h.calls().at(0).signature, "()Ljava/lang/String;");
        }
    }
}

TEST_F(HostBridgeTest, BannerCallbackFromAnotherThreadWaitsForTheMainThread) {
    eng::Director::getInstance()->setWinSize({1024, 768});
    std::thread hostThread([] { Java_org_lumora_game_ADBannerManager_callback(nullptr, nullptr); });
    // Joining first means the callback has fully returned before the offset is read, so the zero
    // below shows that the work was posted and not merely late.
    hostThread.join();
    EXPECT_EQ(GameScene::menuOffY, 0.0f);  // nothing touched off the main thread
    frame();
    // The offset depends on the window: 1024 by 768 gives -90 here, while 768 by 1024 gives -120
    // in the next test.
    EXPECT_FLOAT_EQ(GameScene::menuOffY, -90.0f);
}

TEST_F(HostBridgeTest, BannerCallbackMovesTheHudOfTheRoomHostOnStage) {
    eng::Director::getInstance()->setWinSize({768, 1024});
    eng::Scene* scene = GameScene::createScene(16, false);
    eng::Director::getInstance()->runWithScene(scene);
    eng::Node* hud = GameScene::getMenuLayerNode();  // the room host's own HUD
    ASSERT_NE(hud, nullptr);
    // Called directly on the test's thread and not through the entry point, so the move is visible
    // at once without a frame.
    ADManager::bannerCallBack();
    EXPECT_FLOAT_EQ(hud->getPositionY(), -120.0f);
    EXPECT_FLOAT_EQ(GameScene::menuOffY, -120.0f);
}

TEST_F(HostBridgeTest, BannerCallbackAfterTheRoomHostHasGoneSetsOnlyTheOffset) {
    eng::Director::getInstance()->runWithScene(GameScene::createScene(16, false));
    eng::Director::getInstance()->replaceScene(eng::Scene::create());
    frame();
    frame();  // the old room host is released at the end of a frame
    EXPECT_EQ(GameScene::gameScene.get(), nullptr);
    ADManager::bannerCallBack();
    // With no room host left there is no HUD to move, yet the offset is still stored. No window
    // size is set in this test, and the result equals the one for 768 by 1024.
    EXPECT_FLOAT_EQ(GameScene::menuOffY, -120.0f);
}

// Global because the hooks below capture nothing and need somewhere to leave their mark.
std::vector<int> gHookOrder;

TEST_F(HostBridgeTest, RewardEntryPointUpdatesStateThenRunsTheHooksInOrder) {
    gHookOrder.clear();
    // The hooks are registered in the order 3, 1, 2 but must run as 1, 2, 3, so the order of
    // registration cannot be what decides.
    ADManager::setRewardHook(ADManager::kDressupListRefresh, [] { gHookOrder.push_back(3); });
    ADManager::setRewardHook(ADManager::kMakeupAddRewardIcon, [] { gHookOrder.push_back(1); });
    ADManager::setRewardHook(ADManager::kMakeupListRefresh, [] { gHookOrder.push_back(2); });

    std::thread([] { Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, 3); }).join();
    // The thread has finished, but its values 1 and 3 must not show before the main loop has run.
    EXPECT_FALSE(ADManager::getCacheRewardState());
    frame();
    EXPECT_TRUE(ADManager::getCacheRewardState());
    EXPECT_EQ(ADManager::rewardCount, 3);
    EXPECT_EQ(gHookOrder, (std::vector<int>{1, 2, 3}));

    Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 0, 0);
    frame();
    EXPECT_FALSE(ADManager::getCacheRewardState());
    EXPECT_EQ(ADManager::rewardCount, 0);
    EXPECT_EQ(gHookOrder.size(), 3u);  // not ready: no hook runs
}

TEST_F(HostBridgeTest, AFloodOfCallbacksQueuesLittleAndTheLatestRewardStateWins) {
    std::atomic<bool> done{false};
    std::vector<std::thread> hosts;
    // Four threads make 20000 rounds of two calls, 160000 in all. If each call made its own post,
    // the queue would grow far past the limit checked below.
    for (int t = 0; t < 4; ++t) {
        hosts.emplace_back([t] {
            for (int i = 0; i < 20000; ++i) {
                Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, uint8_t(i % 2), i + t);
                Java_org_lumora_game_ADBannerManager_callback(nullptr, nullptr);
            }
        });
    }
    // Written by the watcher alone and read after it has been joined, so it needs no atomic.
    size_t most = 0;
    std::thread watcher([&] {
        while (!done) most = std::max(most, eng::Director::getInstance()->pendingMainThreadWork());
    });
    for (std::thread& h : hosts) h.join();
    // Set after the host threads have ended, so the watcher samples the queue during the whole
    // flood.
    done = true;
    watcher.join();
    EXPECT_LE(most, 4u);  // one post per entry point, two for a moment while one ends
    // Comes after the flood with no frame in between, so a single frame must deliver 7 and ready,
    // whatever the flood left behind.
    Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, 7);
    frame();
    EXPECT_TRUE(ADManager::getCacheRewardState());
    EXPECT_EQ(ADManager::rewardCount, 7);
    EXPECT_EQ(eng::Director::getInstance()->pendingMainThreadWork(), 0u);

    // A post dropped by an engine reset does not block the next one.
    Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 0, 2);
    // Drops the post that carries 2. If the entry point still believed that post to be pending,
    // the call below would queue nothing and the count would not become 5.
    eng::Director::getInstance()->reset();
    Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, 5);
    frame();
    EXPECT_EQ(ADManager::rewardCount, 5);
}

TEST_F(HostBridgeTest, MicrophoneLevelIsStoredAtOnceFromAnyThread) {
    std::thread([] { Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 52); }).join();
    // No frame runs in between: unlike the other two entry points, the level skips the main thread
    // queue, and an atomic carries it across threads.
    EXPECT_EQ(microphoneLevel().load(), 52);
    Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
    EXPECT_EQ(microphoneLevel().load(), 0);
}

}  // namespace
