/*
 * Runs a dressing room in which a wheel recolours the dress, pieces are dragged from the rack onto
 * the figure, and a wand leaves stars. onRun builds everything with the wheel off to the side and
 * the bar hidden and opens a dialogue; duihuaOK then brings both in and starts the spin hint. A
 * dropped piece is cloned, tied to a bone in three parallel lists and moved with that bone by
 * update. For touches on the room itself, onTouchBegan decides what is held and sets flags,
 * onTouchMoved acts on them, and onTouchEnded settles the result and clears them.
 */
#include "dressup/DressUpMediator1.h"

#include <cmath>
#include <cstdlib>

#include "dialogue/UI_duihua.h"
#include "dressup/ZPMediator.h"
#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system.h"
#include "engine/render/loading_bar.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_data.h"
#include "framework/GameEffectLayer.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "framework/MenuTouchTarget.h"
#include "framework/SpineNode.h"
#include "platform/GamePlatform.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"

eng::WeakRef<DressUpMediator1> DressUpMediator1::instanceDUM;

namespace {

constexpr const char* kIdle = "huanzhuang_daiji";
// onEndTouch draws an index from 0 to 2 and initSkeleton lists the three by hand, so a fourth
// reaction needs changes in both places.
constexpr const char* kReactions[] = {"huanzhaung_gaoxing", "huanzhuang_jingya", "huanzhuang_daiji2"};
constexpr const char* kFirstSkin = "huanzhuang1";
constexpr const char* kSkinFormat = "huanzhuang%d";
constexpr const char* kWandSkeleton = "mofabang";
constexpr const char* kWandSound = "fenpu.wav";
constexpr const char* kFrame = "quan_caozuokuang.png";
constexpr const char* kScaleHandle = "suofang_caozuokuang.png";
constexpr const char* kRotateHandle = "xuanzhuan_caozuokuang.png";
constexpr const char* kSheets[] = {"meigui.plist", "hudiejie.plist", "zhuangshi.plist"};
constexpr const char* kGuideKey = "DressUpMediator1.guide";
constexpr float kMix = 0.2f;
// How far right of its home the wheel waits while the opening dialogue runs.
constexpr float kWheelShift = 384;
constexpr float kTapDistance = 20;  // times the decoration's scale
const eng::Vec2 kFigureAt{384, 512};
// This and the two offsets below are in layout units. Users multiply them by the reader node's
// scale, or the wand would miss the finger on other screen sizes.
const eng::Vec2 kWandHome{384, 312};  // times the reader UI node's scale
const eng::Vec2 kWandGrip{-20, -50};  // the wand's origin from the finger
const eng::Vec2 kTrail{-70, 120};     // the sparkle trail from the finger

// The drop areas, tested in this order, and the bone each follows.
struct DropArea {
    const char* group;
    int child;
    const char* bone;
};
// The first area that contains the finger wins, so the row order decides where areas overlap.
constexpr DropArea kDropAreas[] = {
    {"right_quyu", 0, "bone39"}, {"right_quyu", 1, "bone40"}, {"right_quyu", 2, "bone42"}, {"right_quyu", 3, "bone44"},
    {"left_quyu", 0, "bone29"},  {"left_quyu", 1, "bone30"},  {"left_quyu", 2, "bone31"},  {"left_quyu", 3, "bone32"},
};

RackCategory category(const char* button, const char* icon) {
    RackCategory c;
    c.button = button;
    c.items.count = 6;
    c.items.iconFormat = icon;
    return c;  // no skin: the pieces are dragged out instead
}

// The dressing room's rack: the bar on the left, lists whose items are
// dragged out, the rack waiting for the wheel to make way.
const RackDef& dressingRoom() {
    static const RackDef def = [] {
        RackDef d;
        d.barLayout = "dress1_ui_lin3.csb";
        d.pressedImageFormat = "_button%d_dress_lin3.png";
        d.rackInDelay = 0.2f;
        d.list.cellTouchMode = true;
        RackCategory wand;
        wand.button = "button4_dress_lin3";
        // A press on this button reaches onButtonWithoutList, which compares the row number with
        // kWand, so the wand's place in the category order matters.
        wand.opensList = false;
        d.categories = {category("button1_dress_lin3", "_meigui%d_dress_lin3.png"),
                        category("button2_dress_lin3", "_hudiejie%d_dress_lin3.png"),
                        category("button3_dress_lin3", "_zhuangshi%d_dress_lin3.png"), wand};
        return d;
    }();
    return def;
}

// The factor from layout units to the stage. Without a reader node it is 1, which keeps the wand
// and the handles usable.
eng::Vec2 readerScale(eng::Node* reader) { return reader ? eng::Vec2(reader->getScaleX(), reader->getScaleY()) : eng::Vec2(1, 1); }

// The piece's sprite frame: the list picture's name without its first character.
std::string frameNameOf(const eng::Node* image) {
    // "_meigui3_dress_lin3.png" becomes "meigui3_dress_lin3.png". A name of one character or none
    // is returned unchanged.
    const std::string& name = image->getName();
    return name.size() > 1 ? name.substr(1) : name;
}

}  // namespace

