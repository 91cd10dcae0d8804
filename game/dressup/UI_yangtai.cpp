/*
 * Stages the balcony's vase and describes its rack as data: one static table of four categories
 * goes to the RackMediator constructor. Entering the stage runs onRun, which loads the rack, hides
 * the bar, builds the vase skeleton and starts the opening dialogue; funcButtonShow reveals the
 * bar later. While the dialogue child is attached, touches are claimed and dropped. After that
 * they go to the list, the rack or the buttons, and a chosen item comes back through onItemChosen,
 * which adds the stars.
 */
#include "dressup/UI_yangtai.h"

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "framework/SpineNode.h"
#include "platform/GamePlatform.h"

eng::WeakRef<UI_yangtai> UI_yangtai::yangtaiInstance;

namespace {

const std::vector<std::string> kVaseSlots = {"_huaping1_yangtai_lin2", "huaping1_yangtai_lin2"};
const std::vector<std::string> kFlowerSlots = {"hua1_1_yangtai_lin2", "hua1_2_yangtai_lin2", "hua1_3_yangtai_lin2",
                                               "hua1_4_yangtai_lin3"};
const std::vector<std::string> kFillerSlots = {"peihua1_yangtai_lin2"};
const std::vector<std::string> kBranchSlots = {"huazhi1_1_yangtai_lin2", "huazhi1_2_yangtai_lin2",
                                               "huazhi1_3_yangtai_lin2", "huazhi1_4_yangtai_lin2"};
constexpr const char* kIdle = "animation2";
constexpr const char* kFirstSkin = "hua1";
const eng::Vec2 kVaseAt{384, 512};

// Builds one table row. Skin numbers start at 1 while items start at 0, so a count of 6 covers
// hua1 to hua6.
RackCategory category(const char* button, int count, const char* icon, const std::vector<std::string>& slots) {
    RackCategory c;
    c.button = button;
    c.items.count = count;
    c.items.iconFormat = icon;
    c.skinFormat = "hua%d";  // item i: hua<i + 1>
    for (const std::string& s : slots) c.slots.push_back({s, 0});
    return c;
}

// The balcony's rack: the bar lies along the bottom of the layout node, the
// buttons rise when chosen, the lists are plain icons that are tapped.
const RackDef& balcony() {
    // Built on the first call and then shared. The reference stays valid for the rest of the run,
    // so the constructor can pass it to the base class.
    static const RackDef def = [] {
        RackDef d;
        d.pressedImageFormat = "_button%d_yangtai_lin2.png";
        d.axis = RackAxis::Y;
        d.showKeepsSelection = false;
        // Keep these rows in the order of the Category enum in the header, whose values count them
        // from 0.
        d.categories = {
            category("button1_yangtai_lin2", 6, "_huaping%d_lin2.png", kVaseSlots),
            category("button2_yangtai_lin2", 4, "_hua%d_yangtai_lin2.png", kFlowerSlots),
            category("button3_yangtai_lin2", 6, "_peihua%d_yangtai_lin2.png", kFillerSlots),
            category("button4_yangtai_lin2", 4, "_huazhi%d_yangtai_lin2.png", kBranchSlots),
        };
        return d;
    }();
    return def;
}

}  // namespace

UI_yangtai::UI_yangtai() : RackMediator(balcony()) {}

