/*
 * Builds the picture behind a room and stops touches from passing through it. create(house) stores
 * the house in a static that init copies into the layer, so a plain create() uses whatever house
 * the static holds. init loads the layout first, because the decorations and the front layer's
 * start position are looked up inside it. The touch listener lives from onEnter to onExit, whereas
 * gameBGLayer is set in init and released in onExit.
 */
#include "shell/GameBGLayer.h"

#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/skeleton/skeleton_node.h"
#include "framework/GameReaderManager.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"

int GameBGLayer::_houseIndex = 0;
eng::WeakRef<GameBGLayer> GameBGLayer::gameBGLayer;

namespace {

struct BackgroundDef {
    int house;
    const char* layout;
    int scaleMode;
};
// The home rooms share the panorama, stretched to the window; every other
// room covers the window with its own picture.
constexpr BackgroundDef kBackgrounds[] = {
    {1, "null.csb", 1},
    {3, "bg_neijing.csb", 4},
    {4, "bg_neijing.csb", 4},
    {5, "bg_neijing.csb", 4},
    {8, "bg_neijing.csb", 4},
    {15, "bg_neijing.csb", 4},
    {16, "bg_neijing.csb", 4},
    {6, "bg_dress_linju3.csb", 1},
    {7, "bg_dress2_lin1.csb", 1},
    {9, "bg_wanju_linju3.csb", 1},
    {10, "bg_yangtai_lin2.csb", 1},
    {11, "bg_huayuan1_lin1.csb", 1},
    {12, "bg_keting_linju1.csb", 1},
    {13, "bg_keting_linju2.csb", 1},
    {14, "bg_keting_linju3.csb", 1},
    {17, "bg_huayuan2_lin2.csb", 1},
};

struct DecorationDef {
    const char* skeleton;
    eng::Vec2 position;
    bool flipX;
    bool shiftByWidth;
    const char* animation;
    bool loop;
};
constexpr DecorationDef kHomeDecorations[] = {
    {"fangzi4_chuanglian", {3362, 152}, true, false, "animation", true},
    {"fangzi4_chuanglian", {3672, 152}, false, false, "animation", true},
    {"fangzi4_chuanglian", {4039, 152}, true, true, "animation", true},
    {"fangzi4_chuanglian", {4640, 151}, false, false, "animation", true},
    {"fangjian2_lazhu", {1106, 154}, false, false, "animation", true},
    {"fangjian2_lazhu", {1880, 152}, true, false, "animation", true},
    {"fangjian1_lazhu1", {26, 559}, false, false, "animation", true},
    {"fangjian1_lazhu1", {435, 549}, true, true, "animation", true},
    {"fangjian1_baozhen", {161, 410}, false, false, "donghua1", false},
    {"fangjian1_guahua", {570, 623}, false, false, "daiji", true},
    {"fangjian1_huaping", {335, 329}, false, false, "donghua", true},
    {"fangjian1_chuanglian", {0, 887}, false, false, "animation", true},
};
// Must equal the skeleton name in the table above: this text decides which decoration gets the
// completion listener.
constexpr const char* kPillow = "fangjian1_baozhen";
// What the pillow does next, by a draw of 0..3; 3 (null) lets it rest for good.
constexpr const char* kPillowNext[] = {"donghua1", "donghua2", "donghua3", nullptr};

const BackgroundDef* backgroundOf(int house) {
    for (const BackgroundDef& def : kBackgrounds)
        if (def.house == house) return &def;
    return nullptr;
}

}  // namespace

GameBGLayer* GameBGLayer::create(int house) {
    _houseIndex = house;
    return create();
}

GameBGLayer* GameBGLayer::create() {
    auto* layer = new GameBGLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // Until here this function owns the layer, which is why a failed init deletes it directly.
    // From now on the autorelease pool holds it, so the caller must add it to a parent or retain
    // it.
    layer->autorelease();
    return layer;
}

