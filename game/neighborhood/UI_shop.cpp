/*
 * Runs the shop as a chain of delayed steps on the layer: onRun resets the counters and schedules
 * the first entrance, showing the bubble opens a request, and a drag that reaches the customer
 * ends it as a sale. Each sale goes through setBuyCount, which compares sold with customers to
 * choose between waiting, sending in the next customer and closing. The flag requesting gates both
 * picking up and selling, while used_ keeps items out of later draws. initSkeleton must have
 * counted a customer before setBuyCount runs. Shelf, bubble and HUD nodes are looked up on demand
 * and may be null.
 */
#include "neighborhood/UI_shop.h"

#include <cstdio>
#include <iterator>

#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/sprite.h"
#include "engine/skeleton/animation_state.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "platform/GamePlatform.h"
#include "shell/GameBGLayer.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"

eng::WeakRef<UI_shop> UI_shop::shopInstance;

namespace {

// The customers in order, and where each stands (layout coordinates, y from
// the canvas's middle: the frame of the layout's "guke").
struct CustomerDef {
    const char* skeleton;
    eng::Vec2 stand;
};
const CustomerDef kCustomers[UI_shop::kCustomerCount] = {
    {"Zidov_shangdian", {430, 300 - 512}},
    {"Rorez", {520, 140 - 512}},
    {"Rozoz", {550, 150 - 512}},
};

constexpr float kWalk = 0.5f;           // walking in or out
constexpr float kFirstCustomerAt = 2.0f;
constexpr float kNextRequestAfter = 2.0f;
constexpr float kLeaveAfter = 1.0f;     // after her second sale
// A leaving customer sets off at 1.0 s and walks for 0.5 s, so her walk ends as the next one is
// created at 1.5 s. Keep this later than kLeaveAfter, or the exit step would find the new customer
// in customer and walk her out instead.
constexpr float kNextCustomerAt = 1.5f;
constexpr float kBubbleStep = 0.2f;     // between the bubble's parts
constexpr float kBubbleGrow = 0.5f;
constexpr float kMix = 0.2f;
constexpr float kFrameGrowAt = 1.5f;
constexpr float kFrameShrinkAt = 0.5f;
constexpr float kNextArrowAt = 1.5f;    // after the last sale
constexpr float kFrameLeftOfArrow = 30; // times the layout's scale
constexpr int kRequestChild = 3;        // the bubble's child that shows the request
const eng::Vec2 kSoldItemTo{718, 50};   // times the window's width and height scales

const char* const kMoods[] = {UI_shop::kIdle, UI_shop::kHappy, UI_shop::kSad};

std::string itemName(const char* format, int k) {
    char name[32];
    std::snprintf(name, sizeof name, format, k);
    return name;
}

eng::Vec2 worldPositionOf(eng::Node* node) {
    eng::Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

UI_shop* UI_shop::create() {
    auto* layer = new UI_shop();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// ---- stage -----------------------------------------------------------------------

void UI_shop::onEnter() {
    shopInstance = this;
    onRun();
    ButtonMediator::onEnter();
}

void UI_shop::onExit() {
    // Cleared only if they still point here, so that a shop which entered before this one left
    // keeps its registration.
    if (shopInstance.get() == this) shopInstance = nullptr;
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

void UI_shop::onRun() {
    instance = this;
    sold = 0;
    customers = 0;
    requesting = false;
    used_.fill(false);
    // Has to precede setBuyCount, which finds the digit through the numberFrame set here.
    setShuziKuangPosition();
    if (eng::Node* markers = requestMarkers())
        for (const eng::Ref<eng::Node>& m : markers->getChildren()) m->setUserInt(0);
    if (GameScene* host = GameScene::gameScene.get()) host->bgMove("shop");
    initSkeleton();
    // Must follow initSkeleton: with customers at 1, 0 < 2 holds and only the digit is set. With
    // customers still 0 the test 0 < 0 would fail and schedule a departure.
    setBuyCount();
    after(kFirstCustomerAt, [](UI_shop& shop) { shop.skeletonMoveInOrOut(true); });
    MenuLayer* menu = GameScene::gameScene.get() ? GameScene::gameScene->getMenu() : nullptr;
    // Stays hidden until closeShop shows it again.
    if (eng::Sprite* next = menu ? menu->nextButton.get() : nullptr) next->setVisible(false);
}

void UI_shop::after(float seconds, std::function<void(UI_shop&)> step) {
    // The step gets the shop as an argument from a weak reference, so a stored step neither keeps
    // the layer alive nor runs on a dead one.
    eng::WeakRef<UI_shop> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::CallFunc::create([self, step] {
        if (UI_shop* shop = self.get()) step(*shop);
    })));
}

// ---- parts -------------------------------------------------------------------------

eng::Node* UI_shop::getShelf() {
    GameScene* host = GameScene::gameScene.get();
    GameBGLayer* bg = host ? host->getBackground() : nullptr;
    eng::Node* root = bg ? bg->getLayoutRoot() : nullptr;
    return root ? root->getChildByName("wupin") : nullptr;
}

eng::Node* UI_shop::getShelfItem(int k) {
    eng::Node* shelf = getShelf();
    return shelf ? shelf->getChildByName(itemName("wupin%d_shop", k)) : nullptr;
}

// For "_wupin7_shop" the underscore is skipped, the scan reads 7 and the tail "_shop", and the
// result is 7. "wupin7_shop2" fails on its tail and "wupin21_shop" on the range, so both give 0.
// The tail is read to at most 7 characters, which fits its 8 bytes.
int UI_shop::itemNumber(const std::string& name) {
    const size_t start = !name.empty() && name[0] == '_' ? 1 : 0;
    if (name.compare(start, 5, "wupin") != 0) return 0;
    int k = 0;
    char tail[8] = {};
    if (std::sscanf(name.c_str() + start + 5, "%d%7s", &k, tail) != 2 || std::string(tail) != "_shop") return 0;
    return k >= 1 && k <= kItemCount ? k : 0;
}

eng::Node* UI_shop::getBubble() const {
    eng::Node* layout = const_cast<UI_shop*>(this)->getReaderUINode();
    return layout ? layout->getChildByName("qipao") : nullptr;
}

SpineNode* UI_shop::getCustomer() const { return static_cast<SpineNode*>(customer.get()); }

// Not the shelf: this "wupin" belongs to the overlay layout and its children carry the used flag
// as their user int, while getShelf finds the one in the panorama.
eng::Node* UI_shop::requestMarkers() const {
    eng::Node* layout = const_cast<UI_shop*>(this)->getReaderUINode();
    return layout ? layout->getChildByName("wupin") : nullptr;
}

bool UI_shop::isItemUsed(int k) const { return k >= 1 && k <= kItemCount && used_[static_cast<size_t>(k)]; }

// Called when an item is asked for and again when one is handed over; repeating it changes
// nothing. Numbers outside 1 to 20 are ignored, which covers the 0 that itemNumber gives for other
// names. The marker of item 7 is child 6.
void UI_shop::markUsed(int k) {
    if (k < 1 || k > kItemCount) return;
    used_[static_cast<size_t>(k)] = true;
    eng::Node* markers = requestMarkers();
    if (markers && static_cast<size_t>(k) <= markers->getChildrenCount())
        markers->getChildren()[static_cast<size_t>(k - 1)]->setUserInt(1);
}

eng::Node* UI_shop::customerStand() {
    eng::Node* layout = getReaderUINode();
    if (!layout) return this;
    eng::Node* stand = layout->getChildByName("guke");
    return stand ? stand : layout;
}

// ---- the number frame ----------------------------------------------------------------

void UI_shop::setShuziKuangPosition() {
    eng::Node* layout = getReaderUINode();
    eng::Node* frame = layout ? layout->getChildByName("shuzikuang") : nullptr;
    if (!frame) {
        ENG_WARN("UI_shop", "the layout has no number frame \"shuzikuang\"");
        return;
    }
    // The extra reference keeps the frame alive between leaving the layout and joining this layer,
    // when no parent holds it.
    eng::Ref<eng::Node> keep(frame);
    frame->removeFromParent();
    addChild(frame);
    numberFrame = frame;
    // Outside the layout the frame no longer inherits its scale, so the scale is applied by hand:
    // at 0.5 the frame stands 15 units left of the arrow and grows to 0.5.
    const float scale = layout->getScale();
    MenuLayer* menu = GameScene::gameScene.get() ? GameScene::gameScene->getMenu() : nullptr;
    eng::Sprite* next = menu ? menu->nextButton.get() : nullptr;
    eng::Sprite* toggle = menu ? menu->menuToggle.get() : nullptr;
    if (next && toggle)
        frame->setPosition(next->getPositionX() - kFrameLeftOfArrow * scale, toggle->getPositionY() + GameScene::menuOffY);
    frame->setScale(0);
    frame->runAction(eng::Sequence::create(eng::DelayTime::create(kFrameGrowAt),
                                           eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, scale))));
}

