/*
 * Runs a hair salon in which the player picks one of four hairstyles and builds it step by step
 * with tools dragged from a tray. The chosen style (faxingIndex) and the step (hairStep) drive it
 * all: tables turn them into hair parts, the tool the tray offers and the comb guide. A drag
 * reaches the tool's own move method, which tests for contact with the hair, plays the effect,
 * advances hairStep and sends the tray out and in with the next tool. The spray comes last and
 * swaps the back view for the front one. While applying or finished is set, tools are neither
 * picked up nor used.
 */
#include "dressup/DressUpMediator2.h"

#include <cmath>
#include <iterator>

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"

eng::WeakRef<DressUpMediator2> DressUpMediator2::dressupInstance;

namespace {

constexpr const char* kPanel = "faxingxuanze";
// Slide-in looks these up by name, but a tap is matched by child position in the panel, and that
// position becomes the style index. The panel's first four children must therefore stand in this
// same order.
constexpr const char* kChoices[DressUpMediator2::kStyleCount] = {"xuanze1_dress_lin1", "xuanze2_dress_lin1",
                                                                 "xuanze3_dress_lin1", "xuanze4_dress_lin1"};
constexpr const char* kMirror = "jingzi_dress_lin1";
constexpr const char* kBackView = "Kellybeimian";
constexpr const char* kTray = "panzi_dress_lin1";
constexpr const char* kFrontSkeleton = "huanfa_zhengmian";
constexpr const char* kSprayHolder = "dingxingshui";

constexpr const char* kComb = "shuzi";
constexpr const char* kSpray = "dingxingshui_1_dress_lin1";
constexpr const char* kStraightener = "zhifajia_dress_lin1";
constexpr const char* kCurler = "juanfaqi_dress_lin1";
constexpr const char* kBow = "hudiejie_dress_lin1";
constexpr const char* kClip = "fajia_dress_lin1";
constexpr const char* kRollers = "fajuan_dress_lin1";

// Indices into contactAreas, which initData() fills from quyu_1 to quyu_4, so 2 is quyu_3 and 3 is
// quyu_4.
constexpr int kSideA = 2;  // contact areas: the two sides of the head
constexpr int kSideB = 3;
constexpr int kTargetsChild = 2;  // of the point layout's root
// In layout units: applyTool() multiplies it by the layout's vertical scale.
constexpr float kSlide = 200;     // the pressed tool slides down the hair this far
constexpr float kDragRise = 50;   // a tool is lifted once the finger rises this far
// These three points are in layout units as well and are scaled by the reader node's scale before
// a copy flies to them.
const eng::Vec2 kPressPoint{384, 612};  // straightener and curler
const eng::Vec2 kBowPoint{384, 712};
const eng::Vec2 kClipPoint{304, 432};

struct HairPartDef {
    const char* name;
    float x, y;  // in the scene
};
// One part per step: combing fades part n out and part n + 1 in, and reaching the last part means
// the combing is over.
const HairPartDef kStyle0[] = {{"huanfa_hair1_1", 0, 150},
                               {"huanfa_hair1_2", 0, 150},
                               {"huanfa_hair1_3", 0, 150},
                               {"huanfa_hair1_4", 0, 150}};
// Part 0 gives way to part 1 under the straightener, the curler replaces part 1 with parts 2, 3
// and 4 together, and the bow adds part 5. From the curler on, the part index no longer equals the
// step.
const HairPartDef kStyle1[] = {{"huanfa_hair2_1", 0, 140},   {"huanfa_hair2_2", 0, 140},
                               {"huanfa_hair2_3_2", 0, 140}, {"huanfa_hair2_3_3", 0, 140},
                               {"huanfa_hair2_3_1", 0, 140}, {"huanfa_hair2_3_4", 15, 140}};
const HairPartDef kStyle2[] = {{"huanfa_hair1_1", 0, 200}, {"huanfa_hair3_2", 0, 175}, {"huanfa_hair3_3", 0, 165}};
// Parts 0 and 1 show at the start, combing swaps them for 2, 3 and 6, and the rollers bring in the
// others as kRollerUses lists. The order matters, because those indices are written out as numbers
// there and in moveComb().
const HairPartDef kStyle3[] = {
    {"hair4_1_1_dress_lin1", 0, 155}, {"hair4_1_2_dress_lin1", 0, 155}, {"hair4_2_1_dress_lin1", 0, 155},
    {"hair4_2_2_dress_lin1", 0, 155}, {"hair4_3_1_dress_lin1", 0, 155}, {"hair4_3_2_dress_lin1", 0, 155},
    {"hair4_8_dress_lin1", 0, 155},   {"hair4_7_1_dress_lin1", 0, 155}, {"hair4_7_2_dress_lin1", 0, 155},
    {"hair4_5_1_dress_lin1", 0, 155}, {"hair4_5_2_dress_lin1", 0, 155}, {"hair4_6_1_dress_lin1", 0, 155},
    {"hair4_6_2_dress_lin1", 0, 155}};

struct HairStyleDef {
    const HairPartDef* parts;
    int count;
    int shownAtStart;      // the first parts visible when building starts
    float frontX;          // the front view's x (y 30)
    const char* guide;     // the comb guide of the point layout, or null
};
const HairStyleDef kStyles[DressUpMediator2::kStyleCount] = {
    {kStyle0, static_cast<int>(std::size(kStyle0)), 1, 70, "hairguide1"},
    {kStyle1, static_cast<int>(std::size(kStyle1)), 1, 90, nullptr},
    {kStyle2, static_cast<int>(std::size(kStyle2)), 1, 130, nullptr},
    {kStyle3, static_cast<int>(std::size(kStyle3)), 2, 90, "hairguide4"},
};
constexpr float kFrontY = 30;

// The tray child a step needs: steps first..last of a style.
struct StepTool {
    int style;
    int firstStep, lastStep;
    // Position among the tray's children, so reordering the tray layout breaks this table.
    int trayChild;
};
// An open end: the last tool of a style stays on offer however far hairStep goes.
constexpr int kLastStep = 1000;
// The ranges of a style must not overlap, since the first matching row wins. For style 1 at step 2
// the row {1, 2, 2, 5} matches and the tray shows child 5, the bow.
const StepTool kStepTools[] = {
    {0, 0, 2, 6},         // comb
    {0, 3, kLastStep, 3},  // spray
    {1, 0, 0, 0},         // straightener
    {1, 1, 1, 1},         // curler
    {1, 2, 2, 5},         // bow
    {1, 3, kLastStep, 3},  // spray
    {2, 0, 0, 1},         // curler
    {2, 1, 1, 4},         // clip
    {2, 2, kLastStep, 3},  // spray
    {3, 0, 0, 6},         // comb
    {3, 1, 3, 2},         // rollers, three rounds
    {3, 4, kLastStep, 3},  // spray
};

// One roller application: the round, the side, the part that must still be
// hidden, and what fades.
struct RollerUse {
    int step;
    int area;
    // Doubles as the "not done yet" flag: once this part is visible, the same side is not treated
    // again in that round.
    int hiddenPart;
    eng::Vec2 workPoint;
    int fadeOutPart;  // -1: none
    int fadeInParts[2];  // -1: none
};
// Example for round 1, side A: part 5 is still hidden, so the roller flies to (324, 548), part 3
// fades out, and parts 5 and 9 fade in. Round 2 removes nothing, hence the -1. Both sides of a
// round may be done in either order.
const RollerUse kRollerUses[] = {
    {1, kSideA, 5, {324, 548}, 3, {5, 9}},
    {1, kSideB, 4, {490, 548}, 2, {4, 10}},
    {2, kSideA, 11, {330, 500}, -1, {11, -1}},
    {2, kSideB, 12, {450, 500}, -1, {12, -1}},
    {3, kSideA, 7, {330, 440}, 5, {7, -1}},
    {3, kSideB, 8, {450, 440}, 4, {8, -1}},
};

// A node's position is relative to its parent, so the parent does the conversion; a node without a
// parent already holds the value wanted.
eng::Vec2 worldPositionOf(eng::Node* node) {
    eng::Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

// A tool's shadow (its sibling "_" + name, when the tray has one) hides
// while the tool lands and shows again.
void blinkShadow(eng::Node* tool) {
    eng::Node* parent = tool->getParent();
    eng::Node* shadow = parent ? parent->getChildByName("_" + tool->getName()) : nullptr;
    if (!shadow) return;
    shadow->setVisible(false);
    // The 0.3 seconds match the flight home in returnCopy(), so the shadow is back as the tool
    // lands.
    shadow->runAction(eng::Sequence::create(eng::DelayTime::create(0.3f), eng::Show::create()));
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Returns null when there is no scene or no menu. The same pointer is also written to node as a
// plain eng::Node, for calls that want the base type; pass null to skip that.
MenuLayer* hud(eng::Node** node) {
    GameScene* host = GameScene::gameScene.get();
    MenuLayer* menu = host ? host->getMenu() : nullptr;
    if (node) *node = menu;
    return menu;
}

}  // namespace

// Returns null if init() fails, after deleting the layer. On success the layer is autoreleased, so
// the caller must add it to a parent or retain it to keep it.
DressUpMediator2* DressUpMediator2::create() {
    auto* layer = new DressUpMediator2();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// ---- stage ---------------------------------------------------------------------------

void DressUpMediator2::onEnter() {
    dressupInstance = this;
    // The room's state and nodes are set up before the base class enters.
    onRun();
    ButtonMediator::onEnter();
}

void DressUpMediator2::onExit() {
    // Cleared only if they still point here: when another room has entered before this one exits,
    // its registration must survive.
    if (dressupInstance.get() == this) dressupInstance = nullptr;
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

// Lookup that reports a missing node and returns null, so callers test the result and skip that
// piece instead of crashing. A null parent returns null without a report.
eng::Node* DressUpMediator2::child(eng::Node* parent, const char* name) const {
    if (!parent) return nullptr;
    eng::Node* n = parent->getChildByName(name);
    if (!n) eng::reportMissingAsset(eng::AssetKind::Node, name, parent->getName());
    return n;
}

// Resets the whole game state, then finds the nodes. The overlay's second node holds the scene
// with panel and mirror, its third the comb targets, guides and contact areas; the tray comes from
// the room's own layout.
void DressUpMediator2::onRun() {
    sprayFirst = true;
    sprayReady = true;
    styleChosen = false;
    applying = false;
    finished = false;
    faxingIndex = 0;
    hairStep = 0;
    instance = this;
    isTouchEnabled = true;  // the dialogue takes the touches until it ends

    GameMain* overlay = GameMain::gameMainInstance.get();
    scene = overlay ? overlay->getSecondNode() : nullptr;
    pointLayout = overlay ? overlay->getThirdNode() : nullptr;
    panel = child(scene.get(), kPanel);
    mirror = child(scene.get(), kMirror);
    tray = child(getReaderUINode(), kTray);
    // Kept because faxingTouch() parks the mirror off screen and needs the place to slide it back
    // to.
    if (eng::Node* m = mirror.get()) mirrorHome = m->getPosition();

    // Emptied first, so that running this again does not list the comb targets twice.
    pointNodes.clear();
    if (eng::Node* points = pointLayout.get()) {
        const auto& groups = points->getChildren();
        if (groups.size() > kTargetsChild)
            for (const eng::Ref<eng::Node>& target : groups[kTargetsChild]->getChildren()) pointNodes.push_back(target);
        else
            eng::reportMissingAsset(eng::AssetKind::Node, "child 2 (comb targets)", points->getName());
    }
    if (eng::Node* p = panel.get()) p->setVisible(false);
    // The tag check keeps a second dialogue from being stacked on one that is already up.
    if (!getChildByTag(UI_duihua::kTag)) UI_duihua::createDuihuaNode(this, kOpeningScript);
}

// ---- the style panel ------------------------------------------------------------------

void DressUpMediator2::faxingMoveIn() {
    eng::Node* p = panel.get();
    if (!p || styleChosen) return;
    p->setVisible(true);
    eng::Node* choice[kStyleCount] = {};
    for (int i = 0; i < kStyleCount; ++i) choice[i] = child(p, kChoices[i]);
    // All four must exist before the first one is moved; otherwise those present stay at their
    // layout places.
    for (eng::Node* c : choice)
        if (!c) return;
    const float w = choice[0]->getContentSize().width;
    eng::Vec2 home[kStyleCount];
    for (int i = 0; i < kStyleCount; ++i) {
        // The layout place has to be read before the node is shifted out, as it is the target of
        // the slide.
        home[i] = choice[i]->getPosition();
        choice[i]->stopAllActions();
        // The first two start beyond the right edge and the last two beyond the left. With a width
        // of 200 that is x 968 and x -200. The height is left alone.
        choice[i]->setPositionX(i < 2 ? w + 768 : -w);
    }
    auto ease = [](const eng::Vec2& to) { return eng::EaseBackOut::create(eng::MoveTo::create(0.5f, to)); };
    choice[1]->runAction(ease(home[1]));
    choice[2]->runAction(ease(home[2]));
    // The outer choices travel with their neighbours and then go on.
    choice[0]->runAction(eng::Sequence::create(ease(home[1]), eng::DelayTime::create(0.01f), ease(home[0])));
    choice[3]->runAction(eng::Sequence::create(ease(home[2]), eng::DelayTime::create(0.01f), ease(home[3])));
}

// Called for touches that neither the dialogue nor a HUD button took, before and after the choice.
// A hit stores the style and starts the building; without one, only the visibility of the comb
// targets is updated.
void DressUpMediator2::faxingTouch(const eng::Vec2& point) {
    eng::Node* p = panel.get();
    int hit = -1;
    // One choice per visit: the panel stays on screen for a second while it
    // leaves, and a second tap would build a second set of parts.
    if (p && !styleChosen) {
        const auto& choices = p->getChildren();
        for (size_t i = 0; i < choices.size() && i < kStyleCount; ++i) {
            // The child index found here is used directly as the index into kStyles.
            if (GameOther::getIsClickNode(choices[i].get(), point, false)) {
                hit = static_cast<int>(i);
                break;
            }
        }
    }
    if (hit >= 0) {
        faxingIndex = hit;
        styleChosen = true;
        p->setLocalZOrder(1);
        GameSoundManager::getInstance()->playEffect("liftbutton.mp3");
    }
    // Target faxingIndex + 1 alone is left showing once a style is chosen. moveComb() later
    // replaces this selection with the targets of the current step.
    for (const eng::Ref<eng::Node>& n : pointNodes) n->setVisible(false);
    if (static_cast<size_t>(faxingIndex + 1) < pointNodes.size() && styleChosen)
        pointNodes[static_cast<size_t>(faxingIndex + 1)]->setVisible(true);
    if (hit < 0) return;

    const auto& choices = p->getChildren();
    const eng::Vec2 chosen = choices[static_cast<size_t>(hit)]->getPosition();
    // The others gather on the chosen one in 0.2 seconds, well before the panel starts to leave at
    // 0.5.
    for (size_t i = 0; i < choices.size() && i < kStyleCount; ++i)
        if (static_cast<int>(i) != hit) choices[i]->runAction(eng::MoveTo::create(0.2f, chosen));
    p->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f),
                                       eng::EaseBackOut::create(eng::MoveTo::create(0.5f, {-768, p->getPositionY()}))));
    if (eng::Node* m = mirror.get()) {
        m->stopAllActions();
        m->setVisible(false);
        // Parked just past the left edge and hidden. After the same half second the panel waits,
        // the mirror slides home while the panel leaves.
        m->setPosition(-m->getContentSize().width / 2, mirrorHome.y);
        m->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f), eng::Show::create(),
                                           eng::EaseBackIn::create(eng::MoveTo::create(0.5f, mirrorHome))));
    }
    // The order counts: initSkeleton() stores the tray's home and sets hairStep to 0, and both the
    // tray and the guide read these.
    initSkeleton();
    panziMoveInOrOut(true);
    hairGuide(true);
}