bool GameBGLayer::init() {
    if (!eng::Layer::init()) return false;
    house_ = _houseIndex;
    const BackgroundDef* def = backgroundOf(house_);
    // An unknown house is not a failure: the layer is still created and takes touches, but
    // getLayoutRoot() then returns null.
    if (!def) {
        ENG_WARN("GameBGLayer", "house %d has no background; the room shows none", house_);
    } else {
        eng::Node* root = GameReaderManager::getNodeReaderFile(def->layout, "center", def->scaleMode);
        addChild(root, 0, kLayoutTag);
    }
    bgSkeletonZhuangshi();
    if (GameScene::isHomeHouse(house_)) {
        eng::Node* root = getLayoutRoot();
        if (eng::Node* front = root ? root->getChildByName("qianceng_bg") : nullptr)
            frontLayerHome_ = front->getPosition();
    }
    gameBGLayer = this;
    return true;
}

eng::SkeletonNode* GameBGLayer::createSkeleton(const std::string& name, const eng::Vec2& position, bool flipX,
                                               bool shiftByWidth, const std::string& animation, bool loop) {
    eng::Node* root = getLayoutRoot();
    eng::Node* curtains = root ? root->getChildByName("chuanglianceng") : nullptr;
    if (!curtains) {
        // Reported only when a layout exists; without one, init has already logged the warning.
        if (root) eng::reportMissingAsset(eng::AssetKind::Node, "chuanglianceng", root->getName());
        return nullptr;
    }
    eng::SkeletonNode* skeleton = eng::SkeletonNode::createWithFile(name + ".json", name + ".atlas", 1.0f);
    curtains->addChild(skeleton, 1);
    skeleton->setAnchorPoint({0.5f, 0.5f});
    if (animation.empty())
        skeleton->addAnimation(0, "animation", true);
    else
        skeleton->addAnimation(0, animation, loop);
    skeleton->setPosition(position);
    // The zero step comes after the animation is queued and before the bounding box is read for
    // shiftByWidth.
    skeleton->update(0);
    if (flipX) skeleton->setScaleX(-skeleton->getScaleX());
    // Runs after the flip, so the width is that of the mirrored skeleton; x = 435 becomes 435 plus
    // that width.
    if (shiftByWidth) skeleton->setPositionX(skeleton->getPositionX() + skeleton->getBoundingBox().size.width);
    return skeleton;
}

void GameBGLayer::bgSkeletonZhuangshi() {
    // Houses 4, 5 and 8 load the same layout but get no decorations.
    if (house_ != 3 && house_ != 15 && house_ != 16) return;
    for (const DecorationDef& d : kHomeDecorations) {
        eng::SkeletonNode* s = createSkeleton(d.skeleton, d.position, d.flipX, d.shiftByWidth, d.animation, d.loop);
        if (!s || std::string(d.skeleton) != kPillow) continue;
        // The skeleton holds this listener, so a strong reference captured in it would form a
        // cycle and keep the skeleton alive.
        eng::WeakRef<eng::SkeletonNode> pillow(s);
        s->setCompleteListener([pillow](eng::TrackEntry*) {
            eng::SkeletonNode* p = pillow.get();
            if (!p) return;
            const char* next = kPillowNext[GamePlatform::randomInt(0, 3)];
            // Each follow-up plays once, and its completion calls this listener again, so the
            // chain goes on until a draw of 3 queues nothing. A looping entry would complete on
            // every pass and keep adding more.
            if (next) p->addAnimation(0, next, false);
        });
    }
}

void GameBGLayer::onEnter() {
    eng::Layer::onEnter();
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // Returning true claims the touch; together with swallowing, that keeps it from listeners
    // further back.
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->setSwallowTouches(true);
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    // Removes a listener left from an earlier onEnter, so the layer never has two registered.
    if (listener_) dispatcher->removeEventListener(listener_.get());
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    listener_ = listener;
}

void GameBGLayer::onExit() {
    if (listener_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener_.get());
    listener_ = nullptr;
    // A replacement built before this layer leaves has already put itself in the static during
    // init; clearing without the test would erase it.
    if (gameBGLayer.get() == this) gameBGLayer = nullptr;
    eng::Layer::onExit();
}
