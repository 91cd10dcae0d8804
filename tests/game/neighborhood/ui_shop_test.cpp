// The shop (house 8) in the room host on the real pack: the customers'
// walk, the requests, right and wrong items, the six sales and the close.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton_data.h"
#include "framework/SpineNode.h"
#include "game/neighborhood/minigame_fixture.h"
#include "neighborhood/UI_shop.h"

namespace {

// Plays the shop as a player would: wait for a customer's request, drag a shelf item onto her,
// then check the sale count, her mood, the friendship meter and the digit in the frame.
// waitForRequest has to come before give, which aims at the place where she stands at that moment.
// Each sale leads to the next request until the sixth closes the shop, and a customer leaves after
// two. The meter lives in the GameData singleton, not in the room, so tests that check it set it
// to 0 after starting the house.
class ShopTest : public MiniGameTest {
protected:
    void SetUp() override {
        MiniGameTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the house is started.
        if (HasFatalFailure()) return;
        start(8);
        ASSERT_NE(shop(), nullptr) << "house 8 is not the shop";
    }
    static UI_shop* shop() { return dynamic_cast<UI_shop*>(activity()); }
    static SpineNode* customer() { return shop()->getCustomer(); }
    // Gives an empty string between customers, so a wait can poll it while nobody is there.
    static std::string mood() { return customer() ? customer()->getCurrentAnimationName(0) : ""; }
    static eng::Node* bubblePart(size_t i) { return shop()->getBubble()->getChildren().at(i).get(); }
    static std::string frameDigit() { return pictureOf(shop()->getNumberFrame()->getChildByName("shuzi_shop")); }
    static eng::Vec2 onCustomer() {
        const eng::Size box = customer()->getBoundingBox().size;
        return customer()->convertToWorldSpace({box.width / 2, box.height / 2});
    }
    // Waits until a customer stands at her place and asks.
    bool waitForRequest() {
        // isRequesting turns true while she is still walking in. Waiting for her actions to end
        // and for the exact stand point keeps a drop from aiming at a moving target.
        return waitFor(
            [] {
                // Fetched again on each poll, since the node changes from one customer to the
                // next.
                SpineNode* c = customer();
                return shop()->isRequesting() && c && c->getNumberOfRunningActions() == 0 &&
                       c->getPosition() == shop()->getStandPoint();
            },
            6.0);
    }
    // Picks up shelf item k and moves it to `to`, then lifts the finger.
    void drag(int k, eng::Vec2 to) {
        eng::Node* item = UI_shop::getShelfItem(k);
        ASSERT_NE(item, nullptr) << "no shelf item " << k;
        play.touchDown(centre(item));
        play.advanceFrames(4);  // the item jumps into the finger
        play.touchMove(to);
        play.advanceFrames(1);
        play.touchUp(to);
        play.advanceFrames(1);
    }
    // Her position is worked out before the finger goes down, so she must already be standing
    // still.
    void give(int k) { drag(k, onCustomer()); }
    // A shelf item that is not the one asked for and can still be given.
    static int wrongItem() {
        // Takes the lowest number that qualifies. Items handed over earlier are hidden and are
        // passed over; 0 means none is left.
        for (int k = 1; k <= UI_shop::kItemCount; ++k)
            if (k != shop()->getRequest() && UI_shop::getShelfItem(k)->isVisible()) return k;
        return 0;
    }
    static int meter() { return GameData::getInstance()->getYoushanduCount(); }
};

TEST_F(ShopTest, TheFirstCustomerWalksInAndAsksTwoSecondsAfterEntering) {
    ASSERT_NE(shop()->getNumberFrame(), nullptr);
    EXPECT_EQ(shop()->getNumberFrame()->getParent(), shop()) << "the frame moves onto the shop layer";
    EXPECT_EQ(frameDigit(), "shuzi1_shop.png");
    EXPECT_FALSE(hud()->nextButton->isVisible());
    ASSERT_NE(customer(), nullptr);
    EXPECT_EQ(customer()->getParent()->getName(), "guke");
    // She starts at the height of her stand point, shifted sideways by kOffstage, so walking in
    // changes x alone.
    EXPECT_EQ(customer()->getPosition(), shop()->getStandPoint() + eng::Vec2(UI_shop::kOffstage, 0));
    EXPECT_EQ(shop()->getStandPoint(), eng::Vec2(430, 300 - 512));
    EXPECT_EQ(mood(), UI_shop::kIdle);

    // Checks on both sides of the 2 s mark: no request at 1.9 s, one at 2.1 s.
    play.advance(1.9);
    EXPECT_FALSE(shop()->isRequesting());
    EXPECT_FALSE(bubblePart(0)->isVisible());
    play.advance(0.2);
    EXPECT_TRUE(shop()->isRequesting());
    ASSERT_TRUE(waitForRequest());
    // Gives the bubble parts time to grow to full scale.
    play.advance(1.0);
    // The fourth part of the bubble carries the picture of the item asked for.
    EXPECT_EQ(pictureOf(bubblePart(3)), shop()->getRequestName() + ".png");
    EXPECT_EQ(shop()->getRequestName(), "_wupin" + std::to_string(shop()->getRequest()) + "_shop");
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(bubblePart(i)->getScale(), 1.0f, 1e-3) << i;
    // The frame no longer sits under the reader node and does not inherit its scale, so it has to
    // carry the same scale itself.
    EXPECT_NEAR(shop()->getNumberFrame()->getScale(), shop()->getReaderUINode()->getScale(), 1e-3);
    EXPECT_EQ(misses(), "");
}

TEST_F(ShopTest, ARightItemCheersHerAndRaisesTheMeterAWrongOneSaddensHer) {
    struct Case {
        bool right;
        const char* mood;
        int rise;
    };
    for (const Case& c : {Case{true, UI_shop::kHappy, 1}, Case{false, UI_shop::kSad, 0}}) {
        SCOPED_TRACE(c.right ? "right item" : "wrong item");
        // A fresh shop for each case, so the sale count and the digit start at their first values
        // again.
        start(8);
        GameData::getInstance()->setYoushanduCount(0);
        ASSERT_TRUE(waitForRequest());
        const int asked = shop()->getRequest();
        const int k = c.right ? asked : wrongItem();
        // Counted beforehand, because the check is on the difference this one sale makes.
        const int sounds = effectsPlayed(UI_shop::kSaleSound);
        give(k);
        EXPECT_EQ(shop()->getSold(), 1);
        EXPECT_EQ(mood(), c.mood);
        EXPECT_EQ(meter(), c.rise);
        EXPECT_EQ(effectsPlayed(UI_shop::kSaleSound), sounds + 1);
        // The digit is one ahead of the sales: 1 on entering, 2 after the first.
        EXPECT_EQ(frameDigit(), "shuzi2_shop.png");
        EXPECT_FALSE(shop()->isRequesting());
        EXPECT_EQ(router()->getDropIcon(), nullptr) << "the drag ends at once";
        // A dropped item that was not sold is back on its shelf within 0.4 s, so still being
        // hidden after 1 s means it was sold.
        play.advance(1.0);
        EXPECT_FALSE(UI_shop::getShelfItem(k)->isVisible()) << "a sold item stays off its shelf";
        EXPECT_TRUE(waitFor([] { return mood() == UI_shop::kIdle; }, 3.0)) << "back to waiting after the mood";
        // The second request, 2 s after the sale.
        ASSERT_TRUE(waitForRequest());
        EXPECT_NE(shop()->getRequest(), asked);
        // In the wrong-item case k differs from asked, and neither may be requested again: asked
        // has had its turn and k has left the shelf.
        EXPECT_NE(shop()->getRequest(), k);
    }
}

TEST_F(ShopTest, ItemsStayOnTheShelfWhileNoRequestShows) {
    play.advance(1.6);  // the pan is over, the first customer not yet in
    // Rules out locked input as the reason why nothing is picked up below.
    ASSERT_TRUE(router()->isTouchEnabled);
    play.touchDown(centre(UI_shop::getShelfItem(5)));
    play.advanceFrames(4);
    EXPECT_EQ(router()->getDropIcon(), nullptr);
    EXPECT_TRUE(UI_shop::getShelfItem(5)->isVisible());
    play.touchUp(centre(UI_shop::getShelfItem(5)));
}

TEST_F(ShopTest, AnItemDroppedAwayFromHerFliesBackAndCanBeGivenLater) {
    ASSERT_TRUE(waitForRequest());
    const int k = shop()->getRequest();
    drag(k, {200, 60});  // the floor by the shelf
    EXPECT_EQ(shop()->getSold(), 0);
    // Time for the flight back; the item can be picked up again only once it shows on the shelf.
    play.advance(0.4);
    EXPECT_TRUE(UI_shop::getShelfItem(k)->isVisible());
    EXPECT_TRUE(shop()->isRequesting());
    give(k);
    EXPECT_EQ(shop()->getSold(), 1);
    EXPECT_EQ(mood(), UI_shop::kHappy);
}

// Six sales with three customers; no item is asked for twice, and an item
// handed over (right or wrong) is never asked for again: it is gone from the
// shelf, so such a request could never be met.
TEST_F(ShopTest, SixSalesBringThreeCustomersAndEveryRequestCanBeMet) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "every item right" : "every item wrong");
        start(8);
        GameData::getInstance()->setYoushanduCount(0);
        // The two sets match when the items are right. In the wrong-item run they differ, and a
        // request must avoid both.
        std::set<int> asked, given;
        std::vector<std::string> customers;
        for (int sale = 1; sale <= UI_shop::kSaleCount; ++sale) {
            ASSERT_TRUE(waitForRequest()) << "request " << sale;
            const int request = shop()->getRequest();
            // insert reports false in second when the number is already in the set, which would be
            // a repeated request.
            EXPECT_TRUE(asked.insert(request).second) << "item " << request << " asked for twice";
            EXPECT_FALSE(given.count(request)) << "item " << request << " was handed over already";
            EXPECT_TRUE(UI_shop::getShelfItem(request)->isVisible());
            // Noted for each sale, so a customer who buys twice appears twice in the list.
            customers.push_back(customer()->getSkeletonData() ? customer()->getSkeletonData()->getName() : "");
            const int k = right ? request : wrongItem();
            given.insert(k);
            give(k);
            EXPECT_EQ(shop()->getSold(), sale);
        }
        EXPECT_EQ(customers, (std::vector<std::string>{"Zidov_shangdian", "Zidov_shangdian", "Rorez", "Rorez", "Rozoz",
                                                       "Rozoz"}));
        EXPECT_EQ(meter(), right ? UI_shop::kSaleCount : 0);
        // Six sales leave the digit at 7, one ahead as before.
        EXPECT_EQ(frameDigit(), "shuzi7_shop.png");
        EXPECT_FALSE(shop()->isRequesting());
        play.advance(1.1);
        EXPECT_FLOAT_EQ(shop()->getNumberFrame()->getScale(), 0.0f);
        // 2.1 s after the last sale, past the time when another request would have come.
        play.advance(1.0);
        EXPECT_TRUE(hud()->nextButton->isVisible()) << "the next arrow returns";
        EXPECT_EQ(customer(), nullptr) << "the last customer has left";
        EXPECT_FALSE(shop()->isRequesting());
        EXPECT_EQ(shop()->getCustomers(), UI_shop::kCustomerCount);
    }
}

