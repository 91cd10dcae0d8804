/*
 * Runs a spa room where tools dragged over the heroine's face paint and rinse a mask, fade
 * blemishes, pluck brows and move leaves to a tray. The drag hooks look the dragged tool up by
 * node name in one table and pass the touch to its begin, move and end handlers. The move handlers
 * turn the finger position into a tip on the dragged picture and test face nodes against it.
 * Progress lives mostly in the nodes themselves: an opacity of exactly 255 means untouched. onRun
 * has to build the table layout before the page and tray lookups work.
 */
#include "makeover/MaskMediator.h"

#include <cstdio>

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system.h"
#include "engine/render/animate.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "framework/GameEffectLayer.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "painting/DrawImageManager.h"
#include "shell/GameBGLayer.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"
#include "state/GameData.h"

// Holds the tool page strip found by onRun. The tray and page lookups start from it, so they find
// nothing until onRun has set it. The reference is weak because the layout owns the node.
eng::WeakRef<eng::Node> MaskMediator::_node;
eng::WeakRef<MaskMediator> MaskMediator::maskInstance;

namespace {

// Turns a length along a tilted tool into equal steps across and up: a brush head 150 units from
// the anchor lies about 106 left and 106 above it at scale 1.
constexpr float kDiag = 0.70710677f;  // cos 45 and sin 45: the tools are held at 45 degrees

constexpr const char* kFaceArea = "mianbuzawu";
constexpr const char* kMaskLayer = "mianmo_kongbai";
constexpr const char* kMaskFile = "mianmo_kongbai.png";
// Marks the one-second mask fade started by endSteam, so that endSteamFade can find and cut short
// that action and no other.
constexpr int kSteamFadeTag = 4401;
constexpr const char* kRoom = "spa";  // names the room in missing-node reports
constexpr const char* kTrayPage = "page3";
constexpr const char* kTray = "zawupan";
constexpr const char* kMaskSound = "mianmo.mp3";
constexpr const char* kShowerSound = "shower.mp3";
constexpr const char* kPowderSound = "fenpu.wav";
constexpr const char* kStickSound = "tiedongxi.mp3";
constexpr const char* kPickSound = "naqiwupin.mp3";
constexpr const char* kClipSound = "jianzi.mp3";
// The order matters to the blink: the first lid carries the repeating action and the other two are
// shown after it, one frame apart.
constexpr const char* kEyelids[] = {"biyan1_mask", "biyan2_mask", "biyan3_mask"};
// Both are built in this order by initSkeleton, which leaves pageSkeleton pointing at the last
// one.
constexpr const char* kPageSkeletons[] = {"huazhuangyemian_xiaceng", "huazhuangyemian_shangceng"};
constexpr const char* kPageSkin = "huanfa1";
constexpr float kSkeletonDrop = 17.0f;  // the player node sinks this far (times its y scale) per skeleton

// The powder puff's lid: where it is lifted to, where it is put aside and
// where it rests on the box (its page's coordinates).
constexpr eng::Vec2 kLidLifted{646, 250};
constexpr eng::Vec2 kLidAside{649, 89};
constexpr eng::Vec2 kLidHome{553, 204};
// Degrees. The lid leans by this much at the lifted point and turns level again on the way to
// either resting place.
constexpr float kLidTilt = 30.0f;

// The spots are looked up by number, from "ance1" to "ance6", so this has to match the nodes in
// the layout.
constexpr int kAcneSpots = 6;
// Starting from 255, the 117th move leaves 21, which still counts as dirty; the 118th reaches 19
// and finishes the spot. Raising the step shortens the scrubbing in proportion.
constexpr uint8_t kScrubStep = 2;     // comb and wet wipe: opacity lost per move
constexpr uint8_t kScrubGone = 20;    // at or below this the hair / mud is gone
// Passed to the hit test as the size for a brow hair; the leaves and the tray use the smaller one
// below.
constexpr int kBrowSquare = 30;
constexpr int kLeafSquare = 10;

bool startsWithUnderscore(const std::string& name) { return !name.empty() && name[0] == '_'; }
bool contains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// Everything the tip formulas read from the dragged copy.
struct IconFrame {
    float w = 0, h = 0;    // content size
    float ax = 0, ay = 0;  // anchor
    float g = 1;           // own scale
    float sx = 1, sy = 1;  // scale through all ancestors
    float k = 1;           // the window's small scale
};

// With no icon the sizes stay 0 and the scales 1, so offsets taken from the picture's size vanish.
// The window scale is filled in before that early return and holds in either case.
IconFrame frameOf(eng::Sprite* icon) {
    IconFrame f;
    f.k = GameOther::getWindowSmallScale();
    if (!icon) return f;
    f.w = icon->getContentSize().width;
    f.h = icon->getContentSize().height;
    f.ax = icon->getAnchorPoint().x;
    f.ay = icon->getAnchorPoint().y;
    f.g = icon->getScale();
    eng::Vec2 s = GameOther::getNodeToParentScale(icon);
    f.sx = s.x;
    f.sy = s.y;
    return f;
}

// A node's position is given in its parent's space, so the parent does the conversion. Without a
// parent the position is returned unchanged.
eng::Vec2 worldPositionOf(eng::Node* node) {
    eng::Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

// The painter, unless no scene runs (a room torn down with the engine): then
// there is nothing to paint on and making one would only warn.
DrawImageManager* painter() {
    if (!eng::Director::getInstance()->getRunningScene()) return nullptr;
    return DrawImageManager::getInstance();
}

GameSoundManager* sound() { return GameSoundManager::getInstance(); }

GameEffectLayer* effects() { return GameEffectLayer::getInstance(); }

}  // namespace

// ---- the tool table ------------------------------------------------------------------

struct MaskMediator::ToolDef {
    // One row per draggable tool, keyed by the name of its node on the tool page. A null begin or
    // end means that nothing has to happen at that stage; the drag hooks test for it before
    // calling.
    const char* name;
    void (MaskMediator::*begin)(eng::Touch*);
    void (MaskMediator::*move)(eng::Touch*);
    void (MaskMediator::*end)(eng::Touch*);
};

const MaskMediator::ToolDef* MaskMediator::findTool(const std::string& name) {
    using M = MaskMediator;
    // Built once, on the first lookup, and kept until the program ends, so the returned row
    // pointers stay valid. A new tool needs a row here, and its name must equal the node's name in
    // the layout.
    static const ToolDef kTools[] = {
        {"spone2_mask", &M::beginSponge, &M::toolsFuncMianmo, &M::endMask},
        {"brush4_mask", &M::beginMaskBrush, &M::toolsFuncMianmo, &M::endMask},
        {"baoshi5_mask", &M::beginSteam, &M::toolsFuncMianmo1, &M::endSteam},
        {"shower2_mask", &M::beginShower, &M::toolsFuncMianmopentou, &M::endShower},
        {"puff6_mask", &M::beginPuff, &M::toolsFuncFendi, &M::endPuff},
        {"brush6_mask", &M::beginFreckleBrush, &M::toolsFuncQuebanFenpu, &M::endFreckleBrush},
        {"niezi3_mask", &M::beginTweezers, &M::toolsFuncNiezi, &M::endTweezers},
        {"bitie3_mask", &M::beginNoseStrip, &M::toolsFuncBitie, &M::endNoseStrip},
        {"browclipper5_mask", nullptr, &M::toolsFuncZamei, nullptr},
        {"acne_needle3_mask", nullptr, &M::moveNeedle, nullptr},
        {"mianqian3_mask", nullptr, &M::moveSwab, nullptr},
        {"yanmo1_mask", nullptr, &M::movePads, nullptr},
        {"yanmo2_mask", nullptr, &M::movePads, nullptr},
        {"lemon1_mask", nullptr, &M::moveLemon, nullptr},
        {"lemon2_mask", nullptr, &M::moveLemon, nullptr},
        {"shuzi1_mask", nullptr, &M::toolsFuncShuzi, nullptr},
        {"shijinbox2_mask", nullptr, &M::toolsFuncZhijin, nullptr},
    };
    for (const ToolDef& tool : kTools)
        if (name == tool.name) return &tool;
    // Null is a normal answer: the drag hooks then ignore the node.
    return nullptr;
}

// ---- factory and stage -----------------------------------------------------------------

MaskMediator* MaskMediator::create() {
    // The layer is deleted by hand only when init fails. After that the autorelease pool holds it,
    // so the caller has to add it to a parent or retain it to keep it alive.
    auto* layer = new MaskMediator();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void MaskMediator::onEnter() {
    ENG_DEBUG("MaskMediator", "MaskMediator 27 false");
    // The base class enters first, then the shared instance is pointed at this room, and onRun
    // comes last because it already adds children and starts actions.
    ButtonMediator::onEnter();
    instance = this;
    onRun();
}

void MaskMediator::onExit() {
    refresh();
    // Cleared only when it still names this room. If the next room has registered itself before
    // this one leaves, its entry has to survive.
    if (maskInstance.get() == this) maskInstance = nullptr;
    ButtonMediator::onExit();
}

void MaskMediator::onRun() {
    // Zero stands for "not panned yet"; the first page turn then reads the background's real
    // position.
    bgPanX = 0;
    pickReady = true;
    steamTouchedFace = false;

    if (eng::Node* old = bottomUi.get()) old->removeFromParent();  // a second run builds afresh
    eng::Node* ui = GameReaderManager::getNodeReaderFile("spa_ui.csb", "bottom", 2);
    // Everything below that looks up a page or the tray depends on this layout being attached and
    // on _node being set from it.
    addChild(ui);
    setReaderUINode(ui);
    bottomUi = ui;
    const eng::Vec2 home = ui->getPosition();
    // The table waits 512 units below its place and slides up in 0.2 seconds once the intro delay
    // is over. The home position has to be read before this shift, or the slide would end in the
    // wrong place.
    ui->setPositionY(home.y - 512);
    ui->runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::MoveTo::create(0.2f, home)));
    _node = GameReaderManager::findRoomNode(ui, "page", kRoom);
    // Taken before the tray has moved. Later slides return to this stored spot, because the tray's
    // own position is off to the left whenever it is put away.
    if (eng::Sprite* t = tray()) trayHome = t->getPosition();