// ---- set-up ----------------------------------------------------------------------------

void DressUpMediator2::initData() {
    // Both lists are rebuilt from the chosen style, so faxingIndex must be set before.
    hairPartNames.clear();
    const HairStyleDef& style = kStyles[faxingIndex];
    for (int i = 0; i < style.count; ++i) hairPartNames.emplace_back(style.parts[i].name);
    contactAreas.clear();
    // Every name adds an entry, even when the node is missing, so the indices kSideA and kSideB
    // keep their meaning.
    for (const char* name : {"quyu_1", "quyu_2", "quyu_3", "quyu_4"}) contactAreas.emplace_back(child(pointLayout.get(), name));
}

// Builds the skeletons of the chosen style and the hidden front view. The tray's home is read here
// because the tray has not yet been moved by this room; after the first slide its position may be
// anywhere on the way.
void DressUpMediator2::initSkeleton() {
    if (eng::Node* t = tray.get()) panziHome = t->getPosition();
    initData();
    hairStep = 0;
    eng::Node* s = scene.get();
    if (!s) return;
    const HairStyleDef& style = kStyles[faxingIndex];
    hairParts.clear();
    for (int i = 0; i < style.count; ++i) {
        const HairPartDef& def = style.parts[i];
        const std::string name = def.name;
        SpineNode* part = SpineNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
        s->addChild(part, 1);
        part->setAnchorPoint({0.5f, 0.5f});
        part->setAnimation(0, "animation", true);
        part->setPosition(def.x, def.y);
        part->update(0);
        // Later parts are loaded now but stay hidden until fadeInPart() brings them in. Visibility
        // also tells the roller step what is still to do.
        if (i >= style.shownAtStart) part->setVisible(false);
        hairParts.emplace_back(part);
    }
    if (eng::Node* back = child(s, kBackView)) back->setVisible(true);

    eng::Node* holder = GameReaderManager::getNodeReaderFile("null.csb", "bottom", 0);
    addChild(holder);
    frontHolder = holder;
    const std::string front = kFrontSkeleton;
    SpineNode* view = SpineNode::createWithFile(front + ".json", front + ".atlas", 1.0f);
    holder->addChild(view, 1);
    view->setAnchorPoint({0.5f, 0.5f});
    view->setAnimation(0, "animation", true);
    view->setPosition(style.frontX, kFrontY);
    view->update(0);
    // Waits unseen until finishHairdo() fades it in.
    view->setVisible(false);
    // Skins are numbered from 1, so style 0 wears "toufa1" and style 3 "toufa4".
    view->setSkin("toufa" + std::to_string(faxingIndex + 1));
    frontSkeleton = view;
}

