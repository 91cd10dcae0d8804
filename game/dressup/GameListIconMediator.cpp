/*
 * Lays out a list icon around a copy of a template picture and turns the list's touch calls into
 * calls on the owning activity. The layout also fixes the content size from which the list cuts
 * its cell. A touch first lifts the target in onTouchBegan, then goes on as a drag-out or ends as
 * a click, and setSpriteRecoverTexture undoes the lift. The lift state lives in GameOther and is
 * shared by all icons, so isLiftFree must agree before a new image is lifted.
 */
#include "dressup/GameListIconMediator.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "framework/ButtonMediator.h"
#include "framework/GameOther.h"
#include "state/GameData.h"

namespace {

// Icons whose template name carries one of these markers are laid out
// differently: their picture is scaled down and their frame sits elsewhere.
enum class IconKind { Plain, Necklace, Make, Bag };

// One row of layout exceptions; a template name that matches no row is laid out as Plain.
struct IconKindRule {
    const char* marker;
    IconKind kind;
    float imageScale;   // 0: the template's scale stays
    float frameOffset;  // how far the frame moves up from under the picture
};

constexpr IconKindRule kIconKindRules[] = {
    {"privatenecklace", IconKind::Necklace, 0.3f, -30.0f},
    {"privateMake", IconKind::Make, 0.25f, 50.0f},
    {"privatebag", IconKind::Bag, 0.25f, 0.0f},
};

// The marker may stand anywhere in the name, and the first matching row wins, so the order of the
// table decides for a name with two markers. The result points into the constant table and needs
// no release.
const IconKindRule* ruleFor(const std::string& name) {
    for (const IconKindRule& rule : kIconKindRules)
        if (name.find(rule.marker) != std::string::npos) return &rule;
    return nullptr;
}

// Decorations ("zhuangshitu") sit a little higher in their cell.
constexpr const char* kRaisedMarker = "zhuangshitu";
constexpr float kRaisedBy = 10.0f;
constexpr float kCaptionSpace = 30.0f;  // room under the picture in a bare icon

// A sprite of `file` named after it, or null when the file gives no picture
// (the asset layer has warned and recorded the miss): a missing badge must
// not lock an item invisibly.
eng::Sprite* pictureOrNull(const std::string& file, const char* role) {
    if (file.empty()) return nullptr;
    eng::Sprite* sprite = eng::Sprite::create(file);
    // A failed load shows up as a sprite without a texture, so the texture is tested and not the
    // pointer.
    if (!sprite->getTexture()) {
        ENG_DEBUG("GameListIconMediator", "%s picture '%s' left out", role, file.c_str());
        return nullptr;
    }
    sprite->setName(file);
    return sprite;
}

}  // namespace

GameListIconMediator* GameListIconMediator::create() {
    auto* icon = new GameListIconMediator();
    icon->init();
    icon->autorelease();
    return icon;
}

GameListIconMediator* GameListIconMediator::initSprite(int num, eng::Sprite* templateSprite,
                                                       const std::string& lockFile, const std::string& bgFile,
                                                       const std::string& frameFile) {
    GameListIconMediator* icon = create();
    icon->addFileName(templateSprite, lockFile, bgFile, frameFile);
    icon->setnum(num);
    return icon;
}