    if (GameScene* host = GameScene::gameScene.get()) host->bgMove("spa");
    maskInstance = this;
    heldItem = nullptr;
    initParticleEffect();
    zhayan(true);
    initSkeleton();
    startIntro();
}

// Chooses between two openings. The first visit sets the flag and plays the opening dialogue;
// later visits skip it, fade the player node in and start the pages directly.
void MaskMediator::startIntro() {
    GameData* data = GameData::getInstance();
    eng::WeakRef<MaskMediator> self(this);
    if (!data->getIsMaskDuihua()) {
        // Set before the dialogue appears, so leaving during the delay still counts as having seen
        // it.
        data->setIsMaskDuihua(true);
        // The dialogue's own ending shows the face and starts the pages.
        runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::CallFunc::create([self] {
            // The tag test stops a second opening dialogue when one is already on stage by the
            // time the delay ends.
            MaskMediator* room = self.get();
            if (room && !room->getChildByTag(UI_duihua::kTag)) UI_duihua::createDuihuaNode(room, kOpeningScript);
        })));
        return;
    }
    auto comeIn = eng::CallFunc::create([self] {
        MaskMediator* room = self.get();
        if (!room) return;
        if (eng::Node* player = room->getPlayerNode()) {
            // Opacity goes to 0 before the node is made visible, otherwise she would flash up at
            // full strength before the fade.
            player->setOpacity(0);
            player->setVisible(true);
            player->runAction(eng::FadeIn::create(0.5f));
        }
        room->onInitPage();
    });
    // The delay runs on the scene when there is one, and the scene can outlive this room. That is
    // why the callback holds a weak reference and gives up when the room is gone.
    eng::Node* runner = GameScene::gameScene.get();
    if (!runner) runner = this;
    runner->runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), comeIn));
}

void MaskMediator::enterMakeupAndOpenDuihua() {
    if (getChildByTag(UI_duihua::kTag)) return;  // one conversation at a time
    UI_duihua::createDuihuaNode(this, kClosingScript);
}

// ---- lookups ---------------------------------------------------------------------------

eng::Node* MaskMediator::playerChild(const char* name) {
    eng::Node* player = getPlayerNode();
    return GameReaderManager::findRoomNode(player, name, kRoom);
}

eng::Node* MaskMediator::faceArea() { return playerChild(kFaceArea); }

eng::Sprite* MaskMediator::maskLayer() {
    eng::Node* face = faceArea();
    return GameReaderManager::findRoomSprite(face, kMaskLayer, kRoom);
}

eng::Node* MaskMediator::pageChild(const char* page, const char* name) {
    eng::Node* strip = _node.get();
    // The page lookup's result goes straight into the second lookup, so findRoomNode has to cope
    // with a null parent.
    return GameReaderManager::findRoomNode(GameReaderManager::findRoomNode(strip, page, kRoom), name, kRoom);
}

eng::Sprite* MaskMediator::tray() {
    return GameReaderManager::findRoomSprite(GameReaderManager::findRoomNode(_node.get(), kTrayPage, kRoom), kTray, kRoom);
}

// ---- skeletons, eyes, mask layer --------------------------------------------------------

void MaskMediator::initSkeleton() {
    eng::Node* player = getPlayerNode();
    if (!player) return;
    for (const char* name : kPageSkeletons) {
        // The shift happens once per skeleton, so at a y scale of 1 the player node ends 34 units
        // lower than the layout placed it. Adding or dropping a skeleton changes her height.
        player->setPositionY(player->getPositionY() - kSkeletonDrop * player->getScaleY());
        SpineNode* skeleton = SpineNode::createWithFile(std::string(name) + ".json", std::string(name) + ".atlas", 1.0f);
        player->addChild(skeleton, -1);
        skeleton->setAnchorPoint({0.5f, 0.5f});
        skeleton->setAnimation(0, "animation", true);
        skeleton->setPosition(384, 512);
        skeleton->setSkin(kPageSkin);
        // Starts transparent and fades in after one second, so the skeleton does not pop up at
        // once.
        skeleton->setOpacity(0);
        skeleton->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::FadeIn::create(0.5f)));
        pageSkeleton = skeleton;
    }
}

