/*
 * Drives two layouts that live outside the room: the portraits hang in the panorama background and
 * the window sits in the overlay, so both are looked up afresh on each use and may be null. onRun
 * closes the window, brings the tree into view, starts the portraits swaying and builds one hidden
 * figure per person inside the window. A tap is matched to a portrait, whose index k then selects
 * the figure, the name plate and the voice. Whether the window is open is read from current
 * together with the frame's visibility.
 */
#include "neighborhood/UI_jiapu.h"

#include <iterator>

#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/clipping_node.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "platform/GamePlatform.h"
#include "shell/GameBGLayer.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"

namespace {

// Index k is person k everywhere: voice, figure, portrait, name plate k + 2.
constexpr const char* kVoices[UI_jiapu::kPersonCount] = {
    "jiapu_VedaruWhite.mp3", "jiapu_DozirezaWhite.mp3", "jiapu_RozozWhite.mp3",
    "jiapu_RorezWhite.mp3",  "jiapu_ZidovWhite.mp3",
};
// initSkeleton creates the figures in this order, which makes figures[k] person k. Each name needs
// an entry in kFigureDefs: one without it adds no figure, and the later ones would move down an
// index.
constexpr const char* kFigures[UI_jiapu::kPersonCount] = {"guowang", "wanghou", "Rozoz", "Rorez", "Zidov"};

// Where a figure stands in the window: (dx - w/2, dy - h) with w the name
// plate's width and h half its height; the moods it picks from at random.
struct FigureDef {
    const char* name;
    float dx;
    float dy;
    int moods;  // draws 0..moods-1 from kMoods
};
constexpr FigureDef kFigureDefs[] = {
    {"guowang", 0, -200, 2}, {"wanghou", 50, -180, 2}, {"Rozoz", 110, -300, 3},
    {"Rorez", 100, -300, 3}, {"Zidov", 50, -180, 2},
};
// Draw 1 is "gaoxing" and 0 "daiji" for everyone; 2 "nanguo" only for the two
// who have three moods.
constexpr const char* kMoods[] = {"daiji", "gaoxing", "nanguo"};

// The sway of each portrait: half-swings A and B of t seconds, each followed
// by its reverse. P turns right and drifts right-up, N the mirror.
struct SwayDef {
    float seconds;
    bool startsRight;  // A is P (else N)
};
// The differing times and directions keep the portraits from swinging in step.
constexpr SwayDef kSways[UI_jiapu::kPersonCount] = {{1.5f, true}, {1.7f, false}, {1.2f, true}, {1.4f, false}, {1.8f, true}};

eng::FiniteTimeAction* halfSwing(float t, bool right) {
    return eng::Spawn::create(eng::RotateBy::create(t, right ? 3.0f : -3.0f),
                              eng::MoveBy::create(t, {right ? 5.0f : -5.0f, 5.0f}));
}

eng::Action* swayForever(const SwayDef& sway) {
    auto* a = static_cast<eng::ActionInterval*>(halfSwing(sway.seconds, sway.startsRight));
    auto* b = static_cast<eng::ActionInterval*>(halfSwing(sway.seconds, !sway.startsRight));
    // Each half-swing is undone by its reverse, so a round ends where it began and the portrait
    // does not wander over many loops. A round lasts four times the given seconds: 1.5 gives 6 s,
    // moving by (5, 5), back, (-5, 5) and back.
    return eng::RepeatForever::create(eng::Sequence::create(a, a->reverse(), b, b->reverse()));
}

const FigureDef* figureDefOf(const std::string& name) {
    for (const FigureDef& def : kFigureDefs)
        if (name == def.name) return &def;
    return nullptr;
}

}  // namespace

