/*
 * Carries one drag from pick-up to return. The caller sets the drop target first, since the steps
 * read it: onDropBegin hides the tool and has addDropIcon build the copy, onDropMove keeps the
 * copy at the touch, and onDropEnd calls the activity's hook and starts the flight home.
 * onDropEndCallBack closes the drag by removing the copy, showing the tool and clearing the
 * target. Icon and target are held weakly, so the steps check them again. Apart from dragging, the
 * code starts one-off particle bursts with a sound.
 */
#include "framework/DropMediator.h"

#include <cstring>

#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "framework/MenuTouchTarget.h"
#include "engine/particles/particle_system.h"

unsigned DropMediator::_curListType = 0;

namespace {

// Tools whose floating copy is a picture of its own.
struct IconPicture {
    const char* targetName;
    const char* picture;
};
// Names are compared whole, so "shuzi" and "shuzi1_mask" each need a row although they share one
// picture.
const IconPicture kIconPictures[] = {
    {"shower2_mask", "_shower2_mask.png"},
    {"zhibanjia2_meifa", "zhibanjia_2_meifa.png"},
    {"shuzi1_mask", "_shuzi1_mask.png"},
    {"shijinbox2_mask", "shijin2_mask.png"},
    {"bitie3_mask", "_bitie_mask.png"},
    {"shuzi", "_shuzi1_mask.png"},
    {"dingxingshui_1_dress_lin1", "dingxingshui_1_dress_lin1.png"},
};
// The spray bottle's copy carries its cap.
constexpr const char* kCapTarget = "dingxingshui_1_dress_lin1";
constexpr const char* kCapPicture = "dingxingshui_2_dress_lin1.png";

// How a tool is held in the finger: first matching rule wins.
enum class Match { Is, Contains };
struct HoldRotation {
    Match match;
    std::vector<const char*> names;
    float degrees;
};
// Rules are tried from the top. "shuzi1_mask" matches none, because the last rule wants the exact
// name "shuzi", and so it keeps the tool's own rotation. The rule with 0 degrees still has work to
// do: it replaces the rotation copied from the tool.
const HoldRotation kHoldRotations[] = {
    {Match::Is, {"jiandao2_meifa"}, -63},
    {Match::Contains, {"browbrush"}, -60},
    {Match::Contains, {"eye_shadow_brush", "brush4_mask", "brush6_mask", "blush_brush"}, -45},
    {Match::Contains, {"lipstick"}, -30},
    {Match::Is, {"xiaojuanfabang3_meifa", "dajuanfabang3_meifa", "lizitang3_meifa"}, -90},
    {Match::Is, {"chuifengji1_meifa"}, 0},
    {Match::Contains, {"niezi3_mask", "browclipper5_mask"}, 45},
    {Match::Is, {"shuzi"}, 45},
};

bool matches(const HoldRotation& rule, const std::string& name) {
    for (const char* n : rule.names) {
        if (rule.match == Match::Is ? name == n : name.find(n) != std::string::npos) return true;
    }
    return false;
}

// The target's position in world space (through its parent).
eng::Vec2 worldPositionOf(eng::Node* node) {
    // A node's position is in its parent's space, so the parent does the conversion; without a
    // parent the position is taken as it is.
    eng::Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

eng::Sprite* DropMediator::getDropIcon() { return static_cast<eng::Sprite*>(DropIcon_.get()); }
void DropMediator::setDropIcon(eng::Sprite* icon) { DropIcon_ = icon; }

void DropMediator::onDropBegin(eng::Touch* touch) {
    eng::Node* target = getDropTargetNode();
    if (!target || !touch) return;
    // Only a sprite with a picture can be lifted; anything else (a layout
    // group, an empty node) starts no drag and leaves no target behind.
    auto* sprite = dynamic_cast<eng::Sprite*>(target);
    if (!sprite || !sprite->getTexture()) {
        ENG_WARN("DropMediator", "onDropBegin: '%s' is not a sprite with a picture; no drag",
                 target->getName().c_str());
        // With both targets cleared, the move and end steps that follow return at once.
        setDropTargetNode(nullptr);
        setClickTargetNode(nullptr);
        return;
    }
    target->setVisible(false);
    addDropIcon(sprite->getTexture(), touch->getLocation());
    // The hook runs last so that it can already find the new icon through getDropIcon().
    onVirtualDropBegin(touch);
}

void DropMediator::addDropIcon(eng::Texture2D* texture, const eng::Vec2& position) {
    // An earlier copy, perhaps still flying home, goes first, so that the layer shows one icon at
    // a time.
    if (eng::Sprite* old = getDropIcon()) {
        old->removeFromParent();
        setDropIcon(nullptr);
    }
    isDragging_ = true;
    eng::Node* target = getDropTargetNode();
    const std::string name = target ? target->getName() : std::string();

    eng::Sprite* icon = nullptr;
    for (const IconPicture& p : kIconPictures) {
        if (name != p.targetName) continue;
        icon = eng::Sprite::create(p.picture);
        if (name == kCapTarget) {
            eng::Sprite* cap = eng::Sprite::create(kCapPicture);
            cap->setPosition(26, 85);
            icon->addChild(cap);
        }
        break;
    }
    if (!icon) icon = eng::Sprite::createWithTexture(texture);

    addChild(icon, 1);
    icon->setPosition(position);
    icon->setScale(GameOther::getWindowSmallScale());
    if (target) {
        // Sharing the tool's anchor lets the copy line up with the tool when it flies back to the
        // tool's position.
        icon->setAnchorPoint(target->getAnchorPoint());
        icon->setRotation(target->getRotation());
    }
    for (const HoldRotation& rule : kHoldRotations) {
        if (matches(rule, name)) {
            icon->setRotation(rule.degrees);
            break;
        }
    }
    setDropIcon(icon);

    // The pulse works from the scale just set and returns to it: with s = 0.8 it swells to 0.84
    // and shrinks to 0.8, 0.4 s per round, without drifting.
    float s = icon->getScale();
    icon->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::ScaleTo::create(0.2f, 1.05f * s), eng::ScaleTo::create(0.2f, s))));

    // The pick-up ghost: the tool seems to jump from its place into the finger.
    icon->setVisible(false);
    // The ghost takes the icon's texture, not the tool's, so a tool listed in kIconPictures
    // already flies in its special picture.
    eng::Sprite* ghost = eng::Sprite::createWithTexture(icon->getTexture());
    addChild(ghost);
    ghost->setScale(icon->getScaleX(), icon->getScaleY());
    ghost->setAnchorPoint(icon->getAnchorPoint());
    if (target) {
        ghost->setRotation(target->getRotation());
        ghost->setPosition(worldPositionOf(target));
    }
    // The icon may be removed during the 0.05 s flight, so the callback holds it weakly.
    eng::WeakRef<eng::Node> weakIcon(icon);
    ghost->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::RotateTo::create(0.05f, icon->getRotation()), eng::MoveTo::create(0.05f, position)),
        eng::CallFunc::create([weakIcon] {
            if (eng::Node* i = weakIcon.get()) i->setVisible(true);
        }),
        eng::RemoveSelf::create()));

    GameSoundManager::getInstance()->playEffect("naqiwupin.mp3");
}

