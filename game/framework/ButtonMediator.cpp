/*
 * Routes touches in a room whose layout has a "page" strip of tools. onTouchBegan picks a node and
 * makes it the click target; holding it still or moving it upward also makes it the drop target,
 * and later moves then go to the drop handlers. Other moves scroll the strip, and touchEnd snaps
 * it to a page and treats a short touch as a tap, which may make a tool hop. The click target is
 * also the busy flag: onTouchBegan refuses new touches while it is set, so a path that ends a
 * touch has to clear it.
 */
#include "framework/ButtonMediator.h"

#include <cmath>
#include <initializer_list>

#include "bridge/ADManager.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "framework/MenuTouchTarget.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"
#include "state/GameData.h"

// May be null: house 3 then skips its readiness test, and rewardUnlock only clears the click
// target.
eng::WeakRef<ButtonMediator> ButtonMediator::makeupTable;

namespace {

constexpr const char* kPickUpKey = "ButtonMediator.pickUp";
constexpr float kTapSlop = 20.0f;

using Names = std::initializer_list<const char*>;

// Matches substrings, so a list entry also covers longer names: "blush_box" matches "blush_box2"
// and "_blush_box". isOneOf wants the whole name.
bool contains(const std::string& name, Names parts) {
    for (const char* p : parts)
        if (name.find(p) != std::string::npos) return true;
    return false;
}
bool isOneOf(const std::string& name, Names names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}
// A leading underscore marks a shadow; the searches below pair tools with shadows by this and by
// position, not by matching names.
bool isShadowName(const std::string& name) { return !name.empty() && name[0] == '_'; }

// Never picked from a page.
const Names kNeverPicked = {"noclick", "yingzi", "puff6_gai_mask", "zawupan"};
// Containers and buttons: a touch makes them the click target, no pick-up.
const Names kClickOnly = {"browbrushtong", "eye_shadow_box", "blush_box",   "qiedougao3_mask", "bottle6_mask",
                          "tihugao4_mask", "bottle2_mask",   "bottle4_mask", "bottle5_mask",    "bottle3_mask",
                          "puffbox6_mask", "eye_box",        "wanchengbutton_meifa"};
// List boxes: whitened and clicked, no pick-up.
const Names kListBoxes = {"earringbox_makeup", "necklacebox_makeup", "eyebox_makeup", "hairbox_makeup"};
// A move never lifts these.
const Names kNeverLifted = {"eye_shadow_box", "browbrushtong", "blush_box",     "eyebox_makeup",      "eyeliner_bottle",
                            "hairbox_makeup", "earringbox_makeup", "necklacebox_makeup", "qiedougao3_mask",
                            "bottle6_mask",   "tihugao4_mask",     "bottle2_mask",       "bottle4_mask",
                            "bottle5_mask",   "bottle3_mask",      "puffbox6_mask",      "eye_box",
                            "ranfaji",        "wanchengbutton_meifa"};
// Containers whose tap makes the nearest tool hop.
const Names kHopContainers = {"qiedougao3_mask", "bottle6_mask", "tihugao4_mask", "bottle2_mask",
                              "bottle4_mask",    "bottle5_mask", "bottle3_mask",  "puffbox6_mask",
                              "browbrushtong",   "eye_shadow_box", "blush_box"};
// Their shadows are left alone at touch end.
const Names kKeepShadow = {"eyebox_makeup", "eyeliner_bottle", "hairbox_makeup", "earringbox_makeup",
                           "necklacebox_makeup", "eye_shadow_box", "browbrushtong", "blush_box"};

// A true isCanMove counts here as a reason to leave the node where it is: such a node is neither
// lifted nor made to hop.
bool isGrayOrLocked(eng::Node* n) { return GameOther::isCanMove(n) || GameOther::isRewardLock(n); }

// Hands out the plain node as well, because setMenuLayerTouch takes that one. The result is null
// when the menu node does not implement MenuTouchTarget, even if the node itself exists.
MenuTouchTarget* menuOf(eng::Node** node = nullptr) {
    eng::Node* menu = GameScene::getMenuLayerNode();
    if (node) *node = menu;
    return dynamic_cast<MenuTouchTarget*>(menu);
}

}  // namespace

