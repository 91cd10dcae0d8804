/*
 * Runs the makeup table: it builds the room on entry, lets dragged brushes paint on the heroine's
 * face, and dresses her from a side rack. onEnter registers the room and calls onRun, which loads
 * the nodes and skeletons and opens the first page after the intro. A drag opens a stroke on one
 * face layer, remembered in strokeLayer_; each move goes through a tip handler to paintTip, and
 * the drop closes the stroke. Taps reach touchEndFunc, which opens a rack list, and onListClick
 * then acts by _curListType. The shared painter works from a queue, so settlePainting must drain
 * it before the face is captured or its layers are cleared.
 */
#include "makeover/MakeUpMediator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bridge/ADManager.h"
#include "dialogue/UI_duihua.h"
#include "dressup/ListMediator.h"
#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "framework/SpineNode.h"
#include "painting/DrawImageManager.h"
#include "shell/GameBGLayer.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"
#include "state/GameData.h"

// Set in onEnter and cleared in onExit; the static reward hooks find the room through it and do
// nothing while it is null.
eng::WeakRef<MakeUpMediator> MakeUpMediator::makeupInstance;

namespace {

constexpr const char* kLoopSound = "mianmo.mp3";
constexpr const char* kRoom = "makeup table";  // names the room in missing-node reports

// The painter writes into a painted layer's own texture in place, and a
// clone made with GameOther::cloneSprite shows that same texture. The face
// kept on screen after the capture gets exact copies of such textures (those
// no picture file owns), so paint reaching the layers later cannot change it.
void ownUnsharedTextures(eng::Sprite* sprite) {
    // The recursion below passes null for a child that is not a sprite, and this check ends that
    // branch.
    if (!sprite) return;
    if (eng::Texture2D* t = sprite->getTexture();
        t && !t->isEmpty() && eng::TextureCache::getInstance()->getKeyForTexture(t).empty()) {
        // The copy has the same pixel size as the source, because the loop-free copy below moves
        // width times height pixels in one run.
        eng::Texture2D* copy = eng::Texture2D::create(t->getPixelsWide(), t->getPixelsHigh());
        std::copy_n(t->premultipliedPixels(), static_cast<size_t>(t->getPixelsWide()) * t->getPixelsHigh(),
                    copy->mutablePremultipliedPixels());
        copy->markModified();
        copy->setFilter(t->getFilter());
        // Only the clone is switched to the copy; the original sprite keeps the texture the
        // painter writes into.
        sprite->setTexture(copy);
    }
    for (const eng::Ref<eng::Node>& child : sprite->getChildren())
        ownUnsharedTextures(dynamic_cast<eng::Sprite*>(child.get()));
}
constexpr const char* kLowerSkeleton = "huazhuangyemian_xiaceng";
constexpr const char* kUpperSkeleton = "huazhuangyemian_shangceng";
constexpr const char* kDoorSkeleton = "kaimen";
constexpr const char* kHeroineSkeleton = "Zidov";
constexpr const char* kFirstHairSkin = "huanfa1";
constexpr float kSkeletonDrop = 17.0f;   // both page skeletons' holders sit this much lower
constexpr float kTableDrop = 512.0f;     // the table starts this far down and rises in
constexpr float kPanWidth = 1550.0f;     // the background's travel over all pages
constexpr float kFrontLayerStep = 60.0f; // the front layer's travel per page
// The tilts the tips were tuned with (the brow brush's pair is not quite
// the other tools' sine of 60 degrees).
constexpr float kSin45 = 0.70710677f;
constexpr float kBrowSin = 0.86602545f;
constexpr float kBrowCos = 0.49999997f;
constexpr float kSin60 = 0.8660254f;

bool contains(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// The number written right after the first `key` in `name` (0 when none).
int numberAfter(const std::string& name, const std::string& key) {
    // The name is cut at the key first, so digits standing before the key cannot be taken for the
    // number.
    size_t at = name.find(key);
    if (at == std::string::npos) return 0;
    return GameOther::getStrNumber(name.substr(at), key);
}

std::string formatted(const char* format, int n) {
    // snprintf cuts a longer result to fit; the formats used here are all far shorter than 64
    // characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// What a brush paints when it is picked up, by the text its name contains
// (tested in this order; the pencils set up nothing).
struct BrushSetUp {
    // Matched anywhere in the tool's name, so "browbrush9_1" finds the "browbrush" row.
    const char* key;
    const char* layer;
    // The blank picture the stroke starts from. The clear functions pass the same file name to
    // restoreLayer, so a name changed here must change there too.
    const char* initFile;
    // Takes the tool's number: "blush_brush9" paints with blush9.png.
    const char* drawFormat;
    int radius;
};
constexpr BrushSetUp kBrushSetUps[] = {
    {"browbrush", "brow_kongbai", "brow_kongbai.png", "brow%d.png", 15},
    {"eye_shadow_brush", "eye_shadow_kongbai", "eye_shadow_kongbai.png", "eye_shadow%d.png", 15},
    {"blush_brush", "blush_kongbai", "blush_kongbai.png", "blush%d.png", 30},
    {"lipstick", "mouth_kongbai", "mouth_kongbai.png", "mouth%d.png", 10},
};

// The tip handler of a dragged tool, by the text its name contains.
struct TipHandler {
    const char* key;
    // A member function pointer, called on the room itself by decodeGameEffect.
    void (MakeUpMediator::*handler)(eng::Touch*);
};
constexpr TipHandler kTipHandlers[] = {
    {"eyeliner_pencil", &MakeUpMediator::toolsFuncYanxian}, {"eyebrow_pencil", &MakeUpMediator::toolsFuncYanmei},
    {"browbrush", &MakeUpMediator::toolsFuncJiemao},        {"eye_shadow_brush", &MakeUpMediator::toolsFuncYanying},
    {"blush_brush", &MakeUpMediator::toolsFuncSaihong},     {"lipstick", &MakeUpMediator::toolsFuncChuncai},
};

// A tap on any of these only ends the stroke.
constexpr const char* kPaintingTools[] = {"eyeliner_pencil", "eyebrow_pencil", "eye_shadow_brush", "blush_brush",
                                          "lipstick"};
// Spa tools whose tap also opens the heroine's eyes.
constexpr const char* kEyeOpeners[] = {"spone2_mask", "brush4_mask", "baoshi5_mask"};

// The boxes that open the rack's lists; `swipeIgnored`: a swipe still opens.
struct ListBox {
    const char* name;
    // The key for listItems and the value kept in _curListType, so it has to agree with both that
    // switch and the one in onListClick.
    int type;
    bool swipeIgnored;
};
constexpr ListBox kListBoxes[] = {
    {"eyebox_makeup", 0, false},
    {"hairbox_makeup", 2, false},
    {"earringbox_makeup", 3, true},
    {"necklacebox_makeup", 4, false},
};

// The tools that can carry a reward badge, in the order that indexes the
// store's huazhuangADVector and rewardLockNodes.
struct RewardTool {
    const char* page;
    const char* name;
};
// The row order is the data format: initRewardNode pushes one node per row, and addRewardIcon
// looks up row i in unlock flag i. Moving a row would tie a tool to another tool's flag.
constexpr RewardTool kRewardTools[] = {
    {"page3", "browbrush9_1"},       {"page3", "browbrush10_1"},      {"page4", "browbrush8_1"},
    {"page4", "browbrush10_1"},      {"page5", "eye_shadow_brush9"},  {"page5", "eye_shadow_brush10"},
    {"page7", "blush_brush9"},       {"page7", "blush_brush10"},      {"page9", "lipstick9"},
    {"page9", "lipstick10"},
};

// The rack's lists by type (type 1 has none): bare icons; a list of more
// than five slides from its end to its start, a shorter one stays put.
const std::vector<int> kEyeRewardItems = {4, 9};
const std::vector<int> kHairRewardItems = {2, 5};
const std::vector<int> kJewelRewardItems = {3, 6, 9};
// The offset says how items map to pictures. With 1, item 0 already is the first picture; with 0,
// item 0 takes the jewel off and shows x.png, and items 1 and up carry their own number.
RackItems listOf(int count, const char* icon, int offset, const std::vector<int>& locked,
                 std::vector<bool> GameData::*flags) {
    RackItems items;
    items.count = count;
    items.iconFormat = icon;
    items.iconOffset = offset;
    if (offset == 0) items.noneIcon = "x.png";  // item 0: none of them
    items.locked = locked;
    items.unlockFlags = flags;
    return items;
}
// Built at start-up from the reward vectors above, which must stay defined before these lists:
// within one source file such objects are initialised in the order they are written.
const RackItems kEyeList = listOf(10, "eye_box%d.png", 1, kEyeRewardItems, &GameData::eyeShadowADVector);
const RackItems kHairList = listOf(6, "_hair%d.png", 1, kHairRewardItems, &GameData::hairADVector);
// Eleven entries are the empty item 0 and ten jewels, numbered 1 to 10.
const RackItems kEarringList = listOf(11, "_earring%d.png", 0, kJewelRewardItems, &GameData::earringADVector);
const RackItems kNecklaceList = listOf(11, "_necklace%d.png", 0, kJewelRewardItems, &GameData::necklaceADVector);
const RackListStyle kListStyle = [] {
    RackListStyle style;
    style.slideAbove = 5;
    style.slideFromHeight = false;
    style.rewardBadges = true;
    return style;
}();

constexpr const char* kItemSound = "liftbutton.mp3";
// Style 0 is huanfa2 because huanfa1 is the skin the skeletons start with in initSkeleton, so the
// list's six styles use huanfa2 to huanfa7.
constexpr const char* kHairSkinFormat = "huanfa%d";  // hair style n: n + 2
constexpr float kHairGrey = 166.0f / 255.0f;
// From the grey of 166 to a full 255 is 89, which steps of 4 cover in 23 updates.
constexpr float kHairFadeStep = 4.0f / 255.0f;
constexpr const char* kNoJewel = "touming.png";

// The drag icon's geometry the tip handlers work from.
struct Icon {
    eng::Vec2 touch;   // T
    float h = 0;       // content height
    float ax = 0, ay = 0;
    float length = 0;  // L: anchor to the icon's top edge
    eng::Vec2 scale;   // node-to-parent scale
    float k = 1;       // the window's small scale
    float g = 1;       // the icon's own scale
};

// Fills the geometry every tip handler starts from. False without a drag icon or a touch, and the
// handler then paints nothing for that move.
bool iconOf(DropMediator* room, eng::Touch* touch, Icon& icon) {
    eng::Sprite* sprite = room->getDropIcon();
    if (!sprite || !touch) return false;
    icon.touch = touch->getLocation();
    icon.h = sprite->getContentSize().height;
    icon.ax = sprite->getAnchorPoint().x;
    icon.ay = sprite->getAnchorPoint().y;
    // An icon 200 high with its anchor at 0.25 has 200 * 0.75 = 150 between the anchor and its top
    // edge.
    icon.length = icon.h * (1.0f - icon.ay);
    icon.scale = GameOther::getNodeToParentScale(sprite);
    icon.k = GameOther::getWindowSmallScale();
    icon.g = sprite->getScale();
    return true;
}

// Null while there is no game scene, so callers test the result before moving or filling the
// background.
GameBGLayer* background() {
    GameScene* host = GameScene::gameScene.get();
    return host ? host->getBackground() : nullptr;
}

}  // namespace

MakeUpMediator* MakeUpMediator::create() {
    auto* layer = new MakeUpMediator();
    // A layer whose init fails is not yet in the autorelease pool, so it is deleted here and the
    // caller gets null.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// ---- stage -----------------------------------------------------------------------

void MakeUpMediator::onEnter() {
    panelShown = false;
    // Must be set before onRun, whose last step is addRewardIcon, and that returns at once without
    // an instance.
    makeupInstance = this;
    makeupTable = this;
    ADManager::setRewardHook(ADManager::kMakeupAddRewardIcon, &MakeUpMediator::addRewardIcon);
    ADManager::setRewardHook(ADManager::kMakeupListRefresh, &MakeUpMediator::listRewardIconRefresh);
    onRun();
    ButtonMediator::onEnter();
}

void MakeUpMediator::onExit() {
    ready_ = false;
    GameSoundManager::getInstance()->stopLoopEffect(kLoopSound);
    // Drains the painter and puts the blank pictures back, so no stamp of this visit is left
    // waiting when the room goes.
    refresh();
    // Each reference is cleared only if it still points here; another room that has entered in the
    // meantime keeps its own.
    if (makeupInstance.get() == this) makeupInstance = nullptr;
    if (makeupTable.get() == this) makeupTable = nullptr;
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

// ---- room set-up -----------------------------------------------------------------

void MakeUpMediator::onRun() {
    instance = this;
    eyeRewardItems = kEyeRewardItems;
    hairRewardItems = kHairRewardItems;
    jewelRewardItems = kJewelRewardItems;
    // The hair is split over two skeletons, one behind the face and one in front. hairSlots pairs
    // these names with their skeleton, and a new style has to reach all four slots.
    hairSlotsLower = {"_chushihair_makeup", "_hair_3_makeup"};
    hairSlotsUpper = {"chushihair_makeup", "hair_1_makeup"};
    GameData* data = GameData::getInstance();
    // The stored hair and jewel choices start over with each visit, in step with the freshly
    // loaded nodes.
    data->clearHairChoice();
    data->setNecklaceIndex(0);
    data->setearringIndex(0);
    bgPanX = 0;
    frontPanX = 0;
    panStarted_ = false;
    ready_ = false;
    exitStarted_ = false;
    captured_ = false;
    // While this is false the painter is left alone: endStroke, restoreLayer and settlePainting
    // all test it first.
    paintedThisVisit_ = false;
    strokeLayer_.clear();

    eng::Node* holder = GameReaderManager::getNodeReaderFile("null.csb", "center", 0);
    addChild(holder);
    centerNode = holder;

    eng::Node* table = GameReaderManager::getNodeReaderFile("makeup_ui.csb", "bottom", 2);
    addChild(table);
    bottomUi = table;
    setReaderUINode(table);
    // Read before the table is lowered, since the move below needs the resting place. A home at y
    // 100 starts at -412 and rises back to 100.
    const eng::Vec2 tableHome = table->getPosition();
    table->setPositionY(tableHome.y - kTableDrop);
    table->runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::MoveTo::create(0.2f, tableHome)));

    pageNode = table->getChildByName("page");
    if (!pageNode.get()) eng::reportMissingAsset(eng::AssetKind::Node, "page", "makeup_ui.csb");
    eng::Node* player = getPlayerNode();
    // May stay null. The missing node is then reported here, and decodePrintScreenFace later
    // refuses to capture.
    faceNode = player ? player->getChildByName("face_kongbai_makeup") : nullptr;
    if (player && !faceNode.get()) eng::reportMissingAsset(eng::AssetKind::Node, "face_kongbai_makeup", "makeup.csb");

    eng::Node* rack = GameReaderManager::getNodeReaderFile("cebiankuang.csb", "right_center", 2);
    addChild(rack);
    rack->setVisible(false);
    // The hidden rack waits half its scaled width to the right: 200 wide at scale 1 is shifted by
    // 100. jiaziMoveIn moves it back by the same amount, so both must use the same formula.
    rack->setPositionX(rack->getPositionX() + rack->getContentSize().width * rack->getScaleX() / 2);
    sidePanel = rack;
    listArea = rack->getChildByName("quyu_dressup");
    if (!listArea.get()) eng::reportMissingAsset(eng::AssetKind::Node, "quyu_dressup", "cebiankuang.csb");

    if (GameScene* host = GameScene::gameScene.get()) host->bgMove("makeup");
    initSkeleton();

    for (eng::Node* n : {player, holder}) {
        if (!n) continue;
        // Made transparent before it is made visible, so the node cannot flash up ahead of its
        // fade.
        n->setOpacity(0);
        n->setVisible(true);
        n->runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::FadeIn::create(0.5f)));
    }
    // The callback runs after a delay, so it holds the room weakly and checks that it still
    // exists.
    eng::WeakRef<MakeUpMediator> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(kIntroSeconds), eng::CallFunc::create([self] {
                                        MakeUpMediator* room = self.get();
                                        // If the exit began during the intro, the room must not
                                        // become ready again or open its first page.
                                        if (!room || room->exitStarted_) return;
                                        room->ready_ = true;
                                        room->onInitPage();
                                    })));

    if (GameBGLayer* bg = background()) {
        eng::Node* root = bg->getLayoutRoot();
        if (eng::Node* front = root ? root->getChildByName("qianceng_bg") : nullptr) {
            // Page turns move this layer, so an earlier pan is stopped and undone here before
            // bgMoveLeftOrRight reads its starting position.
            front->stopAllActions();
            front->setPosition(bg->getFrontLayerHome());
        }
    }
    // Fills the registry that addRewardIcon walks, so it has to come first.
    initRewardNode();
    addRewardIcon();
}

