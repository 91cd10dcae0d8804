// The garden swing (house 11) in the room host on the real pack: the cycles
// the microphone level drives, levels fed from another thread while frames
// run, the recording calls, the girl buttons and the opening from the street.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bridge/NativeEntryPoints.h"
#include "engine/skeleton/animation_state.h"
#include "framework/SpineNode.h"
#include "game/neighborhood/minigame_fixture.h"
#include "neighborhood/UI_qiuqian.h"

namespace {

// Plays the swing room by feeding it microphone levels and recording the animations it starts.
// startByButton builds the room without a dialogue and hooks a listener that appends each started
// name to played; level then sends samples through the native entry point, and until and the
// checks read played as frames advance. The chosen girl and the last level are static state that
// outlives a room, so the girl is set before the room is built and levels are brought back to 0
// when a breath is over.
class QiuqianTest : public MiniGameTest {
protected:
    void TearDown() override {
        // girlIndex is static and would carry a test's choice into the next one; -1 is the value
        // that opens with the dialogue.
        UI_qiuqian::girlIndex = -1;
        MiniGameTest::TearDown();
    }
    // The swing with Vadud chosen by button: no dialogue, controls at once.
    void startByButton(int girl = 1) {
        // The room picks its girl while it is built, so this has to come before start: 1 gives
        // Vadud, 0 Zidov.
        UI_qiuqian::girlIndex = girl;
        start(11);
        play.advanceFrames(1);
        ASSERT_NE(room(), nullptr) << "house 11 is not the swing";
        ASSERT_NE(room()->getSwing(), nullptr);
        // Hooked after the first frame, so whatever started while the room was being built is
        // missing from played.
        room()->getSwing()->setStartListener([this](eng::TrackEntry* e) { played.push_back(e->getAnimationName()); });
    }
    // Looked up anew on each call and null while another house is active, because a switch
    // replaces the room and old pointers go stale.
    static UI_qiuqian* room() { return dynamic_cast<UI_qiuqian*>(activity()); }
    static void level(int v) { Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, v); }
    static std::vector<bool> bars() {
        std::vector<bool> lit;
        for (const eng::Ref<eng::Node>& b : room()->getBars()->getChildren()) lit.push_back(b->isVisible());
        return lit;
    }
    // Frames until the animation `name` starts (or `seconds` pass).
    bool until(const std::string& name, double seconds) {
        // Compares just the newest name, so an animation that has already been followed by another
        // no longer matches.
        return waitFor([&] { return !played.empty() && played.back() == name; }, seconds);
    }

    std::vector<std::string> played;
};