// ---- stage -----------------------------------------------------------------------

void ButtonMediator::onEnter() {
    isPageChanged = false;
    int house = GameScene::_houseIndex;
    // Houses 3, 4 and 5 get no page setup from here, so the strip position, desk name and touch
    // flag are not set on entering.
    if (house != 3 && house != 4 && house != 5) onInitPage();
    DropMediator::onEnter();
    GameOther::isMenuTouch = true;
}

void ButtonMediator::onExit() {
    // The pick-up callback holds a plain pointer to this room, so it must not stay scheduled once
    // the room leaves the stage.
    unschedule(kPickUpKey);
    currentTouch = nullptr;
    DropMediator::onExit();
}

eng::Node* ButtonMediator::getPageStrip() {
    eng::Node* layout = getReaderUINode();
    return layout ? layout->getChildByName("page") : nullptr;
}

bool ButtonMediator::isPickUpPending() const { return isScheduled(kPickUpKey); }

// ---- pages -----------------------------------------------------------------------

void ButtonMediator::onInitPage() {
    ENG_DEBUG("ButtonMediator", "ButtonMediator 35");
    // A home house with several pages stays closed to touches until the intro scroll has ended.
    if (!GameScene::isHomeHouse(GameScene::_houseIndex)) isTouchEnabled = true;
    deskNodeName = "zhuomian_makeup";
    setIsDropHeight(true);
    int pages = getPageMaxNum();
    if (pages < 2) return;
    eng::Node* strip = getPageStrip();
    if (!strip) {
        // Without a strip the intro cannot run; a room that never enables its
        // touches would be dead.
        ENG_WARN("ButtonMediator", "onInitPage: %d pages but the layout has no \"page\" strip", pages);
        isTouchEnabled = true;
        return;
    }
    strip->stopAllActions();
    // Starts on the last page and scrolls back to the first: with 3 pages the strip begins at
    // minus two page widths and takes 3 seconds to reach 0.
    strip->setPositionX(kPageWidth - static_cast<float>(pages) * kPageWidth);
    eng::WeakRef<ButtonMediator> self(this);
    strip->runAction(eng::Sequence::create(eng::MoveTo::create(3.0f, {0, strip->getPositionY()}),
                                           eng::CallFunc::create([self] {
                                               if (ButtonMediator* m = self.get()) m->isTouchEnabled = true;
                                           })));
    pageIndex = 0;
    // Forget the old dots: they are rebuilt on the next call.
    if (eng::Node* dots = pageDots.get()) dots->removeFromParent();
    pageDots = nullptr;
    decodePageFlag();
}

// Snaps the strip to a page. Its x runs from 0 on the first page down to limit on the last;
// toRight means the finger went right, toward the earlier pages.
void ButtonMediator::decodePage(bool toRight) {
    int pages = getPageMaxNum();
    if (pages == 1) return;
    eng::Node* strip = getPageStrip();
    if (!strip) return;
    strip->stopAllActions();
    float x = strip->getPositionX();
    float y = strip->getPositionY();
    float limit = -static_cast<float>(pages - 1) * kPageWidth;
    int page = pageIndex;
    // Pulled past either end, the strip springs back to that end.
    if (x > 0) {
        strip->runAction(eng::MoveTo::create(0.2f, {0, y}));
    } else if (x < limit) {
        strip->runAction(eng::MoveTo::create(0.2f, {limit, y}));
    } else {
        // The thresholds depend on the direction. Dragged left from the first page to x = -110, q
        // is 0 and r is 110, above 109, so q becomes -1 and the next page comes in. Dragged right,
        // the strip stays on the later page only while r is still above 653.
        int q = static_cast<int>(x / kPageWidth);  // toward zero: 0 or negative
        float r = std::fmod(-x, kPageWidth);        // how far toward the next page
        if (!toRight && r > 109.0f) --q;
        if (toRight && r > 653.0f) --q;
        page = q;
        strip->runAction(eng::MoveTo::create(0.2f, {static_cast<float>(q) * kPageWidth, y}));
    }
    if (page != pageIndex) {
        // pageIndex is 0 or negative, the strip's x in page widths: -2 is the third page. It is
        // updated before the hook, which therefore sees the new page, and the hook runs only on a
        // change.
        pageIndex = page;
        isPageChanged = true;
        onVirtualPage(toRight);
    } else {
        isPageChanged = false;
    }
    decodePageFlag();
}