// Starts or stops the blink. Both ways first stop the actions on the lids, so calling it twice
// with true restarts one loop and never stacks two. Stopping does not hide a lid that is showing
// at that moment.
void MaskMediator::zhayan(bool on) {
    eng::Node* face = faceArea();
    if (!face) return;
    eng::Node* lids[3] = {};
    for (int i = 0; i < 3; ++i) {
        lids[i] = GameReaderManager::findRoomNode(face, kEyelids[i], kRoom);
        if (lids[i]) lids[i]->stopAllActions();
    }
    if (!on || !lids[0]) return;
    // The callbacks hold weak references because the loop runs on the first lid alone and must not
    // keep the other two alive or touch them after they are gone.
    eng::WeakRef<eng::Node> second(lids[1]), third(lids[2]), first(lids[0]);
    auto show = [](const eng::WeakRef<eng::Node>& lid) {
        return eng::CallFunc::create([lid] {
            if (eng::Node* n = lid.get()) n->setVisible(true);
        });
    };
    auto hideAll = eng::CallFunc::create([first, second, third] {
        for (const eng::WeakRef<eng::Node>* lid : {&first, &second, &third})
            if (eng::Node* n = lid->get()) n->setVisible(false);
    });
    // One round waits, shows the lids one after another a frame apart, holds the last for a frame
    // and then hides all three together. Lids already shown stay on under the next one.
    lids[0]->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::DelayTime::create(kBlinkPause), eng::Show::create(), eng::DelayTime::create(kBlinkFrame), show(second),
        eng::DelayTime::create(kBlinkFrame), show(third), eng::DelayTime::create(kBlinkFrame), hideAll)));
}

void MaskMediator::eyesClose() {
    // The blink has to stop first, as its loop would go on showing and hiding lids over the closed
    // eyes.
    zhayan(false);
    if (GameMain* overlay = GameMain::gameMainInstance.get()) overlay->RenwuBiyan();
}

void MaskMediator::eyesOpen() {
    // Does not restart the blink; the end handlers call zhayan(true) for that as well.
    if (GameMain* overlay = GameMain::gameMainInstance.get()) overlay->Renwuzhengyan();
}

void MaskMediator::clearMianMo() {
    // The mask lives in two places, the sprite's picture and the painter's image under the same
    // file name. Both are reset, so that the next stroke does not build on old paint.
    if (eng::Sprite* layer = maskLayer()) layer->setTexture(kMaskFile);
    if (DrawImageManager* p = painter()) p->clearDrawImage(kMaskFile);
}

// Registers the layer with the painter and starts the stroke at the finger, converted to the
// layer's own space. The move handlers then feed further points to the same painter. An empty
// loopSound paints in silence. The caller's end handler has to stop the loop it asked for.
void MaskMediator::initMianmo(const std::string& layerName, const std::string& initFile, const std::string& drawFile,
                              DRAWTYPE type, int radius, bool isAuto, const std::string& loopSound,
                              eng::Touch* touch) {
    eng::Node* face = faceArea();
    eng::Sprite* layer = GameReaderManager::findRoomSprite(face, layerName, kRoom);
    ENG_FAIL_IF(!layer || !touch, , "no face layer '%s' for the stroke", layerName.c_str());
    // A steam fade may still be running from the previous drag. Left alone, its callback would
    // wipe the new stroke up to a second later and the layer would go on fading under the brush.
    if (layer == maskLayer()) endSteamFade();
    DrawImageManager* p = painter();
    if (!p) return;
    p->addDrawImage(layer, initFile, drawFile, "", type, radius, isAuto);
    p->onBeganTouch(layer->convertToNodeSpace(touch->getLocation()));
    if (!loopSound.empty()) sound()->playLoopEffect(loopSound.c_str());
}

void MaskMediator::setNodeOpcacity(eng::Node* node, uint8_t opacity) {
    if (!node) return;
    // Showing the node is part of the job: face nodes such as the pads wait hidden, and opacity
    // alone would not bring them up.
    node->setVisible(true);
    node->setOpacity(opacity);
}

eng::Animation* MaskMediator::createAnimation(int kind) {
    // Kind 0 is the only one built: two pictures at 0.1 seconds each, played once. Other kinds
    // give null.
    if (kind != 0) return nullptr;
    eng::Animation* animation = eng::Animation::create();
    animation->addSpriteFrameWithFile("niezi3_mask.png");
    animation->addSpriteFrameWithFile("niezi_3_mask.png");
    animation->setDelayPerUnit(0.1f);
    animation->setLoops(1);
    return animation;
}

// ---- the drag hooks ----------------------------------------------------------------------

void MaskMediator::onVirtualDropBegin(eng::Touch* touch) {
    eng::Node* target = getDropTargetNode();
    if (!target || !touch) return;
    // The node's name selects the handlers, so renaming a tool in the layout disconnects it here
    // without any error.
    const ToolDef* tool = findTool(target->getName());
    if (tool && tool->begin) (this->*tool->begin)(touch);
}

void MaskMediator::onVirtualDropMove(eng::Touch* touch) {
    eng::Node* target = getDropTargetNode();
    // Moves without a dragged picture are dropped, because the tip formulas need its size and
    // scale.
    if (!target || !touch || !getDropIcon()) return;
    const ToolDef* tool = findTool(target->getName());
    if (tool && tool->move) (this->*tool->move)(touch);
}

void MaskMediator::onVirtualDropEnd(eng::Touch* touch) {
    if (eng::Node* target = getDropTargetNode()) {
        // The end handlers shown here leave the touch unused, which is why, unlike the other two
        // hooks, no test for a null touch comes before the call.
        const ToolDef* tool = findTool(target->getName());
        if (tool && tool->end) (this->*tool->end)(touch);
    }
    // Closes the stroke after the tool's own cleanup, and also when the target is gone, so the
    // painter is not left waiting for more points.
    if (DrawImageManager* p = painter()) p->onEndTouch();
}

// Only the name matters to touchEndFunc, so the touch is passed as null and the value as -1.
void MaskMediator::onVirtualEnd(eng::Touch*, const std::string& name) { touchEndFunc(nullptr, name, -1); }

void MaskMediator::touchEndFunc(eng::Touch*, const std::string& name, int) {
    // These three tools share the mask sound and closed eyes, so their release undoes both besides
    // ending the stroke. The shower has its own sound and is left to endShower.
    if (name == "spone2_mask" || name == "brush4_mask" || name == "baoshi5_mask") {
        if (DrawImageManager* p = painter()) p->onEndTouch();
        zhayan(true);
        eyesOpen();
        sound()->stopLoopEffect(kMaskSound);
    } else if (contains(name, "eyeliner_pencil") || contains(name, "eyebrow_pencil")) {
        if (DrawImageManager* p = painter()) p->onEndTouch();
    }
}

// Emitters are filed under the dragged picture, the same key the begin and move handlers use, so
// this has to run while that picture is still the drop icon.
void MaskMediator::removeToolParticle() { effects()->removeParticleSystemQuad(getDropIcon()); }

// ---- mask tools ----------------------------------------------------------------------------