// A layer whose init fails is deleted directly, as it is not yet in the autorelease pool. On
// success the caller must add or retain the layer, or the pool releases it.
UI_yangtai* UI_yangtai::create() {
    auto* layer = new UI_yangtai();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void UI_yangtai::onEnter() {
    yangtaiInstance = this;
    onRun();
    RackMediator::onEnter();
}

// Each pointer is cleared only if it still names this layer, so a room that entered before this
// one left keeps its own registration.
void UI_yangtai::onExit() {
    if (yangtaiInstance.get() == this) yangtaiInstance = nullptr;
    if (instance.get() == this) instance = nullptr;
    RackMediator::onExit();
}

void UI_yangtai::onRun() {
    instance = this;
    isTouchEnabled = true;  // the dialogue holds the touches until it ends
    loadRack();
    initData();
    if (eng::Node* bar = getBar()) bar->setVisible(false);
    initSkeleton();
    if (!getChildByTag(UI_duihua::kTag)) UI_duihua::createDuihuaNode(this, kOpeningScript);
}

// These are copies for readers of the members; the rack works from the table, so changing them
// does not change which slots it re-skins.
void UI_yangtai::initData() {
    vaseSlots = kVaseSlots;
    flowerSlots = kFlowerSlots;
    fillerSlots = kFillerSlots;
    branchSlots = kBranchSlots;
}

void UI_yangtai::initSkeleton() {
    eng::Node* holder = getReaderUINode();
    if (!holder) {
        ENG_WARN("UI_yangtai", "no overlay layout to stand the vase in; the balcony shows no vase");
        return;
    }
    const std::string file = kVaseSkeleton;
    SpineNode* vase = SpineNode::createWithFile(file + ".json", file + ".atlas", 1.0f);
    holder->addChild(vase);
    vase->setAnchorPoint({0.5f, 0.5f});
    vase->setAnimation(0, kIdle, true);
    vase->setPosition(kVaseAt);
    vase->update(0);
    vase->setSkin(kFirstSkin);
    // Starts invisible, because FadeIn raises the opacity from where it stands.
    vase->setOpacity(0);
    vase->runAction(eng::FadeIn::create(0.5f));
    // Old entries go first, since getVase returns the front one.
    skeletons.clear();
    skeletons.emplace_back(vase);
}

SpineNode* UI_yangtai::getVase() const { return skeletons.empty() ? nullptr : skeletons.front().get(); }

void UI_yangtai::funcButtonShow() {
    // The bar starts hidden; its buttons flying in would not show otherwise.
    if (eng::Node* bar = getBar()) bar->setVisible(true);
    RackMediator::funcButtonShow();
}

// Every path returns true, so the touch is claimed even when nothing is done with it.
bool UI_yangtai::onTouchBeganVirtual(eng::Touch* touch) {
    if (!touch || getChildByTag(UI_duihua::kTag)) return true;
    const eng::Vec2 point = touch->getLocation();
    if (rackIn && GameOther::getIsClickNode(listArea.get(), point, false)) return true;  // the list's
    // The order matters: a moving list stops the chain, then the rack gets its chance to move out,
    // and the buttons are tried only when both decline.
    if (!judgeListMove() && !jiaziMoveOut(touch)) buttonTouch(point, false);
    return true;
}

void UI_yangtai::onItemChosen(int, int) { starEffectFadeout(getVase(), 2); }

// Positions are centred on the node's origin: a box 200 wide gives x from -100 to 100. A null
// node, as getVase may return, scatters nothing.
void UI_yangtai::starEffectFadeout(eng::Node* node, float scale) {
    if (!node) return;
    const eng::Size box = node->getBoundingBox().size;
    for (int i = 0; i < kStarCount; ++i) {
        eng::Sprite* star = eng::Sprite::create("starEffect.png");
        node->addChild(star);
        star->setScale(0.3f);
        star->setPosition(GamePlatform::randomReal(-box.width / 2, box.width / 2),
                          GamePlatform::randomReal(-box.height / 2, box.height / 2));
        star->setRotation(static_cast<float>(GamePlatform::randomInt(0, 359)));
        star->setOpacity(0);
        // The star lives for the stay plus two half-second fades: a stay of 1 makes 2 seconds,
        // after which it removes itself.
        const float stay = static_cast<float>(GamePlatform::randomInt(1, 3));
        star->runAction(eng::Sequence::create(eng::FadeIn::create(0.5f), eng::DelayTime::create(stay),
                                              eng::FadeOut::create(0.5f), eng::RemoveSelf::create()));
        // Runs beside the fade for 3 seconds. With a scale of 2 the star swells to 0.6 and shrinks
        // to 0.05 each round, and the two turns of 30 degrees cancel out.
        star->runAction(eng::Repeat::create(
            eng::Sequence::create(eng::Spawn::create(eng::RotateBy::create(0.5f, -30), eng::ScaleTo::create(0.5f, 0.3f * scale)),
                                  eng::Spawn::create(eng::RotateBy::create(0.5f, 30), eng::ScaleTo::create(0.5f, 0.05f))),
            3));
    }
}