// Puts the lower skeleton under the player node and the upper one under the centre holder, with
// the same set-up for both. If a parent is missing, its skeleton is left out and the weak
// reference stays null, which the later users test for.
void MakeUpMediator::initSkeleton() {
    const std::string lowerName = kLowerSkeleton, upperName = kUpperSkeleton;
    auto place = [](SpineNode* skeleton, eng::Node* parent) {
        // The parent is lowered, not the skeleton alone, so everything under it moves along. The
        // drop follows the parent's scale: at 0.5 it is 8.5.
        parent->setPositionY(parent->getPositionY() - kSkeletonDrop * parent->getScaleY());
        // At z-order -1 the skeleton lies below the parent's children of order 0 and up.
        parent->addChild(skeleton, -1);
        skeleton->setAnchorPoint({0.5f, 0.5f});
        skeleton->setAnimation(0, "animation", true);
        skeleton->setPosition(384, 512);
        skeleton->setSkin(kFirstHairSkin);
        skeleton->setOpacity(0);
        // The skeletons wait a full second and then fade in on their own, besides the fade of
        // their parents in onRun.
        skeleton->runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::FadeIn::create(0.5f)));
    };
    if (eng::Node* player = getPlayerNode()) {
        SpineNode* lower = SpineNode::createWithFile(lowerName + ".json", lowerName + ".atlas", 1.0f);
        place(lower, player);
        lowerSkeleton = lower;
    }
    if (eng::Node* holder = centerNode.get()) {
        SpineNode* upper = SpineNode::createWithFile(upperName + ".json", upperName + ".atlas", 1.0f);
        place(upper, holder);
        upperSkeleton = upper;
    }
    addDoor();
}