void GameListIconMediator::addFileName(eng::Sprite* templateSprite, const std::string& lockFile,
                                       const std::string& bgFile, const std::string& frameFile) {
    ENG_FAIL_IF(!templateSprite, , "icon %d has no template picture; it stays empty", num_);
    // The picture's tag doubles as the sign that the layout has run; a second run would add
    // another set of children.
    ENG_FAIL_IF(getChildByTag(kImageTag), , "icon '%s' is laid out already", getFileName().c_str());
    const std::string name = templateSprite->getName();
    setFileName(name);
    const IconKindRule* rule = ruleFor(name);
    const IconKind kind = rule ? rule->kind : IconKind::Plain;

    eng::Sprite* image = kind == IconKind::Necklace ? GameOther::cloneSpriteFrame(templateSprite)
                                                    : GameOther::cloneSprite(templateSprite);
    if (rule && rule->imageScale > 0) image->setScale(rule->imageScale);
    // Both sizes are unscaled. Below, heights are multiplied by sy, while the final widths mostly
    // use w as it is.
    const float w = image->getContentSize().width;
    const float h = image->getContentSize().height;
    const float sx = image->getScaleX();
    const float sy = image->getScaleY();

    addChild(image, kImageZ, kImageTag);
    setAnchorPoint({0.5f, 0.5f});
    // Provisional size: a 100 by 80 picture at scale 1 gives 50 by 110. It survives only without a
    // frame, when there is a background or an ordinary badge; the other cases set the size again
    // below.
    setContentSize({0.5f * w * sx, h * sy + kCaptionSpace});
    image->setPosition(0, 0);
    if (name.find(kRaisedMarker) != std::string::npos) image->setPosition(0, kRaisedBy);

    const bool rewardBadge = lockFile == kRewardBadgeFile;
    eng::Sprite* badge = pictureOrNull(lockFile, "badge");
    if (badge) {
        badge->setAnchorPoint({0.5f, 0.5f});
        if (rewardBadge) {
            addChild(badge, kRewardBadgeZ, kBadgeTag);
            badge->setPosition(image->getPosition());
        } else {
            addChild(badge, kImageZ, kBadgeTag);
            // Lines up the lower edges of badge and unscaled picture: a badge 40 high on a picture
            // 100 high sits at -30 and reaches down to -50.
            badge->setPosition(0, (badge->getContentSize().height - h) / 2);
        }
        // Ordinary badges are entered here too, not just the reward badge.
        GameData::getInstance()->listRewardSprites.push_back(badge);
    }

    eng::Sprite* background = pictureOrNull(bgFile, "background");
    if (background) {
        addChild(background, kBackgroundZ);
        background->setAnchorPoint({0.5f, 1.0f});
        // With the anchor at the top, the background's upper edge lies 60 above the picture's
        // lower edge: for a scaled height of 100 that is y = 10.
        background->setPosition(0, 60 - h * sy / 2);
    }

    eng::Sprite* frame = pictureOrNull(frameFile, "frame");
    if (frame) {
        addChild(frame, kFrameZ);
        frame->setAnchorPoint({0.5f, 0.5f});
        const float off = rule ? rule->frameOffset : 0.0f;
        switch (kind) {
            case IconKind::Necklace:
                // Example: 300 high at scale 0.3 is 90, so with offset -30 the frame sits at -30 -
                // 45 - 10 = -85 and the icon is 90 + 30 + 30 + 40 = 190 high.
                frame->setPosition(0, off - h * sy / 2 - 10);
                setContentSize({w, h * sy + 30 - off + 40});
                break;
            case IconKind::Bag: {
                const eng::Size size(w, h * sy + off + 30);
                setContentSize(size);
                // The new icon height is scaled once more here: a picture 400 high at 0.25 gives a
                // height of 130 and a frame at -16.25 - 20 = -36.25.
                frame->setPosition(0, -size.height * sy / 2 - 20);
                break;
            }
            case IconKind::Make: {
                const eng::Size size(w, h * sy + off);
                setContentSize(size);
                // Example: 400 high at 0.25 gives a height of 100 + 50 = 150 and a frame at -18.75
                // - 50 + 30 = -38.75.
                frame->setPosition(0, -size.height * sy / 2 - off + 30);
                break;
            }
            case IconKind::Plain:
                frame->setPosition(0, off - h * sy / 2);
                // Half the frame hangs below the picture, so half its height is added: 80 with a
                // frame 40 high makes 100.
                setContentSize({w, h * sy + frame->getContentSize().height / 2 - off});
                break;
        }
    }

    // A reward badge lies on the picture and needs no room of its own, so such an icon is sized
    // like a bare one.
    if (!background && !frame && (!badge || rewardBadge)) setContentSize({w, h * sy + kCaptionSpace});
}

// ---- lifting -----------------------------------------------------------------

bool GameListIconMediator::isLiftFree() {
    auto& saved = GameOther::listSpriteFrameMap;
    saved.erase(std::remove_if(saved.begin(), saved.end(),
                               [](const GameOther::SavedFrame& s) { return !s.node.get(); }),
                saved.end());
    return saved.empty();
}

