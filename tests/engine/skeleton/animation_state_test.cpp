#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "skeleton_fixture.h"

using namespace eng;
using skeleton_test::hasMiss;
using skeleton_test::loadWithAnimations;
using skeleton_test::WarningCapture;

namespace {

// "ramp": root rotation goes 0 -> 100 over 1 s, so rotation = 100 * time.
// "half": 0.5 s ramp 0 -> 50. "hold30"/"hold90": constant rotations; hold30
// also moves bone "other", which hold90 does not key. "zero": no length.
const char* kAnimations = R"([
  {"name": "ramp", "timelines": [{"bone": "root", "type": "rotation", "keys": [[0, 0], [1, 100]]}]},
  {"name": "half", "timelines": [{"bone": "root", "type": "rotation", "keys": [[0, 0], [0.5, 50]]}]},
  {"name": "hold30", "duration": 1, "timelines": [{"bone": "root", "type": "rotation", "keys": [[0, 30]]},
                                                  {"bone": "other", "type": "translation", "keys": [[0, 40, 0]]}]},
  {"name": "hold90", "duration": 1, "timelines": [{"bone": "root", "type": "rotation", "keys": [[0, 90]]}]},
  {"name": "zero", "duration": 0, "timelines": []}
])";

// Records events as "start:ramp", "complete:ramp", "end:ramp".
struct EventLog {
    std::vector<std::string> events;
    void attach(AnimationState& state) {
        state.setStartListener([this](TrackEntry* e) { events.push_back("start:" + e->getAnimationName()); });
        state.setCompleteListener([this](TrackEntry* e) { events.push_back("complete:" + e->getAnimationName()); });
        state.setEndListener([this](TrackEntry* e) { events.push_back("end:" + e->getAnimationName()); });
    }
    int count(const std::string& ev) const {
        int n = 0;
        for (const std::string& e : events) n += e == ev;
        return n;
    }
};

class AnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = loadWithAnimations(kAnimations);
        ASSERT_TRUE(data);
        skeleton = std::make_unique<Skeleton>(data.get());
        state = AnimationState::create(data.get());
        log.attach(*state);
    }
    float rootRotation() {
        state->apply(*skeleton);
        return skeleton->findBone("root")->rotation;
    }
    Ref<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    Ref<AnimationState> state;
    EventLog log;
};

TEST_F(AnimationStateTest, QueuedAnimationStartsExactlyWhenCurrentCompletesPlusDelay) {
    struct Row {
        const char* first;
        bool loop;
        float queueAt;  // time at which addAnimation is called
        float delay;
        float startsAt;  // expected start of the queued entry
    };
    const Row rows[] = {
        {"ramp", false, 0.0f, 0.0f, 1.0f},
        {"ramp", false, 0.0f, 0.5f, 1.5f},
        {"ramp", true, 0.0f, 0.0f, 1.0f},
        {"ramp", true, 1.3f, 0.0f, 2.0f},   // looping: end of the loop in progress
        {"ramp", false, 1.3f, 0.25f, 1.55f},  // already complete: from now
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.first << " loop " << r.loop << " queued at " << r.queueAt);
        state->clearTracks();
        state->setAnimation(0, r.first, r.loop);
        float t = 0;
        if (r.queueAt > 0) state->update(r.queueAt), t = r.queueAt;
        TrackEntry* queued = state->addAnimation(0, "half", false, r.delay);
        ASSERT_NE(queued, nullptr);
        // Uneven steps that never land on the start itself.
        const float step = 0.37f;
        while (t + step < r.startsAt) state->update(step), t += step;
        EXPECT_NE(state->getCurrent(0), queued);
        state->update(step), t += step;
        ASSERT_EQ(state->getCurrent(0), queued);
        EXPECT_NEAR(queued->getTrackTime(), t - r.startsAt, 1e-5f);
        EXPECT_NEAR(rootRotation(), 100 * (t - r.startsAt), 1e-3f);
    }
}