// ---- tray and guide --------------------------------------------------------------------

int DressUpMediator2::toolIndexForStep() const {
    if (!styleChosen) return -1;
    for (const StepTool& t : kStepTools)
        if (t.style == faxingIndex && hairStep >= t.firstStep && hairStep <= t.lastStep) return t.trayChild;
    return -1;
}

eng::Node* DressUpMediator2::currentTool() const {
    eng::Node* t = tray.get();
    const int i = toolIndexForStep();
    // The table may name a child the loaded tray does not have; that yields no tool rather than a
    // read past the end.
    if (!t || i < 0 || static_cast<size_t>(i) >= t->getChildrenCount()) return nullptr;
    return t->getChildren()[static_cast<size_t>(i)].get();
}

// The spray stands in a holder, and only the bottle inside is dragged, so the holder is exchanged
// for its bottle. It returns null if the bottle is missing; other nodes come back unchanged.
eng::Node* DressUpMediator2::dragNodeOf(eng::Node* tool) {
    if (tool && tool->getName() == kSprayHolder) {
        eng::Node* bottle = tool->getChildByName(kSpray);
        if (!bottle) eng::reportMissingAsset(eng::AssetKind::Node, kSpray, kSprayHolder);
        return bottle;
    }
    return tool;
}

// Slides the tray out to the right, or in with the tool for the current step. Since the tool is
// chosen at the moment of coming in, hairStep must be up to date by then.
void DressUpMediator2::panziMoveInOrOut(bool in) {
    eng::Node* t = tray.get();
    if (!t) return;
    // Half the scaled width beyond 768: a tray 400 wide at scale 1 goes to x 968.
    const float outX = t->getContentSize().width * t->getScaleX() / 2 + 768;
    t->stopAllActions();
    if (!in) {
        t->runAction(eng::EaseBackIn::create(eng::MoveTo::create(0.5f, {outX, t->getPositionY()})));
        return;
    }
    // Hides the previous step's tool along with the rest; just the current one is shown again
    // below.
    for (const eng::Ref<eng::Node>& c : t->getChildren()) c->setVisible(false);
    t->setPosition(outX, panziHome.y);
    t->setVisible(true);
    t->runAction(eng::EaseBackOut::create(eng::MoveTo::create(0.5f, panziHome)));
    if (eng::Node* tool = currentTool()) {
        tool->setVisible(true);
        // A node inside the holder has its own visible flag, so showing the holder would not bring
        // back a bottle that had been hidden.
        if (eng::Node* bottle = dragNodeOf(tool)) bottle->setVisible(true);
    }
}