// Works on the shared lifted node, whichever icon it is called on. Without a saved entry the image
// itself is left alone and just the shared pointer is cleared.
void GameListIconMediator::setSpriteRecoverTexture(eng::Node* image) {
    ENG_DEBUG("GameListIconMediator", "70:%s", image ? image->getName().c_str() : "");
    eng::Ref<eng::Node> lifted(GameOther::listTouchingNode.get());
    if (!lifted || lifted->getLocalZOrder() == kRestoredZ) return;

    auto& saved = GameOther::listSpriteFrameMap;
    auto entry = std::find_if(saved.begin(), saved.end(),
                              [&](const GameOther::SavedFrame& s) { return s.node.get() == lifted.get(); });
    if (entry != saved.end()) {
        ENG_DEBUG("GameListIconMediator", "74");
        eng::Ref<eng::SpriteFrame> frame = entry->frame;
        // The entry goes even when the picture had no frame to save: a stale
        // entry would refuse every later lift.
        saved.erase(entry);
        // Running actions stop first; one that was still scaling the image would override the
        // scale set below.
        lifted->stopAllActions();
        // The image does not return to its layout z-order. It can still be lifted again, because
        // onTouchBegan refuses only kLiftedZ.
        lifted->setLocalZOrder(kRestoredZ);
        lifted->setVisible(true);
        if (auto* sprite = dynamic_cast<eng::Sprite*>(lifted.get()); sprite && frame) sprite->setSpriteFrame(frame.get());
        lifted->setScale(1.0f);
    }
    GameOther::listTouchingNode = nullptr;
    ENG_DEBUG("GameListIconMediator", "78");
}

// ---- touch operations ----------------------------------------------------------

eng::Sprite* GameListIconMediator::getItemImage() const {
    return dynamic_cast<eng::Sprite*>(getChildByTag(kImageTag));
}

eng::Sprite* GameListIconMediator::getTouchTarget() const {
    if (!getItemImage()) return nullptr;
    if (auto* badge = dynamic_cast<eng::Sprite*>(getChildByTag(kBadgeTag))) return badge;
    return getItemImage();
}

ButtonMediator* GameListIconMediator::getparentNode() { return parentNode_.get(); }
void GameListIconMediator::setparentNode(ButtonMediator* parent) { parentNode_ = parent; }

// Does nothing while any list has an image lifted. The strong references keep icon and target
// alive if the activity drops them in its handler.
void GameListIconMediator::onTouchBegan(eng::Touch* touch) {
    eng::Ref<eng::Sprite> target(getTouchTarget());
    if (!target || !isLiftFree() || target->getLocalZOrder() == kLiftedZ) return;
    eng::Ref<GameListIconMediator> keep(this);
    target->setLocalZOrder(kLiftedZ);
    GameOther::listTouchingNode = target.get();
    // The frame is saved before the activity is told, since the activity may change the picture in
    // that very call.
    GameOther::listSpriteFrameMap.push_back({target.get(), target->getSpriteFrame()});
    if (ButtonMediator* parent = getparentNode()) parent->onTouchListBegan(target.get(), touch, num_);
}

void GameListIconMediator::onBeginTouch(eng::Touch* touch) {
    eng::Ref<eng::Sprite> target(getTouchTarget());
    if (!target) return;
    eng::Ref<GameListIconMediator> keep(this);
    // Stays hidden during the drag-out; setSpriteRecoverTexture shows it again.
    target->setVisible(false);
    if (ButtonMediator* parent = getparentNode()) parent->onBeginTouch(target.get(), touch, num_);
}

void GameListIconMediator::onMoveTouch(eng::Touch* touch) {
    eng::Ref<eng::Sprite> target(getTouchTarget());
    if (!target) return;
    eng::Ref<GameListIconMediator> keep(this);
    if (ButtonMediator* parent = getparentNode()) parent->onMoveTouch(touch, target.get(), num_);
}

void GameListIconMediator::onEndTouch(eng::Touch* touch) {
    eng::Ref<eng::Sprite> target(getTouchTarget());
    if (!target) return;
    eng::Ref<GameListIconMediator> keep(this);
    // The lift is undone before the activity hears of the end, so its handler already finds the
    // shared lift state cleared.
    setSpriteRecoverTexture(target.get());
    if (ButtonMediator* parent = getparentNode()) parent->onEndTouch(touch, target.get(), num_);
}

void GameListIconMediator::onClick(bool fromCellTouchMode) {
    eng::Ref<eng::Sprite> image(getItemImage());
    if (!image) return;
    eng::Ref<GameListIconMediator> keep(this);
    if (!fromCellTouchMode) {
        if (ButtonMediator* parent = getparentNode()) parent->onListClick(image.get(), num_);
        return;
    }
    // Every touch that began on a cell ends here in cell-touch mode; only the
    // one that lifted this icon's image is a click. The image a touch lifts
    // is the badge when the icon has one, so that is what is compared.
    eng::Ref<eng::Node> lifted(GameOther::listTouchingNode.get());
    if (!lifted || lifted.get() != getTouchTarget()) return;
    // The activity gets the item picture even if the badge was lifted. Here it is told before the
    // image is put back; if its handler has already put it back, the next call changes nothing.
    if (ButtonMediator* parent = getparentNode()) parent->onListClick(image.get(), num_);
    setSpriteRecoverTexture(lifted.get());
}