// Gives the door's place in the layout's own units, so callers multiply it by the layout's scale.
// False when any node on the way is missing; a report is made only if the layout itself exists. On
// success layoutRoot is not null.
bool MakeUpMediator::doorSpot(eng::Vec2& spot, eng::Node*& layoutRoot) const {
    GameBGLayer* bg = background();
    layoutRoot = bg ? bg->getLayoutRoot() : nullptr;
    eng::Node* spots = layoutRoot ? layoutRoot->getChildByName("tingliuquyu") : nullptr;
    eng::Node* door = spots ? spots->getChildByName("makeup_door") : nullptr;
    if (!door) {
        if (layoutRoot) eng::reportMissingAsset(eng::AssetKind::Node, "tingliuquyu/makeup_door", layoutRoot->getName());
        return false;
    }
    spot = door->getPosition();
    return true;
}

void MakeUpMediator::addDoor() {
    GameBGLayer* bg = background();
    eng::Vec2 spot;
    eng::Node* root = nullptr;
    // Without a background or a marked door place the room simply has no door, and doorSkeleton
    // stays unset.
    if (!bg || !doorSpot(spot, root)) return;
    const std::string name = kDoorSkeleton;
    bg->removeChildByTag(kDoorTag);  // one door, also when the room is rebuilt in place
    SpineNode* door = SpineNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
    bg->addChild(door, 0, kDoorTag);
    // Placed in the layout's scale, not the player node's, so that the door
    // stands in its doorway on any window shape.
    door->setScale(root->getScaleX(), root->getScaleY());
    door->setAnchorPoint({0.5f, 0.5f});
    door->setAnimation(0, "guanmen", true);
    // The offset is added in layout units and the sum is scaled. A spot at (1000, 500) with scale
    // 0.5 puts the door at (503.5, 65).
    door->setPosition((spot.x + 7) * root->getScaleX(), (spot.y - 370) * root->getScaleY());
    doorSkeleton = door;
}