void ButtonMediator::decodePageFlag() {
    int pages = getPageMaxNum();
    if (pages == 1) return;
    eng::Node* dots = pageDots.get();
    // The dots are built once and afterwards only recoloured.
    if (!dots) {
        dots = eng::Layer::create();
        addChild(dots);
        float scale = 0.5f + GameOther::getWindowSmallScale() * (1.0f / 2.5f + 1.0f / 15.0f);
        float x = 0;
        for (int i = 0; i < pages; ++i) {
            eng::Sprite* dot = eng::Sprite::create("dotBlue.png");
            dot->setAnchorPoint({0.5f, 0.5f});
            dot->setScale(scale);
            float w = dot->getContentSize().width * scale;
            dot->setPosition(x, dot->getContentSize().height * scale / 2);
            dots->addChild(dot);
            x += w;
        }
        dots->setContentSize({x, dots->getContentSize().height});
        dots->setPosition((GamePlatform::getWinSize().width - x) / 2, 0);
        pageDots = dots;
    }
    // The sign is turned round to get a child index: page -2 lights dot 2. This relies on the dots
    // having been added in page order.
    int current = -pageIndex;
    int i = 0;
    for (const eng::Ref<eng::Node>& dot : dots->getChildren())
        dot->setColor(i++ == current ? eng::Color3B::white() : eng::Color3B::gray());
}

// ---- touch began -----------------------------------------------------------------

bool ButtonMediator::onTouchBegan(eng::Touch* touch, eng::Event*) {
    currentTouch = touch;
    if (!isTouchEnabled) return false;
    if (getClickTargetNode() || getDropTargetNode()) return false;  // another touch is in progress
    if (GameScene::_houseIndex == 3) {
        ButtonMediator* table = makeupTable.get();
        if (table && !table->isActivityReady()) return false;
    }
    eng::Node* menuNode = nullptr;
    MenuTouchTarget* menu = menuOf(&menuNode);
    GameScene* host = GameScene::gameScene.get();
    // The menu is asked before anything in the room, so its buttons win over tools lying beneath
    // them.
    if (menu && host && menu->menuButton(touch, false, host->menuFlagA, host->menuFlagB)) return true;
    // A subclass that claims the touch here does so before touchStartPos and the move positions
    // are set; they still hold the previous touch's values.
    if (onTouchBeganVirtual(touch)) {
        if (menu) setMenuLayerTouch(menuNode, touch);
        return true;
    }
    eng::Vec2 point = touch->getLocation();
    touchStartPos = lastMovePos = curMovePos = point;

    eng::Node* layout = getReaderUINode();
    eng::Node* strip = getPageStrip();
    // Without a strip the router claims nothing, so it arms nothing either:
    // a click target or pick-up for a touch whose end never comes would make
    // the room refuse every later touch. Such rooms route their own touches.
    if (!layout || !strip) return false;

    eng::Node* picked = pickPageNode(strip, point);
    if (picked) return claimPicked(picked);

    if (menu) setMenuLayerTouch(menuNode, touch);
    if (deskNodeName.empty()) return false;
    eng::Node* desk = layout->getChildByName(deskNodeName);
    if (desk && GameOther::getIsClickNode(desk, point, false)) {
        // With the desk as click target the strip can be dragged by a bare spot: movePicksUp
        // refuses to lift the desk and touchEnd does not make it hop.
        setClickTargetNode(desk);
        return true;
    }
    return false;
}

// Tools are walked from last to first, because later children are drawn over earlier ones and the
// one on top should get the touch. While a drop icon exists nothing is picked.
eng::Node* ButtonMediator::pickPageNode(eng::Node* strip, const eng::Vec2& point) {
    for (const eng::Ref<eng::Node>& page : strip->getChildren()) {
        const auto& tools = page->getChildren();
        for (auto it = tools.rbegin(); it != tools.rend(); ++it) {
            eng::Node* n = it->get();
            if (!GameOther::getIsClickNode(n, point, false)) continue;
            if (isOneOf(n->getName(), kNeverPicked)) continue;
            if (getDropIcon()) continue;
            return n;
        }
    }
    return nullptr;
}