DressUpMediator1::DressUpMediator1() : RackMediator(dressingRoom()) {}

DressUpMediator1* DressUpMediator1::create() {
    auto* layer = new DressUpMediator1();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// ---- stage -------------------------------------------------------------------------

void DressUpMediator1::onEnter() {
    // The state of an earlier visit is cleared before onRun builds the room, since the same layer
    // can enter the stage again.
    rackIn = scaleMode = rotateMode = deselectPending = false;
    reactionReady = true;
    selectedDecoration = nullptr;
    guideRounds = 0;
    pressedButtonIndex = -1;
    onRun();
    RackMediator::onEnter();
}

void DressUpMediator1::onExit() {
    // The room can close while the wand is still held, and then no touch end would stop the
    // looping sound.
    GameSoundManager::getInstance()->stopLoopEffect(kWandSound);
    if (instanceDUM.get() == this) instanceDUM = nullptr;
    if (instance.get() == this) instance = nullptr;
    RackMediator::onExit();
}

void DressUpMediator1::onRun() {
    instance = this;
    isTouchEnabled = true;  // the dialogue holds the touches until it ends
    wandMoves = 0;
    colourIndex = 0;
    loadRack();
    GameMain* overlay = GameMain::gameMainInstance.get();
    // The wheel's layout belongs to the overlay, not to this room, so a weak reference is kept and
    // every user checks it.
    wheelLayout = overlay ? overlay->getSecondNode() : nullptr;
    if (eng::Node* w = wheelLayout.get()) {
        // Home must be read before the shift, because the later slides are measured from it. A
        // wheel at x 600 starts at 984.
        wheelHome = w->getPosition();
        w->setPositionX(wheelHome.x + kWheelShift);
    }
    instanceDUM = this;
    initData();
    initSkeleton();
    if (eng::Node* bar = getBar()) bar->setVisible(false);
    // The trail is built once, hidden and stopped; picking up the wand shows and restarts it.
    eng::ParticleSystem* trail = eng::ParticleSystem::create("huahen.plist");
    trail->setScale(GameOther::getWindowSmallScale());
    addChild(trail, 11);
    trail->setVisible(false);
    trail->stopSystem();
    wandParticle = trail;
    // Comes after wheelLayout is set, because the control is handed that node.
    createzpm();
    if (!getChildByTag(UI_duihua::kTag)) UI_duihua::createDuihuaNode(this, kOpeningScript);
    // Matches the dress to the angle the wheel starts at. It needs both the figure and the wheel
    // control, so it cannot move up.
    zpmTouchMoved();
    // The sheets must be in the cache before the first drag, which looks its frames up by name.
    loadResource();
}

void DressUpMediator1::initData() {
    // loadRack named the buttons and zeroed their values.
}

void DressUpMediator1::initSkeleton() {
    eng::Node* reader = getReaderUINode();
    skeletons.clear();
    if (reader) {
        const std::string file = kFigure;
        SpineNode* figure = SpineNode::createWithFile(file + ".json", file + ".atlas", 1.0f);
        reader->addChild(figure);
        figure->setAnchorPoint({0.5f, 0.5f});
        figure->setAnimation(0, kIdle, true);
        // Four animations give twelve ordered pairs, so any change between idle and a reaction, or
        // between two reactions, blends over 0.2 s. Comparing pointers is enough, as both loops
        // walk the same list.
        std::vector<const char*> all = {kIdle, kReactions[0], kReactions[1], kReactions[2]};
        for (const char* a : all)
            for (const char* b : all)
                if (a != b) figure->setMix(a, b, kMix);
        figure->setPosition(kFigureAt);
        // An update of zero length poses the bones without advancing the animation.
        figure->update(0);
        figure->setSkin(kFirstSkin);
        eng::WeakRef<SpineNode> weak(figure);
        // Reactions play once, and their end queues the idle loop again. The weak reference avoids
        // a cycle, since the figure itself holds this listener.
        figure->setCompleteListener([weak](eng::TrackEntry*) {
            if (SpineNode* s = weak.get()) s->addAnimation(0, kIdle, true);
        });
        changeSkeleton = figure;
        skeletons.emplace_back(figure);
    } else {
        // The room goes on without a figure: getFigure then returns null, and the colour change,
        // drops and reactions skip their work.
        ENG_WARN("DressUpMediator1", "no overlay layout to stand Rozu in; the room shows no figure");
    }
    const eng::Vec2 s = readerScale(reader);
    const std::string wandFile = kWandSkeleton;
    SpineNode* wand = SpineNode::createWithFile(wandFile + ".json", wandFile + ".atlas", 1.0f);
    // The wand is a child of the room and not of the reader node, so it carries the reader's scale
    // itself. Order 10 puts it over placed pieces (5) and the selection frame (9), and under the
    // trail and stars (11).
    addChild(wand, 10);
    wand->setScale(s.x, s.y);
    wand->setAnchorPoint({0.5f, 0.5f});
    wand->setAnimation(0, "animation", true);
    // Waits off the left side at its home height until its button calls it in.
    wand->setPosition(-384 * s.x, kWandHome.y * s.y);
    wand->update(0);
    magicStick = wand;
}

SpineNode* DressUpMediator1::getFigure() const { return changeSkeleton.get(); }

void DressUpMediator1::loadResource() {
    for (const char* sheet : kSheets) eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
}

bool DressUpMediator1::isRackShown() const {
    eng::Node* shelf = rack.get();
    return shelf && shelf->isVisible();
}

// ---- the wheel ------------------------------------------------------------------------

void DressUpMediator1::createzpm() {
    // Removes the control of an earlier visit, so there is one wheel control under this tag.
    removeChildByTag(ZPMediator::kTag);
    ZPMediator* control = ZPMediator::create();
    // Given before addChild, so the layout is already there if adding the control makes it enter
    // the stage.
    control->setUserDataNode(wheelLayout.get());
    addChild(control, 0, ZPMediator::kTag);
}

// Turns the wheel's angle into a skin number in steps of 30 degrees. At 45 degrees a is 315, the
// index 10 and the skin number 11; at -315, the same place on the wheel, the index is -10 and abs
// leads to 11 again.
void DressUpMediator1::zpmTouchMoved() {
    auto* control = dynamic_cast<ZPMediator*>(getChildByTag(ZPMediator::kTag));
    eng::Node* wheel = control ? control->getWheel() : nullptr;
    if (!wheel) return;
    int r = static_cast<int>(wheel->getRotation());
    r %= 360;  // keeps the sign of the angle
    const int a = r >= 0 ? 360 - r : r;
    const int index = a / 30;
    // Parts are swapped when the wheel crosses into another step, not on every small movement.
    if (index == colourIndex) return;
    colourIndex = index;
    char skin[32];
    std::snprintf(skin, sizeof skin, kSkinFormat, std::abs(index) + 1);
    if (SpineNode* figure = getFigure()) figure->replacementParts(skin, kDressSlot);
    ENG_DEBUG("DressUpMediator1", "roa:%d,,, index:%d", a, std::abs(index));
}

// Offers the touch to the HUD as well. The answer is dropped, so the caller does not learn whether
// a button took it.
void DressUpMediator1::zpmTouchBegan(eng::Touch* touch) {
    auto* menu = dynamic_cast<MenuTouchTarget*>(GameScene::getMenuLayerNode());
    GameScene* host = GameScene::gameScene.get();
    if (menu && host) menu->menuButton(touch, false, host->menuFlagA, host->menuFlagB);
}

void DressUpMediator1::zpmMoveOut() {
    eng::Node* w = wheelLayout.get();
    auto* control = dynamic_cast<ZPMediator*>(getChildByTag(ZPMediator::kTag));
    if (!w) return;
    // The way out is the width of the layout's first child times the control's scale: 300 wide at
    // 0.5 moves the wheel 150 past home. A layout without children stays at home.
    const float width = w->getChildren().empty() ? 0 : w->getChildren().front()->getContentSize().width;
    const float scale = control ? control->getScaleX() : 1.0f;
    // Two slides on one node would pull against each other. This also drops a slide begun by
    // duihuaOK, together with its call to guide.
    w->stopAllActions();
    w->runAction(eng::EaseBackOut::create(eng::MoveTo::create(0.5f, {wheelHome.x + width * scale, wheelHome.y})));
}

void DressUpMediator1::zpmMoveIn() {
    eng::Node* w = wheelLayout.get();
    if (!w) return;
    w->stopAllActions();
    w->runAction(eng::Sequence::create(eng::DelayTime::create(0.2f), eng::EaseBackOut::create(eng::MoveTo::create(0.5f, wheelHome))));
}

// Brings the room to life after the opening dialogue. The buttons come at once, while the wheel
// waits 0.5 s and slides for 0.5 s, so the hint starts about a second later. Without a wheel there
// is no hint, but the buttons still come.
void DressUpMediator1::duihuaOK() {
    eng::WeakRef<DressUpMediator1> self(this);
    if (eng::Node* w = wheelLayout.get())
        w->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f), eng::EaseBackOut::create(eng::MoveTo::create(0.5f, wheelHome)),
                                           eng::CallFunc::create([self] {
                                               if (DressUpMediator1* room = self.get()) room->guide();
                                           })));
    funcButtonShow();
}