void MaskMediator::beginSponge(eng::Touch* touch) {
    // The three mask tools differ here in the picture they copy onto the layer; layer, radius and
    // sound are the same.
    initMianmo(kMaskLayer, kMaskFile, "mask1.png", DRAW_COPY, kMaskRadius, true, kMaskSound, touch);
    eyesClose();
}

void MaskMediator::beginMaskBrush(eng::Touch* touch) {
    initMianmo(kMaskLayer, kMaskFile, "mask2.png", DRAW_COPY, kMaskRadius, true, kMaskSound, touch);
    eyesClose();
}

namespace {
// The steam tool's nozzle, at its upper left corner.
eng::Vec2 steamTip(const eng::Vec2& t, const IconFrame& f) {
    // The offsets mix picture size and fixed units. With a 100 by 200 picture, a vertical anchor
    // of 0.5 and all scales 1, the tip lies 50 - 22 = 28 left of the finger and 100 - 17 = 83
    // above it.
    return {t.x - (f.w * 0.5f * f.sx - 5 * f.g - 17 * f.g), t.y + (f.h * (1 - f.ay) * f.sy - 17 * f.g)};
}
// The shower head's nozzle.
eng::Vec2 showerNozzle(const eng::Vec2& t, const IconFrame& f) {
    // For a 100 by 100 picture at scale 1 this is 30 left of the finger and 50 above it.
    return {t.x - f.w * 0.3f * f.sx, t.y + f.h * 0.5f * f.sy};
}
}  // namespace

void MaskMediator::beginSteam(eng::Touch* touch) {
    // Steam starts from a bare layer, unlike the sponge and brush, which paint over whatever mask
    // is already there.
    clearMianMo();
    initMianmo(kMaskLayer, kMaskFile, "mask3.png", DRAW_COPY, kMaskRadius, true, kMaskSound, touch);
    eng::Sprite* icon = getDropIcon();
    // The emitter is filed under the icon, so toolsFuncMianmo1 can move it and removeToolParticle
    // can take it away without a pointer being stored.
    effects()->addParticleSystemQuad(GameOther::getPlatformPlist("shachong_long"), icon,
                                     steamTip(touch->getLocation(), frameOf(icon)), nullptr, false, 0);
    eyesClose();
}

void MaskMediator::beginShower(eng::Touch* touch) {
    ENG_DEBUG("MaskMediator", "add pentou par");
    // Uses the same layer and painter as the mask tools, but in clear mode, so the stroke takes
    // the mask off.
    initMianmo(kMaskLayer, kMaskFile, kMaskFile, DRAW_CLEAR, kMaskRadius, false, kShowerSound, touch);
    eng::Sprite* icon = getDropIcon();
    effects()->addParticleSystemQuad("penshui.plist", icon, showerNozzle(touch->getLocation(), frameOf(icon)), nullptr,
                                     false, 0);
    eyesClose();
}

void MaskMediator::toolsFuncMianmo(eng::Touch* touch) {
    eng::Sprite* layer = maskLayer();
    eng::Node* target = getDropTargetNode();
    if (!layer || !target) return;
    // The sponge paints right under the finger; only the brush replaces this point with its
    // bristle tip.
    eng::Vec2 tip = touch->getLocation();
    if (target->getName() == "brush4_mask") {
        // The bristles at the top of the brush, held tilted to the left.
        IconFrame f = frameOf(getDropIcon());
        // Distance from the anchor up to the picture's top edge. For a height of 200 and an anchor
        // of 0.25 it is 150, which puts the tip about 106 left of and 106 above the finger at
        // scale 1.
        float l = f.h * (1 - f.ay);
        tip = {tip.x - l * kDiag * f.sx, tip.y + l * kDiag * f.sy};
    }
    if (DrawImageManager* p = painter()) p->onMovedTouch(layer->convertToNodeSpace(tip), true);
}

void MaskMediator::toolsFuncMianmo1(eng::Touch* touch) {
    eng::Sprite* layer = maskLayer();
    eng::Sprite* icon = getDropIcon();
    if (!layer) return;
    eng::Vec2 tip = steamTip(touch->getLocation(), frameOf(icon));
    effects()->moveParticleSystemQuad(icon, tip);
    // Remembered for the rest of the drag: one touch of the layer is enough for endSteam to leave
    // a steam cloud on the face.
    if (GameOther::getIsClickNode(layer, tip, false)) steamTouchedFace = true;
    if (DrawImageManager* p = painter()) p->onMovedTouch(layer->convertToNodeSpace(tip), true);
}

void MaskMediator::toolsFuncMianmopentou(eng::Touch* touch) {
    eng::Sprite* icon = getDropIcon();
    IconFrame f = frameOf(icon);
    const eng::Vec2 t = touch->getLocation();
    eng::Node* face = faceArea();
    if (eng::Node* mud = GameReaderManager::findRoomNode(face, "niba", kRoom)) {
        for (const eng::Ref<eng::Node>& spot : mud->getChildren()) {
            // Children with a leading underscore belong to the shower, the others to the wet wipe
            // in toolsFuncZhijin. The name decides which tool can remove a spot.
            if (!startsWithUnderscore(spot->getName())) continue;
            // A spot already fading is left to finish: restarting it on every
            // move would keep it from ever reaching 0 under a still shower.
            if (spot->getNumberOfRunningActions() > 0) continue;
            // Spots are tested against the finger with the full width of the picture as the reach,
            // while the mask below is rinsed at the nozzle.
            if (GameOther::getIsClickRectNode(spot.get(), t, static_cast<int>(f.w), false))
                spot->runAction(eng::FadeOut::create(0.5f));
        }
    }
    eng::Vec2 nozzle = showerNozzle(t, f);
    effects()->moveParticleSystemQuad(icon, nozzle);
    eng::Sprite* layer = maskLayer();
    if (!layer) return;
    if (DrawImageManager* p = painter()) p->onMovedTouch(layer->convertToNodeSpace(nozzle), true);
}

// Ends the sponge and the mask brush alike: sound off, blink restarted, eyes opened. The painted
// mask stays on the face.
void MaskMediator::endMask(eng::Touch*) {
    sound()->stopLoopEffect(kMaskSound);
    zhayan(true);
    eyesOpen();
}

void MaskMediator::endShower(eng::Touch*) {
    sound()->stopLoopEffect(kShowerSound);
    // The emitter is removed here because nothing else in the shower's handlers ends it.
    removeToolParticle();
    zhayan(true);
    eyesOpen();
}

