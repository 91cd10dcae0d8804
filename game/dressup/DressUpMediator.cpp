/*
 * Sets up the wardrobe's rack from a table, stands two skeletons in the overlay node with the
 * painted face between them, and dresses them from the stored choices. Entering runs onRun before
 * the base class enters: the rack loads first, then the slot lists are filled, the skeletons built
 * and the earlier jewels and hair put on, and that order matters because later steps read what
 * earlier ones set. After that a timer keeps the face on the lower skeleton's head, and chosen
 * items come back through onItemChosen. Starting the shop dialogue sets leaving_, which refuses a
 * second dialogue and keeps the intro from showing the buttons late.
 */
#include "dressup/DressUpMediator.h"

#include <cstdio>

#include "bridge/ADManager.h"
#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "framework/GameOther.h"
#include "framework/MenuTouchTarget.h"
#include "framework/SpineNode.h"
#include "shell/GameScene.h"
#include "state/GameData.h"

// Weak, so this static pointer never keeps a closed room alive. The reward hook has no object of
// its own and finds the room through it.
eng::WeakRef<DressUpMediator> DressUpMediator::DressUpMediatorInstance;

namespace {

constexpr const char* kLowerSkeleton = "huanzhuang_xiaceng";
constexpr const char* kUpperSkeleton = "huanzhuang_shangceng";
constexpr const char* kIdle = "animation2";
constexpr const char* kPose = "animation3";
// Number 1 of the kSkinFormat series. That is why the wearable items start at number 2 in the
// table below and in addJewel.
constexpr const char* kOutfit = "huanzhauang1";  // the outfit she comes with
constexpr const char* kSkinFormat = "huanzhauang%d";
constexpr const char* kHeadSlot = "toubu";
constexpr const char* kFaceKey = "DressUpMediator.face";
constexpr float kMix = 0.2f;
constexpr float kOverlayDelay = 2.0f;
constexpr float kOverlaySlide = 0.5f;
// The face as the makeup table drew it, fitted to the head of the wardrobe
// skeleton: its size, and the offset and tilt from the head bone.
constexpr float kFaceWidth = 216.0f;
constexpr float kFaceHeight = 232.0f;
// Applied to both the head's position and its tilt in followHead, so the face moves and turns a
// little less than the bone does.
constexpr double kHeadScale = 0.9;
constexpr double kFaceX = 37.49 - 1.5;
constexpr double kFaceY = 66.212 + 112;
// The bone angle at which the face stands straight.
constexpr double kHeadUpright = 92.5;

// The rack table and the public locked lists set in onRun are both filled from these three, so a
// change here reaches both.
const std::vector<int> kLockedHair = {2, 5};
const std::vector<int> kLockedJewels = {3, 6, 9};
const std::vector<int> kLockedClothes = {3, 7, 11};
const std::vector<std::string> kHairSlotsLower = {"hair_3_dressup", "_chushihair_dressup"};
const std::vector<std::string> kHairSlotsUpper = {"chushihair_dressup"};
const std::vector<std::string> kEarringSlots = {"earring6_dressup"};
const std::vector<std::string> kNecklaceSlots = {"necklace1_dressup"};
const std::vector<std::string> kDressSlots = {
    "_dress10_dressup",      "_youxiu11_dressup2",    "_zuoxiu11_dressup2",   "chushidress_1_dressup",
    "chushidress_2_dressup", "chushidress_3_dressup", "chushiyouxiu_dressup", "chushizuoxiu_dressup",
    "xiuzizhuangshi1"};
const std::vector<std::string> kShoeSlots = {"chushishoes_1_dressup", "chushishoes_2_dressup"};

// Tags slot names with a skeleton index. The indices follow the order in which initSkeleton fills
// the skeletons list: kLower is 0, kUpper is 1.
std::vector<RackSlot> on(int skeleton, const std::vector<std::string>& names) {
    std::vector<RackSlot> slots;
    for (const std::string& n : names) slots.push_back({n, skeleton});
    return slots;
}
// Hair is the one category with parts on both skeletons, since some of it hangs behind the face
// and some lies over it.
std::vector<RackSlot> hairSlots() {
    std::vector<RackSlot> slots = on(DressUpMediator::kLower, kHairSlotsLower);
    for (const RackSlot& s : on(DressUpMediator::kUpper, kHairSlotsUpper)) slots.push_back(s);
    return slots;
}

// The two offsets go together. With iconOffset 0, item 0 is the "none" picture and skinOffset 1
// leads it to skin 1, the starting outfit, so item 3 is skin 4. With iconOffset 1 there is no
// "none" item, and skinOffset 2 makes item 0 picture 1 and skin 2.
RackCategory category(const char* button, int count, const char* icon, int iconOffset, const std::vector<int>& locked,
                      std::vector<bool> GameData::*flags, int skinOffset, std::vector<RackSlot> slots,
                      void (GameData::*store)(int)) {
    RackCategory c;
    c.button = button;
    c.items.count = count;
    c.items.iconFormat = icon;
    c.items.iconOffset = iconOffset;
    if (iconOffset == 0) c.items.noneIcon = "x.png";  // item 0: none of them
    c.items.locked = locked;
    c.items.unlockFlags = flags;
    c.skinFormat = kSkinFormat;
    c.skinOffset = skinOffset;
    c.slots = std::move(slots);
    c.storeChoice = store;
    return c;
}

// The wardrobe's rack: one row per category button, in category order. The
// grey flash tints the slots where the item went on (jewels, dresses and
// shoes on the lower skeleton), so the part that changed is the one that
// flashes.
const RackDef& wardrobe() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for every room created later.
    static const RackDef def = [] {
        using D = DressUpMediator;
        RackDef d;
        d.barLayout = "dress_ui.csb";
        d.rackLayout = "dress_jiazi.csb";
        d.pressedMarker = "_button1_dressup";
        d.pressedImageFormat = "_button%d_dressup.png";
        d.list.frame = "2ban_dressup.png";
        d.list.rewardBadges = true;
        // The row order must match the Category enum, because onItemChosen compares the row number
        // with kDresses.
        d.categories = {
            category("button1_dressup", 6, "_hair%d_dressup.png", 1, kLockedHair, &GameData::hairADVector, 2,
                     hairSlots(), &GameData::chooseHair),
            category("button2_dressup", 11, "_earring%d_dressup.png", 0, kLockedJewels, &GameData::earringADVector, 1,
                     on(D::kLower, kEarringSlots), &GameData::setearringIndex),
            category("button3_dressup", 11, "_necklace%d_dressup.png", 0, kLockedJewels, &GameData::necklaceADVector,
                     1, on(D::kLower, kNecklaceSlots), &GameData::setNecklaceIndex),
            category("button4_dressup", 12, "_dress%d_dressup.png", 1, kLockedClothes, &GameData::dressADVector, 2,
                     on(D::kLower, kDressSlots), &GameData::setDressIndex),
            category("button5_dressup", 12, "_shose%d_dressup.png", 1, kLockedClothes, &GameData::shoseADVector, 2,
                     on(D::kLower, kShoeSlots), &GameData::setShoseIndex),
        };
        return d;
    }();
    return def;
}