void DressUpMediator1::funcButtonShow() {
    // The bar starts hidden; its buttons flying in would not show otherwise.
    if (eng::Node* bar = getBar()) bar->setVisible(true);
    RackMediator::funcButtonShow();
}

// ---- the spin hint --------------------------------------------------------------------

eng::LoadingBar* DressUpMediator1::guideBar() const {
    eng::Node* w = wheelLayout.get();
    return w ? dynamic_cast<eng::LoadingBar*>(w->getChildByName("LoadingBar")) : nullptr;
}

eng::Node* DressUpMediator1::guideHand() const {
    eng::Node* w = wheelLayout.get();
    return w ? w->getChildByName("xiaoshou_wanju_lin3") : nullptr;
}

// Starts one round of the hint, and does nothing if the layout lacks the bar or the hand. It is
// called again for each later round.
void DressUpMediator1::guide() {
    eng::LoadingBar* bar = guideBar();
    eng::Node* hand = guideHand();
    if (!bar || !hand) return;
    bar->setVisible(true);
    hand->setVisible(true);
    // Read anew each round, so the hand must be back in place before guide runs again.
    handHome = hand->getPosition();
    eng::WeakRef<DressUpMediator1> self(this);
    schedule(
        [self](float) {
            if (DressUpMediator1* room = self.get()) room->guideStep();
        },
        0, kGuideKey);
}