TEST_F(ShopTest, AfterHerSecondSaleSheLeavesAndTheNextCustomerComes) {
    for (int sale = 1; sale <= 2; ++sale) {
        ASSERT_TRUE(waitForRequest());
        give(shop()->getRequest());
    }
    SpineNode* first = customer();
    // The weak reference turns null when the node is destroyed. The raw pointer may be used only
    // until she has walked out.
    eng::WeakRef<SpineNode> gone(first);
    play.advance(0.9);
    EXPECT_EQ(first->getPosition(), shop()->getStandPoint()) << "she waits a second";
    play.advance(0.6);  // walked out, and gone
    EXPECT_EQ(gone.get(), nullptr);
    // Pins the change of customers in time after the second sale: still standing at 0.9 s,
    // destroyed by 1.5 s, the next one waiting offstage at 1.6 s.
    play.advance(0.1);  // 1.6 s: Rorez is there, out of sight
    ASSERT_NE(customer(), nullptr);
    // The stand point belongs to the customer: the first one stood at (430, -212), this one at
    // (520, -372).
    EXPECT_EQ(shop()->getStandPoint(), eng::Vec2(520, 140 - 512));
    EXPECT_EQ(customer()->getPosition(), shop()->getStandPoint() + eng::Vec2(UI_shop::kOffstage, 0));
    EXPECT_FALSE(shop()->isRequesting());
    // Brings the time since the sale to 2.1 s, just past the usual 2 s before a request.
    play.advance(0.5);
    EXPECT_TRUE(shop()->isRequesting()) << "she asks as she walks in";
    ASSERT_TRUE(waitForRequest());
    EXPECT_EQ(frameDigit(), "shuzi3_shop.png");
}

// 0 stands for "not an item". Numbers 1 to 20 count, a leading underscore is accepted, and the
// name has to end right after _shop, so wupin7_shopx gives 0.
TEST(ShopItemNumber, ReadsTheNumberOfShelfAndRequestNames) {
    EXPECT_EQ(UI_shop::itemNumber("wupin7_shop"), 7);
    EXPECT_EQ(UI_shop::itemNumber("_wupin20_shop"), 20);
    EXPECT_EQ(UI_shop::itemNumber("wupin21_shop"), 0);
    EXPECT_EQ(UI_shop::itemNumber("wupin0_shop"), 0);
    EXPECT_EQ(UI_shop::itemNumber("wupin7_shopx"), 0);
    EXPECT_EQ(UI_shop::itemNumber("wupin"), 0);
    EXPECT_EQ(UI_shop::itemNumber("shuzikuang"), 0);
}

}  // namespace