// ---- touches ---------------------------------------------------------------------

bool MakeUpMediator::onTouchBeganVirtual(eng::Touch* touch) {
    // True means the room keeps the touch for itself. The order matters: a touch on the open list
    // must not close the rack, and nothing may be started while the list or rack still moves. Only
    // then may the touch close the rack, and an open dialogue takes whatever is left.
    if (!touch) return true;
    if (panelShown && GameOther::getIsClickNode(listArea.get(), touch->getLocation(), false)) return true;
    if (judgeListMove()) return true;
    if (jiaziMoveOut(touch)) return true;
    return getChildByTag(UI_duihua::kTag) != nullptr;
}

bool MakeUpMediator::moveJudge(eng::Touch* touch) {
    // Only the sideways distance counts, in either direction, and exactly kSwipeX is already a
    // swipe. Without a touch it is a tap.
    return touch && std::fabs(touch->getLocation().x - touchStartPos.x) >= kSwipeX;
}

void MakeUpMediator::onVirtualDropBegin(eng::Touch* touch) {
    eng::Node* target = getDropTargetNode();
    if (!target || !touch) return;
    const std::string& name = target->getName();
    // Cleared before the tool is looked at, so a tool that sets up nothing cannot go on painting
    // the previous drag's layer.
    strokeLayer_.clear();
    if (contains(name, "eyeliner_pencil") || contains(name, "eyebrow_pencil")) return;
    for (const BrushSetUp& s : kBrushSetUps) {
        if (!contains(name, s.key)) continue;
        int n = numberAfter(name, s.key);
        // In "lipstickshua3" letters follow "lipstick", so the first try gives 0 and the longer
        // key finds the 3. The key is wrapped in a string to compare its text and not its address.
        if (n == 0 && std::string(s.key) == "lipstick") n = numberAfter(name, "lipstickshua");
        initMianmo(s.layer, s.initFile, formatted(s.drawFormat, n), DRAW_COPY, s.radius, true, "", touch);
        return;
    }
}

// Registers the layer with the painter and starts a stroke on it. If the layer or touch is missing
// it leaves before strokeLayer_ is set, so the moves that follow paint nothing.
void MakeUpMediator::initMianmo(const std::string& layer, const std::string& initFile, const std::string& drawFile,
                                DRAWTYPE type, int radius, bool isAuto, const std::string& loopSound, eng::Touch* touch) {
    eng::Sprite* sprite = faceLayer(layer);
    ENG_FAIL_IF(!sprite || !touch, , "no face layer '%s' (or no touch) to paint on", layer.c_str());
    DrawImageManager* painter = DrawImageManager::getInstance();
    // The painter gets positions in the layer's own space, here and in paintTip. The image must be
    // added before the stroke is begun on it.
    painter->addDrawImage(sprite, initFile, drawFile, "", type, radius, isAuto);
    // The stroke starts at the finger itself, not at the tool's tip.
    painter->onBeganTouch(sprite->convertToNodeSpace(touch->getLocation()));
    // From here on paintTip lets this layer through.
    strokeLayer_ = layer;
    paintedThisVisit_ = true;
    if (!loopSound.empty()) GameSoundManager::getInstance()->playLoopEffect(loopSound.c_str());
}

void MakeUpMediator::onVirtualDropMove(eng::Touch* touch) { decodeGameEffect(touch); }

void MakeUpMediator::decodeGameEffect(eng::Touch* touch) {
    eng::Node* target = getDropTargetNode();
    if (!target || !touch) return;
    // The first row whose key occurs in the name handles the move; a tool without a row, such as a
    // spa tool, is dragged without painting.
    for (const TipHandler& t : kTipHandlers) {
        if (!contains(target->getName(), t.key)) continue;
        (this->*t.handler)(touch);
        return;
    }
}

void MakeUpMediator::onVirtualDropEnd(eng::Touch*) {
    GameSoundManager::getInstance()->stopLoopEffect(kLoopSound);
    if (paintedThisVisit_) DrawImageManager::getInstance()->onEndTouch();
    // Later moves paint nothing until the next drag opens a stroke. Stamps already queued are not
    // dropped by this.
    strokeLayer_.clear();
}

void MakeUpMediator::paintTip(const std::string& layer, const eng::Vec2& tip) {
    // Only into this drag's own stroke: the pencils set up none, and the
    // engine may still be draining a brush's stroke on another layer.
    if (layer != strokeLayer_) return;
    eng::Sprite* sprite = faceLayer(layer);
    if (!sprite) return;
    DrawImageManager::getInstance()->onMovedTouch(sprite->convertToNodeSpace(tip), true);
}

// The tip lies up and to the left of the finger, at 45 degrees along the icon. With a length of
// 100, scale 1 and the finger at (300, 200) it is at about (229.3, 270.7).
void MakeUpMediator::toolsFuncYanxian(eng::Touch* touch) {
    Icon i;
    if (!iconOf(this, touch, i)) return;
    paintTip("eyeliner_kongbai", {i.touch.x - i.length * kSin45 * i.scale.x, i.touch.y + i.length * kSin45 * i.scale.y});
}

