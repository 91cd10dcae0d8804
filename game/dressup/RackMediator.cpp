/*
 * Runs a dress-up room's category bar, its sliding rack and the taps on items. loadRack has to
 * come first: it finds the nodes and resting places the other methods use. A tap goes from
 * buttonTouch to initListContent, which builds the list and brings the rack in, and then to
 * touchDownButton, which marks the button with user value 1; jiaziMoveOut reverses this and drops
 * the list once the rack is away. judgeListMove holds back new category taps while rack or list
 * moves. An item tap passes through onListClick to putOn and flashGrey, and update fades the grey
 * out.
 */
#include "dressup/RackMediator.h"

#include <algorithm>
#include <cstdio>

#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "state/GameData.h"

namespace {

constexpr const char* kListSound = "jump.mp3";
constexpr const char* kItemSound = "liftbutton.mp3";
constexpr int kLayoutMode = 2;  // the layouts follow the window's width

bool isButton(const eng::Node* n) { return n->getName().rfind("button", 0) == 0; }

std::string formatted(const std::string& format, int n) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format.c_str(), n);
    return buf;
}

}  // namespace

// ---- set-up ------------------------------------------------------------------------------

void RackMediator::loadRack() {
    if (!def_.barLayout.empty()) {
        eng::Node* panel = GameReaderManager::getNodeReaderFile(def_.barLayout, def_.barAnchor, kLayoutMode);
        addChild(panel);
        leftPanel = panel;
    } else {
        leftPanel = getReaderUINode();
    }
    eng::Node* shelf = GameReaderManager::getNodeReaderFile(def_.rackLayout, def_.rackAnchor, kLayoutMode);
    addChild(shelf);
    // Parks the rack half its scaled width to the right: at width 400 and scale 0.5 that is 100.
    // jiaziMoveIn and jiaziMoveOut move by the same half width, so the three must stay in step.
    shelf->setPositionX(shelf->getPositionX() + shelf->getContentSize().width * shelf->getScaleX() / 2);
    shelf->setVisible(false);
    rack = shelf;
    listArea = shelf->getChildByName(def_.listAreaName);
    if (!listArea.get()) eng::reportMissingAsset(eng::AssetKind::Node, def_.listAreaName, def_.rackLayout);

    eng::Node* bar = getBar();
    if (!bar) {
        eng::reportMissingAsset(eng::AssetKind::Node, def_.barName, def_.barLayout);
    } else if (!bar->getChildren().empty()) {
        // The bar's first child gives the resting place of unselected buttons, so the order of
        // children in the layout matters.
        homePosition = bar->getChildren().front()->getPosition();
        eng::Node* marker =
            def_.pressedMarker.empty() ? bar->getChildren().back().get() : bar->getChildByName(def_.pressedMarker);
        if (marker)
            pressedPosition = marker->getPosition();
        else
            eng::reportMissingAsset(eng::AssetKind::Node, def_.barName + "/" + def_.pressedMarker, def_.barLayout);
    }

    buttonNames.clear();
    buttonFiles.clear();
    for (const RackCategory& c : def_.categories) {
        // Names are added even when the node is missing, so that an index in buttonNames stays
        // equal to the category index, which buttonTouch depends on.
        buttonNames.push_back(c.button);
        buttonFiles.push_back(c.button + ".png");
        eng::Node* button = bar ? bar->getChildByName(c.button) : nullptr;
        if (button)
            button->setUserInt(0);
        else if (bar)
            eng::reportMissingAsset(eng::AssetKind::Node, def_.barName + "/" + c.button, def_.barLayout);
    }
}

eng::Node* RackMediator::getBar() const {
    eng::Node* panel = leftPanel.get();
    return panel ? panel->getChildByName(def_.barName) : nullptr;
}

float RackMediator::lengthOf(eng::Node* n) const {
    const eng::Size& s = n->getContentSize();
    return def_.axis == RackAxis::X ? s.width : s.height;
}

// ---- buttons -----------------------------------------------------------------------------