// The pause equals the time the tray needs to leave, so the tools change out of sight. The weak
// reference covers a room that is gone before the callback runs.
void DressUpMediator2::panziOutAndIn() {
    panziMoveInOrOut(false);
    eng::WeakRef<DressUpMediator2> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(0.5f), eng::CallFunc::create([self] {
        if (DressUpMediator2* room = self.get()) room->panziMoveInOrOut(true);
    })));
}

// Shows the arrow for the current step, one guide child per step, or clears them all when off.
// Styles without a guide are left out, and a step beyond the last arrow shows none.
void DressUpMediator2::hairGuide(bool on) {
    const char* name = kStyles[faxingIndex].guide;
    if (!name || !styleChosen) return;
    eng::Node* guide = child(pointLayout.get(), name);
    if (!guide) return;
    const auto& arrows = guide->getChildren();
    for (const eng::Ref<eng::Node>& a : arrows) {
        a->stopAllActions();
        a->setVisible(false);
        // The pulse may have been stopped halfway, so the size is put back to normal.
        a->setScale(1.0f);
    }
    if (!on || hairStep < 0 || static_cast<size_t>(hairStep) >= arrows.size()) return;
    eng::Node* arrow = arrows[static_cast<size_t>(hairStep)].get();
    arrow->setVisible(true);
    arrow->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::ScaleTo::create(0.2f, 1.1f), eng::ScaleTo::create(0.2f, 1.0f))));
}

// Finds the tool under the finger, or null. While an effect is running or the hairdo is finished
// nothing can be picked up, which keeps two steps from overlapping.
eng::Node* DressUpMediator2::panziGongjuTouch(eng::Touch* touch) {
    eng::Node* t = tray.get();
    if (!t || !touch || applying || finished) return nullptr;
    const eng::Vec2 p = touch->getLocation();
    for (const eng::Ref<eng::Node>& tool : t->getChildren()) {
        eng::Node* n = dragNodeOf(tool.get());
        // A hidden tool, or one in a hidden holder, cannot be picked.
        if (n && tool->isVisible() && GameOther::getIsClickNode(n, p, false)) return n;
    }
    return nullptr;
}

eng::Node* DressUpMediator2::contactArea(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= contactAreas.size()) return nullptr;
    return contactAreas[static_cast<size_t>(i)].get();
}

// The dragged tool's width widens the test, so a broad tool makes contact from further away. With
// no tool in hand the margin is 0.
bool DressUpMediator2::isSkeletonContact(int areaIndex, const eng::Vec2& point) {
    eng::Node* tool = getDropTargetNode();
    const int side = tool ? static_cast<int>(tool->getContentSize().width) : 0;
    return GameOther::getIsClickRectNode(contactArea(areaIndex), point, side, false);
}

// ---- parts -----------------------------------------------------------------------------

SpineNode* DressUpMediator2::getPart(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= hairParts.size()) return nullptr;
    return static_cast<SpineNode*>(hairParts[static_cast<size_t>(i)].get());
}

SpineNode* DressUpMediator2::getFrontSkeleton() const { return static_cast<SpineNode*>(frontSkeleton.get()); }