// Decides what a picked node may do; the order of the tests matters. Only a node that passes them
// all gets the hold timer of decodeTouch; the others are merely clicked, whitened or refused.
bool ButtonMediator::claimPicked(eng::Node* n) {
    const std::string& name = n->getName();
    if (GameOther::isRewardLock(n)) {
        // Reset by hand, since this path skips decodeTouch and touchEnd unlocks only when the
        // touch has not moved.
        isTouchMoved = false;
        setClickTargetNode(n);  // the tap is handled at touch end
        return true;
    }
    // "pingzi" never asks the hook. Without auto drop only the hair and eye boxes become click
    // targets; other nodes turn white, and the touch is claimed with no target, so moving it does
    // nothing.
    bool autoDrop = name != "pingzi" && onVirtualAutoDrop();
    if (!autoDrop) {
        if (name == "hairbox_makeup" || name == "eyebox_makeup")
            setClickTargetNode(n);
        else
            GameOther::changeGRAYNodeToWhite(n);
        return true;
    }
    if (contains(name, kClickOnly)) {
        setClickTargetNode(n);
        return true;
    }
    if (contains(name, kListBoxes)) {
        GameOther::changeGRAYNodeToWhite(n);
        setClickTargetNode(n);
        return true;
    }
    if (isShadowName(name)) return false;
    if (GameOther::isCanMove(n)) {
        setClickTargetNode(n);
        return true;
    }
    // A running action usually means the tool is still hopping; taking it now would mix two
    // movements.
    if (n->getNumberOfRunningActions() > 0) return false;
    setClickTargetNode(n);
    decodeTouch();
    return true;
}

// Arms the hold: a tool held for 0.2 seconds without moving is lifted. Any older timer is dropped
// first, so one touch cannot fire another's pick-up.
void ButtonMediator::decodeTouch() {
    isTouchMoved = false;
    unschedule(kPickUpKey);
    scheduleOnce(
        [this](float) {
            // Checked again when the timer fires, because a move may have lifted or scrolled in
            // the meantime.
            if (isTouchMoved || getDropIcon()) return;
            eng::Node* target = getClickTargetNode();
            if (!target || !currentTouch) return;
            // A strong reference keeps the touch alive through pickUp, whatever happens to
            // currentTouch.
            eng::Ref<eng::Touch> touch = currentTouch;
            pickUp(target, touch.get());
        },
        0.2f, kPickUpKey);
}

// Moves the tool from clicked to dragged. The click target stays set, and the final decodePage
// settles a strip that was left between two pages, as no later move will scroll it.
void ButtonMediator::pickUp(eng::Node* target, eng::Touch* touch) {
    setDropTargetNode(target);
    decodeYingZi(target, false);
    onDropBegin(touch);
    decodePage(touch->getLocation().x > touchStartPos.x);
}

// For callers that have chosen the node themselves: sets both targets at once, as a pick followed
// by a pick-up would, but leaves the strip alone.
void ButtonMediator::setTouchNode(eng::Touch* touch, eng::Node* node) {
    ENG_FAIL_IF(!touch || !node, , "setTouchNode needs a touch and a node");
    setClickTargetNode(node);
    setDropTargetNode(node);
    decodeYingZi(node, false);
    onDropBegin(touch);
}

// ---- touch moved -----------------------------------------------------------------

bool ButtonMediator::movePicksUp(eng::Node* target, const eng::Vec2& point) {
    const std::string& name = target->getName();
    if (name == deskNodeName || contains(name, kNeverLifted) || isGrayOrLocked(target)) return false;
    // Upward means more than 20 points up and less than 50 to the side: (10, 25) lifts, while (60,
    // 25) scrolls.
    bool upward = std::fabs(point.x - touchStartPos.x) < 50.0f && point.y > touchStartPos.y + 20.0f;
    // When the drop height rule is off, any direction may lift. onVirtualDrop has the last word,
    // except for "pingzi", which is refused without asking.
    if (!getIsDropHeight() || upward) return name != "pingzi" && onVirtualDrop();
    // Names with this part come off in any direction, and the hook is not asked.
    return name.find("chuangketieon") != std::string::npos;
}

