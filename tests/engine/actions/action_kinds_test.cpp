/*
 * Runs the different kinds of action on one node for a counted number of frames and compares the
 * node's properties with worked-out values. Much of it is table-driven: a row holds a factory, and
 * the loop resets the node, runs a fresh action, steps the frames and checks the result. Factories
 * are used because an action already running on a node is refused by another. A default frame is a
 * sixtieth of a second, so 30 frames finish a half-second action. The node carries its state from
 * row to row, so the start values have to be set again before each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "support/play_harness.h"
#include "support/one_node_fixture.h"

namespace {

using namespace eng;

// Adds a known start state and a comparable snapshot to the one-node fixture, so that a table row
// can be judged without regard to the row before it.
class ActionKindsTest : public test::OneNodeTest {
protected:
    // Fresh node state for table rows.
    void resetNode() {
        // Must come first: an action left over from an earlier row would go on changing the values
        // set below.
        node->stopAllActions();
        node->setPosition(10, 20);
        // None of the numbers here is 0, 1 or 255, so an action that starts from such a value
        // instead of the node's present one misses its expected result.
        node->setScale(2);
        node->setRotation(30);
        node->setOpacity(200);
        node->setColor({100, 100, 100});
        node->setVisible(true);
    }
    // A copy by value: a State taken before an action runs keeps the old numbers while the node
    // moves on.
    struct State {
        Vec2 pos;
        float sx, sy, rot;
        int opacity;
        Color3B color;
        bool visible;
    };
    State state() const {
        // Filled by position, so the order must match the fields of State. Swapping the two
        // scales, for example, would still compile.
        return {node->getPosition(), node->getScaleX(), node->getScaleY(), node->getRotation(), node->getOpacity(),
                node->getColor(), node->isVisible()};
    }
    // Position, scale and rotation get a tolerance because running there and back adds rounding.
    // Opacity, colour and visibility have to match exactly.
    static void expectSame(const State& a, const State& b) {
        EXPECT_NEAR(a.pos.x, b.pos.x, 1e-3);
        EXPECT_NEAR(a.pos.y, b.pos.y, 1e-3);
        EXPECT_NEAR(a.sx, b.sx, 1e-5);
        EXPECT_NEAR(a.sy, b.sy, 1e-5);
        EXPECT_NEAR(a.rot, b.rot, 1e-3);
        EXPECT_EQ(a.opacity, b.opacity);
        EXPECT_EQ(a.color, b.color);
        EXPECT_EQ(a.visible, b.visible);
    }
};

TEST_F(ActionKindsTest, EveryEaseEndsExactlyOnItsTarget) {
    const EaseCurve curves[] = {EaseCurve::SineIn,  EaseCurve::SineOut, EaseCurve::SineInOut,
                                EaseCurve::BackIn,  EaseCurve::BackOut, EaseCurve::BackInOut};
    for (EaseCurve c : curves) {
        SCOPED_TRACE(static_cast<int>(c));
        // Compared exactly, not nearly: an eased action takes its last value from the curve at 1,
        // and a small error there would leave the node beside its target.
        EXPECT_EQ(easeValue(c, 0), 0.0f);
        EXPECT_EQ(easeValue(c, 1), 1.0f);
        // Continuous near the ends (a wrong formula jumps there).
        EXPECT_NEAR(easeValue(c, 0.999f), 1.0f, 0.02f);
        EXPECT_NEAR(easeValue(c, 0.001f), 0.0f, 0.02f);
    }
    EXPECT_LT(easeValue(EaseCurve::BackIn, 0.3f), 0);      // pulls back first
    EXPECT_GT(easeValue(EaseCurve::BackOut, 0.7f), 1);     // overshoots
    EXPECT_NEAR(easeValue(EaseCurve::SineInOut, 0.5f), 0.5f, 1e-6);

    using Factory = std::function<ActionInterval*(ActionInterval*)>;
    // The curves were checked as plain functions above; here each wrapper action also has to carry
    // a real move to its end.
    const Factory wrappers[] = {
        [](ActionInterval* a) { return EaseSineIn::create(a); },  [](ActionInterval* a) { return EaseSineOut::create(a); },
        [](ActionInterval* a) { return EaseSineInOut::create(a); }, [](ActionInterval* a) { return EaseBackIn::create(a); },
        [](ActionInterval* a) { return EaseBackOut::create(a); }, [](ActionInterval* a) { return EaseBackInOut::create(a); },
    };
    for (size_t i = 0; i < std::size(wrappers); ++i) {
        SCOPED_TRACE(i);
        // Back to the origin for each wrapper. Otherwise the node would already stand on the
        // target from the second round on, and a wrapper that moved nothing would pass.
        node->setPosition(0, 0);
        node->runAction(wrappers[i](MoveTo::create(0.5f, {300, -40})));
        // Exactly the half second of the move, so the count of 0 below also shows that easing does
        // not lengthen the action.
        frames(30);
        EXPECT_EQ(node->getPosition(), Vec2(300, -40));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

// Every easable interval follows the eased clock all the way, overshoot and
// pull-back included, and is exactly on its end value when its time is up
// (not earlier, when the eased value first passes 1).
TEST_F(ActionKindsTest, EasedIntervalsFollowTheCurveOutsideZeroToOne) {
    // Node state from resetNode(): position (10, 20), scale 2, rotation 30,
    // opacity 200, colour 100.
    struct Case {
        const char* name;
        std::function<ActionInterval*()> make;
        std::function<float(const Node*)> read;
        std::function<float(float)> expected;  // of the eased time
        // Opacity and colour are whole numbers, so their rows allow a difference of 1; positions,
        // scales and angles are held much tighter.
        float tolerance;
    };
    auto x = [](const Node* n) { return n->getPositionX(); };
    // Does not clamp: linear(10, 110) gives 60 at 0.5, 120 at 1.1 and 0 at -0.1, which is what an
    // overshooting curve must produce.
    auto linear = [](float from, float to) { return [=](float s) { return from + (to - from) * s; }; };
    // The rows leave room for the overshoot: at an eased time of 1.1 FadeTo reads 90 and TintTo
    // 210, both inside 0 to 255, so clamping does not hide it. The jump arc peaks at 20 + 160 *
    // 0.25 = 60 and dips below its start past 1. In the Sequence row the move owns the second
    // half, so 1.1 becomes 2 * 1.1 - 1 = 1.2 of the move, or x = 130.
    const Case cases[] = {
        {"MoveTo", [] { return MoveTo::create(1, {110, 20}); }, x, linear(10, 110), 1e-2f},
        {"MoveBy", [] { return MoveBy::create(1, {100, 0}); }, x, linear(10, 110), 1e-2f},
        {"JumpTo", [] { return JumpTo::create(1, {110, 20}, 30, 2); }, x, linear(10, 110), 1e-2f},
        {"JumpBy arc", [] { return JumpBy::create(1, {0, 0}, 40, 1); },
         [](const Node* n) { return n->getPositionY(); }, [](float s) { return 20 + 160 * s * (1 - s); }, 1e-2f},
        {"ScaleTo", [] { return ScaleTo::create(1, 3); }, [](const Node* n) { return n->getScaleX(); },
         linear(2, 3), 1e-4f},
        {"ScaleBy", [] { return ScaleBy::create(1, 1.5f); }, [](const Node* n) { return n->getScaleY(); },
         linear(2, 3), 1e-4f},
        {"RotateTo", [] { return RotateTo::create(1, 120); }, [](const Node* n) { return n->getRotation(); },
         linear(30, 120), 1e-2f},
        {"RotateBy", [] { return RotateBy::create(1, 90); }, [](const Node* n) { return n->getRotation(); },
         linear(30, 120), 1e-2f},
        {"FadeTo", [] { return FadeTo::create(1, 100); }, [](const Node* n) { return float(n->getOpacity()); },
         linear(200, 100), 1},
        {"TintTo", [] { return TintTo::create(1, 200, 100, 100); }, [](const Node* n) { return float(n->getColor().r); },
         linear(100, 200), 1},
        {"TintBy", [] { return TintBy::create(1, 100, 0, 0); }, [](const Node* n) { return float(n->getColor().r); },
         linear(100, 200), 1},
        {"Sequence", [] { return Sequence::create(DelayTime::create(0.5f), MoveTo::create(0.5f, {110, 20})); }, x,
         [](float s) { return s < 0.5f ? 10 : 10 + 100 * (2 * s - 1); }, 1e-2f},
        {"Spawn", [] { return Spawn::create(MoveTo::create(1, {110, 20}), FadeTo::create(0.5f, 0)); }, x,
         linear(10, 110), 1e-2f},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.5f, {50, 0}), 2); }, x, linear(10, 110), 1e-2f},
    };
    const EaseCurve curves[] = {EaseCurve::BackOut, EaseCurve::BackIn, EaseCurve::BackInOut};
    for (const Case& c : cases) {
        for (EaseCurve curve : curves) {
            SCOPED_TRACE(std::string(c.name) + " curve " + std::to_string(static_cast<int>(curve)));
            resetNode();
            ActionInterval* inner = c.make();
            // The Ref keeps the action alive after the node drops it, since isDone() and the clock
            // are still read then. The casts give the arms of the conditional one common type.
            Ref<ActionInterval> eased = curve == EaseCurve::BackOut  ? static_cast<ActionInterval*>(EaseBackOut::create(inner))
                                        : curve == EaseCurve::BackIn ? static_cast<ActionInterval*>(EaseBackIn::create(inner))
                                                                     : EaseBackInOut::create(inner);
            node->runAction(eased.get());
            bool leftTheRange = false;
            // 60 frames are the full second of each row. An action that needs longer leaves the
            // loop unfinished and fails the isDone() check below.
            for (int f = 0; f < 60 && !eased->isDone(); ++f) {
                frames(1);
                // On the last frame the time is taken as exactly 1, so that a rounding rest in the
                // elapsed time does not enter the expected value.
                const float t = eased->isDone() ? 1.0f : static_cast<float>(eased->getElapsed() / eased->getDuration());
                const float s = easeValue(curve, t);
                // Remembers whether the curve went at least 1% outside 0 to 1 on some frame.
                // Without this the row could pass having tested nothing beyond the plain range.
                leftTheRange = leftTheRange || s > 1.01f || s < -0.01f;
                ASSERT_NEAR(c.read(node), c.expected(s), c.tolerance) << "at t " << t;
            }
            EXPECT_TRUE(eased->isDone());
            EXPECT_TRUE(leftTheRange);
            // No tolerance at the end, not even for the rows that were allowed a difference of 1
            // on the way.
            EXPECT_EQ(c.read(node), c.expected(1));
        }
    }
}

// Runs an action and its reverse in one Sequence and expects the snapshot from before. Relative
// actions can do this because they undo a change and need no remembered start.
TEST_F(ActionKindsTest, ActionAndItsReverseReturnToTheStart) {
    using Factory = std::function<FiniteTimeAction*()>;
    struct Case {
        const char* name;
        Factory make;
    };
    const Case cases[] = {
        {"MoveBy", [] { return MoveBy::create(0.3f, {50, -20}); }},
        {"JumpBy", [] { return JumpBy::create(0.3f, {40, 10}, 25, 3); }},
        {"ScaleBy", [] { return ScaleBy::create(0.3f, 1.5f, 0.5f); }},
        {"RotateBy", [] { return RotateBy::create(0.3f, 270); }},
        {"TintBy", [] { return TintBy::create(0.3f, 50, -60, 10); }},
        {"FadeOut", [] { return FadeOut::create(0.3f); }},  // 200 -> 0 -> 255: see below
        {"Hide", [] { return Hide::create(); }},
        {"Sequence", [] { return Sequence::create(MoveBy::create(0.2f, {10, 0}), RotateBy::create(0.1f, 45)); }},
        {"Spawn uneven", [] { return Spawn::create(MoveBy::create(0.2f, {10, 0}), ScaleBy::create(0.4f, 2)); }},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.1f, {5, 5}), 3); }},
        {"EaseBackIn", [] { return EaseBackIn::create(MoveBy::create(0.3f, {0, 80})); }},
        {"EaseSineOut", [] { return EaseSineOut::create(RotateBy::create(0.3f, -90)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetNode();
        // The reverse of FadeOut ends on 255 whatever the opacity was before, so the start value
        // 200 could not come back; from 255 the round trip closes.
        if (std::string(c.name) == "FadeOut") node->setOpacity(255);
        const State before = state();
        FiniteTimeAction* forward = c.make();
        // Taken before either action runs, so the reverse is built from the action's own
        // parameters and not from a node it has already changed.
        FiniteTimeAction* backward = forward->reverse();
        ASSERT_NE(backward, nullptr);
        node->runAction(Sequence::create(forward, backward));
        // One second covers the longest row, the uneven Spawn, which takes 0.4 s each way.
        frames(60);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        expectSame(state(), before);
    }
}

// An absolute action knows its target but not where the node came from, so reverse() gives null
// and logs a warning.
TEST_F(ActionKindsTest, AbsoluteActionsHaveNoReverse) {
    setLogSink([](LogLevel, const char*, const std::string&) {});
    // The sink set above swallows the text, but the counter still rises, which is what the test
    // measures.
    const int before = warningCount();
    EXPECT_EQ(MoveTo::create(1, {})->reverse(), nullptr);
    EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1, 9)->reverse(), nullptr);
    // One member without a reverse is enough to leave the whole Sequence without one, although the
    // MoveBy could be reversed.
    EXPECT_EQ(Sequence::create(MoveBy::create(1, {}), TintTo::create(1, 1, 2, 3))->reverse(), nullptr);
    setLogSink(nullptr);
    // A lower bound: four refusals need at least four warnings, and a nested refusal may log more
    // than one.
    EXPECT_GE(warningCount() - before, 4);
}

TEST_F(ActionKindsTest, EndValuesOfEachKind) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        std::function<void(const State&)> check;
    };
    // Each row ends on a value worked out from resetNode(). In the clamping row red goes from 100
    // to 400 and is held at 255, green to -200 and is held at 0, and blue stays 100.
    const Case cases[] = {
        {"RotateTo goes the short way", [] { return RotateTo::create(0.5f, -20); },
         [](const State& s) { EXPECT_NEAR(s.rot, -20, 1e-4); }},
        {"ScaleTo", [] { return ScaleTo::create(0.5f, 0.25f, 3); },
         [](const State& s) { EXPECT_EQ(s.sx, 0.25f); EXPECT_EQ(s.sy, 3.0f); }},
        {"JumpTo lands", [] { return JumpTo::create(0.5f, {-7, 99}, 40, 2); },
         [](const State& s) { EXPECT_EQ(s.pos, Vec2(-7, 99)); }},
        {"FadeIn", [] { return FadeIn::create(0.5f); }, [](const State& s) { EXPECT_EQ(s.opacity, 255); }},
        {"TintTo", [] { return TintTo::create(0.5f, 1, 2, 250); },
         [](const State& s) { EXPECT_EQ(s.color, Color3B(1, 2, 250)); }},
        {"TintBy clamps", [] { return TintBy::create(0.5f, 300, -300, 0); },
         [](const State& s) { EXPECT_EQ(s.color, Color3B(255, 0, 100)); }},
        {"Place", [] { return Place::create({5, 6}); }, [](const State& s) { EXPECT_EQ(s.pos, Vec2(5, 6)); }},
        {"ToggleVisibility", [] { return ToggleVisibility::create(); },
         [](const State& s) { EXPECT_FALSE(s.visible); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetNode();
        node->runAction(c.make());
        // Matches the half second of the timed rows; the instant ones are done well before.
        frames(30);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        c.check(state());
    }
    // RotateTo from 30 to -20 passes through 5 (not through 200).
    resetNode();
    // Stopped half way on purpose of the check: 30 - 50 / 2 = 5. The table above sees the end
    // angle but not the path to it.
    node->runAction(RotateTo::create(1, -20));
    frames(30);
    EXPECT_NEAR(node->getRotation(), 5, 0.5f);
}

TEST_F(ActionKindsTest, JumpArcPeaksMidHop) {
    node->setPosition(0, 0);
    // With a single hop, half the time is the top of the arc, so y equals the full height. With
    // two hops the node would be back on the ground at this moment.
    node->runAction(JumpBy::create(1, {100, 0}, 50, 1));
    frames(30);
    EXPECT_NEAR(node->getPositionY(), 50, 0.01f);
    EXPECT_NEAR(node->getPositionX(), 50, 0.01f);
}

TEST_F(ActionKindsTest, SpawnAndRepeatFireInstantsExactlyOnce) {
    int spawnCalls = 0, repeatCalls = 0;
    // The call is finished at once while the delay keeps the Spawn running for 30 frames, in which
    // it must not fire again.
    node->runAction(Spawn::create(CallFunc::create([&] { ++spawnCalls; }), DelayTime::create(0.5f)));
    // Four rounds of 0.1 s end after 0.4 s; the rest of the 60 frames would bring a surplus fifth
    // call to light.
    node->runAction(Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++repeatCalls; })), 4));
    frames(60);
    EXPECT_EQ(spawnCalls, 1);
    EXPECT_EQ(repeatCalls, 4);
    int instantRepeat = 0;
    node->runAction(Repeat::create(CallFunc::create([&] { ++instantRepeat; }), 3));
    // Instants take no time, so the three rounds fit into a single frame.
    frames(1);
    EXPECT_EQ(instantRepeat, 3);
}

TEST_F(ActionKindsTest, MoveByStacksWithOtherMovement) {
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1, {100, 0}));
    node->runAction(MoveBy::create(1, {0, 100}));
    frames(30);
    // The jump of 1000 survives because MoveBy adds its progress to wherever the node is. Writing
    // start plus offset would pull x back to 100 instead of reaching 1100.
    node->setPositionX(node->getPositionX() + 1000);  // a drag in the middle
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 1100, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 100, 1e-3);
}

TEST_F(ActionKindsTest, TagsCountsAndStops) {
    // runAction() hands back the action it was given, so the tag can still be set once it is
    // running.
    Action* a = node->runAction(DelayTime::create(1));
    a->setTag(7);
    Action* b = node->runAction(DelayTime::create(1));
    b->setTag(7);
    node->runAction(DelayTime::create(1))->setTag(8);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3);
    EXPECT_EQ(node->getActionByTag(7), a);
    // Stops one match, the one started first, so `b` with the same tag stays;
    // stopAllActionsByTag() below takes the rest.
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), b);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    node->stopAllActionsByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    node->stopAction(node->getActionByTag(8));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getActionByTag(99), nullptr);
}

TEST_F(ActionKindsTest, CallbackRunsANewActionOnTheSameNode) {
    std::vector<std::string> log;
    node->setPosition(0, 0);
    node->runAction(Sequence::create(CallFunc::create([&] {
        log.push_back("first");
        // Stops the very Sequence whose callback is running, so its second call must not be
        // reached, while the action started on the next line must survive.
        node->stopAllActions();
        node->runAction(Sequence::create(MoveBy::create(0.5f, {60, 0}), CallFunc::create([&] { log.push_back("second"); })));
    }), CallFunc::create([&] { log.push_back("never"); })));
    frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(node->getPositionX(), 0);  // the newcomer starts next frame
    frames(30);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_NEAR(node->getPositionX(), 60, 1e-4);
}

TEST_F(ActionKindsTest, ActionsWaitForTheStageAndPauseWithTheirNode) {
    // Held by a Ref because no parent owns the node until it joins the scene.
    Ref<Node> offStage = Node::create();
    offStage->runAction(MoveBy::create(0.5f, {10, 0}));
    frames(60);
    EXPECT_EQ(offStage->getPositionX(), 0);
    // The 60 frames off stage did not count: from here the move still needs its full half second.
    scene->addChild(offStage.get());
    node->runAction(MoveBy::create(0.5f, {10, 0}));
    node->pause();
    frames(30);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_NEAR(offStage->getPositionX(), 10, 1e-4);
    node->resume();
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);
}

TEST_F(ActionKindsTest, RunningOneActionTwiceIsRefusedButCloneWorks) {
    Node* other = Node::create();
    scene->addChild(other);
    Action* move = MoveBy::create(0.5f, {10, 0});
    node->runAction(move);
    setLogSink([](LogLevel, const char*, const std::string&) {});
    const int before = warningCount();
    // Refused with null and a warning because the action already belongs to `node`; the final
    // checks show that the refusal did not disturb the run in progress.
    EXPECT_EQ(other->runAction(move), nullptr);
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    setLogSink(nullptr);
    EXPECT_EQ(warningCount() - before, 2);
    // A clone has a clock and a target of its own, so both nodes travel the full 10.
    other->runAction(move->clone());
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(other->getPositionX(), 10, 1e-4);
}

}  // namespace