void RackMediator::funcButtonShow() {
    eng::Node* bar = getBar();
    if (!bar) return;
    const auto& children = bar->getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        eng::Node* child = children[i].get();
        if (!isButton(child)) {
            child->setVisible(false);
            continue;
        }
        child->setVisible(true);
        child->stopAllActions();
        const eng::Vec2 at = child->getPosition();
        child->setPosition(withAlong(at, -lengthOf(child)));
        const bool selected = def_.showKeepsSelection && child->getUserInt() == 1;
        const float to = along(selected ? pressedPosition : homePosition);
        // The index counts hidden children too: child 0 lands after 0.6 s and child 2 after 1.8 s,
        // whether or not child 1 is a button.
        eng::Action* fly = child->runAction(eng::EaseBackOut::create(
            eng::MoveTo::create(static_cast<float>(i + 1) * kFlyInStep, withAlong(at, to))));
        fly->setTag(kFlyInTag);
    }
}

void RackMediator::funcButtonHide() {
    jiaziMoveOut(nullptr);
    if (eng::Node* bar = getBar())
        for (const eng::Ref<eng::Node>& child : bar->getChildren()) child->setVisible(false);
}

eng::Node* RackMediator::buttonTouch(const eng::Vec2& point, bool) {
    eng::Node* bar = getBar();
    if (!bar || judgeListMove()) return nullptr;  // the tap is lost while anything moves
    const auto& children = bar->getChildren();
    // Backwards, so that of two overlapping buttons the later child gets the tap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        eng::Node* n = it->get();
        if (!isButton(n) || !n->isVisible() || n->getNumberOfRunningActions() > 0 || n->getUserInt() == 1) continue;
        if (!GameOther::getIsClickNode(n, point, false)) continue;
        auto found = std::find(buttonNames.begin(), buttonNames.end(), n->getName());
        if (found == buttonNames.end()) continue;
        const int category = static_cast<int>(found - buttonNames.begin());
        // Keeps the button alive while the list opens or the room's hook runs, since it is used
        // again afterwards.
        eng::Ref<eng::Node> keep(n);
        if (def_.categories[static_cast<size_t>(category)].opensList)
            initListContent(category);
        else
            onButtonWithoutList(category);
        GameOther::changeGRAYNodeToWhite(n);
        touchDownButton(n);
        return n;
    }
    return nullptr;
}

void RackMediator::touchDownButton(eng::Node* button) {
    if (!button) return;
    // Deselects all the category buttons, this one included, so the user value can be set to 1
    // only after it.
    refreshButton(true);
    const int digit = GameOther::getStrNumber(button->getName(), "button");
    if (auto* sprite = dynamic_cast<eng::Sprite*>(button); sprite && !def_.pressedImageFormat.empty())
        sprite->setTexture(formatted(def_.pressedImageFormat, digit));
    // refreshButton has just started this button's move home under the same tag; left running, it
    // would pull against the press move.
    button->stopActionByTag(kButtonMoveTag);
    const eng::Vec2 at = button->getPosition();
    button->setPosition(withAlong(at, -lengthOf(button)));
    eng::Action* move = button->runAction(
        eng::EaseBackOut::create(eng::MoveTo::create(kPressSeconds, withAlong(at, along(pressedPosition)))));
    move->setTag(kButtonMoveTag);
    button->setUserInt(1);
}

void RackMediator::refreshButton(bool reset) {
    eng::Node* bar = getBar();
    if (!bar) return;
    for (size_t i = 0; i < buttonNames.size(); ++i) {
        eng::Node* button = bar->getChildByName(buttonNames[i]);
        if (!button) continue;
        // With reset the selection is dropped and the pictures are restored; without it the
        // buttons just glide to where their user value says they belong.
        if (reset) {
            button->setUserInt(0);
            if (auto* sprite = dynamic_cast<eng::Sprite*>(button)) sprite->setTexture(buttonFiles[i]);
        }
        const bool selected = button->getUserInt() == 1;
        if (!selected && button->getActionByTag(kFlyInTag)) continue;  // still flying in
        if (selected && def_.selectedWaitsForStill && button->getNumberOfRunningActions() > 0) continue;
        button->stopActionByTag(kButtonMoveTag);
        const eng::Vec2 at = button->getPosition();
        eng::Action* move = button->runAction(
            eng::MoveTo::create(kRefreshSeconds, withAlong(at, along(selected ? pressedPosition : homePosition))));
        move->setTag(kButtonMoveTag);
    }
}

