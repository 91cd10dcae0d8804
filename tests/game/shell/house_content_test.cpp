// The content check over every house: each house is built on the real pack
// and played through what it shows on its own (its opening dialogue and
// continuation; the closing dialogue of the home rooms that leave by one;
// every portrait of the family tree), and the engine must have recorded no
// missing file, node, animation, skin, slot or bone. A miss found here is
// fixed in the content, never in this test.
#include <string>

#include "game/shell/rooms_fixture.h"
#include "neighborhood/UI_jiapu.h"
#include "shell/HouseTable.h"

namespace {

using HouseContentTest = RoomsTest;

TEST_F(HouseContentTest, EveryHouseFindsEverythingItAsksFor) {
    for (int i = 0; i < kAllHouseCount; ++i) {
        const int house = kAllHouses[i];
        SCOPED_TRACE("house " + std::to_string(house));
        eng::clearMissingAssets();
        start(house);
        play.advance(2.0);
        if (auto* tree = dynamic_cast<UI_jiapu*>(activity())) {
            for (int k = 0; k < UI_jiapu::kPersonCount; ++k) {
                tapNode(tree->getPortrait(k));
                play.advance(0.6);
                play.tap({700, 150});
                play.advance(0.6);
            }
        }
        // The opening dialogue runs to its end (the longest takes 26 s).
        waitFor([] { return dialogue() == nullptr; }, 30.0);
        play.advance(1.0);
        if (house == 4 || house == 3 || house == 5) {
            waitFor([] { return router() && router()->isTouchEnabled; }, 6.0);
            tapNode(hud()->nextButton.get());
            waitFor([] { return dialogue() == nullptr; }, 30.0);
            play.advance(1.5);  // the next house is built too
        }
        EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
        eng::Director::getInstance()->reset();
    }
}

}  // namespace