// Here the offset comes from the height times the anchor, separately for x and y, not from the
// length. A height of 200 with anchor (0.5, 0.25) and scale 1 gives about 70.7 to the left and
// 35.4 up.
void MakeUpMediator::toolsFuncYanmei(eng::Touch* touch) {
    Icon i;
    if (!iconOf(this, touch, i)) return;
    paintTip("brow_makeup",
             {i.touch.x - i.h * i.ax * kSin45 * i.scale.x, i.touch.y + i.h * i.ay * kSin45 * i.scale.y});
}

// The corrections pull the tip back towards the finger and grow with the window's scale. For a
// length of 100 and both scales 1, the tip is 86.6 - 10 = 76.6 to the left and 50 - 5 = 45 up.
void MakeUpMediator::toolsFuncJiemao(eng::Touch* touch) {
    Icon i;
    if (!iconOf(this, touch, i)) return;
    paintTip("brow_kongbai", {i.touch.x - (i.length * kBrowSin * i.scale.x - 10 * i.k),
                              i.touch.y + (i.length * kBrowCos * i.scale.y - 5 * i.k)});
}

// The same corrections as for the brow brush, at 45 degrees: a length of 100 at scale 1 gives
// about 60.7 to the left and 65.7 up.
void MakeUpMediator::toolsFuncYanying(eng::Touch* touch) {
    Icon i;
    if (!iconOf(this, touch, i)) return;
    paintTip("eye_shadow_kongbai", {i.touch.x - (i.length * kSin45 * i.scale.x - 10 * i.k),
                                    i.touch.y + (i.length * kSin45 * i.scale.y - 5 * i.k)});
}

// The one handler that also needs the tool's number, as the brushes come in two shapes. Its
// corrections follow the icon's own scale, not the window's: a small brush of length 100 at scale
// 1 has its tip 45 to the left and about 66.6 up.
void MakeUpMediator::toolsFuncSaihong(eng::Touch* touch) {
    Icon i;
    eng::Node* target = getDropTargetNode();
    if (!target || !iconOf(this, touch, i)) return;
    // The big brushes (6 and up) are held by their tip.
    if (numberAfter(target->getName(), "blush_brush") <= 5)
        paintTip("blush_kongbai", {i.touch.x - (i.length * 0.5f * i.scale.x - 5 * i.g),
                                   i.touch.y + (i.length * kSin60 * i.scale.y - 20 * i.g)});
    else
        paintTip("blush_kongbai", {i.touch.x - i.length * 0.5f * i.scale.x, i.touch.y + i.h * i.ay * i.scale.y});
}

// The plain 60 degree case without corrections: a length of 100 at scale 1 puts the tip 50 to the
// left and about 86.6 up.
void MakeUpMediator::toolsFuncChuncai(eng::Touch* touch) {
    Icon i;
    if (!iconOf(this, touch, i)) return;
    paintTip("mouth_kongbai", {i.touch.x - i.length * 0.5f * i.scale.x, i.touch.y + i.length * kSin60 * i.scale.y});
}

// ---- taps ------------------------------------------------------------------------

void MakeUpMediator::onVirtualEnd(eng::Touch* touch, const std::string& name) { touchEndFunc(touch, name, -1); }

// Sorts a finished tap by the tool's name; the first group that matches ends the search. Spa tools
// are compared whole, painting tools by a part of the name, then come the list boxes and the
// eyeliner bottles. Other names do nothing here.
void MakeUpMediator::touchEndFunc(eng::Touch* touch, const std::string& name, int) {
    auto endStroke = [this] {
        if (paintedThisVisit_) DrawImageManager::getInstance()->onEndTouch();
    };
    // The node tapped: the click target, else the first page tool of that name.
    auto tapped = [this, &name]() -> eng::Node* {
        // The click target is trusted only if its name fits, since it may belong to another touch.
        // jiaziMoveOut sets it for a bottle tapped beside the open rack.
        eng::Node* target = getClickTargetNode();
        if (target && target->getName() == name) return target;
        if (eng::Node* pages = pageNode.get())
            for (const eng::Ref<eng::Node>& page : pages->getChildren())
                if (eng::Node* n = page->getChildByName(name)) return n;
        return nullptr;
    };

    for (const char* opener : kEyeOpeners) {
        if (name != opener) continue;
        endStroke();
        if (GameMain* overlay = GameMain::gameMainInstance.get()) overlay->Renwuzhengyan();
        GameSoundManager::getInstance()->stopLoopEffect(kLoopSound);
        return;
    }
    // A name with "browbrushtong" also contains "browbrush" but is not a brush, so it goes on to
    // the tests below.
    if (contains(name, "browbrush") && !contains(name, "browbrushtong")) {
        endStroke();
        return;
    }
    for (const char* tool : kPaintingTools) {
        if (!contains(name, tool)) continue;
        endStroke();
        return;
    }
    for (const ListBox& box : kListBoxes) {
        if (name != box.name) continue;
        // A swipe that happens to end on a box turns the page instead of opening the list, except
        // for boxes marked swipeIgnored.
        if (!box.swipeIgnored && moveJudge(touch)) return;
        initListContent(box.type);
        if (eng::Node* n = tapped()) GameOther::changeGRAYNodeToWhite(n);
        return;
    }
    // The prefix is 15 characters long, so a name of 16 has a one-digit number and a longer one is
    // read by its last two characters.
    if (name.rfind("eyeliner_bottle", 0) == 0) {
        if (moveJudge(touch)) return;
        eng::Node* bottle = tapped();
        if (!bottle) return;
        // "eyeliner_bottle3" holds pencil 3, "eyeliner_bottle10" pencil 10.
        const std::string number = name.substr(name.size() - (name.size() == 16 ? 1 : 2));
        // Looked up under the bottle's own parent, so the pencil comes from the same page.
        eng::Node* pencil = GameReaderManager::findRoomNode(bottle->getParent(), "eyeliner_pencil" + number, kRoom);
        if (pencil) onClickToJump(pencil);
        GameOther::changeGRAYNodeToWhite(bottle);
    }
}

// ---- pages -----------------------------------------------------------------------

void MakeUpMediator::onVirtualPage(bool toRight) {
    // Without a touch the rack just closes; no tool underneath is tested.
    jiaziMoveOut(nullptr);
    bgMoveLeftOrRight(toRight);
}