std::vector<eng::Node*> DressUpMediator2::getPointNodes() const {
    std::vector<eng::Node*> out;
    for (const eng::Ref<eng::Node>& n : pointNodes) out.push_back(n.get());
    return out;
}

// A running fade is stopped first so that two do not fight over the opacity. The part ends hidden,
// not merely transparent, because isVisible() is checked elsewhere.
void DressUpMediator2::fadeOutPart(int i, float seconds) {
    SpineNode* part = getPart(i);
    if (!part) return;
    part->stopAllActions();
    part->runAction(eng::Sequence::create(eng::FadeOut::create(seconds), eng::Hide::create()));
}

void DressUpMediator2::fadeInPart(int i, float seconds) {
    SpineNode* part = getPart(i);
    if (!part) return;
    part->stopAllActions();
    // Set to 0 before the part becomes visible, or it would flash up at full strength.
    part->setOpacity(0);
    part->setVisible(true);
    part->runAction(eng::FadeIn::create(seconds));
}

// Counts any running action as a fade. This holds as long as parts run no other actions, so an
// endless one added to a part would block the comb for good.
bool DressUpMediator2::anyPartFading() const {
    for (const eng::WeakRef<eng::Node>& p : hairParts)
        if (p.get() && p->getNumberOfRunningActions() > 0) return true;
    return false;
}

// Visible alone is not enough: a part still fading in is visible too, but has not reached 255.
bool DressUpMediator2::partShownFully(int i) const {
    SpineNode* part = getPart(i);
    return part && part->isVisible() && part->getOpacity() == 255;
}

// ---- touches ---------------------------------------------------------------------------

bool DressUpMediator2::onTouchBegan(eng::Touch* touch, eng::Event*) {
    currentTouch = touch;
    if (getChildByTag(UI_duihua::kTag)) return true;
    // A second finger is refused while a tool is held, so there is one drag at a time.
    if (getClickTargetNode() || getDropTargetNode()) return false;
    eng::Node* menuNode = nullptr;
    MenuLayer* menu = hud(&menuNode);
    GameScene* host = GameScene::gameScene.get();
    if (menu && host && menu->menuButton(touch, false, host->menuFlagA, host->menuFlagB)) return true;
    const eng::Vec2 point = touch->getLocation();
    // onTouchMoved() measures the lift from this starting point.
    touchStartPos = lastMovePos = curMovePos = point;
    isTouchMoved = false;
    faxingTouch(point);
    if (eng::Node* tool = panziGongjuTouch(touch)) {
        setTouchNode(touch, tool);
        return true;
    }
    if (menuNode) setMenuLayerTouch(menuNode, touch);
    return false;
}

void DressUpMediator2::onTouchMoved(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 point = touch->getLocation();
    isTouchMoved = true;
    if (getDropTargetNode()) {
        onDropMove(touch);
        return;
    }
    eng::Node* target = getClickTargetNode();
    // Pressing a tool does not lift it yet. From (300, 100) a move to (320, 151) lifts it, while
    // (360, 151) does not, being 60 to the side.
    if (target && std::fabs(point.x - touchStartPos.x) < kDragRise && point.y > touchStartPos.y + kDragRise) {
        // Must come before onDropBegin(), since the drag hooks ask getDropTargetNode() which tool
        // is meant.
        setDropTargetNode(target);
        decodeYingZi(target, false);
        onDropBegin(touch);
    }
}

void DressUpMediator2::onTouchEnded(eng::Touch* touch, eng::Event*) {
    if (getDropTargetNode()) onDropEnd(touch);
    if (eng::Node* target = getClickTargetNode()) {
        blinkShadow(target);
        // Needed even if the tool was never lifted: onTouchBegan() refuses new touches while a
        // click target is set.
        setClickTargetNode(nullptr);
    }
}

// An interrupted touch ends like a lifted finger, so no tool is left hanging in the air.
void DressUpMediator2::onTouchCancelled(eng::Touch* touch, eng::Event* event) { onTouchEnded(touch, event); }

// ---- drag hooks ------------------------------------------------------------------------

void DressUpMediator2::onVirtualDropBegin(eng::Touch*) {
    eng::Node* tool = getDropTargetNode();
    if (!tool || tool->getName() != kSpray) return;
    eng::WeakRef<DressUpMediator2> self(this);
    // The stars come two seconds after the spray is picked up, whether or not it is still held;
    // the callback checks only that the room exists.
    runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([self] {
        if (DressUpMediator2* room = self.get()) GameOther::starEffect(room, 1);
    })));
}

void DressUpMediator2::onVirtualDropEnd(eng::Touch*) {
    eng::Node* tool = getDropTargetNode();
    if (!tool) return;
    // The tray leaves with the spray only once it has set the hair; a spray
    // put back unused comes back to the tray, or the hairdo could not end.
    if (tool->getName() == kSpray && !sprayFirst) panziMoveInOrOut(false);
    // The last comb stroke may end with the finger lifted.
    if (tool->getName() == kComb && faxingIndex == 0 && static_cast<size_t>(hairStep + 1) == hairParts.size())
    {
        // With four parts this is reached at step 3. The step is not raised, because the tray
        // table already gives the spray for step 3.
        panziOutAndIn();
        hairGuide(false);
    }
}

// Chooses the handler by the dragged node's name. For the spray that is the bottle, not its
// holder. The guard drops moves that arrive while an earlier application is still playing.
void DressUpMediator2::onVirtualDropMove(eng::Touch* touch) {
    eng::Node* tool = getDropTargetNode();
    if (!tool || !touch || applying || finished) return;
    const std::string& name = tool->getName();
    if (name == kComb)
        moveComb(touch);
    else if (name == kSpray)
        moveSpray(touch);
    else if (name == kStraightener)
        moveStraightener(touch);
    else if (name == kCurler)
        moveCurler(touch);
    else if (name == kBow)
        moveBow(touch);
    else if (name == kClip)
        moveClip(touch);
    else if (name == kRollers)
        moveRollers(touch);
}