// One tick of a round: the bar gains 5 and the hand sinks by 10. From an empty bar that is 20
// ticks and a drop of 200; the next tick finds the bar full and ends the round. The first two
// rounds lead to another, the third fades out for good.
void DressUpMediator1::guideStep() {
    eng::LoadingBar* bar = guideBar();
    eng::Node* hand = guideHand();
    if (!bar || !hand) {
        unschedule(kGuideKey);
        return;
    }
    if (guideRounds > 2 && bar->getPercent() <= 0) {
        unschedule(kGuideKey);
        bar->runAction(eng::FadeOut::create(0.5f));
        hand->runAction(eng::FadeOut::create(0.5f));
        return;
    }
    if (bar->getPercent() >= 100) {
        // Stops the ticks before the round is counted, or the next frame would find the bar still
        // full and count it again.
        unschedule(kGuideKey);
        guideRounds += 1;
        bar->runAction(eng::FadeOut::create(0.5f));
        if (guideRounds > 2) {
            hand->runAction(eng::FadeOut::create(0.5f));
            return;
        }
        eng::WeakRef<DressUpMediator1> self(this);
        eng::WeakRef<eng::Node> weakBar(bar);
        const eng::Vec2 home = handHome;
        // Between rounds the hand fades, then both parts are reset while hidden, and after a pause
        // of 1.5 s the next round starts.
        hand->runAction(eng::Sequence::create(
            eng::FadeOut::create(0.5f), eng::CallFunc::create([self, weakBar, home] {
                DressUpMediator1* room = self.get();
                eng::Node* h = room ? room->guideHand() : nullptr;
                // The cast holds because weakBar was made from a LoadingBar above.
                auto* b = static_cast<eng::LoadingBar*>(weakBar.get());
                if (!room || !h || !b) return;
                // Without this step guide would take the lowered spot as home and each round would
                // start 200 lower.
                h->setPosition(home);
                h->setVisible(false);
                // Fading out leaves the opacity at 0, so it has to be restored for the next round;
                // invisibility hides the parts until then.
                h->setOpacity(255);
                b->setVisible(false);
                b->setOpacity(255);
                b->setPercent(0);
                // The pause runs on the room and not on the hand, whose own sequence is just
                // ending.
                room->runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create([self] {
                    if (DressUpMediator1* r = self.get()) r->guide();
                })));
            })));
        return;
    }
    bar->setVisible(true);
    hand->setVisible(true);
    bar->setPercent(bar->getPercent() + 5);
    hand->setPositionY(hand->getPositionY() - 10);
}

// ---- buttons and rack -----------------------------------------------------------------

void DressUpMediator1::onButtonWithoutList(int category) {
    if (category == kWand) magicStickLogic();
}

// With the rack gone no button counts as pressed, and the next drop may set off a reaction even if
// the last one's wait is still running.
void DressUpMediator1::onRackGone() {
    pressedButtonIndex = -1;
    reactionReady = true;
}

// ---- the wand and stars ----------------------------------------------------------------

void DressUpMediator1::magicStickLogic() {
    SpineNode* wand = magicStick.get();
    if (!wand) return;
    const eng::Vec2 s = readerScale(getReaderUINode());
    // Cancels a flight back out that may still be running, so the wand turns round from where it
    // is. At scale 0.5 it comes to rest at (192, 156).
    wand->stopAllActions();
    wand->runAction(eng::EaseBackOut::create(eng::MoveTo::create(2.0f, {kWandHome.x * s.x, kWandHome.y * s.y})));
}