TEST_F(AnimationStateTest, LoopingCompletionsCountEveryLoopEndEvenTwoInOneStep) {
    struct Row {
        const char* animation;  // "ramp" 1 s, "half" 0.5 s
        float step;
        int steps;
        int completions;
    };
    const Row rows[] = {
        {"half", 1.1f, 1, 2},    // one step crosses 0.5 and 1.0
        {"half", 1.1f, 2, 4},    // 2.2 s: 0.5 1.0 1.5 2.0
        {"ramp", 0.25f, 12, 3},  // lands exactly on 1, 2, 3
        {"ramp", 2.5f, 3, 7},
        {"half", 0.2f, 10, 4},   // 2.0 s in steps that are not exact in binary
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.animation << " step " << r.step << " x" << r.steps);
        log.events.clear();
        TrackEntry* e = state->setAnimation(0, r.animation, true);
        for (int i = 0; i < r.steps; ++i) state->update(r.step);
        EXPECT_EQ(log.count(std::string("complete:") + r.animation), r.completions);
        EXPECT_EQ(e->getCompletedLoops(), r.completions);
        EXPECT_EQ(log.count(std::string("start:") + r.animation), 1);
    }
    // A non-looping animation completes once and then holds its last frame.
    log.events.clear();
    state->setAnimation(0, "ramp", false);
    for (int i = 0; i < 5; ++i) state->update(0.7f);
    EXPECT_EQ(log.count("complete:ramp"), 1);
    EXPECT_NEAR(rootRotation(), 100, 1e-4f);
}

TEST_F(AnimationStateTest, EventsComeInOrderAndDroppedQueueFiresNothing) {
    state->setAnimation(0, "half", false);
    state->addAnimation(0, "ramp", false, 0);
    EXPECT_TRUE(log.events.empty());  // start waits for the first update
    state->update(0);
    state->update(0.75f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"start:half", "complete:half", "end:half", "start:ramp"}));
    log.events.clear();
    state->addAnimation(0, "hold30", false, 0);
    state->setAnimation(0, "hold90", false);  // drops hold30 unplayed
    state->update(0.1f);
    state->clearTrack(0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"end:ramp", "start:hold90", "end:hold90"}));
    EXPECT_EQ(state->getCurrent(0), nullptr);
    EXPECT_EQ(state->getCurrentAnimationName(0), "");
}

TEST_F(AnimationStateTest, ListenerMayQueueOrReplaceFromInsideCompletion) {
    // Queue from inside: the next one starts at the completion's moment.
    int calls = 0;
    TrackEntry* first = state->setAnimation(0, "half", false);
    first->setCompleteListener([&](TrackEntry*) {
        ++calls;
        state->addAnimation(0, "ramp", false, 0);
    });
    state->update(0.8f);
    ASSERT_EQ(state->getCurrentAnimationName(0), "ramp");
    EXPECT_NEAR(state->getCurrent(0)->getTrackTime(), 0.3f, 1e-5f);
    EXPECT_NEAR(rootRotation(), 30, 1e-3f);
    EXPECT_EQ(calls, 1);

    // Replace from inside a looping completion, every time: the heroine's
    // idle cycle that picks the next animation when one ends.
    const char* cycle[] = {"half", "ramp", "hold30"};
    int counter = 0;
    state->setCompleteListener([&](TrackEntry*) {
        counter = (counter + 1) % 3;
        state->setAnimation(0, cycle[counter], true);
    });
    state->setAnimation(0, "half", true);
    state->update(0.6f);  // half ends at 0.5 -> ramp
    EXPECT_EQ(state->getCurrentAnimationName(0), "ramp");
    EXPECT_NEAR(state->getCurrent(0)->getTrackTime(), 0.1f, 1e-5f);
    state->update(1.0f);  // ramp ends at 0.9 into this step -> hold30 for 0.1
    EXPECT_EQ(state->getCurrentAnimationName(0), "hold30");
    EXPECT_NEAR(state->getCurrent(0)->getTrackTime(), 0.1f, 1e-5f);
}

TEST_F(AnimationStateTest, QueueingFromEveryLoopEndKeepsTheQueueShort) {
    // A listener that re-queues the idle loop after each completion must
    // not grow the queue without bound.
    state->setCompleteListener([&](TrackEntry*) { state->addAnimation(0, "half", true, 0); });
    state->setAnimation(0, "half", true);
    for (int i = 0; i < 40; ++i) state->update(0.3f);
    int queued = 0;
    for (TrackEntry* e = state->getCurrent(0)->getNext(); e; e = e->getNext()) ++queued;
    EXPECT_LE(queued, 1);
    EXPECT_EQ(state->getCurrentAnimationName(0), "half");
}