UI_jiapu* UI_jiapu::create() {
    auto* layer = new UI_jiapu();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void UI_jiapu::onEnter() {
    onRun();
    ButtonMediator::onEnter();
}

void UI_jiapu::onExit() {
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

// ---- lookups -------------------------------------------------------------------------

eng::Node* UI_jiapu::getWindow() const {
    GameScene* host = GameScene::gameScene.get();
    // Without a game scene the overlay's own instance is used, and getPortrait does the same for
    // the background.
    GameMain* overlay = host ? host->getOverlay() : GameMain::gameMainInstance.get();
    return overlay ? overlay->getSecondNode() : nullptr;
}

eng::Node* UI_jiapu::windowChild(int index) const {
    eng::Node* window = getWindow();
    // The negative case matters: windowShoworHide passes -1 as the last index when there is no
    // window.
    if (!window || index < 0 || static_cast<size_t>(index) >= window->getChildrenCount()) return nullptr;
    return window->getChildren()[static_cast<size_t>(index)].get();
}

bool UI_jiapu::isWindowOpen() const {
    eng::Node* frame = windowChild(0);
    // current keeps the last person after the window closes, so it cannot tell open from closed
    // alone. The frame stays visible until its closing animation ends, and the window counts as
    // open until then.
    return current >= 0 && frame && frame->isVisible();
}

eng::Node* UI_jiapu::getPortrait(int k) const {
    if (k < 0 || k >= kPersonCount) return nullptr;
    GameScene* host = GameScene::gameScene.get();
    GameBGLayer* bg = host ? host->getBackground() : GameBGLayer::gameBGLayer.get();
    eng::Node* root = bg ? bg->getLayoutRoot() : nullptr;
    eng::Node* portraits = root ? root->getChildByName("touxiang") : nullptr;
    if (!portraits || static_cast<size_t>(k) >= portraits->getChildrenCount()) return nullptr;
    return portraits->getChildren()[static_cast<size_t>(k)].get();
}

SpineNode* UI_jiapu::getFigure(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= figures.size()) return nullptr;
    return static_cast<SpineNode*>(figures[static_cast<size_t>(k)].get());
}

// ---- entering ----------------------------------------------------------------------------

void UI_jiapu::onRun() {
    instance = this;
    current = -1;
    // Whatever the layout says, the room starts with the window closed.
    hideWindowParts();
    GameScene* host = GameScene::gameScene.get();
    // Coming home from the street cuts straight to the tree with touches on at once; any other
    // entry asks the scene to pan there.
    if (host && host->isHomeFromStreet) {
        isTouchEnabled = true;
        centreOnFamilyTree();
    } else if (host) {
        host->bgMove("jiapu");
    }
    voices.assign(std::begin(kVoices), std::end(kVoices));
    hangPortraits();
    initSkeleton();
}

void UI_jiapu::hideWindowParts() {
    eng::Node* window = getWindow();
    if (!window) return;
    const int count = static_cast<int>(window->getChildrenCount());
    // Child 0 is the frame, 1 the figure holder, 2 to 6 the name plates, and the last child opens
    // and closes with them. An index the layout does not have yields null and is skipped.
    const int parts[] = {0, 1, 2, 3, 4, 5, 6, count - 1};
    for (int index : parts)
        if (eng::Node* part = windowChild(index)) part->setVisible(false);
}

void UI_jiapu::centreOnFamilyTree() {
    GameScene* host = GameScene::gameScene.get();
    GameBGLayer* bg = host ? host->getBackground() : nullptr;
    eng::Node* root = bg ? bg->getLayoutRoot() : nullptr;
    eng::Node* spots = root ? root->getChildByName("tingliuquyu") : nullptr;
    eng::Node* spot = spots ? spots->getChildByName("jiapu") : nullptr;
    if (!spot) {
        if (root) eng::reportMissingAsset(eng::AssetKind::Node, "jiapu", "tingliuquyu");
        return;
    }
    // A pan still running would go on moving the background away from the position set next.
    bg->stopActionByTag(GameScene::kPanActionTag);
    // Brings the spot to x 384 in the root's units. With the root at the layer's origin, a spot at
    // 1000 and a scale of 0.5 give -308; the spot, drawn at 500, lands at 192, which is 384 * 0.5.
    bg->setPositionX((384 - spot->getPositionX()) * root->getScaleX());
}

void UI_jiapu::hangPortraits() {
    GameScene* host = GameScene::gameScene.get();
    GameBGLayer* bg = host ? host->getBackground() : nullptr;
    eng::Node* root = bg ? bg->getLayoutRoot() : nullptr;
    if (!root) return;
    // Reported once here, because getPortrait returns null silently for each of the five.
    if (!root->getChildByName("touxiang")) eng::reportMissingAsset(eng::AssetKind::Node, "touxiang", root->getName());
    const float big = GameOther::getWindowBigScale();
    for (int k = 0; k < kPersonCount; ++k) {
        eng::Node* portrait = getPortrait(k);
        // The shared panorama keeps its portraits swaying between visits.
        if (!portrait || portrait->getNumberOfRunningActions() > 0) continue;
        // Must run once per portrait, since the Y change below is relative and would add up; a
        // running sway marks one already hung. Dividing by the root's scale cancels it: big 1.2
        // under a root of 0.6 gives 2.0, which shows as 1.2.
        portrait->setScale(big / root->getScaleX(), big / root->getScaleY());
        // Puts the pivot half a height below the picture, so the sway swings it from beneath.
        // Compared with a centre anchor of 0.5 this lifts the picture by one scaled height, which
        // the next line takes back: 100 points high at scale 2 means 200 down.
        portrait->setAnchorPoint({portrait->getAnchorPoint().x, -0.5f});
        portrait->setPositionY(portrait->getPositionY() - portrait->getContentSize().height * portrait->getScaleY());
        portrait->runAction(swayForever(kSways[k]));
    }
}

void UI_jiapu::initSkeleton() {
    figures.clear();
    for (const char* name : kFigures) createSkeletonAndClip(name);
}

void UI_jiapu::createSkeletonAndClip(const std::string& name) {
    const FigureDef* def = figureDefOf(name);
    ENG_FAIL_IF(!def, , "no figure '%s' in the family tree", name.c_str());
    SpineNode* figure = SpineNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
    figure->setAnchorPoint({0.5f, 0.5f});
    figure->addAnimation(0, "daiji", false);
    eng::WeakRef<eng::Node> weak(figure);
    const int moods = def->moods;
    figure->setCompleteListener([weak, moods](eng::TrackEntry*) {
        if (auto* f = static_cast<SpineNode*>(weak.get()))
            f->addAnimation(0, kMoods[GamePlatform::randomInt(0, moods - 1)], false);
    });

    eng::Node* plate = windowChild(2);
    const float w = plate ? plate->getContentSize().width : 0;
    const float h = plate ? plate->getContentSize().height / 2 : 0;
    // With a name plate of 200 by 60, w is 200 and h is 30, so Rozoz stands at (110 - 100, -300 -
    // 30) = (10, -330).
    figure->setPosition(def->dx - w / 2, def->dy - h);
    figure->update(0);
    figure->setVisible(false);
    // Stored before the window is checked, so a missing holder does not shift the index of later
    // figures.
    figures.emplace_back(figure);

    eng::Node* window = getWindow();
    eng::Node* holder = windowChild(1);
    if (!window || !holder) {
        ENG_WARN("UI_jiapu", "the family tree window has no figure holder; '%s' is not shown", name.c_str());
        return;
    }
    auto* shape = dynamic_cast<eng::Sprite*>(window->getChildByName("quyu_neijingtanchuang"));
    if (!shape) eng::reportMissingAsset(eng::AssetKind::Node, "quyu_neijingtanchuang", "tanchuang_neijing.csb");
    // The stencil is a copy: the shape itself stays where the layout put it.
    eng::Sprite* stencil = shape ? GameOther::cloneSprite(shape) : nullptr;
    if (stencil) stencil->setPosition(shape->getPosition());
    eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
    clip->setInverted(false);
    // Half of one alpha step: a stencil pixel with alpha 1 of 255 already lets the figure show,
    // and only fully transparent ones cut it off.
    clip->setAlphaThreshold(0.5f / 255.0f);
    clip->addChild(figure);
    holder->addChild(clip);
}

// ---- the window ----------------------------------------------------------------------------

void UI_jiapu::windowShoworHide(int k, bool show) {
    ENG_FAIL_IF(k < 0 || k >= kPersonCount, , "no person %d in the family tree (0..%d)", k, kPersonCount - 1);
    for (const eng::WeakRef<eng::Node>& f : figures)
        if (eng::Node* n = f.get()) n->setVisible(false);
    // Done when closing too, so the person shrinks along with the holder instead of vanishing at
    // the first frame.
    if (SpineNode* figure = getFigure(k)) figure->setVisible(true);

    eng::Node* window = getWindow();
    const int last = window ? static_cast<int>(window->getChildrenCount()) - 1 : -1;
    // Name plates start at child 2, so person 3 has child 5. These four parts share one duration
    // and move together.
    eng::Node* parts[] = {windowChild(0), windowChild(last), windowChild(k + 2), windowChild(1)};
    for (eng::Node* part : parts) {
        if (!part) continue;
        // Ends an earlier animation, whose final Hide could otherwise blank a part that is opening
        // again.
        part->stopAllActions();
        if (show) {
            part->setScale(0);
            part->setVisible(true);
            part->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(kWindowSeconds, 1.0f)));
        } else {
            // Hide has to follow the shrink: a part at scale 0 still counts as visible, and
            // isWindowOpen goes by visibility.
            part->runAction(eng::Sequence::create(eng::EaseBackIn::create(eng::ScaleTo::create(kWindowSeconds, 0)),
                                                  eng::Hide::create()));
        }
    }
}

bool UI_jiapu::onTouchBeganVirtual(eng::Touch* touch) {
    eng::Node* frame = windowChild(0);
    // Swallows taps during the half second of opening or closing. The frame stands for all four
    // parts; without this check a tap on a closing window would find it still visible and start
    // the closing over.
    if (frame && frame->getNumberOfRunningActions() > 0) return true;
    if (isWindowOpen()) {
        windowShoworHide(current, false);
        return true;
    }
    if (!touch) return true;
    const eng::Vec2 p = touch->getLocation();
    for (int k = 0; k < kPersonCount; ++k) {
        if (!GameOther::getIsClickNode(getPortrait(k), p, false)) continue;
        current = k;
        windowShoworHide(k, true);
        GameSoundManager::getInstance()->playEffect(voices[static_cast<size_t>(k)].c_str());
    }
    return true;
}