// ---- rack and list -----------------------------------------------------------------------

void RackMediator::initListContent(int category) {
    if (category < 0 || static_cast<size_t>(category) >= def_.categories.size()) {
        ENG_WARN("RackMediator", "no list for category %d", category);
        return;
    }
    // Checked before anything changes: a refused call leaves the registries, _curListType and the
    // current list as they were.
    if (judgeListMove()) return;
    eng::Node* area = listArea.get();
    if (!area) return;
    if (def_.list.rewardBadges) RackList::clearRegistries();
    GameSoundManager::getInstance()->playEffect(kListSound);
    _curListType = static_cast<unsigned>(category);

    const RackCategory& c = def_.categories[static_cast<size_t>(category)];
    ListMediator* list = RackList::build(c.items, def_.list, area, this);
    // Armed for one slide: the first callback takes it down, and clearing it before then cancels
    // the slide.
    slideInPending = true;
    // The old list goes first and the new one is added before slideIn, because the callbacks look
    // the list up by tag and must find this one.
    area->removeChildByTag(RackList::kListTag);
    area->addChild(list, 0, RackList::kListTag);
    eng::WeakRef<RackMediator> self(this);
    RackList::slideIn(
        this, area, list, def_.list,
        [self] {
            RackMediator* room = self.get();
            if (!room || !room->slideInPending) return false;
            room->slideInPending = false;
            return true;
        },
        [self] {
            if (RackMediator* room = self.get()) room->listReady = true;
        });
    jiaziMoveIn();
}

void RackMediator::jiaziMoveIn() {
    eng::Node* shelf = rack.get();
    if (!shelf) return;
    if (shelf->getActionByTag(kRackMoveTag)) refreshButton(false);
    // The slide is a relative move, so a second one would carry the rack half a width too far;
    // rackIn lets it run once per opening.
    if (rackIn) return;
    shelf->setVisible(true);
    rackIn = true;
    rackOutDone = false;
    const float half = shelf->getContentSize().width * shelf->getScaleX() / 2;
    eng::FiniteTimeAction* slide = eng::MoveBy::create(kRackSeconds, {-half, 0});
    // The tag covers the waiting time as well: with rackInDelay 0.3 the rack counts as moving for
    // 0.5 s, and buttonTouch refuses taps throughout.
    eng::Action* move = shelf->runAction(
        def_.rackInDelay > 0 ? eng::Sequence::create(eng::DelayTime::create(def_.rackInDelay), slide) : slide);
    move->setTag(kRackMoveTag);
    onRackMoveIn();
}

bool RackMediator::jiaziMoveOut(eng::Touch* touch) {
    eng::Node* shelf = rack.get();
    if (!rackIn || !shelf || !shelf->isVisible()) return false;
    if (touch && buttonTouch(touch->getLocation(), true)) return true;  // another category: the rack stays
    if (shelf->getActionByTag(kRackMoveTag)) return true;
    // Cleared at the start of the slide, not its end: a second call meanwhile returns false and
    // starts nothing.
    rackIn = false;
    listReady = false;
    const float half = shelf->getContentSize().width * shelf->getScaleX() / 2;
    eng::WeakRef<RackMediator> self(this);
    eng::Action* move = shelf->runAction(eng::Sequence::create(
        eng::MoveBy::create(kRackSeconds, {half, 0}), eng::CallFunc::create([self] {
            RackMediator* room = self.get();
            if (!room) return;
            // The list goes after the slide so that it stays visible on the way out. rackOutDone
            // is set before onRackGone, so the room's hook sees the closed state.
            if (eng::Node* area = room->listArea.get()) area->removeChildByTag(RackList::kListTag);
            if (eng::Node* r = room->rack.get()) r->setVisible(false);
            room->rackOutDone = true;
            room->onRackGone();
        })));
    move->setTag(kRackMoveTag);
    refreshButton(true);
    onRackMoveOut();
    return true;
}