TEST_F(AnimationStateTest, MixBlendsLinearlyFromPreviousPoseAndReturnsUnkeyedBones) {
    state->setMix("hold30", "hold90", 1.0f);
    state->setAnimation(0, "hold30", true);
    state->update(0);
    EXPECT_NEAR(rootRotation(), 30, 1e-4f);
    TrackEntry* to = state->setAnimation(0, "hold90", true);
    EXPECT_FLOAT_EQ(to->getMixDuration(), 1.0f);
    struct Row {
        float step, root, other;
    };
    const Row rows[] = {{0.0f, 30, 40}, {0.25f, 45, 30}, {0.5f, 75, 10}, {0.5f, 90, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.step);
        state->update(r.step);
        EXPECT_NEAR(rootRotation(), r.root, 1e-3f);
        EXPECT_NEAR(skeleton->findBone("other")->x, r.other, 1e-3f);
    }
    EXPECT_EQ(to->getMixingFrom(), nullptr);  // mix finished

    // Default mix applies to pairs without their own; reverse pair is separate.
    state->setDefaultMix(0.5f);
    EXPECT_FLOAT_EQ(state->getMix("hold90", "hold30"), 0.5f);
    EXPECT_FLOAT_EQ(state->getMix("hold30", "hold90"), 1.0f);
    // Rotation mixes take the short way round.
    state->setMix("hold90", "ramp", 1.0f);
    state->setAnimation(0, "ramp", false)->setTimeScale(0);  // ramp held at 0
    state->update(0.5f);
    EXPECT_NEAR(rootRotation(), 90, 1e-3f);  // time scale 0 also freezes the mix
}

TEST_F(AnimationStateTest, TimeScalesOfStateAndEntryMultiply) {
    state->setTimeScale(0.5f);
    TrackEntry* e = state->setAnimation(0, "ramp", false);
    e->setTimeScale(3.0f);
    state->addAnimation(0, "half", false, 0.3f);  // delay counts in ramp's time
    state->update(0.4f);
    EXPECT_NEAR(e->getTrackTime(), 0.6f, 1e-5f);
    EXPECT_NEAR(rootRotation(), 60, 1e-3f);
    // ramp reaches 1.0 + 0.3 after (1.3 - 0.6) / 1.5 = 0.4667 s more.
    state->update(0.5f);
    ASSERT_EQ(state->getCurrentAnimationName(0), "half");
    EXPECT_NEAR(state->getCurrent(0)->getTrackTime(), (0.5f - 0.7f / 1.5f) * 0.5f, 1e-5f);
    EXPECT_EQ(log.count("complete:ramp"), 1);
}

TEST_F(AnimationStateTest, AddOnEmptyTrackPlaysAtOnceAfterItsDelay) {
    TrackEntry* e = state->addAnimation(0, "ramp", false, 0.5f);
    ASSERT_EQ(state->getCurrent(0), e);
    state->update(0.3f);
    EXPECT_NEAR(rootRotation(), 0, 1e-4f);  // first frame held
    state->update(0.4f);
    EXPECT_NEAR(rootRotation(), 20, 1e-3f);
}

TEST_F(AnimationStateTest, UnknownNamesAreReportedWithTheSkeletonAndChangeNothing) {
    clearMissingAssets();
    WarningCapture warnings;
    state->setAnimation(0, "ramp", true);
    EXPECT_EQ(state->setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(state->addAnimation(0, "swim", false, 0), nullptr);
    EXPECT_EQ(state->getAnimationDuration("dive"), 0);
    state->setMix("ramp", "jump", 1);
    EXPECT_EQ(state->setAnimation(-1, "ramp", true), nullptr);
    EXPECT_EQ(state->getCurrentAnimationName(0), "ramp");
    EXPECT_EQ(state->getCurrent(0)->getNext(), nullptr);
    for (const char* name : {"fly", "swim", "dive", "jump"})
        EXPECT_TRUE(hasMiss(AssetKind::Animation, name, "test")) << name;
    EXPECT_TRUE(warnings.saw({"track -1"}));
    EXPECT_FLOAT_EQ(state->getAnimationDuration("half"), 0.5f);
}

TEST_F(AnimationStateTest, RunawayListenerIsCutShortWithAWarning) {
    WarningCapture warnings;
    int completions = 0;
    state->setCompleteListener([&](TrackEntry*) {
        ++completions;
        state->setAnimation(0, "zero", false);
    });
    state->setAnimation(0, "zero", false);
    state->update(0.1f);
    EXPECT_GT(completions, 10);
    EXPECT_TRUE(warnings.saw({"events in one step"}));
    // A zero-length loop on its own completes once, not endlessly.
    state->setCompleteListener(nullptr);
    TrackEntry* z = state->setAnimation(0, "zero", true);
    state->update(0.1f);
    state->update(0.1f);
    EXPECT_EQ(z->getCompletedLoops(), 1);
}

TEST_F(AnimationStateTest, TracksLayerInOrder) {
    state->setAnimation(0, "hold30", true);
    state->setAnimation(1, "hold90", true);
    state->update(0.1f);
    EXPECT_NEAR(rootRotation(), 90, 1e-4f);  // the higher track wins
    EXPECT_NEAR(skeleton->findBone("other")->x, 40, 1e-4f);  // keyed by track 0 only
    state->clearTrack(1);
    EXPECT_NEAR(rootRotation(), 30, 1e-4f);
}

}  // namespace