void MakeUpMediator::bgMoveLeftOrRight(bool toRight) {
    GameBGLayer* bg = background();
    eng::Node* root = bg ? bg->getLayoutRoot() : nullptr;
    if (!root) return;
    eng::Node* front = root->getChildByName("qianceng_bg");
    // The whole travel is shared out over the pages: with 10 pages and scale 1 each turn moves the
    // background by 155.
    const float step = kPanWidth / static_cast<float>(getPageMaxNum()) * root->getScaleX();
    // The starting positions are read once, at the first turn. After that the targets are summed
    // up in bgPanX and frontPanX, so a quick second turn adds a full step even though the first
    // move is cut short halfway.
    if (!panStarted_) {
        panStarted_ = true;
        bgPanX = bg->getPositionX();
        frontPanX = front ? front->getPositionX() : 0;
    }
    bgPanX += toRight ? step : -step;
    frontPanX += toRight ? kFrontLayerStep : -kFrontLayerStep;
    bg->stopAllActions();
    bg->runAction(eng::MoveTo::create(0.5f, {bgPanX, bg->getPositionY()}));
    if (front) {
        front->stopAllActions();
        front->runAction(eng::MoveTo::create(0.5f, {frontPanX, front->getPositionY()}));
    }
}

// ---- clearing --------------------------------------------------------------------

eng::Sprite* MakeUpMediator::faceLayer(const std::string& name) const {
    eng::Node* face = faceNode.get();
    return GameReaderManager::findRoomSprite(face, name, kRoom);
}

void MakeUpMediator::restoreLayer(const std::string& layer, const std::string& file) {
    // The file name serves twice: as the blank picture for the sprite and as the painter's key for
    // the image to clear. It must therefore be the initFile the brush was set up with.
    if (eng::Sprite* sprite = faceLayer(layer)) sprite->setTexture(file);
    // The engine's images only exist once something was painted.
    if (paintedThisVisit_) DrawImageManager::getInstance()->clearDrawImage(file);
}

void MakeUpMediator::clearSaihong() { restoreLayer("blush_kongbai", "blush_kongbai.png"); }

// The eye shadow and the brow brush paint separate layers but are cleared together.
void MakeUpMediator::clearEye() {
    restoreLayer("eye_shadow_kongbai", "eye_shadow_kongbai.png");
    restoreLayer("brow_kongbai", "brow_kongbai.png");
}

void MakeUpMediator::cleaMouth() { restoreLayer("mouth_kongbai", "mouth_kongbai.png"); }

void MakeUpMediator::refresh() {
    // Comes first, because stamps still queued would otherwise land on the layers after they have
    // been blanked.
    settlePainting();
    clearSaihong();
    clearEye();
    clearMeimao();
    cleaMouth();
}

// Finishes in one call what the painter would do over many ticks: it ends the stroke, then runs
// ticks until no painted area is pending. Both the capture and the clearing rely on it.
void MakeUpMediator::settlePainting() {
    if (!paintedThisVisit_) return;
    DrawImageManager* painter = DrawImageManager::getInstance();
    painter->onEndTouch();
    strokeLayer_.clear();
    // Every tick paints at least one stamp, so this ends; the bound only
    // guards against a queue that is fed while it drains.
    for (int tick = 0; tick < 100000 && !painter->getPendingRects().empty(); ++tick)
        painter->update(DrawImageManager::kTickInterval);
    painter->update(DrawImageManager::kTickInterval);  // drops the ended stroke's images
}

// ---- exit ------------------------------------------------------------------------

void MakeUpMediator::decodePrintScreenFace() {
    // One capture per visit; onRun clears the flag again. A second run would find the face already
    // hidden.
    if (captured_) return;
    jiaziMoveOut(nullptr);
    auto* face = dynamic_cast<eng::Sprite*>(faceNode.get());
    eng::Node* player = getPlayerNode();
    ENG_FAIL_IF(!face || !player, , "no face to capture; MakeUpRender keeps its previous face");
    // Stamps still queued belong to the face the player sees.
    settlePainting();
    captured_ = true;

    const eng::Size size = face->getContentSize();
    // Rounded up so that a fractional size loses no edge: 300.4 becomes 301 pixels.
    eng::RenderTexture* texture =
        eng::RenderTexture::create(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));

    // The clone takes the face's place on screen while the face itself is hidden. It is made after
    // the queue is drained, so it shows the finished paint.
    eng::Sprite* clone = GameOther::cloneSprite(face);
    ownUnsharedTextures(clone);
    if (clone) {
        clone->setPosition(face->getPosition());
        player->addChild(clone, face->getLocalZOrder());
        faceClone_ = clone;
    }

    // The face alone, at the texture's origin: its own transform only.
    const eng::Vec2 anchor = face->getAnchorPoint();
    const eng::Vec2 position = face->getPosition();
    // With anchor and position at zero the face's lower left corner falls on the texture's corner.
    // Both are put back after the drawing.
    face->setAnchorPoint({0, 0});
    face->setPosition(0, 0);
    eng::Renderer& renderer = texture->beginWithClear(0, 0, 0, 0);
    // Drawn with the identity transform, so the player node's position and scale do not get into
    // the picture.
    face->visit(renderer, eng::Affine::identity());
    texture->end();
    face->setAnchorPoint(anchor);
    face->setPosition(position);
    face->setVisible(false);

    // The picture is handed over through the shared game data and so does not depend on this
    // room's nodes.
    GameData::getInstance()->setMakeUpRender(texture);
}