eng::Sprite* DressUpMediator2::copyOfIcon(eng::Sprite* icon) {
    eng::Sprite* copy = GameOther::cloneSprite(icon);
    addChild(copy, 1);
    copy->setPosition(icon->getPosition());
    copy->setScale(icon->getScaleX(), icon->getScaleY());
    copy->setRotation(icon->getRotation());
    return copy;
}

// Ends the drag and flies a copy back to the tray in 0.3 seconds. The tool reappears first and
// then landed runs, if given. Without an icon or a tool nothing happens and landed is not called.
void DressUpMediator2::returnCopy(std::function<void()> landed) {
    eng::Sprite* icon = getDropIcon();
    eng::Node* tool = getDropTargetNode();
    if (!icon || !tool) return;
    eng::Sprite* copy = copyOfIcon(icon);
    // Icon, tool and copy are all taken before the drag is ended; the callback holds the tool
    // weakly, as it may be gone by the time the copy lands.
    eng::WeakRef<eng::Node> weakTool(tool);
    onEndCallBackManural();
    blinkShadow(tool);
    copy->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::MoveTo::create(0.3f, worldPositionOf(tool)), eng::RotateTo::create(0.3f, tool->getRotation())),
        eng::CallFunc::create([weakTool, landed] {
            if (eng::Node* t = weakTool.get()) t->setVisible(true);
            if (landed) landed();
        }),
        eng::RemoveSelf::create()));
}

// Plays one use of a tool: 0.5 seconds to the work point, 1 second down the hair, 0.3 seconds back
// to the tray, so effect runs after 1.8 seconds. It must not be empty, and it has to see to done()
// itself, since applying is set here but not cleared.
void DressUpMediator2::applyTool(const eng::Vec2& workPoint, const std::string& image, std::function<void()> effect) {
    eng::Sprite* icon = getDropIcon();
    eng::Node* tool = getDropTargetNode();
    if (!icon || !tool) return;
    applying = true;
    eng::Sprite* copy = copyOfIcon(icon);
    onEndCallBackManural();

    eng::Node* layout = getReaderUINode();
    const float sx = layout ? layout->getScaleX() : 1.0f;
    const float sy = layout ? layout->getScaleY() : 1.0f;
    eng::WeakRef<eng::Node> weakTool(tool);
    eng::WeakRef<eng::Sprite> weakCopy(copy);
    copy->runAction(eng::Sequence::create(
        eng::MoveTo::create(0.5f, {workPoint.x * sx, workPoint.y * sy}), eng::CallFunc::create([weakCopy, image] {
             // The picture changes on arrival, so the slide down the hair already shows the tool
             // at work.
             if (eng::Sprite* c = weakCopy.get()) c->setTexture(image);
         }),
         eng::MoveBy::create(1.0f, {0, -kSlide * sy}),
         eng::Spawn::create(eng::MoveTo::create(0.3f, worldPositionOf(tool)), eng::RotateTo::create(0.3f, tool->getRotation())),
         eng::Hide::create(), eng::CallFunc::create([weakTool, effect] {
             if (eng::Node* t = weakTool.get()) t->setVisible(true);
             effect();
         }),
         eng::RemoveSelf::create()));
}

// Replaces the part of the current step by the next one. This suits steps where the part index
// equals hairStep. With 2.0 and 1.0 the new part starts after two seconds and done() follows after
// three.
void DressUpMediator2::nextPartEffect(float fadeOut, float fadeIn) {
    fadeOutPart(hairStep, fadeOut);
    eng::WeakRef<DressUpMediator2> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(fadeOut), eng::CallFunc::create([self, fadeIn] {
                                        DressUpMediator2* room = self.get();
                                        if (!room) return;
                                        // Raised before the fade-in, which uses the new index, and
                                        // before the tray goes, which comes back with the new
                                        // step's tool.
                                        room->hairStep += 1;
                                        room->fadeInPart(room->hairStep, fadeIn);
                                        room->panziOutAndIn();
                                    }),
                                    eng::DelayTime::create(fadeIn), eng::CallFunc::create([self] {
                                        if (DressUpMediator2* room = self.get()) room->done();
                                    })));
}

// ---- the tools ---------------------------------------------------------------------------

std::vector<eng::Node*> DressUpMediator2::stepTargets() const {
    std::vector<eng::Node*> out;
    const std::string digit = std::to_string(hairStep + 1);
    for (const eng::Ref<eng::Node>& n : pointNodes)
        if (startsWith(n->getName(), digit)) out.push_back(n.get());
    return out;
}

void DressUpMediator2::updateCombTargets() {
    const std::string digit = std::to_string(hairStep + 1);
    for (const eng::Ref<eng::Node>& n : pointNodes) n->setVisible(startsWith(n->getName(), digit));
}