void UI_shop::setBuyCount() {
    eng::Node* frame = numberFrame.get();
    if (auto* digit = dynamic_cast<eng::Sprite*>(frame ? frame->getChildByName("shuzi_shop") : nullptr))
        digit->setTexture(itemName("shuzi%d_shop.png", sold + 1));
    // Compares the sales made with those due from the customers so far: with customers at 2, the
    // third sale gives 3 < 4 and she stays, the fourth gives 4 < 4 and she leaves.
    if (sold < kSalesPerCustomer * customers) return;
    // She has had her two sales.
    requesting = false;
    after(kLeaveAfter, [](UI_shop& shop) { shop.skeletonMoveInOrOut(false); });
    if (customers < kCustomerCount) {
        after(kNextCustomerAt, [](UI_shop& shop) {
            shop.initSkeleton();
            shop.after(kWalk, [](UI_shop& s) { s.skeletonMoveInOrOut(true); });
        });
    } else {
        closeShop();
    }
}

void UI_shop::closeShop() {
    requesting = false;
    if (eng::Node* frame = numberFrame.get())
        frame->runAction(eng::Sequence::create(eng::DelayTime::create(kFrameShrinkAt),
                                               eng::EaseBackIn::create(eng::ScaleTo::create(0.5f, 0))));
    // The frame has shrunk away by 0.5 + 0.5 = 1 s, half a second before the arrow grows.
    after(kNextArrowAt, [](UI_shop&) {
        MenuLayer* menu = GameScene::gameScene.get() ? GameScene::gameScene->getMenu() : nullptr;
        eng::Sprite* next = menu ? menu->nextButton.get() : nullptr;
        if (!next) return;
        next->setVisible(true);
        next->setScale(0);
        next->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, GameOther::getWindowSmallScale())));
    });
}