// Releasing the steam tool takes the new mask off again: the layer fades out over one second, then
// steamFaded clears it and makes it opaque. The fade runs whether or not the steam reached the
// face; only the cloud depends on that.
void MaskMediator::endSteam(eng::Touch*) {
    zhayan(true);
    eyesOpen();
    removeToolParticle();
    sound()->stopLoopEffect(kMaskSound);
    eng::Sprite* layer = maskLayer();
    if (!layer) return;
    // Ends a fade left from an earlier drag, so that two of them never run on the layer together.
    layer->stopAllActions();
    if (steamTouchedFace) {
        // Reset at once, so the next drag has to touch the face again to earn its cloud.
        steamTouchedFace = false;
        if (eng::ParticleSystem* steam = eng::ParticleSystem::create(GameOther::getPlatformPlist("zhenglianqi"))) {
            steam->setScale(GameOther::getWindwoWidthScale());
            // The cloud is not stored anywhere, so it has to remove itself when it has finished.
            steam->setAutoRemoveOnFinish(true);
            addChild(steam);
            steam->resetSystem();
            steam->setPosition(worldPositionOf(layer));
        }
    }
    // The fade outlasts this call by a second, and the room or the layer may be gone by then, so
    // both are held weakly and checked.
    eng::WeakRef<MaskMediator> self(this);
    eng::WeakRef<eng::Sprite> weakLayer(layer);
    eng::Action* fade = layer->runAction(eng::Sequence::create(eng::FadeOut::create(1.0f), eng::CallFunc::create([self, weakLayer] {
        MaskMediator* room = self.get();
        eng::Sprite* l = weakLayer.get();
        if (room && l) room->steamFaded(l);
    })));
    if (fade) fade->setTag(kSteamFadeTag);
}

// Brings a running steam fade to its end state at once. Does nothing when no such fade runs, so
// initMianmo can call it before each mask stroke.
void MaskMediator::endSteamFade() {
    eng::Sprite* layer = maskLayer();
    if (!layer || !layer->getActionByTag(kSteamFadeTag)) return;
    layer->stopActionByTag(kSteamFadeTag);
    // Stopping the action also drops its callback, so the cleanup that callback would have done is
    // called by hand.
    steamFaded(layer);
}

void MaskMediator::steamFaded(eng::Sprite* layer) {
    clearMianMo();
    // The fade has left the layer transparent; without this the next mask would be painted but not
    // seen.
    layer->setOpacity(255);
    effects()->removeParticleSystemQuad(layer);
}

// ---- powder puff and freckle brush ---------------------------------------------------------

void MaskMediator::beginPuff(eng::Touch* touch) {
    eng::Node* target = getDropTargetNode();
    // The lid is a sibling of the puff on its page, hence the search from the target's parent.
    eng::Node* lid = target ? GameReaderManager::findRoomNode(target->getParent(), "puff6_gai_mask", kRoom) : nullptr;
    if (lid) {
        // A quick second grab may find the lid still on its way home; both moves would otherwise
        // pull at it together.
        lid->stopAllActions();
        lid->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::MoveTo::create(0.2f, kLidLifted), eng::RotateTo::create(0.2f, kLidTilt)),
            eng::Spawn::create(eng::MoveTo::create(0.2f, kLidAside), eng::RotateTo::create(0.2f, 0))));
    }
    sound()->playLoopEffect(kPowderSound);
    effects()->addParticleSystemQuad(GameOther::getPlatformPlist("fendi"), getDropIcon(), touch->getLocation(), nullptr,
                                     false, 0);
}

void MaskMediator::toolsFuncFendi(eng::Touch* touch) {
    eng::Sprite* icon = getDropIcon();
    IconFrame f = frameOf(icon);
    const eng::Vec2 t = touch->getLocation();
    // Keeps the powder at a fixed point of the picture. For 100 by 100 with a vertical anchor of
    // 0.5 that is 29 left of the finger and 42 above it at scale 1.
    effects()->moveParticleSystemQuad(icon, {t.x - f.w * 0.29f * f.sx, t.y + f.h * (0.92f - f.ay) * f.sy});
}

void MaskMediator::endPuff(eng::Touch*) {
    removeToolParticle();
    sound()->stopLoopEffect(kPowderSound);
    eng::Node* target = getDropTargetNode();
    eng::Node* lid = target ? GameReaderManager::findRoomNode(target->getParent(), "puff6_gai_mask", kRoom) : nullptr;
    if (!lid) return;
    // A lid still on its way up must not fight the way back.
    lid->stopAllActions();
    // Retraces the path of beginPuff through the lifted point, so the lid comes down onto the box
    // from above. The whole return takes 0.6 seconds, including the wait.
    lid->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.2f),
        eng::Spawn::create(eng::MoveTo::create(0.2f, kLidLifted), eng::RotateTo::create(0.2f, kLidTilt)),
        eng::Spawn::create(eng::MoveTo::create(0.2f, kLidHome), eng::RotateTo::create(0.2f, 0))));
}

void MaskMediator::beginFreckleBrush(eng::Touch* touch) {
    sound()->playLoopEffect(kPowderSound);
    effects()->addParticleSystemQuad(GameOther::getPlatformPlist("fenshua"), getDropIcon(), touch->getLocation(),
                                     nullptr, false, 0);
}

void MaskMediator::toolsFuncQuebanFenpu(eng::Touch* touch) {
    const eng::Vec2 t = touch->getLocation();
    // The freckles are tested against the finger itself; the tip worked out below serves the
    // powder only.
    decodeQueBan(t);
    eng::Sprite* icon = getDropIcon();
    IconFrame f = frameOf(icon);
    effects()->moveParticleSystemQuad(
        icon, {t.x - f.h * (1 - f.ax) * kDiag * f.sx, t.y + f.h * (1 - f.ay) * kDiag * f.sy});
}

void MaskMediator::decodeQueBan(const eng::Vec2& point) {
    eng::Node* face = faceArea();
    eng::Node* freckles = GameReaderManager::findRoomNode(face, "freckles_mask", kRoom);
    // Exactly 255 means that the fade has not begun. Once it runs the opacity is lower and further
    // moves are ignored, so one touch fades the freckles in two seconds, even if the brush leaves
    // them.
    if (!freckles || freckles->getOpacity() != 255) return;
    if (GameOther::getIsClickNode(freckles, point, false)) freckles->runAction(eng::FadeTo::create(2.0f, 0));
}

void MaskMediator::endFreckleBrush(eng::Touch*) {
    removeToolParticle();
    sound()->stopLoopEffect(kPowderSound);
}

// ---- comb and wet wipe -----------------------------------------------------------------------

void MaskMediator::toolsFuncShuzi(eng::Touch* touch) {
    // Combing works by repetition: each move over the hair takes a little opacity away, and
    // holding the finger still changes nothing.
    eng::Node* hair = playerChild("luanfa_mask");
    IconFrame f = frameOf(getDropIcon());
    if (!hair || !GameOther::getIsClickRectNode(hair, touch->getLocation(), static_cast<int>(f.w), false)) return;
    uint8_t opacity = hair->getOpacity();
    // The comparison comes before the subtraction because the value is unsigned; 1 - 2 would wrap
    // round to 255 and bring the hair back.
    opacity = opacity > kScrubStep ? static_cast<uint8_t>(opacity - kScrubStep) : 0;
    if (opacity > kScrubGone) {
        hair->setOpacity(opacity);
        return;
    }
    hair->setOpacity(0);
    yanhuaParticleEffect(getPlayerNode(), hair->getPosition(), 1.0f);
}