void MakeUpMediator::enterDressupAndOpenDoorAnimation() {
    // The exit runs once; the flag also keeps the intro callback from making the room ready
    // afterwards.
    if (exitStarted_) return;
    exitStarted_ = true;
    ready_ = false;
    GameBGLayer* bg = background();
    eng::Vec2 spot;
    eng::Node* root = nullptr;
    const bool haveDoor = bg && doorSpot(spot, root);

    if (haveDoor) {
        // A page pan still under way would compete with the ride to the door.
        bg->stopAllActions();
        // Waits half a second, then rides for one second until the door's spot is at layout x 384.
        // A spot at 1000 with scale 0.5 moves the background to (384 - 1000) * 0.5 = -308.
        eng::Action* pan = bg->runAction(eng::Sequence::create(
            eng::DelayTime::create(0.5f),
            eng::EaseSineIn::create(eng::MoveTo::create(1.0f, {(384 - spot.x) * root->getScaleX(), bg->getPositionY()}))));
        pan->setTag(GameScene::kPanActionTag);
    }
    if (eng::Node* player = getPlayerNode()) player->setVisible(false);
    if (SpineNode* s = lowerSkeleton.get()) s->setVisible(false);
    if (SpineNode* s = upperSkeleton.get()) s->setVisible(false);
    if (eng::Node* table = bottomUi.get()) {
        eng::Node* desk = GameReaderManager::findRoomNode(table, "zhuomian_makeup", kRoom);
        const float deskHeight = desk ? desk->getContentSize().height : 0;
        // Stops the rise from onRun if it is still running, so the table only moves down from
        // here.
        table->stopAllActions();
        table->runAction(eng::MoveTo::create(0.2f, {table->getPositionX(), -deskHeight}));
    }
    if (eng::Node* dots = getPageDots()) dots->setVisible(false);
    // An open dialogue is kept, so there are never two from this call.
    if (!getChildByTag(UI_duihua::kTag)) UI_duihua::createDuihuaNode(this, 4);
    // The dialogue opens in any case; the heroine and the door's opening need a place to stand.
    if (!haveDoor) return;

    const std::string name = kHeroineSkeleton;
    // As with the door, the tag keeps a single heroine on the background, which outlasts this
    // room's own nodes.
    bg->removeChildByTag(kHeroineTag);
    SpineNode* heroine = SpineNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
    bg->addChild(heroine, 0, kHeroineTag);
    heroine->setScale(root->getScaleX(), root->getScaleY());
    heroine->setAnchorPoint({0.5f, 0.5f});
    heroine->setAnimation(0, "daiji", true);
    // Uses the door's height but stands 377 layout units to its left: a spot at (1000, 500) with
    // scale 0.5 gives (311.5, 65).
    heroine->setPosition((spot.x - 377) * heroine->getScaleX(), (spot.y - 370) * heroine->getScaleY());

    if (SpineNode* door = doorSkeleton.get()) {
        door->setAnimation(0, "kaimen", false);
        // Queued behind the opening, which plays once; this one then loops.
        door->addAnimation(0, "daiji", true);
    }
}

// ---- the side rack -------------------------------------------------------------

void MakeUpMediator::initRewardNode() {
    GameData* data = GameData::getInstance();
    // Emptied first, as the registries are shared game data and may still hold the nodes of an
    // earlier visit.
    data->rewardLockSprites.clear();
    data->rewardLockNodes.clear();
    eng::Node* pages = pageNode.get();
    for (const RewardTool& tool : kRewardTools) {
        eng::Node* page = GameReaderManager::findRoomNode(pages, tool.page, kRoom);
        // A tool that was not found still takes its place as a null entry, so the later rows keep
        // their index.
        data->rewardLockNodes.emplace_back(GameReaderManager::findRoomNode(page, tool.name, kRoom));
    }
}

void MakeUpMediator::addRewardIcon() {
    ENG_DEBUG("MakeUpMediator", "addRewardIcon 192");
    if (!makeupInstance.get()) return;
    GameData* data = GameData::getInstance();
    const std::vector<bool> unlocked = data->gethuazhuangADVector();
    // A copy: a badge could change the registry while we walk it.
    const std::vector<eng::WeakRef<eng::Node>> tools = data->rewardLockNodes;
    for (size_t i = 0; i < tools.size(); ++i) {
        // A tool beyond the end of the flags counts as locked and gets its badge.
        if (i < unlocked.size() && unlocked[i]) continue;
        if (eng::Node* tool = tools[i].get()) GameData::setRewardLockSprite(tool);
    }
    ENG_DEBUG("MakeUpMediator", "addRewardIcon 207");
}

// Null for type 1 and any unknown type; callers then build, refresh or put on nothing.
const RackItems* MakeUpMediator::listItems(int type) {
    switch (type) {
        case 0: return &kEyeList;
        case 2: return &kHairList;
        case 3: return &kEarringList;
        case 4: return &kNecklaceList;
        default: return nullptr;
    }
}

void MakeUpMediator::initListContent(int type) {
    // Replaces the rack's list with the one for this type and brings the rack in. For an unknown
    // type the old list is still removed.
    eng::Node* area = listArea.get();
    // Not rebuilt while the list still slides (the registries stay with it).
    if (RackList::isSliding(area)) return;
    RackList::clearRegistries();
    GameSoundManager::getInstance()->playEffect("jump.mp3");
    // Set before the list is built, as onListClick and the badge refresh read it to know which
    // items they deal with.
    _curListType = static_cast<unsigned>(type);
    if (area) {
        area->removeChildByTag(kListTag);
        if (const RackItems* items = listItems(type)) {
            ListMediator* list = RackList::build(*items, kListStyle, area, this);
            area->addChild(list, 0, kListTag);
            // True only for a list long enough to slide. The callback below takes the flag back as
            // it answers, so each list starts its slide at most once.
            listSlideStart = static_cast<int>(list->icons.size()) > kListStyle.slideAbove;
            eng::WeakRef<MakeUpMediator> self(this);
            RackList::slideIn(
                this, area, list, kListStyle,
                [self] {
                    MakeUpMediator* room = self.get();
                    if (!room || !room->listSlideStart) return false;
                    room->listSlideStart = false;
                    return true;
                },
                nullptr);
        }
    }
    // Does nothing if the rack is already out, so changing lists leaves it in place.
    jiaziMoveIn();
}

void MakeUpMediator::listRewardIconRefresh() {
    MakeUpMediator* room = makeupInstance.get();
    eng::Node* rack = room ? room->sidePanel.get() : nullptr;
    // With the rack hidden there are no badges in view to refresh; the next list is built anew
    // anyway.
    if (!rack || !rack->isVisible()) return;
    if (const RackItems* items = listItems(static_cast<int>(_curListType))) RackList::refreshBadges(*items);
}

// ---- list items --------------------------------------------------------------------