void ButtonMediator::onTouchMoved(eng::Touch* touch, eng::Event*) {
    eng::Vec2 point = touch->getLocation();
    if (point.x != touchStartPos.x && point.y != touchStartPos.y) isTouchMoved = true;
    onTouchMovedVirtual(touch);
    // Once something is lifted, moves no longer reach the strip.
    if (getDropTargetNode()) {
        onDropMove(touch);
        return;
    }
    eng::Node* target = getClickTargetNode();
    if (!target) return;
    if (movePicksUp(target, point)) {
        pickUp(target, touch);
        return;
    }
    if (getPageMaxNum() == 1) return;
    eng::Node* strip = getPageStrip();
    eng::Node* layout = getReaderUINode();
    if (!strip || !layout) return;
    curMovePos = point;
    // Touches are in screen points and the strip in the layout's scaled units: at scale 1.5 a move
    // of 30 points shifts the strip by 20. A scale of 0 is replaced to avoid dividing by it.
    float scale = layout->getScaleX();
    if (scale == 0) scale = 1;
    strip->setPositionX(strip->getPositionX() + (curMovePos.x - lastMovePos.x) / scale);
    lastMovePos = point;
}

// ---- touch ended -----------------------------------------------------------------

void ButtonMediator::onTouchEnded(eng::Touch* touch, eng::Event*) {
    onTouchEndedVirtual(touch);
    touchEnd(touch);
}

// Skips the subclass hook but does the same clean-up; a click target left behind would block every
// later touch.
void ButtonMediator::onTouchCancelled(eng::Touch* touch, eng::Event*) { touchEnd(touch); }

void ButtonMediator::touchEnd(eng::Touch* touch) {
    ENG_FAIL_IF(!touch, , "touchEnd without a touch");
    unschedule(kPickUpKey);
    // The drop is finished before the click target is read, as onDropEnd may change it.
    if (getDropTargetNode()) onDropEnd(touch);
    eng::Node* target = getClickTargetNode();
    if (!isTouchMoved && target && isGrayOrLocked(target)) {
        rewardUnlock(target);
        return;
    }
    // Makes a late pick-up do nothing. It stays true until claimPicked or decodeTouch resets it
    // for a new touch.
    isTouchMoved = true;
    setWaitingNode(nullptr);
    if (!target) return;
    eng::Vec2 point = touch->getLocation();
    decodePage(point.x > touchStartPos.x);

    // The hooks below may remove the node or replace the click target, so the node is held and its
    // name copied for the rest of the method.
    eng::Ref<eng::Node> keep(target);
    const std::string name = target->getName();
    // Compares the end with the start only, each axis alone: (15, -15) is a tap, (25, 0) is not.
    bool tap = std::fabs(point.x - touchStartPos.x) < kTapSlop && std::fabs(point.y - touchStartPos.y) < kTapSlop;
    if (tap) {
        if (name == "pingzi" || contains(name, kHopContainers)) {
            // A hop clears the click target when it lands; when no hop starts
            // it must be cleared here, or the room refuses every later touch.
            eng::Node* tool = isGrayOrLocked(target) ? nullptr : decodeClickToJump();
            if (!isGrayOrLocked(target)) GameOther::changeGRAYNodeToWhite(target);
            if (tool)
                onClickToJump(tool);
            else
                clearClickTarget();
            return;
        }
        if (!getDropTargetNode()) onVirtualEnd(touch, name);
        // Read again rather than reused, so that a touch the hook has finished does not start a
        // hop.
        target = getClickTargetNode();  // the hook may have finished the touch
        if (!target) return;
        if (name != deskNodeName && target->getNumberOfRunningActions() == 0 && !getDropIcon()) {
            // From here onClickToJump has the duty of clearing the click target, at the landing or
            // at once if the node does not hop.
            onClickToJump(target);
            return;
        }
    }
    // No hop started: the shadow is hidden and shown again after 0.3 seconds. The boxes in
    // kKeepShadow and grey or locked tools are passed over.
    if (!contains(name, kKeepShadow) && !isGrayOrLocked(target)) {
        if (eng::Node* shadow = decodeYingZi(target, false))
            shadow->runAction(eng::Sequence::create(eng::DelayTime::create(0.3f), eng::Show::create()));
    }
    clearClickTarget();
}