// Collects the stroke target by target and advances the step when all are combed. Style 0 keeps
// the comb in hand for several strokes; the other combed style needs one, after which the comb
// goes home.
void DressUpMediator2::moveComb(eng::Touch* touch) {
    eng::Sprite* icon = getDropIcon();
    if (!icon) return;
    // For four parts this is true at step 3, when the last part has been brought in.
    if (faxingIndex == 0 && static_cast<size_t>(hairStep + 1) == hairParts.size()) {
        // Combed through: the comb goes home and the tray brings the spray.
        eng::WeakRef<DressUpMediator2> self(this);
        returnCopy([self] {
            if (DressUpMediator2* room = self.get()) room->panziOutAndIn();
        });
        hairGuide(false);
        return;
    }
    // Waits until the hair has finished changing, so that one sweep cannot run through two steps.
    if (anyPartFading()) return;
    if (faxingIndex != 0 && hairStep != 0) return;
    const eng::Vec2 scale = GameOther::getNodeToParentScale(icon);
    const eng::Size& size = icon->getContentSize();
    const eng::Vec2 p = touch->getLocation();
    // The working point lies up and left of the finger. For an icon of 100 by 200 at scale 1 and a
    // finger at (300, 300) it is (260, 470).
    const eng::Vec2 work(p.x - 0.4f * size.width * scale.x, p.y + 0.85f * size.height * scale.y);
    updateCombTargets();
    const std::vector<eng::Node*> targets = stepTargets();
    if (targets.empty()) return;
    for (size_t i = 0; i < targets.size(); ++i) {
        eng::Node* t = targets[i];
        // The opacity value kMarked serves as the "already combed" flag, so nothing else may set
        // it on a target.
        if (t->getOpacity() == kMarked) continue;
        if (!GameOther::getIsClickRectNode(t, work, kCombSquare, false)) continue;
        if (i == 0 || targets[i - 1]->getOpacity() == kMarked) t->setOpacity(kMarked);
    }
    for (eng::Node* t : targets)
        if (t->getOpacity() != kMarked) return;

    for (eng::Node* t : targets) t->setVisible(false);
    if (faxingIndex == 0) {
        fadeOutPart(hairStep, 0.5f);
        // Raised between the two fades: the old index goes out, the new one comes in. The guide,
        // too, must see the new step to show the next arrow.
        hairStep += 1;
        hairGuide(true);
        fadeInPart(hairStep, 0.5f);
        return;
    }
    // Blocks further tools until the closing done(), through the flight home and the two-second
    // fade.
    applying = true;
    eng::WeakRef<DressUpMediator2> self(this);
    returnCopy([self] {
        DressUpMediator2* room = self.get();
        if (!room) return;
        room->fadeOutPart(0, 2.0f);
        room->fadeOutPart(1, 2.0f);
        room->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([self] {
            DressUpMediator2* r = self.get();
            if (!r) return;
            r->hairStep += 1;
            r->hairGuide(true);
            for (int part : {2, 3, 6}) r->fadeInPart(part, 0.5f);
            r->panziOutAndIn();
            r->done();
        })));
    });
}

// Works while the bottle touches either side of the head. Mist may come repeatedly with
// kSprayPause between puffs, but the first puff alone sets off the end of the hairdo.
void DressUpMediator2::moveSpray(eng::Touch* touch) {
    const eng::Vec2 p = touch->getLocation();
    if (!sprayReady || !(isSkeletonContact(kSideA, p) || isSkeletonContact(kSideB, p))) return;
    sprayReady = false;
    eng::WeakRef<DressUpMediator2> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(kSprayPause), eng::CallFunc::create([self] {
        if (DressUpMediator2* room = self.get()) room->sprayReady = true;
    })));
    if (eng::Sprite* icon = getDropIcon()) {
        eng::ParticleSystem* mist = eng::ParticleSystem::create(GameOther::getPlatformPlist("shachong"));
        const eng::Size& s = icon->getContentSize();
        // Relative to the icon, so the mist follows the bottle. On an icon of 100 by 200 it sits
        // at (28, 180).
        mist->setPosition(0.28f * s.width, 0.9f * s.height);
        icon->addChild(mist);
    }
    if (!sprayFirst) return;
    // Also read by onVirtualDropEnd(), where it tells a used spray from one put back untouched.
    sprayFirst = false;
    runAction(eng::Sequence::create(eng::DelayTime::create(kSprayFinish), eng::CallFunc::create([self] {
        if (DressUpMediator2* room = self.get()) room->finishHairdo();
    })));
}

// Fades out the hair and the back view, sends the mirror and tray away and shows the front.
// finished is set first, so no tool can change the hair while it disappears.
void DressUpMediator2::finishHairdo() {
    finished = true;
    for (const eng::WeakRef<eng::Node>& p : hairParts) {
        if (eng::Node* part = p.get()) {
            part->stopAllActions();
            // Fades still running have been stopped above; parts already hidden need no fade.
            if (part->isVisible()) part->runAction(eng::Sequence::create(eng::FadeOut::create(1.0f), eng::Hide::create()));
        }
    }
    if (eng::Node* back = child(scene.get(), kBackView))
        back->runAction(eng::Sequence::create(eng::FadeOut::create(1.0f), eng::Hide::create()));
    if (eng::Node* m = mirror.get()) {
        m->stopAllActions();
        m->runAction(eng::EaseBackIn::create(eng::MoveTo::create(0.5f, {-m->getContentSize().width / 2, m->getPositionY()})));
    }
    if (SpineNode* front = getFrontSkeleton()) {
        front->setOpacity(0);
        front->setVisible(true);
        front->runAction(eng::FadeIn::create(0.5f));
    }
    for (const eng::Ref<eng::Node>& n : pointNodes) n->setVisible(false);
    hairGuide(false);
    panziMoveInOrOut(false);
}

// True when the step's hair part exists and the finger is within half its
// width of either contact area (where a heated tool takes the hair).
bool DressUpMediator2::touchesContactArea(eng::Touch* touch) const {
    // hairStep serves as the part index here, which holds for the straightener and curler steps
    // that use this test.
    SpineNode* part = getPart(hairStep);
    if (!part) return false;
    const eng::Vec2 p = touch->getLocation();
    const int side = static_cast<int>(part->getBoundingBox().size.width / 2);
    return GameOther::getIsClickRectNode(contactArea(kSideA), p, side, false) ||
           GameOther::getIsClickRectNode(contactArea(kSideB), p, side, false);
}

// Used at step 0 of style 1: after the tool's 1.8 seconds, part 0 fades out and part 1 follows.
void DressUpMediator2::moveStraightener(eng::Touch* touch) {
    if (!touchesContactArea(touch)) return;
    eng::WeakRef<DressUpMediator2> self(this);
    applyTool(kPressPoint, "zhifajia_dress_lin1.png", [self] {
        if (DressUpMediator2* room = self.get()) room->nextPartEffect(2.0f, 1.0f);
    });
}

