// The hosts' windows redraw only what changed and copy kept samples of
// stretched pictures; in the real rooms, frame after frame, that must give
// the bytes of drawing everything again.
#include <cstring>

#include "engine/render/renderer.h"
#include "rooms_fixture.h"

namespace {

class WindowReuseTest : public RoomsTest {};

TEST_F(WindowReuseTest, RoomsInTheDesktopWindowGiveTheBytesOfFullRedraws) {
    constexpr int kW = 720, kH = 1280;  // the desktop's default window: every picture stretched
    eng::test::PlayOptions options;
    options.winSize = eng::Size(kW, kH);
    play.start(options);
    int kept = 0, partial = 0;
    // Home intro, makeup table, family tree, balcony: breathing characters,
    // typing dialogues, swaying curtains over still backgrounds.
    for (const int house : {16, 3, 15, 10}) {
        SCOPED_TRACE("house " + std::to_string(house));
        start(house);
        eng::Renderer reusing(kW, kH), full(kW, kH);
        reusing.setReuseUnchanged(true);
        for (int frame = 0; frame < 40; ++frame) {
            play.advanceFrames(1);
            for (eng::Renderer* r : {&reusing, &full}) {
                r->beginFrame();
                r->clear(eng::Color4B(0, 0, 0, 255));
                eng::Director::getInstance()->drawScene(*r);
                r->endFrame();
            }
            ASSERT_EQ(std::memcmp(reusing.getPixels(), full.getPixels(), sizeof(uint32_t) * kW * kH), 0)
                << "frame " << frame;
            kept += reusing.getStats().keptSampleCopies;
            partial += reusing.getStats().pixelsRedrawn < int64_t{kW} * kH;
        }
        eng::Director::getInstance()->reset();
    }
    // The comparison means something only if both kinds of reuse happened.
    EXPECT_GT(kept, 100);
    EXPECT_GT(partial, 60);
}

}  // namespace