// The longest int still fits: 11 letters, up to 11 characters of number and the terminator need 23
// of the 32 bytes.
std::string skinOf(int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, kSkinFormat, n);
    return buf;
}

}  // namespace

DressUpMediator::DressUpMediator() : RackMediator(wardrobe()) {}

// A layer whose init fails has not reached the release pool yet, so it is deleted by hand. After
// autorelease the caller must give it a parent or retain it, and must not delete it.
DressUpMediator* DressUpMediator::create() {
    auto* layer = new DressUpMediator();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// ---- stage -----------------------------------------------------------------------

void DressUpMediator::onEnter() {
    rackIn = false;
    // The hook is a static function and stays registered after the room exits; a late call then
    // finds no room and does nothing.
    ADManager::setRewardHook(ADManager::kDressupListRefresh, &DressUpMediator::listRewardIconRefresh);
    onRun();
    RackMediator::onEnter();
}

void DressUpMediator::onExit() {
    unschedule(kFaceKey);
    // The shared pointers are cleared only while they still name this layer. If another room
    // entered before this one exited, they already belong to the newcomer.
    if (DressUpMediatorInstance.get() == this) DressUpMediatorInstance = nullptr;
    if (instance.get() == this) instance = nullptr;
    RackMediator::onExit();
}

// ---- start -------------------------------------------------------------------------

void DressUpMediator::onRun() {
    instance = this;
    lockedHair = kLockedHair;
    lockedJewels = kLockedJewels;
    lockedClothes = kLockedClothes;
    loadRack();
    if (GameScene* host = GameScene::gameScene.get()) host->bgMove("dress");
    DressUpMediatorInstance = this;
    initData();
    initSkeleton();

    eng::Node* bar = getBar();
    // Hidden for the 1.5 s intro; the callback below shows it again.
    if (bar) bar->setVisible(false);
    eng::WeakRef<DressUpMediator> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::CallFunc::create([self] {
                                        DressUpMediator* room = self.get();
                                        // The dialogue to the shop can start during the intro, and
                                        // then the buttons must stay hidden.
                                        if (!room || room->leaving_) return;
                                        if (eng::Node* b = room->getBar()) b->setVisible(true);
                                        room->funcButtonShow();
                                    })));
    // She walks in with the overlay from the right.
    if (eng::Node* overlay = getReaderUINode()) {
        // Home is read before the shift so the slide can end there. At scale 0.5 the overlay
        // starts 384 to the right, waits 2 s and arrives after 2.5 s, one second later than the
        // buttons.
        const eng::Vec2 home = overlay->getPosition();
        overlay->setVisible(true);
        overlay->setPositionX(home.x + 768 * overlay->getScaleX());
        overlay->runAction(eng::Sequence::create(eng::DelayTime::create(kOverlayDelay),
                                                 eng::MoveTo::create(kOverlaySlide, home)));
    }
    // Needs the slot lists from initData and the skeletons from initSkeleton; a missing skeleton
    // is skipped.
    addJewel();
    // Kept apart from the button callback above because it has no leaving_ test: the page is
    // initialised even when the dialogue has already begun.
    runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::CallFunc::create([self] {
                                        if (DressUpMediator* room = self.get()) room->onInitPage();
                                    })));
}