// ---- customers -------------------------------------------------------------------------

void UI_shop::initSkeleton() {
    if (customers >= kCustomerCount) return;
    // Here customers is the index of the next entry; once raised at the end it is the number of
    // customers created so far, which setBuyCount relies on.
    const CustomerDef& def = kCustomers[customers];
    const std::string name = def.skeleton;
    SpineNode* node = SpineNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
    customerStand()->addChild(node);
    node->setAnchorPoint({0.5f, 0.5f});
    node->setAnimation(0, kIdle, true);
    // Six mixes: three moods by three, less the pairs with themselves. Comparing pointers is
    // enough because both loops read the same array.
    for (const char* from : kMoods)
        for (const char* to : kMoods)
            if (from != to) node->setMix(from, to, kMix);
    standPoint = def.stand;
    node->setPosition(standPoint + eng::Vec2(kOffstage, 0));
    node->update(0);
    // The node holds this listener, so a strong reference in it would keep the node alive.
    eng::WeakRef<eng::Node> weak(node);
    node->setCompleteListener([weak](eng::TrackEntry* entry) {
        auto* s = static_cast<SpineNode*>(weak.get());
        // Back to waiting after a mood; the waiting loop itself goes on.
        if (s && entry && entry->getAnimationName() != kIdle) s->setAnimation(0, kIdle, true);
    });
    customer = node;
    ++customers;
}

void UI_shop::skeletonMoveInOrOut(bool in) {
    eng::Node* c = customer.get();
    if (in) {
        // The request opens as she starts walking, so an item can be picked up before she has
        // arrived.
        qipaoShow();
        if (c) c->runAction(eng::EaseBackOut::create(eng::MoveTo::create(kWalk, standPoint)));
        return;
    }
    qipaoHide();
    if (c)
        c->runAction(eng::Sequence::create(
            eng::EaseBackIn::create(eng::MoveTo::create(kWalk, standPoint + eng::Vec2(kOffstage, 0))),
            eng::RemoveSelf::create()));
}

// ---- the bubble ------------------------------------------------------------------------

void UI_shop::qipaoShow() {
    std::vector<int> open;
    for (int k = 1; k <= kItemCount; ++k) {
        eng::Node* item = getShelfItem(k);
        if (!isItemUsed(k) && item && item->isVisible()) open.push_back(k);
    }
    if (open.empty()) {
        ENG_WARN("UI_shop", "no shelf item is left to ask for; the shop closes");
        closeShop();
        return;
    }
    requesting = true;
    // The empty case has returned above, so size - 1 is at least 0.
    request = open[static_cast<size_t>(GamePlatform::randomInt(0, static_cast<int>(open.size()) - 1))];
    markUsed(request);
    // Serves twice: with ".png" as the bubble's picture, and as the key onVirtualDropMove compares
    // with the given item's name.
    requestName = itemName("_wupin%d_shop", request);
    eng::Node* bubble = getBubble();
    if (!bubble) return;
    const auto& parts = bubble->getChildren();
    if (parts.size() > kRequestChild)
        if (auto* picture = dynamic_cast<eng::Sprite*>(parts[kRequestChild].get())) picture->setTexture(requestName + ".png");
    // The parts pop up one after the other: part 3, the request, starts at 0.6 s and is full size
    // at 1.1 s.
    for (size_t i = 0; i < parts.size(); ++i) {
        eng::Node* part = parts[i].get();
        part->stopAllActions();  // a hide still shrinking would fight the growth
        part->setVisible(true);
        part->setScale(0);
        part->runAction(eng::Sequence::create(eng::DelayTime::create(kBubbleStep * static_cast<float>(i)),
                                              eng::EaseBackOut::create(eng::ScaleTo::create(kBubbleGrow, 1.0f))));
    }
}