void DropMediator::onDropMove(eng::Touch* touch) {
    if (!touch || !getDropTargetNode() || !isDragging_) return;
    eng::Sprite* icon = getDropIcon();
    // The icon follows even while hidden, so it is already at the latest touch position when the
    // ghost lands and it is shown.
    if (icon) icon->setPosition(touch->getLocation());
    // While the ghost still flies the activity hears nothing.
    if (icon && icon->isVisible()) onVirtualDropMove(touch);
}

void DropMediator::onDropEnd(eng::Touch* touch) {
    if (!getDropTargetNode() || !getDropIcon()) return;
    // The hook comes before the flight, while icon and target are still set. If it ends the drag
    // itself through onEndCallBackManural(), onDropEndBegin() finds no target and does nothing.
    onVirtualDropEnd(touch);
    onDropEndBegin();
}

void DropMediator::onDropEndBegin() {
    eng::Node* target = getDropTargetNode();
    if (!target) return;
    eng::Sprite* icon = getDropIcon();
    // This one tool, or a drag whose icon has gone, skips the 0.3 s flight and finishes at once.
    if (target->getName() == "kuang_xguang_gongju" || !icon) {
        onDropEndCallBack();
        return;
    }
    // The layer may be gone before the flight ends, hence the weak handle in the callback.
    eng::WeakRef<DropMediator> self(this);
    icon->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::MoveTo::create(0.3f, worldPositionOf(target)),
                           eng::RotateTo::create(0.3f, target->getRotation())),
        eng::CallFunc::create([self] {
            if (DropMediator* m = self.get()) m->onDropEndCallBack();
        })));
}

void DropMediator::onDropEndCallBack() {
    if (eng::Sprite* icon = getDropIcon()) icon->removeFromParent();
    setDropIcon(nullptr);
    // The tool must be shown before the target is cleared, because the target is the only way to
    // reach it here.
    if (eng::Node* target = getDropTargetNode()) target->setVisible(true);
    setDropTargetNode(nullptr);
}

// Unlike onDropEndCallBack(), this clears the click target as well.
void DropMediator::onEndCallBackManural() {
    eng::Sprite* icon = getDropIcon();
    if (icon && icon->getParent()) {
        icon->removeFromParent();
        setDropIcon(nullptr);
    }
    setDropTargetNode(nullptr);
    setClickTargetNode(nullptr);
}

void DropMediator::setMenuLayerTouch(eng::Node* menuLayer, eng::Touch* touch) {
    // The cast yields null for a null node or one that is not a MenuTouchTarget, and the touch
    // then goes nowhere.
    if (auto* menu = dynamic_cast<MenuTouchTarget*>(menuLayer)) menu->menuButton(touch, true, true, true);
}

void DropMediator::particleEffect(const std::string& file, eng::Node* parent, const eng::Vec2& position, float scale) {
    ENG_FAIL_IF(!parent, , "no parent for '%s'", file.c_str());
    eng::ParticleSystem* system = eng::ParticleSystem::create(file);
    // Returning here also skips the sound, so a failed load gives neither burst nor noise.
    if (!system) return;
    system->setAutoRemoveOnFinish(true);  // left to end by itself
    parent->addChild(system);
    system->setScale(scale);
    system->setLocalZOrder(100);
    GameSoundManager::getInstance()->playEffect("buttonclothes.mp3");
    system->setPosition(position);
}

void DropMediator::yanhuaParticleEffect(eng::Node* parent, const eng::Vec2& position, float scale) {
    particleEffect("cloth_stars.plist", parent, position, scale);
}

void DropMediator::circleParticleEffect(eng::Node* parent, const eng::Vec2& position, float scale) {
    particleEffect(GameOther::getPlatformPlist("bigstar"), parent, position, scale);
}