// Leaves a twinkling star. It turns 30 degrees one way and back by the same amount, so the endless
// loop does not drift, while its size swings between 0.05 and 0.3 times the window scale. The loop
// has no end, so the star stays as long as its parent keeps it.
void DressUpMediator1::star(const eng::Vec2& point) {
    const float k = GameOther::getWindowSmallScale();
    eng::Sprite* s = eng::Sprite::create("starEffect.png");
    addChild(s, 11);
    s->setPosition(point);
    s->setScale(0.3f * k);
    s->setRotation(static_cast<float>(GamePlatform::randomInt(0, 359)));
    s->setOpacity(0);
    s->runAction(eng::FadeIn::create(0.5f));
    // The random side also decides whether the star holds its size or shrinks in the first half
    // second, so neighbouring stars do not pulse together.
    const float turn = GamePlatform::randomInt(0, 1) == 0 ? -30.0f : 30.0f;
    const float first = turn < 0 ? 0.3f * k : 0.05f * k;
    const float second = turn < 0 ? 0.05f * k : 0.3f * k;
    s->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::Spawn::create(eng::RotateBy::create(0.5f, turn), eng::ScaleTo::create(0.5f, first)),
                              eng::Spawn::create(eng::RotateBy::create(0.5f, -turn), eng::ScaleTo::create(0.5f, second)))));
}

// ---- dragging pieces out of the list ----------------------------------------------------

void DressUpMediator1::onTouchListBegan(eng::Sprite* image, eng::Touch*, int) {
    if (!image) return;
    // Looks the frame up first, so a name missing from the sheets is reported and the list keeps
    // its old picture.
    if (eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameNameOf(image)))
        image->setSpriteFrame(frame);
    else
        eng::reportMissingAsset(eng::AssetKind::File, frameNameOf(image), "meigui.plist / hudiejie.plist / zhuangshi.plist");
    image->stopAllActions();
    image->runAction(eng::ScaleBy::create(0.2f, 1.2f));
}

void DressUpMediator1::onBeginTouch(eng::Sprite* image, eng::Touch* touch, int) {
    if (!image || !touch) return;
    // This sprite is just a pattern. addDropIconSprite clones it, and the clone is what follows
    // the finger.
    eng::Sprite* piece = eng::Sprite::createWithSpriteFrameName(frameNameOf(image));
    piece->setUserString("frame");
    addDropIconSprite(piece, touch->getLocation());
}

void DressUpMediator1::addDropIconSprite(eng::Sprite* sprite, const eng::Vec2& point) {
    // A picture left from an earlier drag is removed first, so one at most is on screen.
    if (eng::Sprite* old = dragSprite.get()) old->removeFromParent();
    eng::Sprite* copy = GameOther::cloneSpriteFrame(sprite);
    if (!copy) return;
    // The effect layer carries the dragged picture when there is one; otherwise the room itself
    // does.
    eng::Node* layer = GameEffectLayer::getInstance();
    (layer ? layer : this)->addChild(copy);
    copy->setScale(GameOther::getWindowBigScale());
    copy->setPosition(point);
    dragSprite = copy;
    setDropIcon(copy);
}

void DressUpMediator1::onMoveTouch(eng::Touch* touch, eng::Sprite*, int) {
    if (eng::Sprite* d = dragSprite.get(); d && touch) d->setPosition(touch->getLocation());
}

void DressUpMediator1::onEndTouch(eng::Touch* touch, eng::Sprite* image, int) {
    eng::Sprite* d = dragSprite.get();
    // The drop is settled before the picture is removed, because the placed piece copies its
    // frame, scale and rotation.
    if (touch && d) setSpriteToBone(touch, image, d);
    if (d) d->removeFromParent();
    dragSprite = nullptr;
    setDropIcon(nullptr);
    SpineNode* figure = getFigure();
    // She reacts whether or not the piece landed on her. reactionReady stays off until the
    // reaction's length has passed, so quick drops do not cut one reaction short with another.
    if (reactionReady && figure) {
        const char* reaction = kReactions[GamePlatform::randomInt(0, 2)];
        figure->setAnimation(0, reaction, false);
        reactionReady = false;
        // An animation missing from the data counts as 0 s, so the gate opens again almost at once
        // instead of staying shut.
        const eng::SkeletonAnimation* a = figure->getSkeletonData() ? figure->getSkeletonData()->findAnimation(reaction) : nullptr;
        eng::WeakRef<DressUpMediator1> self(this);
        runAction(eng::Sequence::create(eng::DelayTime::create(a ? a->getDuration() : 0.0f), eng::CallFunc::create([self] {
            if (DressUpMediator1* room = self.get()) room->reactionReady = true;
        })));
    }
    // Starts the updates that hold placed pieces on their bones. The first piece is placed by a
    // drop from the list, so nothing needs them earlier.
    scheduleUpdate();
}

// ---- placing --------------------------------------------------------------------------