// Two styles share the curler. Style 2 swaps one part for the next; style 1 replaces part 1 with
// three parts at once, so it needs its own sequence.
void DressUpMediator2::moveCurler(eng::Touch* touch) {
    if (faxingIndex != 1 && faxingIndex != 2) return;
    if (!touchesContactArea(touch)) return;
    eng::WeakRef<DressUpMediator2> self(this);
    const bool curls = faxingIndex == 1;
    applyTool(kPressPoint, "juanfaqi_dress_lin1.png", [self, curls] {
        DressUpMediator2* room = self.get();
        if (!room) return;
        if (!curls) {
            room->nextPartEffect(2.0f, 1.0f);
            return;
        }
        room->fadeOutPart(room->hairStep, 2.0f);
        room->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::CallFunc::create([self] {
                                                  DressUpMediator2* r = self.get();
                                                  if (!r) return;
                                                  // Becomes 2 here, so the returning tray offers the
                                                  // bow.
                                                  r->hairStep += 1;
                                                  for (int i : {2, 3, 4}) r->fadeInPart(i, 1.0f);
                                                  r->panziOutAndIn();
                                              }),
                                              eng::DelayTime::create(1.0f), eng::CallFunc::create([self] {
                                                  if (DressUpMediator2* r = self.get()) r->done();
                                              })));
    });
}

// Style 1, step 2: the bow flies to its place and part 5 fades in over the curls, which stay.
void DressUpMediator2::moveBow(eng::Touch* touch) {
    const eng::Vec2 p = touch->getLocation();
    if (!isSkeletonContact(kSideA, p) && !isSkeletonContact(kSideB, p)) return;
    eng::Sprite* icon = getDropIcon();
    if (!icon) return;
    applying = true;
    eng::Sprite* copy = copyOfIcon(icon);
    onEndCallBackManural();  // the bow stays in the hair
    eng::Node* layout = getReaderUINode();
    const eng::Vec2 to(kBowPoint.x * (layout ? layout->getScaleX() : 1), kBowPoint.y * (layout ? layout->getScaleY() : 1));
    eng::WeakRef<DressUpMediator2> self(this);
    copy->runAction(eng::Sequence::create(eng::MoveTo::create(0.5f, to), eng::CallFunc::create([self] {
                                              DressUpMediator2* room = self.get();
                                              if (!room) return;
                                              room->hairStep += 1;
                                              room->fadeInPart(5, 1.0f);
                                              room->panziOutAndIn();
                                          }),
                                          eng::RemoveSelf::create()));
    // Half a second of flight plus one of fading. It runs on the room because the copy removes
    // itself after the flight.
    runAction(eng::Sequence::create(eng::DelayTime::create(1.5f), eng::CallFunc::create([self] {
        if (DressUpMediator2* room = self.get()) room->done();
    })));
}

// Tests against the hair part itself, not the two side areas, with half the part's width as
// margin.
void DressUpMediator2::moveClip(eng::Touch* touch) {
    SpineNode* part = getPart(hairStep);
    if (!part) return;
    const int side = static_cast<int>(part->getBoundingBox().size.width / 2);
    if (!GameOther::getIsSkeletonRectNode(part, touch->getLocation(), side)) return;
    eng::Sprite* icon = getDropIcon();
    if (!icon) return;
    applying = true;
    eng::Sprite* copy = copyOfIcon(icon);
    onEndCallBackManural();  // the clip stays in the hair
    eng::Node* layout = getReaderUINode();
    const float sx = layout ? layout->getScaleX() : 1;
    const float sy = layout ? layout->getScaleY() : 1;
    eng::WeakRef<DressUpMediator2> self(this);
    eng::WeakRef<eng::Sprite> weakCopy(copy);
    copy->runAction(eng::Sequence::create(
        eng::MoveTo::create(0.5f, {kClipPoint.x * sx, kClipPoint.y * sy}), eng::CallFunc::create([weakCopy] {
             // Mirrored on arrival, before it glides 300 layout units to the right. The hair
             // changes one second after the glide ends, 2.5 seconds from the start.
             if (eng::Sprite* c = weakCopy.get()) c->setFlippedX(!c->isFlippedX());
         }),
         eng::EaseSineOut::create(eng::MoveBy::create(1.0f, {300 * sx, 0})), eng::DelayTime::create(1.0f),
         eng::CallFunc::create([self] {
             if (DressUpMediator2* room = self.get()) room->nextPartEffect(2.0f, 1.0f);
         }),
         eng::Hide::create()));
}

// Treats one side of the current round per call. When neither side takes the roller, it checks
// whether the round is complete.
void DressUpMediator2::moveRollers(eng::Touch* touch) {
    if (faxingIndex != 3) return;
    const eng::Vec2 p = touch->getLocation();
    for (const RollerUse& use : kRollerUses) {
        if (use.step != hairStep) continue;
        SpineNode* hidden = getPart(use.hiddenPart);
        // A visible part means this side is done, so the loop goes on to the other side's row.
        if (!hidden || hidden->isVisible() || !isSkeletonContact(use.area, p)) continue;
        eng::WeakRef<DressUpMediator2> self(this);
        const RollerUse u = use;
        applyTool(use.workPoint, "fajuan_dress_lin1.png", [self, u] {
            DressUpMediator2* room = self.get();
            if (!room) return;
            if (u.fadeOutPart >= 0) room->fadeOutPart(u.fadeOutPart, 2.0f);
            for (int part : u.fadeInParts)
                if (part >= 0) room->fadeInPart(part, 1.0f);
            // done() waits for the slowest fade: two seconds if a part goes out, as in rounds 1
            // and 3, and one second in round 2, where parts only come in.
            const float longest = u.fadeOutPart >= 0 ? 2.0f : 1.0f;
            room->runAction(eng::Sequence::create(eng::DelayTime::create(longest), eng::CallFunc::create([self] {
                DressUpMediator2* r = self.get();
                if (!r) return;
                r->done();
                r->rollersStepCheck();
            })));
        });
        return;
    }
    rollersStepCheck();
}

// Moves to the next round once the parts of both sides are at full opacity; after a single side it
// changes nothing. The tray stays put between rounds, since steps 1 to 3 use the same tool.
void DressUpMediator2::rollersStepCheck() {
    if (hairStep == 1 && partShownFully(5) && partShownFully(4))
        hairStep = 2;
    else if (hairStep == 2 && partShownFully(11) && partShownFully(12))
        hairStep = 3;
    else if (hairStep == 3 && partShownFully(7) && partShownFully(8)) {
        // Set before the tray leaves, so that it returns with the spray, which the table gives
        // from step 4 on.
        hairStep = 4;
        panziOutAndIn();
    }
}