// ---- reward unlock ---------------------------------------------------------------

void ButtonMediator::rewardUnlock(eng::Node* target) {
    ENG_DEBUG("ButtonMediator", "321");
    if (!makeupTable.get()) {
        clearClickTarget();
        return;
    }
    bool hasBadge = false;
    for (const eng::Ref<eng::Node>& child : target->getChildren())
        if (child->getName().find("RewardLock") != std::string::npos) hasBadge = true;
    if (!hasBadge) {
        ENG_DEBUG("ButtonMediator", "326");
        clearClickTarget();
        return;
    }
    GameData* data = GameData::getInstance();
    auto& badges = data->rewardLockSprites;
    // The list size stands for "not found", so it must be tested before badgeAt is used as an
    // index.
    size_t badgeAt = badges.size();
    for (size_t i = 0; i < badges.size(); ++i) {
        eng::Node* badge = badges[i].get();
        if (badge && badge->getParent() == target) {
            badgeAt = i;
            break;
        }
    }
    // Unlock only what can be recorded: a badge outside the registry or a
    // tool outside rewardLockNodes would show a video and grant nothing.
    bool toolFound = false;
    size_t toolAt = 0;
    for (size_t j = 0; j < data->rewardLockNodes.size() && !toolFound; ++j) {
        // The tool's place in rewardLockNodes is also its place among the saved flags: the tool at
        // 2 sets flag 2. Both lists must therefore keep the same order.
        if (data->rewardLockNodes[j].get() == target) {
            toolAt = j;
            toolFound = true;
        }
    }
    std::vector<bool> flags = data->gethuazhuangADVector();
    if (badgeAt == badges.size() || !toolFound || toolAt >= flags.size()) {
        ENG_WARN("ButtonMediator", "reward unlock: '%s' is not a registered reward-lock tool; nothing unlocked",
                 target->getName().c_str());
        clearClickTarget();
        return;
    }
    ENG_DEBUG("ButtonMediator", "336");
    // flags is a local copy, so the change counts only once it is handed back to GameData.
    flags[toolAt] = true;
    data->sethuazhuangADVector(flags);
    // Below 2 every badge disappears, otherwise just this tool's: of 5 badges, a count of 1 leaves
    // none and a count of 2 leaves 4.
    if (ADManager::rewardCount < 2) {
        for (eng::WeakRef<eng::Node>& badge : badges)
            if (eng::Node* b = badge.get()) b->removeFromParent();
        badges.clear();
    } else {
        // Held before the erase, because the registry entry is gone afterwards and the badge must
        // survive until it is detached.
        eng::Ref<eng::Node> badge(badges[badgeAt].get());
        badges.erase(badges.begin() + static_cast<std::ptrdiff_t>(badgeAt));
        badge->removeFromParent();
    }
    ADManager::showRewardInterstial();
    clearClickTarget();
}

// ---- hops and shadows ------------------------------------------------------------

void ButtonMediator::onClickToJump(eng::Node* node) {
    // These do not hop, so no landing callback would come and the click target is cleared at once.
    if (!node || contains(node->getName(), {"ranfaji", "eye_box"})) {
        clearClickTarget();
        return;
    }
    // The shadow is hidden while the tool is in the air; onClickToJumpCallBack shows it again.
    decodeYingZi(node, false);
    GameSoundManager::getInstance()->playEffect("jump.mp3");
    // The lid is a separate sibling, so it gets the same jump to stay in step with its puff.
    if (node->getName() == "puff6_mask" && node->getParent()) {
        if (eng::Node* lid = node->getParent()->getChildByName("puff6_gai_mask"))
            lid->runAction(eng::JumpBy::create(0.6f, {0, 0}, 10, 1));
    }
    // The room or the tool may be destroyed during the 0.6 seconds of the hop, so the callback
    // holds both weakly and checks them. The jump has no offset: the tool lands where it stood.
    eng::WeakRef<ButtonMediator> self(this);
    eng::WeakRef<eng::Node> hopper(node);
    node->runAction(eng::Sequence::create(eng::JumpBy::create(0.6f, {0, 0}, 10, 1), eng::CallFunc::create([self, hopper] {
                                              if (ButtonMediator* m = self.get()) m->onClickToJumpCallBack(hopper.get());
                                          })));
}