void UI_shop::qipaoHide() {
    requesting = false;
    eng::Node* bubble = getBubble();
    if (!bubble) return;
    const auto& parts = bubble->getChildren();
    const size_t count = parts.size();
    // Last part first: with four parts, part 3 waits 0.2 s and part 0 waits 0.8 s. Testing before
    // the decrement lets the unsigned index stop at 0.
    for (size_t i = count; i-- > 0;) {
        eng::Node* part = parts[i].get();
        part->stopAllActions();
        part->runAction(eng::Sequence::create(eng::DelayTime::create(kBubbleStep * static_cast<float>(count - i)),
                                              eng::EaseBackIn::create(eng::ScaleTo::create(kBubbleGrow, 0))));
    }
}

// ---- touches -------------------------------------------------------------------------------

bool UI_shop::onTouchBeganVirtual(eng::Touch* touch) {
    if (!requesting) return false;
    eng::Node* shelf = getShelf();
    if (!shelf) return false;
    const eng::Vec2 p = touch->getLocation();
    for (const eng::Ref<eng::Node>& item : shelf->getChildren()) {
        const std::string& name = item->getName();
        if (!name.empty() && name[0] == '_') continue;
        if (!GameOther::getIsClickNode(item.get(), p, false)) continue;
        setTouchNode(touch, item.get());
        return true;
    }
    return false;
}

void UI_shop::onVirtualDropMove(eng::Touch* touch) {
    SpineNode* c = getCustomer();
    eng::Sprite* icon = getDropIcon();
    eng::Node* item = getDropTargetNode();
    // Contact alone makes the sale; no release is tested. qipaoHide below clears requesting, so a
    // later move of the same drag returns here and one item counts as one sale.
    if (!c || !icon || !item || !requesting) return;
    const int margin = static_cast<int>(item->getContentSize().width);
    if (!GameOther::getIsSkeletonRectNode(c, touch->getLocation(), margin)) return;

    GameSoundManager::getInstance()->playEffect(kSaleSound);
    // A copy of the item flies into the basket.
    if (eng::Sprite* copy = GameOther::cloneSprite(icon)) {
        copy->setPosition(icon->getPosition());
        addChild(copy, 1);
        const eng::Vec2 to(kSoldItemTo.x * GameOther::getWindwoWidthScale(), kSoldItemTo.y * GameOther::getWindwoHeightScale());
        copy->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::MoveTo::create(0.5f, to), eng::ScaleTo::create(0.5f, 0), eng::RotateTo::create(0.5f, 720)),
            eng::RemoveSelf::create()));
    }
    // Copied before the drag is ended, so the comparison below does not depend on the item's state
    // after that call.
    const std::string given = item->getName();
    onEndCallBackManural();  // the item stays off its shelf
    qipaoHide();
    // A given item is gone from the shelf: it must never be asked for.
    markUsed(itemNumber(given));
    // qipaoHide leaves requestName as it was, so the test still works: "wupin7_shop" becomes
    // "_wupin7_shop" and matches a request for item 7.
    if ("_" + given == requestName) {
        c->setAnimation(0, kHappy, false);
        MenuLayer* menu = GameScene::gameScene.get() ? GameScene::gameScene->getMenu() : nullptr;
        eng::Node* bubble = getBubble();
        eng::Node* from = bubble ? bubble->getChildByName("qipao3_shop") : nullptr;
        if (menu) menu->addYoushandu(false, from ? worldPositionOf(from) : worldPositionOf(c));
    } else {
        c->setAnimation(0, kSad, false);
    }
    // Raised before setBuyCount, which decides from the new total.
    ++sold;
    setBuyCount();
    if (sold < kSaleCount) after(kNextRequestAfter, [](UI_shop& shop) { shop.qipaoShow(); });
}