void MakeUpMediator::onListClick(eng::Sprite* image, int position) {
    const RackItems* items = listItems(static_cast<int>(_curListType));
    // Stops a position outside the current list before it can choose a picture or be stored.
    if (!items || position < 0 || position >= items->count) return;
    // A tap on a locked item is spent on its badge, so the item itself needs another tap.
    if (RackList::takeBadge(image, *items, position)) return;  // unlocked, not put on
    GameSoundManager::getInstance()->playEffect(kItemSound);
    GameData* data = GameData::getInstance();
    switch (_curListType) {
        case 0:
            if (eng::Sprite* eyes = GameReaderManager::findRoomSprite(faceNode.get(), "eye_makeup", kRoom)) {
                // Items count from 0 and pictures from 1, so item 0 shows eye1.png.
                eyes->setTexture(formatted("eye%d.png", position + 1));
                GameOther::changeGRAYNodeToWhite(eyes);
            }
            break;
        case 2:
            putOnHair(position);
            break;
        case 3:
        case 4: {
            const bool earrings = _curListType == 3;
            if (eng::Sprite* jewel = GameReaderManager::findRoomSprite(getPlayerNode(), earrings ? "earring_makeup" : "necklace_makeup", kRoom)) {
                // Position 0 shows the empty picture; position 3 shows earring3_makeup.png or
                // necklace3_makeup.png.
                jewel->setTexture(position == 0 ? std::string(kNoJewel)
                                                : formatted(earrings ? "earring%d_makeup.png" : "necklace%d_makeup.png", position));
                GameOther::changeGRAYNodeToWhite(jewel);
            }
            if (earrings)
                data->setearringIndex(position);
            else
                data->setNecklaceIndex(position);
            break;
        }
        default:
            break;
    }
    if (image) GameOther::changeGRAYNodeToWhite(image);
}

// Built afresh at each call from the weak references, so a skeleton may be null in the result and
// users have to check it.
std::vector<SkeletonSlot> MakeUpMediator::hairSlots() const {
    std::vector<SkeletonSlot> slots;
    for (const std::string& name : hairSlotsLower) slots.push_back({lowerSkeleton.get(), name});
    for (const std::string& name : hairSlotsUpper) slots.push_back({upperSkeleton.get(), name});
    return slots;
}

// Turns the hair grey, swaps the pictures in all four slots and lets update fade the colour back,
// which covers the abrupt change.
void MakeUpMediator::putOnHair(int position) {
    const std::vector<SkeletonSlot> slots = hairSlots();
    SlotFade::tint(slots, kHairGrey);
    // Stops a fade still running from the last style; the new one begins from full grey once every
    // slot is changed.
    unscheduleUpdate();
    GameData::getInstance()->chooseHair(position);
    const std::string skin = formatted(kHairSkinFormat, position + 2);
    for (const SkeletonSlot& slot : slots) {
        SpineNode* s = slot.skeleton.get();
        // False means an unknown skin or slot and is reported. A skin that merely has nothing for
        // the slot returns true, so the old picture stays without a report.
        if (s && !s->replacementParts(skin, slot.name))
            eng::reportMissingAsset(eng::AssetKind::Skin, skin + " / " + slot.name, s->getSkeletonName());
    }
    scheduleUpdate();
}

void MakeUpMediator::update(float) {
    // The fade runs to its end even when another list opens meanwhile: the
    // hair never stays grey.
    if (SlotFade::step(hairSlots(), kHairFadeStep)) unscheduleUpdate();
}

void MakeUpMediator::jiaziMoveIn() {
    eng::Node* rack = sidePanel.get();
    // No second move may start while one runs: the moves are relative, and overlapping ones would
    // leave the rack away from its place for good.
    if (!rack || panelShown || rack->getActionByTag(kRackMoveTag)) return;
    rack->setVisible(true);
    // Set as the move starts, not when it ends, so the rack counts as open at once.
    panelShown = true;
    const float half = rack->getContentSize().width * rack->getScaleX() / 2;
    eng::Action* move = rack->runAction(eng::MoveBy::create(0.2f, {-half, 0}));
    move->setTag(kRackMoveTag);
}

// Closes the open rack, unless the touch hits a bottle or another list's box, which is served with
// the rack still out. True means the touch is used up; false means there was no open rack.
bool MakeUpMediator::jiaziMoveOut(eng::Touch* touch) {
    eng::Node* rack = sidePanel.get();
    if (!panelShown || !rack || !rack->isVisible()) return false;
    if (touch && pageNode.get()) {
        const eng::Vec2 point = touch->getLocation();
        // Pages and their tools are walked from last to first, so of two overlapping tools the
        // later child wins.
        const auto& pages = pageNode.get()->getChildren();
        for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
            const auto& tools = (*page)->getChildren();
            for (auto it = tools.rbegin(); it != tools.rend(); ++it) {
                eng::Node* n = it->get();
                const std::string& name = n->getName();
                if (name == "noclick" || !GameOther::getIsClickNode(n, point, false)) continue;
                if (name.rfind("eyeliner_bottle", 0) == 0) {
                    // The bottle only becomes the click target here; touchEndFunc picks it up when
                    // the tap ends and fetches the pencil.
                    setClickTargetNode(n);
                    // The router skips its own start bookkeeping for a touch
                    // the room takes; without it the strip would follow the
                    // finger from the previous touch's position.
                    touchStartPos = lastMovePos = curMovePos = point;
                    return true;
                }
                for (const ListBox& box : kListBoxes) {
                    // The box of the list already shown is passed over, so tapping it again closes
                    // the rack.
                    if (name != box.name || _curListType == static_cast<unsigned>(box.type)) continue;
                    initListContent(box.type);
                    GameOther::changeGRAYNodeToWhite(n);
                    return true;
                }
            }
        }
    }
    if (!rack->getActionByTag(kRackMoveTag)) {
        // Cleared as the rack starts to leave. Until it is gone the move's tag keeps jiaziMoveIn
        // from calling it back.
        panelShown = false;
        const float half = rack->getContentSize().width * rack->getScaleX() / 2;
        eng::WeakRef<eng::Node> area(listArea.get());
        eng::WeakRef<eng::Node> weakRack(rack);
        // The list is removed only after the slide, so the rack does not leave empty. The callback
        // holds both nodes weakly, as the room may be gone by then.
        eng::Action* move = rack->runAction(eng::Sequence::create(eng::MoveBy::create(0.2f, {half, 0}), eng::CallFunc::create([area, weakRack] {
                                                if (eng::Node* a = area.get()) a->removeChildByTag(kListTag);
                                                if (eng::Node* r = weakRack.get()) r->setVisible(false);
                                            })));
        move->setTag(kRackMoveTag);
    }
    return true;
}

// True while the list slides or the rack runs any action at all; onTouchBeganVirtual then swallows
// the touch.
bool MakeUpMediator::judgeListMove() {
    eng::Node* area = listArea.get();
    if (RackList::isSliding(area)) return true;
    eng::Node* rack = sidePanel.get();
    return rack && rack->getNumberOfRunningActions() > 0;
}