// The node may be gone by now; the click target is still cleared, so the room accepts touches
// again.
void ButtonMediator::onClickToJumpCallBack(eng::Node* node) {
    if (node) decodeYingZi(node, true);
    clearClickTarget();
}

// The same hop without sound and without touching the click target, so it neither blocks nor ends
// a touch.
void ButtonMediator::autoJump(eng::Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    decodeYingZi(node, false);
    eng::WeakRef<ButtonMediator> self(this);
    eng::WeakRef<eng::Node> hopper(node);
    node->runAction(eng::Sequence::create(eng::JumpBy::create(0.6f, {0, 0}, 10, 1), eng::CallFunc::create([self, hopper] {
                                              ButtonMediator* m = self.get();
                                              if (m && hopper.get()) m->decodeYingZi(hopper.get(), true);
                                          })));
}

// Finds the tool nearest to the tapped container over all pages. It reads the container from the
// click target, which must still be set, and returns null when the container has no page or strip
// above it.
eng::Node* ButtonMediator::decodeClickToJump() {
    eng::Node* container = getClickTargetNode();
    if (!container || !container->getParent() || !container->getParent()->getParent()) return nullptr;
    eng::Node* containerPage = container->getParent();
    eng::Node* strip = containerPage->getParent();
    // Adding the page's x makes tools on different pages comparable: 500 on a page at 0 and 100 on
    // a page at 800 lie 400 apart.
    float from = containerPage->getPositionX() + container->getPositionX();
    eng::Node* best = nullptr;
    float bestDistance = 0;
    for (const eng::Ref<eng::Node>& page : strip->getChildren()) {
        for (const eng::Ref<eng::Node>& n : page->getChildren()) {
            // Shadows are no tools, and anything at the container's own x is passed over.
            if (isShadowName(n->getName()) || n->getPositionX() == container->getPositionX()) continue;
            if (n.get() == container) continue;
            float d = std::fabs(page->getPositionX() + n->getPositionX() - from);
            if (!best || d < bestDistance) {
                best = n.get();
                bestDistance = d;
            }
        }
    }
    return best;
}

// Takes the sibling shadow closest in x, but only up to 150 points away: 150 still counts, 151
// gives null. Without the limit a tool that has no shadow would switch a distant neighbour's.
eng::Node* ButtonMediator::findYingziNode(eng::Node* node) {
    if (!node || !node->getParent()) return nullptr;
    eng::Node* best = nullptr;
    float bestDistance = 0;
    for (const eng::Ref<eng::Node>& n : node->getParent()->getChildren()) {
        if (n.get() == node || !isShadowName(n->getName())) continue;
        float d = std::fabs(n->getPositionX() - node->getPositionX());
        if (!best || d < bestDistance) {
            best = n.get();
            bestDistance = d;
        }
    }
    return best && bestDistance <= 150.0f ? best : nullptr;
}

// Returns the shadow even when it has just been hidden, so touchEnd can run the delayed show on
// it. The desk gives null, as does a node with no shadow near enough.
eng::Node* ButtonMediator::decodeYingZi(eng::Node* node, bool visible) {
    if (!node || node->getName() == deskNodeName) return nullptr;
    eng::Node* shadow = findYingziNode(node);
    if (shadow) shadow->setVisible(visible);
    return shadow;
}

void ButtonMediator::onEndYingzi(eng::Node* node) {
    if (node) node->setVisible(true);
}

// Like decodeClickToJump but within one page, by sibling x alone. There is no distance limit, so
// null means that no sibling qualifies. On a tie the earlier child wins.
eng::Node* ButtonMediator::findNearlyNode(eng::Node* node) {
    if (!node || !node->getParent()) return nullptr;
    eng::Node* best = nullptr;
    float bestDistance = 0;
    for (const eng::Ref<eng::Node>& n : node->getParent()->getChildren()) {
        if (n.get() == node || isShadowName(n->getName()) || n->getPositionX() == node->getPositionX()) continue;
        float d = std::fabs(n->getPositionX() - node->getPositionX());
        if (!best || d < bestDistance) {
            best = n.get();
            bestDistance = d;
        }
    }
    return best;
}