void MaskMediator::toolsFuncZhijin(eng::Touch* touch) {
    eng::Node* face = faceArea();
    eng::Node* mud = GameReaderManager::findRoomNode(face, "niba", kRoom);
    eng::Node* player = getPlayerNode();
    if (!mud || !player) return;
    IconFrame f = frameOf(getDropIcon());
    const eng::Vec2 t = touch->getLocation();
    for (const eng::Ref<eng::Node>& spot : mud->getChildren()) {
        // The counterpart of the test in toolsFuncMianmopentou: spots with a leading underscore
        // are left to the shower.
        if (startsWithUnderscore(spot->getName())) continue;
        if (!GameOther::getIsClickRectNode(spot.get(), t, static_cast<int>(f.w), false)) continue;
        uint8_t opacity = spot->getOpacity();
        opacity = opacity > kScrubStep ? static_cast<uint8_t>(opacity - kScrubStep) : 0;
        if (opacity > kScrubGone) {
            spot->setOpacity(opacity);
            // Goes on to the next spot instead of returning, so one move can wipe several spots
            // under the cloth.
            continue;
        }
        spot->setOpacity(0);
        // The burst goes on the player node, so the spot's place is carried
        // over from the mud holder's space.
        eng::Vec2 at = player->convertToNodeSpace(mud->convertToWorldSpace(spot->getPosition()));
        circleParticleEffect(player, at, 1.0f);
    }
}

// ---- brow clipper ------------------------------------------------------------------------------

void MaskMediator::toolsFuncZamei(eng::Touch* touch) {
    eng::Sprite* icon = getDropIcon();
    IconFrame f = frameOf(icon);
    const eng::Vec2 t = touch->getLocation();
    // The cutting edge is the picture's left edge turned by 45 degrees. With a width of 200 and an
    // anchor of 0.5 it sits about 71 left of and 71 above the finger at scale 1.
    decodeZaMei({t.x - f.w * f.ax * kDiag * f.sx, t.y + f.w * f.ax * kDiag * f.sy}, icon);
}

// Clips at most one brow hair at the given point. Hairs are found by name on two levels: groups
// under the face whose name contains "brow", and children of those whose name does too.
void MaskMediator::decodeZaMei(const eng::Vec2& point, eng::Sprite* tool) {
    eng::Node* face = faceArea();
    if (!face) return;
    for (const eng::Ref<eng::Node>& group : face->getChildren()) {
        if (!contains(group->getName(), "brow")) continue;
        for (const eng::Ref<eng::Node>& hair : group->getChildren()) {
            // A hair at any other opacity is already on its way out, which keeps it from being
            // clipped twice. This relies on kMarked being different from 255.
            if (!contains(hair->getName(), "brow") || hair->getOpacity() != 255) continue;
            if (!GameOther::getIsClickRectNode(hair.get(), point, kBrowSquare, false)) continue;
            hair->setOpacity(kMarked);
            hair->runAction(eng::Sequence::create(eng::FadeOut::create(1.0f), eng::Hide::create()));
            if (eng::ParticleSystem* snip = eng::ParticleSystem::create(GameOther::getPlatformPlist("eyebrow"))) {
                snip->setAutoRemoveOnFinish(true);
                face->addChild(snip);
                // The burst is a child of the face while the hair's position is in its group's
                // space, so the point goes through world space.
                snip->setPosition(face->convertToNodeSpace(group->convertToWorldSpace(hair->getPosition())));
            }
            ENG_DEBUG("MaskMediator", "123");
            sound()->playEffect(kClipSound);
            if (tool) {
                // Shows the other clipper picture for 0.2 seconds. The reference is weak because
                // the drag may end, and the picture go, before it is changed back.
                tool->setTexture("browclipper_5_mask.png");
                eng::WeakRef<eng::Sprite> weakTool(tool);
                tool->runAction(eng::Sequence::create(eng::DelayTime::create(0.2f), eng::CallFunc::create([weakTool] {
                    if (eng::Sprite* s = weakTool.get()) s->setTexture("browclipper5_mask.png");
                })));
            }
            // The return also ends both loops right after face->addChild, which may have changed
            // the very list the outer loop walks. Clipping several hairs per move would need a
            // copy of that list.
            return;  // one hair per move
        }
    }
}

// ---- acne ------------------------------------------------------------------------------------------

void MaskMediator::toolsFuncAcne(eng::Touch* touch, bool needle) {
    // Serves both the needle and the swab. They share the tip formula and the walk over the spots,
    // and differ in which child of a spot they fade.
    eng::Node* acne = playerChild("ance");
    if (!acne) return;
    eng::Sprite* icon = getDropIcon();
    IconFrame f = frameOf(icon);
    const eng::Vec2 t = touch->getLocation();
    const eng::Vec2 tip{t.x - f.w * f.ax * kDiag * f.sx, t.y + f.w * f.ax * kDiag * f.sy};
    for (int i = 1; i <= kAcneSpots; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ance%d", i);
        eng::Node* spot = GameReaderManager::findRoomNode(acne, name, kRoom);
        eng::Node* pimple = GameReaderManager::findRoomNode(spot, "acne_mask", kRoom);
        if (!pimple) continue;
        if (needle) {
            // Pricks a pimple once only: after the first hit its opacity is no longer 255.
            if (pimple->getOpacity() != 255) continue;
            if (!GameOther::getIsClickRectNode(pimple, tip, static_cast<int>(f.k), false)) continue;
            if (icon) {
                // Three small jabs of 10 units out and back, about 0.63 seconds in all. Each jab
                // returns by the same distance, so the picture's offset to the finger is kept.
                icon->runAction(eng::Repeat::create(
                    eng::Sequence::create(eng::MoveBy::create(0.1f, {10, 10}), eng::DelayTime::create(0.01f),
                                          eng::MoveBy::create(0.1f, {-10, -10})),
                    3));
            }
            pimple->setOpacity(kMarked);
            pimple->runAction(eng::FadeOut::create(1.0f));
            // The loop continues, so a tip that covers several spots pricks them in the same move.
            continue;
        }
        // The swab only cleans a mark whose pimple has been pricked.
        if (pimple->getOpacity() == 255) continue;
        // Each spot holds two pictures: the pimple for the needle and this mark for the swab.
        eng::Node* mark = GameReaderManager::findRoomNode(spot, "_acne_mask", kRoom);
        if (!mark || mark->getOpacity() != 255) continue;
        if (!GameOther::getIsClickRectNode(mark, tip, static_cast<int>(10 * f.k), false)) continue;
        mark->setOpacity(kMarked);
        mark->runAction(eng::FadeOut::create(1.0f));
    }
}

// ---- eye pads and lemon slices ----------------------------------------------------------------------

void MaskMediator::toolsFuncYanmo(eng::Touch* touch, bool pads) {
    eng::Node* target = getDropTargetNode();
    eng::Node* face = faceArea();
    if (!target || !face) return;
    // The place on the face has the same name as the tool, so the dragged pad or slice fits only
    // its own side.
    eng::Node* place = GameReaderManager::findRoomNode(face, target->getName(), kRoom);
    if (!place || place->isVisible()) return;  // a second pad on a shown place is ignored
    IconFrame f = frameOf(getDropIcon());
    if (!GameOther::getIsClickRectNode(place, touch->getLocation(), static_cast<int>(f.w), true)) return;
    sound()->playEffect(kStickSound);
    onEndCallBackManural();  // the tool stays hidden: it is on the face now
    setClickTargetNode(nullptr);
    // Comes last, after the drag has been ended by hand, since placing the second pad starts the
    // timed removal of both.
    placeOnFace(place, pads);
}