void DressUpMediator1::setSpriteToBone(eng::Touch* touch, eng::Sprite*, eng::Sprite* drag) {
    GameMain* overlay = GameMain::gameMainInstance.get();
    eng::Node* areas = overlay ? overlay->getThirdNode() : nullptr;
    SpineNode* figure = getFigure();
    if (!areas || !figure || !drag || !touch) return;
    const eng::Vec2 p = touch->getLocation();
    const int side = static_cast<int>(drag->getContentSize().width);
    for (const DropArea& area : kDropAreas) {
        eng::Node* group = areas->getChildByName(area.group);
        // A layout without this group or child loses that one area; the others still work.
        if (!group || group->getChildrenCount() <= static_cast<size_t>(area.child)) continue;
        if (!GameOther::getIsClickRectNode(group->getChildren()[static_cast<size_t>(area.child)].get(), p, side, false))
            continue;
        // The area was hit but its bone is absent, so the search ends here rather than tying the
        // piece to some other area's bone.
        if (!figure->findBone(area.bone)) {
            eng::reportMissingAsset(eng::AssetKind::Bone, area.bone, kFigure);
            return;
        }
        // The dragged picture is the piece (the list has put its icon back).
        eng::Sprite* piece = GameOther::cloneSpriteFrame(drag);
        addChild(piece, 5);
        piece->setPosition(p);
        piece->setScale(drag->getScaleX(), drag->getScaleY());
        piece->setRotation(drag->getRotation());
        piece->setUserInt(kPlaced);
        // The three lists run in parallel: entry i of each describes the same piece, so they must
        // grow and shrink together.
        decorations.emplace_back(piece);
        decorationBones.emplace_back(area.bone);
        // Keeps the distance from the bone at the moment of the drop. Dropped at (400, 500) with
        // the bone at (380, 470), the offset is (20, 30); when the bone moves to (385, 470) the
        // piece goes to (405, 500). The bone's rotation does not turn the offset.
        decorationOffsets.push_back(p - boneWorld(area.bone));
        return;
    }
}

// Gives the bone's place on the stage, or (0, 0) without a figure or bone. The result is used
// directly as a position in this layer, which fits while the layer sits unscaled at the origin.
eng::Vec2 DressUpMediator1::boneWorld(const std::string& name) const {
    SpineNode* figure = getFigure();
    eng::Bone* bone = figure ? figure->findBone(name) : nullptr;
    if (!bone) return {};
    return figure->convertToWorldSpace(bone->getWorldPosition());
}

void DressUpMediator1::update(float) {
    eng::Sprite* selected = selectedDecoration.get();
    for (size_t i = 0; i < decorations.size(); ++i) {
        eng::Sprite* d = decorations[i].get();
        // The selected piece is left alone, or it would jump back to its bone while being dragged
        // or edited. Once deselected it joins its bone again with the old offset.
        if (d == selected) continue;
        d->setPosition(boneWorld(decorationBones[i]) + decorationOffsets[i]);
    }
}

// ---- editing placed pieces --------------------------------------------------------------

eng::Sprite* DressUpMediator1::decorationAt(const eng::Vec2& point) const {
    // Goes from the newest piece to the oldest, because among pieces of equal z order the later
    // one is drawn on top.
    for (auto it = decorations.rbegin(); it != decorations.rend(); ++it)
        if (GameOther::getIsClickNode(it->get(), point, false)) return it->get();
    return nullptr;
}