void DressUpMediator::initData() {
    hairSlotsLower = kHairSlotsLower;
    hairSlotsUpper = kHairSlotsUpper;
    earringSlots = kEarringSlots;
    necklaceSlots = kNecklaceSlots;
    dressSlots = kDressSlots;
    shoeSlots = kShoeSlots;
    // loadRack named the buttons and zeroed their values.
}

void DressUpMediator::initSkeleton() {
    eng::Node* holder = getReaderUINode();
    if (!holder) {
        ENG_WARN("DressUpMediator", "no overlay layout to stand Zidov in; the wardrobe shows no figure");
        return;
    }
    skeletons.clear();
    // Siblings of equal z order draw in the order they were added, so lower first gives the stack
    // lower skeleton, face, upper skeleton.
    for (const char* name : {kLowerSkeleton, kUpperSkeleton}) {
        const std::string file = name;
        SpineNode* s = SpineNode::createWithFile(file + ".json", file + ".atlas", 1.0f);
        holder->addChild(s);
        s->setAnchorPoint({0.5f, 0.5f});
        s->setAnimation(0, kIdle, true);
        s->setMix(kIdle, kPose, kMix);
        s->setMix(kPose, kIdle, kMix);
        eng::WeakRef<SpineNode> weak(s);
        // The pose does not loop, so its end queues the idle animation again; otherwise she would
        // stay in the last frame. The node holds this listener, so a strong reference back to the
        // node would keep it alive forever.
        s->setCompleteListener([weak](eng::TrackEntry*) {
            if (SpineNode* node = weak.get()) node->addAnimation(0, kIdle, true);
        });
        s->setPosition(384, 512);
        // addFace reads the head bone a few lines further on, so the bone transforms have to be
        // current by then.
        s->updateWorldTransform();
        s->setSkin(kOutfit);
        skeletons.emplace_back(s);
        // Compares pointers, not text. This works because the loop's list holds this very
        // constant.
        if (name == kLowerSkeleton) {
            lowerSkeleton = s;
            addFace();  // between the two: the fringe lies over the face
        } else {
            upperSkeleton = s;
        }
    }
}

