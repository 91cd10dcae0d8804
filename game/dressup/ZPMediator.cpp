/*
 * Turns drags on the colour wheel into rotation and tells the parent room about them. onTouchBegan
 * sorts the touch, and the click target carries the result: this layer for the hub, null for the
 * wheel. The move and end handlers ignore a touch while that target is set.
 */
#include "dressup/ZPMediator.h"

#include <cmath>

#include "dressup/DressUpMediator1.h"
#include "engine/core/asset_misses.h"
#include "engine/input/touch.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"

namespace {
constexpr const char* kWheel = "tiaoseban_dress_lin3";
constexpr const char* kHub = "btn";
}  // namespace

ZPMediator* ZPMediator::create() {
    auto* layer = new ZPMediator();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void ZPMediator::onEnter() {
    DropMediator::onEnter();
    onInit();
}

eng::Node* ZPMediator::getWheel() {
    eng::Node* layout = getUserDataNode();
    return layout ? layout->getChildByName(kWheel) : nullptr;
}

void ZPMediator::onInit() {
    eng::Node* wheel = getWheel();
    if (!wheel) {
        if (eng::Node* layout = getUserDataNode()) eng::reportMissingAsset(eng::AssetKind::Node, kWheel, layout->getName());
        return;
    }
    eng::Node* holder = eng::Node::create();
    holder->setAnchorPoint({0.5f, 0.5f});
    const eng::Size& s = wheel->getContentSize();
    holder->setPosition(s.width / 2, s.height / 2);
    wheel->addChild(holder);
}

// Null when the parent is another kind of node; the wheel then still turns, with nobody told.
DressUpMediator1* ZPMediator::room() const { return dynamic_cast<DressUpMediator1*>(getParent()); }

bool ZPMediator::onTouchBegan(eng::Touch* touch, eng::Event*) {
    DressUpMediator1* owner = room();
    if (!touch || (owner && owner->isRackShown())) return false;
    const eng::Vec2 p = touch->getLocation();
    eng::Node* layout = getUserDataNode();
    eng::Node* hub = layout ? layout->getChildByName(kHub) : nullptr;
    // The hub is tested before the wheel, so it wins where the two overlap.
    if (GameOther::getIsClickNode(hub, p, false)) {
        onVlirtualZPTouchBegan(touch);
        setClickTargetNode(this);
        GameSoundManager::getInstance()->playEffect("buttonup.mp3");
        return true;
    }
    if (GameOther::getIsClickNode(getWheel(), p, false)) {
        // touchStart_ stays put for the tap test, while touchPrevious_ follows each move.
        touchStart_ = touchPrevious_ = p;
        setClickTargetNode(nullptr);
        return true;
    }
    return false;
}

void ZPMediator::onTouchMoved(eng::Touch* touch, eng::Event*) {
    if (getClickTargetNode()) return;
    const eng::Vec2 p = touch->getLocation();
    // A move of (10, 6) adds 16, which turns the wheel 4 degrees.
    const float d = (p.x - touchPrevious_.x) + (p.y - touchPrevious_.y);
    touchPrevious_ = p;
    if (eng::Node* wheel = getWheel()) wheel->setRotation(wheel->getRotation() + d * kDegreesPerPoint);
    if (DressUpMediator1* owner = room()) {
        owner->guideRounds = 3;  // the player has found out
        owner->zpmTouchMoved();
    }
}

void ZPMediator::onTouchEnded(eng::Touch* touch, eng::Event*) {
    if (getClickTargetNode()) return;
    const eng::Vec2 p = touch->getLocation();
    // Each axis is tested alone against the start: (40, 40) is a tap, (50, 0) is not.
    if (std::fabs(p.x - touchStart_.x) < kTapSlop && std::fabs(p.y - touchStart_.y) < kTapSlop)
        if (DressUpMediator1* owner = room()) owner->zpmTouchBegan(touch);
}