void MaskMediator::placeOnFace(eng::Node* place, bool pads) {
    setNodeOpcacity(place, 255);
    // Lemon slices stop here and stay on the face; only the pads have a follow-up.
    if (!pads) return;
    eng::Node* face = faceArea();
    eng::Node* first = GameReaderManager::findRoomNode(face, "yanmo1_mask", kRoom);
    eng::Node* second = GameReaderManager::findRoomNode(face, "yanmo2_mask", kRoom);
    // The first pad simply waits. The countdown starts with the second one, whichever side it is
    // on.
    if (!first || !second || !first->isVisible() || !second->isVisible()) return;
    eng::WeakRef<eng::Node> a(first), b(second), bags(GameReaderManager::findRoomNode(face, "pouch_mask", kRoom));
    eng::WeakRef<eng::Node> toolA(pageChild("page5", "yanmo1_mask")), toolB(pageChild("page5", "yanmo2_mask"));
    // Runs on the room, not on the pads, because it has to outlast their fade. Timeline: pads and
    // pouches start to fade at 3 seconds; at 3.5 the pads are hidden and the tools on the page
    // grow back over one second.
    runAction(eng::Sequence::create(
        eng::DelayTime::create(3.0f), eng::CallFunc::create([a, b, bags] {
            for (const eng::WeakRef<eng::Node>* n : {&a, &b, &bags})
                if (eng::Node* node = n->get()) node->runAction(eng::FadeOut::create(0.5f));
        }),
        eng::DelayTime::create(0.5f), eng::CallFunc::create([a, b, toolA, toolB] {
            for (const eng::WeakRef<eng::Node>* n : {&a, &b})
                if (eng::Node* node = n->get()) node->setVisible(false);
            for (const eng::WeakRef<eng::Node>* n : {&toolA, &toolB}) {
                eng::Node* tool = n->get();
                if (!tool) continue;
                tool->setVisible(true);
                // The tools went out of sight when they were placed, so they are shown at scale 0
                // and grow from nothing.
                tool->setScale(0);
                tool->runAction(eng::ScaleTo::create(1.0f, 1.0f));
            }
        })));
}

// ---- nose strip ----------------------------------------------------------------------------------------

void MaskMediator::setBiziXuyingVisiable(bool on) {
    eng::Node* face = faceArea();
    eng::Node* outline = GameReaderManager::findRoomNode(face, "bitie_kuang_mask", kRoom);
    if (!outline) return;
    // Ends the endless blink before either branch; otherwise repeated calls would pile up loops on
    // the outline.
    outline->stopAllActions();
    if (!on) {
        outline->setVisible(false);
        return;
    }
    setNodeOpcacity(outline, 255);
    outline->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::FadeTo::create(0.5f, 0), eng::FadeTo::create(0.5f, 255))));
}

void MaskMediator::beginNoseStrip(eng::Touch*) { setBiziXuyingVisiable(true); }
void MaskMediator::endNoseStrip(eng::Touch*) { setBiziXuyingVisiable(false); }

void MaskMediator::toolsFuncBitie(eng::Touch* touch) {
    eng::Node* face = faceArea();
    eng::Node* outline = GameReaderManager::findRoomNode(face, "bitie_kuang_mask", kRoom);
    // The visible outline doubles as the sign that the strip is still in hand. Sticking it hides
    // the outline, so later moves of the same drag end here.
    if (!outline || !outline->isVisible()) return;
    IconFrame f = frameOf(getDropIcon());
    // The outline blinks down to opacity 0; it is a target in every phase.
    if (!GameOther::getIsClickRectNode(outline, touch->getLocation(), static_cast<int>(f.w / 10), true)) return;
    onEndCallBackManural();  // the strip is on the nose; the tool pops back later
    sound()->playEffect(kStickSound);
    setClickTargetNode(nullptr);
    setBiziXuyingVisiable(false);
    eng::Node* strip = GameReaderManager::findRoomNode(face, "_bitie_mask", kRoom);
    if (!strip) return;
    eng::WeakRef<eng::Node> blackheads(GameReaderManager::findRoomNode(face, "heitou_mask", kRoom));
    eng::WeakRef<eng::Node> tool(pageChild("page3", "bitie3_mask"));
    // A strip from an earlier round may still be fading; its late callback would bring the tool
    // back too soon.
    strip->stopAllActions();
    setNodeOpcacity(strip, 0);
    // The strip is fully on at 0.5 seconds. At 3.5 the blackheads begin to fade and the tool pops
    // back on its page, while the strip itself takes another 0.5 to go.
    strip->runAction(eng::Sequence::create(eng::FadeIn::create(0.5f), eng::DelayTime::create(3.0f),
                                           eng::CallFunc::create([blackheads, tool] {
                                               if (eng::Node* b = blackheads.get()) b->runAction(eng::FadeTo::create(0.5f, 0));
                                               if (eng::Node* t = tool.get()) {
                                                   t->setVisible(true);
                                                   t->setScale(0);
                                                   t->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, 1.0f)));
                                               }
                                           }),
                                           eng::FadeOut::create(0.5f)));
}

// ---- tweezers ---------------------------------------------------------------------------------------------

void MaskMediator::jiantouShow(bool on) {
    eng::Node* arrow = playerChild("jiantou");
    if (!arrow) return;
    // Stops the old blink before either outcome, so grabbing the tweezers again does not add a
    // second loop.
    arrow->stopAllActions();
    eng::Node* leaves = playerChild("kuye");
    eng::Node* lastLeaf = GameReaderManager::findRoomNode(leaves, "kuye6_mask", kRoom);
    // The arrow is a hint for one leaf, so it stays hidden once that leaf has been picked.
    if (on && lastLeaf && lastLeaf->isVisible()) {
        arrow->setVisible(true);
        arrow->runAction(
            eng::RepeatForever::create(eng::Sequence::create(eng::FadeIn::create(0.5f), eng::FadeOut::create(0.5f))));
        return;
    }
    arrow->setVisible(false);
}

void MaskMediator::beginTweezers(eng::Touch*) { jiantouShow(true); }

void MaskMediator::toolsFuncNiezi(eng::Touch* touch) {
    IconFrame f = frameOf(getDropIcon());
    const eng::Vec2 t = touch->getLocation();
    // Combines the tilted picture length with a fixed reach. With a width of 200, anchors of 0.5
    // and scale 1, the tip is 70.7 + 85 = 155.7 left of the finger and 70.7 + 35 = 105.7 above it.
    const eng::Vec2 tip{t.x - (f.w * (1 - f.ax) * kDiag * f.sx + 85 * f.sy),
                        t.y + (f.w * (1 - f.ay) * kDiag * f.sy + 35 * f.sy)};
    // heldItem decides the mode: with a leaf in the tweezers a move carries it, without one it
    // looks for a leaf.
    if (heldItem.get())
        moveHeldLeaf(tip);
    else
        pickLeaf(tip);
}