void DressUpMediator::addFace() {
    eng::RenderTexture* render = GameData::getInstance()->getMakeUpRender();
    eng::Node* holder = getReaderUINode();
    // Without a painted face she is shown without one; the rest of the room works the same.
    if (!render || !holder || !render->getTexture()) return;
    eng::Sprite* face = eng::Sprite::createWithTexture(render->getTexture());
    const eng::Size size = face->getContentSize();
    // The size divides the scale below, so an empty texture has to stop here.
    if (size.width <= 0 || size.height <= 0) return;
    holder->addChild(face);
    // Width and height are fitted separately: a texture of 432 by 464 gets 0.5 on both axes, while
    // other proportions are stretched to the head.
    face->setScale(kFaceWidth / size.width, kFaceHeight / size.height);
    face_ = face;
    // Places the face at once, so it is not drawn at the holder's origin before the timer first
    // fires. face_ must be set by now.
    followHead();
    eng::WeakRef<DressUpMediator> self(this);
    schedule(
        [self](float) {
            if (DressUpMediator* room = self.get()) room->followHead();
        },
        0, kFaceKey);
}

void DressUpMediator::followHead() {
    eng::Sprite* face = face_.get();
    SpineNode* lower = lowerSkeleton.get();
    eng::Node* holder = getReaderUINode();
    eng::Skeleton* skeleton = lower ? lower->getSkeleton() : nullptr;
    eng::Slot* slot = skeleton ? skeleton->findSlot(kHeadSlot) : nullptr;
    if (!face || !holder || !slot) {
        // Reported only when the skeleton exists but lacks the slot. A missing face or figure is
        // no asset error of the slot.
        if (lower && skeleton && !slot) eng::reportMissingAsset(eng::AssetKind::Slot, kHeadSlot, kLowerSkeleton);
        return;
    }
    const eng::Bone& bone = slot->getBone();
    // The bone position is in the skeleton's own space. It goes through world space into the
    // holder's, because the face is the holder's child and not the skeleton's.
    const eng::Vec2 head = holder->convertToNodeSpace(lower->convertToWorldSpace(bone.getWorldPosition()));
    const double hx = head.x, hy = head.y;
    // A head at (384, 700) puts the face at 0.9 * 384 + 35.99 = 381.59 and 0.9 * 700 + 178.212 =
    // 808.212.
    face->setPosition(static_cast<float>(kHeadScale * hx + kFaceX), static_cast<float>(kHeadScale * hy + kFaceY));
    // A bone at 92.5 degrees gives 0 and one at 102.5 gives -9; the subtraction turns the bone's
    // sense of rotation around.
    face->setRotation(static_cast<float>(kHeadScale * (kHeadUpright - static_cast<double>(bone.getRotation()))));
}

