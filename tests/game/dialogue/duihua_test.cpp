// The dialogue player: the script table against the layouts, the line
// timers, taps and the skip button, the voices, the end with its rise of
// the meter, and the continuations, including the ones that must be dropped
// because the player has moved on.
#include <functional>
#include <string>
#include <vector>

#include "dialogue/DuihuaScript.h"
#include "engine/render/sprite.h"
#include "framework/GameReaderManager.h"
#include "game/shell/rooms_fixture.h"
#include "neighborhood/StandInRoom.h"
#include "neighborhood/UI_qiuqian.h"
#include "neighborhood/UI_jiapu.h"
#include "neighborhood/UI_pintu.h"

namespace {

// Most checks here are about time. A test notes the virtual time when the dialogue opens and looks
// a little before and a little after each expected moment, so a timer that fires early fails as
// surely as one that fires late.
class DuihuaTest : public RoomsTest {
protected:
    // A room host in the stand-in shop (no dialogue of its own, no
    // continuation) with `script` opened on its activity.
    UI_duihua* openInShop(int script) {
        start(8);
        play.advance(0.1);
        return UI_duihua::createDuihuaNode(activity(), script);
    }
    // Advances in frames until `seconds` after `from` (virtual time).
    void until(double from, double seconds) { play.advance(from + seconds - play.getTime()); }
    // Leaves out the three interface sounds and keeps the rest in playing order. Another effect
    // played by the room would count as a voice, so the exact lists below also depend on a quiet
    // room.
    std::vector<std::string> voicesPlayed() const {
        std::vector<std::string> v;
        for (const std::string& f : env.playedEffects())
            if (f != "buttonup.mp3" && f != "UIIn.mp3" && f != "UIOut.mp3") v.push_back(f);
        return v;
    }
    // The bubble of the current line: the only one fully grown and shown.
    static std::string shownBubble(UI_duihua* d) {
        eng::Node* layout = d->getLayoutNode();
        // Bubbles sit one level down, inside containers whose names hold "shuo". The first visible
        // one at nearly full scale wins, and an empty string means none has grown yet.
        for (const eng::Ref<eng::Node>& c : layout->getChildren()) {
            if (c->getName().find("shuo") == std::string::npos) continue;
            for (const eng::Ref<eng::Node>& b : c->getChildren())
                if (b->isVisible() && b->getScale() > 0.99f) return b->getName();
        }
        return "";
    }
};

TEST_F(DuihuaTest, EveryScriptsNamesAreInItsLayoutAndEveryVoiceInThePack) {
    for (int script = 0; script < kDuihuaScriptCount; ++script) {
        const DuihuaScriptDef* def = findDuihuaScript(script);
        ASSERT_NE(def, nullptr);
        eng::Node* layout = GameReaderManager::getNodeReaderFile(def->layout, "bottom", 2);
        // The draw changes which bubble and voice some lines use, so all three draws are resolved
        // instead of leaving the choice to chance.
        for (int draw = 1; draw <= 3; ++draw) {
            for (const DuihuaLine& line : resolveDuihuaLines(script, draw)) {
                SCOPED_TRACE("script " + std::to_string(script) + " bubble " + line.bubble);
                EXPECT_NE(layout->getChildByName(line.figure), nullptr) << line.figure;
                eng::Node* container = layout->getChildByName(line.container);
                // Fatal, unlike the check of the figure, because the next line looks inside the
                // container.
                ASSERT_NE(container, nullptr) << line.container;
                EXPECT_NE(container->getChildByName(line.bubble), nullptr);
                // An empty voice is allowed: the line then starts no clip of its own.
                if (!line.voice.empty()) {
                    EXPECT_TRUE(eng::FileUtils::isFileExist(line.voice)) << line.voice;
                }
            }
        }
        EXPECT_NE(layout->getChildByName("dikuang_wanju_lin3"), nullptr) << def->layout;
    }
    // Catches misses recorded while the layouts were loaded, which the name checks above would not
    // notice.
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

TEST_F(DuihuaTest, TheDrawPicksTheBubbleAndTheVoiceOfItsLine) {
    struct Case {
        int script;
        int draw;
        // Counts from zero, so 4 means the fifth line, while the remarks in the table and the test
        // names count lines from one.
        int line;
        const char* bubble;
        const char* voice;
    };
    // The clip number does not follow the draw: in script 4, draw 2 plays makeup_rorez4 and draw 3
    // plays makeup_rorez3. The pairs must therefore be listed and cannot be computed.
    const Case cases[] = {
        {0, 1, 1, "chrisshuo1_1_chushi", "menlang_Rozoz1.mp3"},
        {0, 3, 1, "chrisshuo1_3_chushi", "menlang_Rozoz3.mp3"},
        {4, 1, 2, "alinashuo2_1_duihua_makeup", "makeup_rorez2.mp3"},
        {4, 2, 2, "alinashuo2_2_duihua_makeup", "makeup_rorez4.mp3"},
        {4, 3, 2, "alinashuo2_3_duihua_makeup", "makeup_rorez3.mp3"},
        {5, 2, 3, "sandyshuo2_duihua_dressup", "dressup_rozoz1.mp3"},  // Rozoz's line in her container
        {0, 2, 4, "chrisshuo2_2_chushi", ""},                            // line 4's clip goes on
    };
    for (const Case& c : cases) {
        std::vector<DuihuaLine> lines = resolveDuihuaLines(c.script, c.draw);
        ASSERT_LT(static_cast<size_t>(c.line), lines.size());
        EXPECT_EQ(lines[c.line].bubble, c.bubble);
        EXPECT_EQ(lines[c.line].voice, c.voice) << c.bubble;
    }
    EXPECT_EQ(resolveDuihuaLines(5, 1)[3].container, "sandyshuo");
    EXPECT_TRUE(duihuaScriptHasDraw(0));
    EXPECT_FALSE(duihuaScriptHasDraw(8));

    // In play the drawn bubble and voice go together.
    UI_duihua* d = openInShop(4);
    ASSERT_NE(d, nullptr);
    const double t0 = play.getTime();
    const int draw = d->getDraw();
    // The range is checked fatally because draw - 1 indexes the array of voices below.
    ASSERT_GE(draw, 1);
    ASSERT_LE(draw, 3);
    // The first two lines last 4 and 5 s, so index 2 starts at 9 s. Its bubble takes 1 s to grow,
    // and at 10.1 s it is full size and the voice has already started.
    until(t0, 4 + 5 + 1.1);  // line 3 has grown
    EXPECT_EQ(shownBubble(d), "alinashuo2_" + std::to_string(draw) + "_duihua_makeup");
    const char* voices[] = {"makeup_rorez2.mp3", "makeup_rorez4.mp3", "makeup_rorez3.mp3"};
    EXPECT_EQ(voicesPlayed().back(), voices[draw - 1]);
}

TEST_F(DuihuaTest, Script8RunsOnItsTimersRaisesTheMeterAndLeadsIntoTheSwing) {
    start(11);
    // This room opens its dialogue by itself, so the test waits for it and counts time from the
    // moment it is seen.
    ASSERT_TRUE(waitFor([] { return dialogue() != nullptr; }, 2.0));
    UI_duihua* d = dialogue();
    const double t0 = play.getTime();
    // The layer removes itself later in this test. The weak reference can be asked after that,
    // when d no longer points to anything.
    eng::WeakRef<UI_duihua> weak(d);
    // The rise is measured against the value at the start, so the meter's opening value does not
    // matter.
    const int before = GameData::getInstance()->getYoushanduCount();
    struct Mark {
        double at;
        int line;
        size_t voices;
    };
    // Lines start at 0, 4 and 7 s; each voice half a second in.
    const Mark marks[] = {{0.4, 0, 0}, {0.6, 0, 1}, {3.9, 0, 1}, {4.1, 1, 1}, {4.6, 1, 2}, {7.1, 2, 2}, {7.6, 2, 3}};
    // For example, at 4.1 s the second line is current but still one voice has played, because its
    // clip starts at 4.5 s; at 4.6 s there are two.
    for (const Mark& m : marks) {
        until(t0, m.at);
        EXPECT_EQ(d->getLineIndex(), m.line) << m.at;
        EXPECT_EQ(voicesPlayed().size(), m.voices) << m.at;
    }
    EXPECT_EQ(voicesPlayed(), (std::vector<std::string>{"qiuqian_zidov1.mp3", "qiuqian_vadud1.mp3", "qiuqian_zidov2.mp3"}));
    // The last line starts at 7 s and lasts 2 s, so the end falls at 9 s, between these two looks.
    until(t0, 8.95);
    EXPECT_FALSE(d->isFinished());
    until(t0, 9.05);
    EXPECT_TRUE(d->isFinished());
    EXPECT_EQ(GameData::getInstance()->getYoushanduCount(), before + 2);
    // The continuation, qiuqianStart(true), brings in the blow hint.
    auto* room = dynamic_cast<UI_qiuqian*>(activity());
    ASSERT_NE(room, nullptr);
    eng::Node* hint = room->getControlsNode()->getChildByName(UI_qiuqian::kHint);
    ASSERT_NE(hint, nullptr);
    // The continuation comes 0.5 s after the end, at 9.5 s, so the hint must be hidden just before
    // and visible just after.
    until(t0, 9.45);
    EXPECT_FALSE(hint->isVisible());
    until(t0, 9.55);
    EXPECT_TRUE(hint->isVisible());
    // The layer outlives its own continuation by half a second and goes at 10 s.
    until(t0, 9.95);
    EXPECT_NE(weak.get(), nullptr);
    until(t0, 10.05);
    EXPECT_EQ(weak.get(), nullptr) << "the layer removes itself 1 s after the end";
    EXPECT_EQ(activity()->getChildByTag(UI_duihua::kTag), nullptr);
}

TEST_F(DuihuaTest, ATapAdvancesOnlyOnceTheBubbleHasGrownAndRestartsTheTimers) {
    UI_duihua* d = openInShop(1);  // 2, 4, 2, 4 s
    const double t0 = play.getTime();
    // The bubble needs 1 s to grow, so a tap at 0.8 s must be ignored.
    until(t0, 0.8);
    play.tap({384, 600});
    EXPECT_EQ(d->getLineIndex(), 0) << "the bubble is still growing";
    until(t0, 1.2);
    ASSERT_TRUE(d->isBubbleShown());
    play.tap({384, 600});
    EXPECT_EQ(d->getLineIndex(), 1) << "the next line at once";
    EXPECT_FALSE(d->isBubbleShown());
    // Had the old timer survived, it would fire about 0.8 s from here and the index would be 2
    // long before the check at 3.9 s.
    const double t1 = play.getTime();
    // The old timer (line 2 at 2 s) is gone; line 2 now lasts its 4 s.
    until(t1, 3.9);
    EXPECT_EQ(d->getLineIndex(), 1);
    until(t1, 4.1);
    EXPECT_EQ(d->getLineIndex(), 2);
    // The third line starts 4 s after the tap and its voice half a second later. The first voice
    // had already begun at 0.5 s, before the tap, so all three are in the list.
    until(t1, 4.6);
    EXPECT_EQ(voicesPlayed(), (std::vector<std::string>{"yangtai_vodov1.mp3", "yangtai_zidov1.mp3", "yangtai_vodov2.mp3"}));
}

// Script 2's middle line lasts one second, as long as its bubble's grow: the
// grow ends in the frame the last line starts and must not mark the last
// line's bubble as shown.
TEST_F(DuihuaTest, AOneSecondLinesBubbleDoesNotLetTheNextLineBeSkipped) {
    UI_duihua* d = openInShop(2);  // 4, 1, 3 s
    eng::WeakRef<UI_duihua> weak(d);
    const double t0 = play.getTime();
    // The lines last 4 and 1 s, so the last one starts at 5 s, the same moment the middle bubble's
    // grow ends.
    until(t0, 5.1);
    ASSERT_EQ(d->getLineIndex(), 2);
    EXPECT_FALSE(d->isBubbleShown()) << "the last line's bubble is still waiting";
    // At 5.4 s the last line's voice, due at 5.5 s, has not begun. A tap accepted here would end
    // the dialogue without it.
    until(t0, 5.4);
    play.tap({384, 600});
    EXPECT_EQ(d->getLineIndex(), 2);
    EXPECT_FALSE(d->isFinished()) << "Rozoz's last line was cut";
    // One second after the last line's start its own grow is over, and now the bubble counts as
    // shown.
    until(t0, 6.1);
    EXPECT_TRUE(d->isBubbleShown());
    EXPECT_EQ(voicesPlayed(), (std::vector<std::string>{"spa_Rozoz1.mp3", "spa_zidov1.mp3", "spa_Rozoz2.mp3"}));
}

TEST_F(DuihuaTest, Script0SharesLine4sClipWithLine5) {
    UI_duihua* d = openInShop(0);
    const double t0 = play.getTime();
    until(t0, 26.5);
    EXPECT_TRUE(d->isFinished());
    // The second clip depends on the draw: a draw of 3 gives menlang_Rozoz3.mp3. The name is built
    // from the dialogue's own draw, so the test holds for whichever one came up.
    const std::string rozoz = "menlang_Rozoz" + std::to_string(d->getDraw()) + ".mp3";
    // The line at index 4 has no clip, so menlang_zidov3 follows menlang_Rozoz4 directly and
    // nothing is played twice.
    EXPECT_EQ(voicesPlayed(), (std::vector<std::string>{"menlang_zidov1.mp3", rozoz, "menlang_zidov2.mp3",
                                                        "menlang_Rozoz4.mp3", "menlang_zidov3.mp3"}));
}

TEST_F(DuihuaTest, TheSkipButtonEndsAtOnceWithTheHeartFromTheSpeakerAndTheIntroMovesOn) {
    start(16);
    ASSERT_TRUE(waitFor([] { return dialogue() != nullptr; }, 2.0));
    UI_duihua* d = dialogue();
    const int before = GameData::getInstance()->getYoushanduCount();
    tapNode(d->getSkipButton());
    EXPECT_TRUE(d->isFinished());
    // Skipping earns the same rise of 2 as hearing script 8 through to its end.
    EXPECT_EQ(GameData::getInstance()->getYoushanduCount(), before + 2);
    // The heart starts at the first speaker.
    eng::Node* speaker = d->getLayoutNode()->getChildByName("zidov1_chushi");
    // The speaker's position is relative to the layout, while the heart is a child of the HUD.
    // Going through world space makes the two comparable.
    eng::Vec2 from = hud()->convertToNodeSpace(d->getLayoutNode()->convertToWorldSpace(speaker->getPosition()));
    eng::Node* heart = nullptr;
    for (const eng::Ref<eng::Node>& c : hud()->getChildren())
        if (pictureOf(c.get()) == "dangeyoushandu_zidov.png") heart = c.get();
    ASSERT_NE(heart, nullptr);
    // The tap has just been handled, so the heart is still close to where it started; half a unit
    // allows for rounding.
    EXPECT_NEAR(heart->getPositionX(), from.x, 0.5f);
    // The bubble that was still growing does not start its voice.
    play.advance(0.45);
    EXPECT_TRUE(voicesPlayed().empty());
    EXPECT_FALSE(host()->isSwitching);
    play.advance(0.1);
    EXPECT_TRUE(host()->isSwitching) << "the continuation runs 0.5 s after the end";
    // The house index already names the new room while the switch is still running; the activity
    // follows once it is done.
    EXPECT_EQ(GameScene::_houseIndex, 15);
    play.advance(0.6);
    EXPECT_FALSE(host()->isSwitching);
    EXPECT_NE(dynamic_cast<UI_jiapu*>(activity()), nullptr);
}

TEST_F(DuihuaTest, Script11IsOneLineThenThePuzzleSpins) {
    start(9);
    play.advance(0.1);
    auto* puzzle = dynamic_cast<UI_pintu*>(activity());
    ASSERT_NE(puzzle, nullptr);
    UI_duihua* d = UI_duihua::createDuihuaNode(activity(), 11);
    const double t0 = play.getTime();
    until(t0, 5.9);
    // The single line lasts 6 s, so the dialogue is open at 5.9 s and finished at 6.05 s.
    EXPECT_FALSE(d->isFinished());
    until(t0, 6.05);
    EXPECT_TRUE(d->isFinished());
    EXPECT_FALSE(puzzle->isSpinEnabled());
    // The end at 6 s plus the half second before the continuation gives 6.5 s, just passed here.
    until(t0, 6.6);
    EXPECT_TRUE(puzzle->isSpinEnabled()) << "the continuation calls rotationStart";
}

TEST_F(DuihuaTest, TheContinuationIsDroppedWhenThePlayerHasMovedOn) {
    struct Case {
        const char* what;
        // Has to act within the half second after the end; later the continuation would already
        // have run.
        std::function<void()> meanwhile;  // between the end and the continuation
        int expectHouse;
    };
    // The first case is the control: left alone, the continuation leads to house 3. The other two
    // end in 15 and 4, so a 3 there would mean the stale continuation still ran.
    const Case cases[] = {
        {"nothing happens", [] {}, 3},
        {"the back key to the family tree",
         [this] {
             enableTouches();
             play.pressBack();
         },
         15},
        {"a reload of the spa", [] { UpdateLayer::setLoading(4, 0); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again in each round, since the instance that holds the flag is discarded at the end
        // of the loop.
        GameData::getInstance()->setIsMaskDuihua(true);
        start(4);
        play.advance(0.1);
        UI_duihua* d = UI_duihua::createDuihuaNode(activity(), 3);  // the spa's closing dialogue
        // Script 3 lasts 3 + 5 = 8 s, so 9 s leaves a margin. The wait stops as soon as the end is
        // seen, which leaves time for the interruption.
        ASSERT_TRUE(waitFor([d] { return d->isFinished(); }, 9.0));
        c.meanwhile();
        play.advance(2.0);
        EXPECT_EQ(GameScene::_houseIndex, c.expectHouse);
        EXPECT_FALSE(host()->isSwitching);
        // Clears the stage and the saved state so that the next case starts from a fresh room.
        eng::Director::getInstance()->reset();
        GameData::discardInstance();
    }
}

TEST_F(DuihuaTest, TheContinuationIsDroppedWhenASwitchWasUnderWayAtTheEnd) {
    GameData::getInstance()->setIsMaskDuihua(true);
    start(4);
    play.advance(0.1);
    UI_duihua* d = UI_duihua::createDuihuaNode(activity(), 3);
    play.advance(7.9);  // 3 + 5 s: the end is near
    ASSERT_FALSE(d->isFinished());
    UpdateLayer::setLoading(15, 0);  // the cover comes next frame, the room goes 0.2 s later
    // Carries the clock past the 8 s mark but stops short of the 0.2 s at which the old room goes,
    // so the dialogue ends while the switch is under way.
    play.advance(0.15);
    ASSERT_TRUE(d->isFinished());
    play.advance(2.0);
    // House 3, where this script's continuation leads, would show here if it had overridden the
    // switch.
    EXPECT_EQ(GameScene::_houseIndex, 15);
}

TEST_F(DuihuaTest, ItTakesEveryTouchAndIsTheCurrentLayerWhileItRuns) {
    UI_duihua* d = openInShop(9);
    enableTouches();
    play.advanceFrames(1);
    EXPECT_EQ(GameMediator::instance.get(), d);
    tapNode(hud()->menuToggle.get());
    EXPECT_FALSE(hud()->isUnfolded()) << "the HUD is not reached through a dialogue";
    // Waits for the layer to remove itself, not just for the end, because it goes on taking
    // touches until it is gone.
    ASSERT_TRUE(waitFor([] { return dialogue() == nullptr; }, 12.0));
    EXPECT_EQ(GameMediator::instance.get(), nullptr);
    // The same tap as before now works, which shows that the dialogue was what held the first one
    // back.
    tapNode(hud()->menuToggle.get());
    EXPECT_TRUE(hud()->isUnfolded());
}

TEST_F(DuihuaTest, BadOpeningsAreRefusedWithAWarning) {
    start(8);
    // The counter is a running total, so the test compares the difference: one warning for each of
    // the three refusals.
    const int warnings = eng::warningCount();
    EXPECT_EQ(UI_duihua::createDuihuaNode(nullptr, 0), nullptr);
    // Script 11 is used above and 12 is refused, so this is the first number past the end of the
    // table.
    EXPECT_EQ(UI_duihua::createDuihuaNode(activity(), 12), nullptr);
    EXPECT_EQ(UI_duihua::createDuihuaNode(activity(), -1), nullptr);
    EXPECT_EQ(eng::warningCount(), warnings + 3);
    // A refused opening must leave nothing behind on the activity, not even an empty layer that
    // would swallow touches.
    EXPECT_EQ(activity()->getChildByTag(UI_duihua::kTag), nullptr);
    EXPECT_TRUE(resolveDuihuaLines(12, 1).empty());
}

}  // namespace
