// The mini-games on the real content pack, inside the real room host: the
// house is built as the player gets there (background, overlay, HUD,
// activity, its dialogue). The rooms' names are the pack's, so these tests
// also catch a pack whose geometry no longer fits the code.
#pragma once

#include <string>

#include "engine/particles/particle_system.h"
#include "game/shell/rooms_fixture.h"

// The rooms' fixture (pack on the search path, room host, waits and looks)
// plus what the mini-games need on top.
class MiniGameTest : public RoomsTest {
protected:
    void start(int house) { RoomsTest::start(house); }
    // Taps the dialogue's skip button and waits until the dialogue has gone
    // and its continuation has run.
    void skipDialogue() {
        play.advanceFrames(1);
        UI_duihua* d = dialogue();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->getSkipButton(), nullptr);
        play.tap(eng::test::PlayHarness::worldCenter(d->getSkipButton()));
        ASSERT_TRUE(waitFor([] { return dialogue() == nullptr; }, 2.0)) << "the dialogue did not go";
        play.advance(0.1);
    }
    static int dialogueCount() {
        int n = 0;
        if (eng::Node* room = activity())
            for (const eng::Ref<eng::Node>& c : room->getChildren()) n += c->getTag() == UI_duihua::kTag ? 1 : 0;
        return n;
    }
    // Particle systems from `file` among the children of `parent`.
    static int particlesFrom(eng::Node* parent, const std::string& file) {
        int n = 0;
        if (parent)
            for (const eng::Ref<eng::Node>& c : parent->getChildren()) {
                auto* p = dynamic_cast<eng::ParticleSystem*>(c.get());
                n += p && p->getFileName() == file ? 1 : 0;
            }
        return n;
    }
    static eng::Vec2 centre(const eng::Node* n) { return eng::test::PlayHarness::worldCenter(n); }
};
