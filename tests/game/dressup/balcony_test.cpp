// The balcony (house 10) in the room host on the real pack: the bar after
// dialogue 1, the four lists, an item re-skinning its slots with stars and
// the grey flash.
#include <gtest/gtest.h>

#include <string>

#include "dressup/ListMediator.h"
#include "dressup/UI_yangtai.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"
#include "framework/SpineNode.h"
#include "game/neighborhood/minigame_fixture.h"

namespace {

// Fixture that opens house 10 before each test. Its helpers look up the room, bar, vase and list
// afresh on each call, so no pointer goes stale. They count on the ASSERT in SetUp for a live
// room: gtest skips the test body after a fatal failure there.
class BalconyTest : public MiniGameTest {
protected:
    void SetUp() override {
        MiniGameTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked before the house is started.
        if (HasFatalFailure()) return;
        start(10);
        ASSERT_NE(room(), nullptr) << "house 10 is not the balcony";
    }
    static UI_yangtai* room() { return dynamic_cast<UI_yangtai*>(activity()); }
    static eng::Node* button(int i) { return room()->getBar()->getChildByName(room()->buttonNames.at(static_cast<size_t>(i))); }
    // Gives an empty name both for an unknown slot and for a slot with no attachment, so a wrong
    // slot fails the comparison instead of crashing.
    static std::string regionOn(const std::string& slot) {
        eng::Slot* s = room()->getVase()->getSkeleton()->findSlot(slot);
        return s && s->getAttachment() ? s->getAttachment()->getRegionName() : "";
    }
    static ListMediator* list() {
        eng::Node* area = room()->listArea.get();
        return area ? dynamic_cast<ListMediator*>(area->getChildByTag(100)) : nullptr;
    }
    // Opens category `c` and waits until its list is ready.
    void open(int c) {
        play.tap(centre(button(c)));
        // A timeout leaves only open(); the calling test carries on, so it must check list()
        // itself before using it.
        ASSERT_TRUE(waitFor([] { return room()->listReady; }, 2.0)) << "list " << c;
    }
    void pick(int num) { room()->onListClick(nullptr, num); }
    // Stars are recognised by having no name. Other unnamed children would count too, so compare
    // two readings rather than trusting one.
    int stars() const {
        int n = 0;
        for (const eng::Ref<eng::Node>& c : room()->getVase()->getChildren()) n += c->getName().empty() ? 1 : 0;
        return n;
    }
};

TEST_F(BalconyTest, TheBarShowsWhenTheDialogueEndsAndItsButtonsFlyToRest) {
    EXPECT_EQ(UI_yangtai::yangtaiInstance.get(), room());
    EXPECT_FALSE(room()->getBar()->isVisible());
    EXPECT_EQ(regionOn("huaping1_yangtai_lin2"), "hua1_huaping1_yangtai_lin2");
    skipDialogue();
    play.advance(3.0);
    ASSERT_TRUE(room()->getBar()->isVisible());
    for (int i = 0; i < UI_yangtai::kCategoryCount; ++i) {
        EXPECT_TRUE(button(i)->isVisible()) << i;
        EXPECT_FLOAT_EQ(button(i)->getPositionY(), room()->homePosition.y) << i;
    }
    // A chosen button rises; shown again, every button rests.
    open(UI_yangtai::kFlowers);
    play.advance(0.6);
    EXPECT_FLOAT_EQ(button(1)->getPositionY(), room()->pressedPosition.y);
    room()->funcButtonShow();
    play.advance(3.0);
    EXPECT_FLOAT_EQ(button(1)->getPositionY(), room()->homePosition.y);
}

TEST_F(BalconyTest, EachListHasItsItemsAndAnItemReskinsItsSlots) {
    skipDialogue();
    play.advance(3.0);
    const int counts[] = {6, 4, 6, 4};
    for (int c = 0; c < UI_yangtai::kCategoryCount; ++c) {
        if (c > 0) {
            play.tap({100, 600});  // off the rack: it slides out
            play.advance(0.5);
        }
        open(c);
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(static_cast<int>(list()->icons.size()), counts[c]) << c;
    }
    play.tap({100, 600});
    play.advance(0.5);
    open(UI_yangtai::kFlowers);
    // Item numbers start at 0 and region prefixes at 1, so item 2 gives "hua3_". Every flower slot
    // gets the same region, whatever the slot's own name.
    pick(2);
    for (const std::string& slot : room()->flowerSlots) EXPECT_EQ(regionOn(slot), "hua3_hua1_1_yangtai_lin2") << slot;
    EXPECT_EQ(regionOn("huaping1_yangtai_lin2"), "hua1_huaping1_yangtai_lin2");  // the vase stays
}

TEST_F(BalconyTest, ATapScattersTenStarsThatGoAndFlashesItsSlotsGrey) {
    skipDialogue();
    play.advance(3.0);
    open(UI_yangtai::kVases);
    const int before = stars();
    pick(4);
    EXPECT_EQ(stars() - before, UI_yangtai::kStarCount);
    // The region is the prefix plus the slot name; this slot starts with an underscore, hence the
    // double one.
    EXPECT_EQ(regionOn("_huaping1_yangtai_lin2"), "hua5__huaping1_yangtai_lin2");
    // No time has passed since pick(), so the grey must be set at once: 166 / 255 is about 0.651.
    EXPECT_NEAR(room()->getVase()->getSlotColor("huaping1_yangtai_lin2").r, 166.0f / 255.0f, 1e-4);
    play.advance(1.0);
    EXPECT_FLOAT_EQ(room()->getVase()->getSlotColor("huaping1_yangtai_lin2").r, 1.0f);
    // Together with the second above, 4.1 seconds after the pick.
    play.advance(3.1);
    EXPECT_EQ(stars(), before);
}

}  // namespace