bool RackMediator::judgeListMove() {
    if (RackList::isSliding(listArea.get())) return true;
    eng::Node* shelf = rack.get();
    return shelf && shelf->getNumberOfRunningActions() > 0;
}

const RackCategory* RackMediator::currentCategory() const {
    if (_curListType >= def_.categories.size()) return nullptr;
    return &def_.categories[_curListType];
}

void RackMediator::refreshRewardBadges() {
    eng::Node* shelf = rack.get();
    const RackCategory* c = currentCategory();
    if (!def_.list.rewardBadges || !shelf || !shelf->isVisible() || !c) return;
    RackList::refreshBadges(c->items);
}

// ---- items ---------------------------------------------------------------------------------

void RackMediator::onListClick(eng::Sprite* image, int num) {
    const RackCategory* c = currentCategory();
    if (!c) return;
    if (def_.list.rewardBadges && RackList::takeBadge(image, c->items, num)) return;
    // Copied before the hook, so the rest of the tap stays with this category even if the hook
    // changes _curListType.
    const int category = static_cast<int>(_curListType);
    onItemChosen(category, num);
    GameSoundManager::getInstance()->playEffect(kItemSound);
    putOn(category, num);
    flashGrey(category);
    if (image) GameOther::changeGRAYNodeToWhite(image);
}

SpineNode* RackMediator::skeletonOf(const RackSlot& slot) const {
    // A negative index, one past the end and a skeleton that has died all end in null, so callers
    // must allow for it.
    if (slot.skeleton < 0 || static_cast<size_t>(slot.skeleton) >= skeletons.size()) return nullptr;
    return skeletons[static_cast<size_t>(slot.skeleton)].get();
}

void RackMediator::putOn(int category, int num) {
    if (category < 0 || static_cast<size_t>(category) >= def_.categories.size()) return;
    const RackCategory& c = def_.categories[static_cast<size_t>(category)];
    if (!c.skinFormat.empty()) {
        // With skinOffset 1, item 0 wears skin number 1, while the store below is given the
        // unshifted 0.
        const std::string skin = formatted(c.skinFormat, num + c.skinOffset);
        for (const RackSlot& slot : c.slots) {
            SpineNode* s = skeletonOf(slot);
            if (s && !s->replacementParts(skin, slot.name))
                eng::reportMissingAsset(eng::AssetKind::Skin, skin + " / " + slot.name, s->getSkeletonName());
        }
    }
    // Runs even for an empty skinFormat, so a choice the room applies itself is still stored.
    if (c.storeChoice) (GameData::getInstance()->*c.storeChoice)(num);
}

// Does not check the category: flashGrey does, and update passes on what flashGrey stored.
// Skeletons are looked up anew on each call, so a dead one shows as null rather than as a dangling
// pointer.
std::vector<SkeletonSlot> RackMediator::slotsOf(int category) const {
    std::vector<SkeletonSlot> slots;
    for (const RackSlot& slot : def_.categories[static_cast<size_t>(category)].slots)
        slots.push_back({skeletonOf(slot), slot.name});
    return slots;
}

void RackMediator::flashGrey(int category) {
    if (category < 0 || static_cast<size_t>(category) >= def_.categories.size()) return;
    if (!grayVector.empty()) {
        grayVector.clear();
        unscheduleUpdate();
    }
    grayVector.push_back(category);
    SlotFade::tint(slotsOf(category), def_.flashGrey);
    scheduleUpdate();
}

void RackMediator::update(float) {
    for (size_t i = grayVector.size(); i-- > 0;) {
        // A true answer from step drops the entry. With the default values the grey climbs from
        // about 0.65 by 0.01 a frame, so a flash lasts about 35 frames.
        if (!SlotFade::step(slotsOf(grayVector[i]), def_.fadeStep)) continue;
        grayVector.erase(grayVector.begin() + static_cast<std::ptrdiff_t>(i));
        break;  // at most one entry finishes a frame
    }
    // Frame calls stop when nothing is fading; flashGrey starts them again.
    if (grayVector.empty()) unscheduleUpdate();
}