// Takes the piece out of all three lists at the same index, but leaves the sprite on the stage.
// The list's reference goes too, so a caller that still uses the piece must hold its own.
void DressUpMediator1::removeDecoration(eng::Sprite* d) {
    for (size_t i = 0; i < decorations.size(); ++i) {
        if (decorations[i].get() != d) continue;
        decorations.erase(decorations.begin() + static_cast<std::ptrdiff_t>(i));
        decorationBones.erase(decorationBones.begin() + static_cast<std::ptrdiff_t>(i));
        decorationOffsets.erase(decorationOffsets.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void DressUpMediator1::selectDecoration(eng::Sprite* d) {
    d->setUserInt(kSelected);
    const eng::Vec2 s = readerScale(getReaderUINode());
    eng::Sprite* frame = eng::Sprite::create(kFrame);
    addChild(frame, 9);
    frame->setScale(s.x, s.y);
    frame->setPosition(d->getPosition());
    const eng::Size fs = frame->getContentSize();
    eng::Sprite* grow = eng::Sprite::create(kScaleHandle);
    eng::Sprite* turn = eng::Sprite::create(kRotateHandle);
    for (eng::Sprite* h : {grow, turn}) {
        addChild(h, 11);
        h->setScale(s.x, s.y);
    }
    // The handles sit on the frame's lower corners, scaling on the left and turning on the right.
    // A frame of 200 by 200 at scale 0.5 puts them 50 to each side and 50 below the piece's
    // centre.
    grow->setPosition(d->getPosition() + eng::Vec2(-fs.width / 2 * grow->getScaleX(), -fs.height / 2 * grow->getScaleY()));
    turn->setPosition(d->getPosition() + eng::Vec2(fs.width / 2 * turn->getScaleX(), -fs.height / 2 * turn->getScaleY()));
    selectionFrame = frame;
    scaleHandle = grow;
    rotateHandle = turn;
}

void DressUpMediator1::deselect() {
    if (eng::Sprite* d = selectedDecoration.get()) d->setUserInt(kPlaced);
    // Only one piece is ever marked: a piece left marked without its frame
    // would be scaled through handles that no longer exist.
    for (const eng::Ref<eng::Sprite>& d : decorations)
        if (d->getUserInt() == kSelected) d->setUserInt(kPlaced);
    // Loops over pointers to the members so that the members themselves are cleared along with the
    // sprites.
    for (eng::WeakRef<eng::Sprite>* part : {&selectionFrame, &scaleHandle, &rotateHandle}) {
        if (eng::Sprite* n = part->get()) n->removeFromParent();
        *part = nullptr;
    }
    selectedDecoration = nullptr;
}

// Decides what the touch will hold, in order: dialogue, HUD, list, wand, buttons, handles, then
// pieces. True claims the touch, so its moves and end come here.
bool DressUpMediator1::onTouchBegan(eng::Touch* touch, eng::Event*) {
    currentTouch = touch;
    touchMoved = false;
    if (!touch) return false;
    // With a frame up, a touch starts out as one that ends the selection. Grabbing a handle or
    // picking another piece takes that back.
    if (selectionFrame.get()) deselectPending = true;
    if (getChildByTag(UI_duihua::kTag)) return true;
    // Something is already held, so a second finger is refused.
    if (getClickTargetNode() || getDropTargetNode()) return false;
    eng::Node* menuNode = GameScene::getMenuLayerNode();
    auto* menu = dynamic_cast<MenuTouchTarget*>(menuNode);
    GameScene* host = GameScene::gameScene.get();
    if (menu && host && menu->menuButton(touch, false, host->menuFlagA, host->menuFlagB)) return true;
    const eng::Vec2 p = touch->getLocation();
    if ((rackIn && GameOther::getIsClickNode(listArea.get(), p, false)) || judgeListMove()) return true;
    // The result is ignored, unlike the list check above: a touch that sends the rack away can
    // still pick up the wand or a piece.
    jiaziMoveOut(touch);
    touchStartPos = lastMovePos = curMovePos = p;

    SpineNode* wand = magicStick.get();
    if (wand && GameOther::getIsSkeletonNode(wand, wand, p)) {
        const eng::Vec2 s = readerScale(getReaderUINode());
        GameSoundManager::getInstance()->playLoopEffect(kWandSound);
        // Marks the wand as held. onTouchMoved checks this mark together with wandHeld, and
        // onTouchEnded clears both.
        setClickTargetNode(wand);
        wandHeld = true;
        // Stops the wand's entry or return flight, so it comes to the finger from wherever it is.
        wand->stopAllActions();
        wand->runAction(eng::EaseBackOut::create(eng::RotateTo::create(0.8f, -30)));
        wand->runAction(eng::MoveTo::create(0.2f, {p.x + kWandGrip.x * s.x, p.y + kWandGrip.y * s.y}));
        if (eng::ParticleSystem* trail = wandParticle.get()) {
            trail->setVisible(true);
            trail->resetSystem();
            trail->setPosition(p.x + kTrail.x * s.x, p.y + kTrail.y * s.y);
        }
        return true;
    }
    buttonTouch(p, false);
    if (menuNode) setMenuLayerTouch(menuNode, touch);

    eng::Sprite* selected = selectedDecoration.get();
    if (selected && selected->getUserInt() == kSelected) {
        // The handles are tested before the pieces, since a piece may lie under a handle.
        for (eng::Sprite* handle : {scaleHandle.get(), rotateHandle.get()}) {
            if (!handle || !GameOther::getIsClickNode(handle, p, false)) continue;
            (handle == scaleHandle.get() ? scaleMode : rotateMode) = true;
            deselectPending = false;
            // The fixed point from which onTouchMoved measures how far the finger has gone.
            handleStart = handle->getPosition();
            return true;
        }
    }
    if (eng::Sprite* d = decorationAt(p)) {
        if (d->getUserInt() == kSelected) {
            // A press on the framed piece itself also scales it, but deselectPending stays set, so
            // lifting the finger ends the selection.
            scaleMode = true;
        } else {
            // A second piece takes over the selection.
            if (selectedDecoration.get()) deselect();
            deselectPending = false;
            selectedDecoration = d;
            // onTouchEnded compares the release with this spot to tell a tap from a drag.
            pickStart = d->getPosition();
        }
        return true;
    }
    auto* control = dynamic_cast<ZPMediator*>(getChildByTag(ZPMediator::kTag));
    // A touch on empty ground is claimed if it has to end a selection, since that happens at touch
    // end. A touch on the wheel is claimed too.
    return deselectPending || (control && GameOther::getIsClickNode(control->getWheel(), p, false));
}

void DressUpMediator1::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touchMoved = true;
    const eng::Vec2 p = touch->getLocation();
    const eng::Vec2 s = readerScale(getReaderUINode());
    SpineNode* wand = magicStick.get();
    if (wandHeld && wand && getClickTargetNode() == wand) {
        wand->setPosition(p.x + kWandGrip.x * s.x, p.y + kWandGrip.y * s.y);
        // Counts move events, not distance. The count runs on across pickups, so a star may come
        // early in a new stroke.
        wandMoves += 1;
        const eng::Vec2 trailAt(p.x + kTrail.x * s.x, p.y + kTrail.y * s.y);
        if (eng::ParticleSystem* trail = wandParticle.get()) trail->setPosition(trailAt);
        if (wandMoves % kStarEvery == 0) star(trailAt);
        return;
    }
    eng::Sprite* d = selectedDecoration.get();
    if (!d) return;
    if (scaleMode || rotateMode) {
        // Compares the finger's distance from the handle with the one at the previous move.
        // Distances of 5, 12 and 8 give a step up, a step up and a step down; an equal distance
        // changes nothing. The first move counts as further, because the last distance is still 0.
        const float distance = p.distance(handleStart);
        const bool further = lastHandleDistance == 0 || distance > lastHandleDistance;
        const bool closer = lastHandleDistance != 0 && distance < lastHandleDistance;
        if (scaleMode) {
            const float k = GameOther::getWindowSmallScale();
            // The limits are tested before the step. With k at 1, growing stops once the scale
            // reaches 1.5 and shrinking once it is down to 0.5, so a limit can be passed by less
            // than one step.
            if (further && d->getScaleX() < 1.5f * k) d->setScale(d->getScaleX() + kStepScale);
            if (closer && d->getScaleX() > 0.5f * k) d->setScale(d->getScaleX() - kStepScale);
        } else {
            if (further) d->setRotation(d->getRotation() + kStepDegrees);
            if (closer) d->setRotation(d->getRotation() - kStepDegrees);
        }
        lastHandleDistance = distance;
        return;
    }
    // A piece without a frame is being dragged, and order 10 lifts it over the other pieces. A
    // framed piece stays put, which keeps it under its frame and handles.
    if (!selectionFrame.get()) {
        d->setPosition(p);
        d->setLocalZOrder(10);
    }
}

void DressUpMediator1::onTouchEnded(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 s = readerScale(getReaderUINode());
    if (SpineNode* wand = magicStick.get()) {
        GameSoundManager::getInstance()->stopLoopEffect(kWandSound);
        if (eng::ParticleSystem* trail = wandParticle.get()) trail->stopSystem();
        if (wandHeld) {
            wand->stopAllActions();
            const float outX = -384 * s.x;
            // The wand straightens for 0.8 s, flies out at the height where it was let go and is
            // then set to its home height off stage, ready for the next call.
            wand->runAction(eng::Sequence::create(
                eng::EaseBackOut::create(eng::RotateTo::create(0.8f, 0)),
                eng::EaseBackIn::create(eng::MoveTo::create(1.0f, {outX, wand->getPositionY()})),
                eng::Place::create({outX, kWandHome.y * s.y})));
        }
    }
    wandHeld = false;
    lastHandleDistance = 0;
    eng::Sprite* d = selectedDecoration.get();
    if (d && touch) {
        // The lists and the parent both let go of the piece below; this reference keeps it alive
        // until the block ends.
        eng::Ref<eng::Sprite> keep(d);
        if (deselectPending) {
            deselect();
        } else if (!scaleMode && !rotateMode) {
            // The limit grows with the piece: at scale 0.5 a release within 10 units is a tap. The
            // piece then returns to where it was picked up and gets its frame.
            if (d->getPosition().distance(pickStart) <= kTapDistance * d->getScaleX()) {
                d->setPosition(pickStart);
                selectDecoration(d);
            } else {
                // The old entry goes first, because setSpriteToBone adds a fresh copy with a new
                // bone and offset. The copy takes over scale and rotation, so earlier edits
                // survive the move.
                removeDecoration(d);
                selectedDecoration = nullptr;
                setSpriteToBone(touch, d, d);  // dropped off the dress it is gone
                d->removeFromParent();
            }
        }
    }
    onEndCallBackManural();
    if (eng::Sprite* still = selectedDecoration.get()) still->setVisible(true);
    // Cleared after the decisions above, which read them. A selection edited through a handle
    // stays framed for the next touch.
    scaleMode = rotateMode = deselectPending = false;
    setClickTargetNode(nullptr);
}

// A cancelled touch settles like a lifted finger, so the wand flies back, its sound stops and a
// dragged piece is placed or dropped.
void DressUpMediator1::onTouchCancelled(eng::Touch* touch, eng::Event* event) { onTouchEnded(touch, event); }