// The band reached sets how many forward swings play, and silence does not cut them short. Level
// 52 is band 3: forward swings 1 to 3, the return yuan2_3, then jin_3 and the rest. Band 1 is the
// odd one, closing with jin_2.
TEST_F(QiuqianTest, EachBreathPlaysTheSwingsOfItsBand) {
    struct Case {
        const char* what;
        int first;   // level during the first forward swing
        int second;  // level during the second one (0: silence)
        std::vector<std::string> swings;
        int barsLit;
    };
    // In the last case 46 is band 2, which leads to yuan1_2; 61 arriving during that swing raises
    // the band to 5, so the forward swings go on to yuan1_5 and five bars light.
    const Case cases[] = {
        {"41 once", 41, 0, {"Vadud_yuan1_1", "Vadud_yuan2_1", "Vadud_jin_2", "Vadud_daiji"}, 1},
        {"exactly 45 stays in band 1", 45, 0, {"Vadud_yuan1_1", "Vadud_yuan2_1", "Vadud_jin_2", "Vadud_daiji"}, 1},
        {"52", 52, 0, {"Vadud_yuan1_1", "Vadud_yuan1_2", "Vadud_yuan1_3", "Vadud_yuan2_3", "Vadud_jin_3", "Vadud_daiji"}, 3},
        {"46 then 61",
         46,
         61,
         {"Vadud_yuan1_1", "Vadud_yuan1_2", "Vadud_yuan1_3", "Vadud_yuan1_4", "Vadud_yuan1_5", "Vadud_yuan2_5", "Vadud_jin_5",
          "Vadud_daiji"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startByButton();
        // Drops the names left by the previous case, since played belongs to the fixture and not
        // to the room.
        played.clear();
        level(c.first);
        play.advanceFrames(2);
        ASSERT_TRUE(room()->isStarted());
        play.advance(0.3);
        level(0);
        if (c.second) {
            // The second level has to arrive while the second forward swing is the newest, or it
            // would not extend this cycle.
            ASSERT_TRUE(until("Vadud_yuan1_2", 4.0));
            level(c.second);
            play.advance(0.3);
            level(0);
        }
        // The bars are dark again by the end, so the highest count is gathered on each poll,
        // before the poll decides whether to stop.
        int most = 0;
        const bool rested = waitFor(
            [&] {
                int lit = 0;
                for (bool b : bars()) lit += b ? 1 : 0;
                most = std::max(most, lit);
                // Waiting for the full count as well makes sure the closing rest animation has
                // been recorded.
                if (room()->isStarted() || played.size() < c.swings.size()) return false;
                return true;
            },
            30.0);
        level(0);
        ASSERT_TRUE(rested);
        EXPECT_EQ(played, c.swings);
        EXPECT_EQ(most, c.barsLit);
        EXPECT_EQ(bars(), std::vector<bool>(5, false)) << "the bars go dark at the end";
        eng::Director::getInstance()->reset();
    }
}

TEST_F(QiuqianTest, ALevelAtTheFirstThresholdDoesNotStartItAndOneAboveDoes) {
    startByButton();
    level(40);
    play.advance(0.5);
    EXPECT_FALSE(room()->isStarted());
    EXPECT_EQ(room()->bandOf(40), 0);
    // A threshold belongs to the band below it: 45 is still band 1 and 45.5 is band 2.
    for (int t : {45, 50, 55, 60}) EXPECT_EQ(room()->bandOf(static_cast<float>(t)), room()->bandOf(t + 0.5f) - 1) << t;
    level(41);
    play.advanceFrames(1);
    EXPECT_TRUE(room()->isStarted());
    level(0);
}

// The host's recording thread reports levels while the frames run.
TEST_F(QiuqianTest, LevelsFromTheRecordingThreadSwingItAndSilenceLetsItRest) {
    startByButton();
    std::atomic<bool> blowing{true};
    std::atomic<int> sent{0};
    // The closing 0 is sent by the same thread that sends the 57s, so it is sure to be the last
    // sample. Sent from the test thread, it could be overtaken by one more 57.
    std::thread recorder([&] {
        while (blowing.load()) {
            Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 57);
            sent.fetch_add(1);
            std::this_thread::yield();
        }
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
    });
    while (sent.load() == 0) std::this_thread::yield();
    // Frames run while the samples keep coming (at least 30 frames, and
    // until the recorder has sent a few hundred).
    for (int frame = 0; frame < 30 || (sent.load() < 300 && frame < 100000); ++frame) play.advanceFrames(1);
    blowing.store(false);
    // After the join the final 0 has been delivered and no more samples can come.
    recorder.join();
    EXPECT_GT(sent.load(), 0);
    // 57 is above 55 but not above 60. No frame has run since the loop ended.
    EXPECT_EQ(room()->getLevel(), 4) << "57 is band 4";
    EXPECT_TRUE(waitFor([] { return !room()->isStarted(); }, 30.0));
    EXPECT_EQ(played.back(), "Vadud_daiji");
    // Repeats of the looping rest must not add names, so an unchanged count means no new cycle
    // began.
    const size_t swings = played.size();
    play.advance(3.0);
    EXPECT_FALSE(room()->isStarted()) << "no new breath, no new cycle";
    EXPECT_EQ(played.size(), swings + 0) << "only the rest loops on";
}

TEST_F(QiuqianTest, RecordingFollowsTheRoomAndAStaleLevelIsForgotten) {
    startByButton();
    EXPECT_EQ(hostCalls(HostMethods::startAudioRecord), 1);
    level(65);  // the breath that was going on when the player left
    switchTo(1);
    EXPECT_EQ(hostCalls(HostMethods::stopAudioRecord), 1);
    EXPECT_EQ(UI_qiuqian::lowPassResults.load(), 0);
    // Sent while no swing exists, so the clearing done on leaving cannot catch it; the next room
    // has to start from 0 by itself.
    level(65);  // a late sample from the old recording
    UI_qiuqian::girlIndex = 1;
    switchTo(11);
    play.advance(1.0);
    ASSERT_NE(room(), nullptr);
    EXPECT_FALSE(room()->isStarted()) << "a rebuilt swing starts from level 0";
    EXPECT_EQ(hostCalls(HostMethods::startAudioRecord), 2);
    // A host without a recorder: the swing waits, nothing else changes.
    env.host.removeMethod(HostMethods::startAudioRecord.name);
    // The method is removed before the room is entered again, because entering is what starts the
    // recording.
    switchTo(11);
    play.advance(0.5);
    ASSERT_NE(room(), nullptr);
    EXPECT_FALSE(room()->isStarted());
}

TEST_F(QiuqianTest, FromTheStreetVadudTalksFirstThenTheButtonsSwapTheGirl) {
    UI_qiuqian::girlIndex = -1;
    start(11);
    play.advanceFrames(1);
    ASSERT_NE(room(), nullptr);
    EXPECT_EQ(UI_qiuqian::qiuqianInstance.get(), room());
    EXPECT_EQ(room()->getIdleName(), "Vadud_daiji");
    EXPECT_EQ(room()->getSwing()->getParent(), room()->getReaderUINode());
    EXPECT_EQ(room()->getSwing()->getPosition(), eng::Vec2(384, 512));
    EXPECT_FLOAT_EQ(room()->getSwing()->getTimeScale(), UI_qiuqian::kTimeScale);
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(dialogue()->getScript(), UI_qiuqian::kOpeningScript);
    EXPECT_EQ(env.audio().music().file, UI_qiuqian::kMusic);
    EXPECT_FALSE(room()->getOtherGirlButton()->isVisible());
    // The ad calls are due about 1.5 s after entering: none at 1.45 s, one of each 0.1 s later.
    play.advance(1.45);
    EXPECT_EQ(hostCalls(HostMethods::showAdmobJNI), 0);
    play.advance(0.1);
    EXPECT_EQ(hostCalls(HostMethods::showAdmobJNI), 1);
    EXPECT_EQ(hostCalls(HostMethods::showChartBoostJNI), 1);

    skipDialogue();
    eng::Node* hint = room()->getControlsNode()->getChildByName(UI_qiuqian::kHint);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible()) << "the blow hint first";
    // The hint is gone after this wait, so the hint pointer must not be used again; the check
    // below looks it up by name.
    play.advance(3.6);
    eng::Node* button = room()->getOtherGirlButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName(), UI_qiuqian::kZidovButton);
    EXPECT_TRUE(button->isVisible());
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-3);
    EXPECT_EQ(room()->getControlsNode()->getChildByName(UI_qiuqian::kHint), nullptr) << "the hint removes itself";

    // A bar takes the touch even while dark; nothing happens.
    eng::Node* bar = room()->getBars()->getChildren()[4].get();
    play.tap(centre(bar));
    EXPECT_FALSE(host()->isSwitching);

    // Forgets the calls made on the first entry, so the zero checked below counts the rebuild
    // alone.
    env.host.clear();
    const int clicks = effectsPlayed("buttonup.mp3");
    tapNode(button);
    EXPECT_EQ(effectsPlayed("buttonup.mp3"), clicks + 1);
    EXPECT_EQ(UI_qiuqian::girlIndex, 0);
    // The switch replaces the room, and the button pointer belongs to the old one; from here on
    // things are read through room() again.
    ASSERT_TRUE(waitFor([] { return !host()->isSwitching && room() != nullptr; }, 1.0));
    // Longer than the 1.5 s after which a first entry makes its ad calls, so a late call would be
    // noticed.
    play.advance(2.0);
    EXPECT_EQ(room()->getIdleName(), "Zidov_daiji");
    EXPECT_EQ(room()->getForwardNames()[0], "Zidov_yuan1_1");
    EXPECT_EQ(dialogue(), nullptr);
    EXPECT_EQ(hostCalls(HostMethods::showChartBoostJNI), 0) << "no interstitial on a rebuild";
    EXPECT_EQ(room()->getOtherGirlButton()->getName(), UI_qiuqian::kVadudButton);
    EXPECT_TRUE(room()->getOtherGirlButton()->isVisible());
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

}  // namespace