// Carries the copied leaf along with the tip and drops it when the tip reaches the resting tray.
// The caller must have checked that heldItem is set, as it is used here without a test.
void MaskMediator::moveHeldLeaf(const eng::Vec2& tip) {
    eng::Sprite* held = heldItem.get();
    if (held->getOpacity() == 255) held->setPosition(tip);
    ENG_DEBUG("MaskMediator", "vec.x %f, %f", tip.x, tip.y);
    eng::Sprite* t = tray();
    // A tray still sliding in cannot take the leaf; this holds for the half second that follows a
    // pick.
    if (pickReady || !t || t->getNumberOfRunningActions() > 0) return;
    if (!GameOther::getIsClickRectNode(t, tip, kLeafSquare, false)) return;

    // Marks the leaf as dropped, so that endTweezers no longer treats it as one to carry back.
    held->setOpacity(kMarked);
    const float k = GameOther::getWindowSmallScale();
    const float halfTray = t->getContentSize().width / 2;
    const eng::Vec2 inTray = worldPositionOf(t);
    // Timed to match trayOut(1.0f) below: hop, landing and rest take 0.2 + 0.2 + 0.6 = 1 second,
    // then leaf and tray slide out to the left in the same half second with the same easing.
    // Change one and the leaf drifts off the tray.
    held->runAction(eng::Sequence::create(
        eng::MoveBy::create(0.2f, {20, 20}), eng::CallFunc::create([] { sound()->playEffect(kStickSound); }),
        eng::MoveTo::create(0.2f, inTray), eng::DelayTime::create(0.6f),
        eng::EaseBackIn::create(eng::MoveTo::create(0.5f, {-halfTray * k, inTray.y})), eng::RemoveSelf::create()));
    // A new pick is allowed from here, but pickLeaf still waits until the tray has finished
    // leaving.
    pickReady = true;
    if (eng::Sprite* icon = getDropIcon()) {
        if (eng::Animate* close = eng::Animate::create(createAnimation(0))) icon->runAction(close->reverse());
    }
    trayOut(1.0f);
    // Only lets go of the reference: the copy stays a child of the room until its own action
    // removes it.
    heldItem = nullptr;
}

// Takes the first leaf under the tip, hides it and puts a copy into the tweezers, then calls the
// tray in. The original stays in the layout, so that endTweezers can show it again if the leaf is
// let go early.
void MaskMediator::pickLeaf(const eng::Vec2& tip) {
    eng::Sprite* t = tray();
    eng::Node* leaves = playerChild("kuye");
    if (!pickReady || !t || t->getNumberOfRunningActions() > 0 || !leaves) return;
    for (const eng::Ref<eng::Node>& child : leaves->getChildren()) {
        const std::string& name = child->getName();
        // Underscore names are the twins of the leaves, hidden together with them below, and
        // cannot be picked themselves.
        if (startsWithUnderscore(name)) continue;
        auto* leaf = dynamic_cast<eng::Sprite*>(child.get());
        if (!leaf || !GameOther::getIsClickRectNode(leaf, tip, kLeafSquare, false)) continue;

        if (eng::Node* arrow = playerChild("jiantou")) {
            arrow->stopAllActions();
            arrow->setVisible(false);
        }
        sound()->playEffect(kPickSound);
        // Cleared before the copy exists; it is set again when the leaf lands in the tray or is
        // let go.
        pickReady = false;
        if (eng::Node* twin = GameReaderManager::findRoomNode(leaves, "_" + name, kRoom)) twin->setVisible(false);
        eng::Sprite* copy = GameOther::cloneSprite(leaf);
        eng::Sprite* icon = getDropIcon();
        // The copy leaves the layout for the room itself and so loses the scale of its old
        // parents; the dragged tool's scale stands in for it.
        if (icon) copy->setScale(icon->getScaleX(), icon->getScaleY());
        addChild(copy);
        copy->setPosition(tip);
        heldItem = copy;
        leaf->setVisible(false);
        pickedItem = leaf;
        if (icon) {
            if (eng::Animate* close = eng::Animate::create(createAnimation(0))) icon->runAction(close);
        }
        // The tray starts half its width left of zero, so a tray 300 wide waits at -150, and
        // slides from there to its stored home.
        t->setPosition(-t->getContentSize().width / 2, trayHome.y);
        t->setVisible(true);
        t->runAction(eng::EaseBackOut::create(eng::MoveTo::create(0.5f, trayHome)));
        // One leaf per pick; without the return a second leaf under the tip would replace heldItem
        // and strand the first copy.
        return;
    }
}

// Sends the tray out to the left after the given delay and hides it. A dropped leaf uses 1 second
// so that the tray leaves along with it; a released one uses 0.
void MaskMediator::trayOut(float delay) {
    eng::Sprite* t = tray();
    if (!t) return;
    t->stopAllActions();  // it may still be sliding in
    t->runAction(eng::Sequence::create(
        eng::DelayTime::create(delay),
        eng::EaseBackIn::create(eng::MoveTo::create(0.5f, {-t->getContentSize().width / 2, trayHome.y})),
        eng::Hide::create()));
}

void MaskMediator::endTweezers(eng::Touch*) {
    eng::Sprite* held = heldItem.get();
    // Opacity 255 means that the leaf is still in the tweezers. One already falling into the tray
    // has another value and goes on by itself.
    if (held && held->getOpacity() == 255) {
        pickReady = true;
        heldItem = nullptr;
        if (eng::Node* picked = pickedItem.get()) {
            eng::WeakRef<eng::Node> leaf(picked);
            // The copy flies back in 0.3 seconds and the original appears just before the copy is
            // removed, so there is no gap between the two.
            held->runAction(eng::Sequence::create(eng::MoveTo::create(0.3f, worldPositionOf(picked)),
                                                  eng::CallFunc::create([leaf] {
                                                      if (eng::Node* l = leaf.get()) l->setVisible(true);
                                                  }),
                                                  eng::RemoveSelf::create()));
        } else {
            held->removeFromParent();  // its leaf has gone: nothing to return to
        }
        trayOut(0);
    }
    jiantouShow(false);
}

// ---- page turns ---------------------------------------------------------------------------------------------

void MaskMediator::onVirtualPage(bool toRight) {
    // A mask does not survive a page turn: it is wiped before the background starts to move.
    clearMianMo();
    bgMoveLeftOrRight(toRight);
}

void MaskMediator::bgMoveLeftOrRight(bool toRight) {
    GameScene* host = GameScene::gameScene.get();
    GameBGLayer* bg = host ? host->getBackground() : nullptr;
    eng::Node* layout = bg ? bg->getLayoutRoot() : nullptr;
    if (!layout) return;
    // The full pan of 300 units is divided among the pages and scaled with the background: with
    // five pages at scale 1, one turn moves it by 60.
    float step = 300.0f / static_cast<float>(getPageMaxNum()) * layout->getScaleX();
    if (bgPanX == 0) bgPanX = bg->getPositionX();
    // Adds to the stored target, not to the current position. Two quick turns of 60 from 100 aim
    // at 160 and then 220, even when the second one interrupts the first slide halfway.
    bgPanX += toRight ? step : -step;
    bg->stopAllActions();
    bg->runAction(eng::MoveTo::create(0.5f, {bgPanX, bg->getPositionY()}));
}