void DressUpMediator::addJewel() {
    GameData* data = GameData::getInstance();
    SpineNode* lower = lowerSkeleton.get();
    SpineNode* upper = upperSkeleton.get();
    auto wear = [](SpineNode* s, const std::string& skin, const std::vector<std::string>& slots) {
        if (!s) return;
        for (const std::string& slot : slots) s->replacementParts(skin, slot);
    };
    // Style 0 is a real style: a choice of it counts too.
    if (data->getHairIndex() != 0 || data->isHairChosen()) {
        // Both skeletons take the same skin number, or the front and back hair would not match.
        // Style 0 is skin 2.
        wear(lower, skinOf(data->getHairIndex() + 2), hairSlotsLower);
        wear(upper, skinOf(data->getHairIndex() + 2), hairSlotsUpper);
    }
    // Jewel 0 means none, so there is nothing to put on. Jewel 3 is skin 4.
    if (data->getNecklaceIndex() != 0) wear(lower, skinOf(data->getNecklaceIndex() + 1), necklaceSlots);
    if (data->getearringIndex() != 0) wear(lower, skinOf(data->getearringIndex() + 1), earringSlots);
}

// ---- touches -----------------------------------------------------------------------

bool DressUpMediator::onTouchBegan(eng::Touch* touch, eng::Event*) {
    currentTouch = touch;
    touchMoved = false;
    if (!touch) return false;
    if (getChildByTag(UI_duihua::kTag)) return true;  // the dialogue has it
    if (!isTouchEnabled || getClickTargetNode() || getDropTargetNode()) return false;
    const eng::Vec2 point = touch->getLocation();
    if (rackIn && GameOther::getIsClickNode(listArea.get(), point, false)) return true;  // the list's
    if (judgeListMove()) return true;
    eng::Node* menuNode = GameScene::getMenuLayerNode();
    auto* menu = dynamic_cast<MenuTouchTarget*>(menuNode);
    GameScene* host = GameScene::gameScene.get();
    auto menuTakes = [&] { return menu && host && menu->menuButton(touch, false, host->menuFlagA, host->menuFlagB); };
    // A touch that sends the rack away may also press a HUD button. It is claimed either way, so
    // the menu's answer is ignored.
    if (jiaziMoveOut(touch)) {
        menuTakes();
        return true;
    }
    if (menuTakes()) return true;
    // The positions are recorded before the buttons get the touch. The touch is then left
    // unclaimed, so its moves and end do not come to this layer.
    touchStartPos = lastMovePos = curMovePos = point;
    buttonTouch(point, false);
    if (menu) setMenuLayerTouch(menuNode, touch);
    return false;
}

void DressUpMediator::onTouchMoved(eng::Touch*, eng::Event*) { touchMoved = true; }
void DressUpMediator::onTouchEnded(eng::Touch*, eng::Event*) {}
void DressUpMediator::onTouchCancelled(eng::Touch*, eng::Event*) {}

// ---- items ---------------------------------------------------------------------------

void DressUpMediator::onItemChosen(int category, int) {
    SpineNode* lower = lowerSkeleton.get();
    // While she is still posing, a further item does not restart the pose. The lower skeleton
    // decides for both, which keeps the two halves in step.
    if (lower && lower->getCurrentAnimationName(0) != kPose) {
        for (SpineNode* s : {lower, upperSkeleton.get()})
            if (s) s->setAnimation(0, kPose, false);
    }
    if (category == kDresses) yanhuaParticleEffect(getReaderUINode(), {384, 512}, 1.0f);
}

// ---- the bridge and the exit -----------------------------------------------------------

void DressUpMediator::listRewardIconRefresh() {
    if (DressUpMediator* room = DressUpMediatorInstance.get()) room->refreshRewardBadges();
}

void DressUpMediator::enterShopAndOpenDuihua() {
    if (leaving_ || getChildByTag(UI_duihua::kTag)) return;
    // Set before the dialogue is built and not reset in this class, so one layer opens this
    // dialogue once.
    leaving_ = true;
    jiaziMoveOut(nullptr);
    UI_duihua::createDuihuaNode(this, kShopScript);
}
