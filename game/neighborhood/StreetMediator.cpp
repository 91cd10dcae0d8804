/*
 * Runs the scrolling street: the layout sits in the single cell of a horizontal table view, a far
 * background follows at a third of its speed, and a timer drifts the view along until a touch
 * stops it. The first entry builds the scene, restores the saved scroll position and reveals at
 * most one newly unlocked house. Taps arrive by two routes, the table view's cell and the layer's
 * own touch handlers; both pass acceptTouch and end in houseChoice, which draws a room and starts
 * loading. They share touchEnabled_, so the first choice shuts out the other route.
 */
#include "neighborhood/StreetMediator.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/animate.h"
#include "engine/render/animation.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "neighborhood/StreetHouseChoice.h"
#include "neighborhood/UI_qiuqian.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"

eng::WeakRef<StreetMediator> StreetMediator::streetMediatorInstance;

namespace {

constexpr const char* kTapAreaMark = "jiejingtouch_";
constexpr const char* kDriftKey = "street_drift";
constexpr float kRingTurnSeconds = 3;
constexpr float kShrinkSeconds = 0.5f;
constexpr float kCloudTravel = 4000;
constexpr float kCloudFirstSeconds = 40;
constexpr float kCloudSpeed = 100;  // points per second after the first pass

// Sprites that loop through frames, 0.3 s a frame unless said.
struct FrameLoop {
    const char* parent;  // null: a direct part of the street
    const char* child;
    const char* frames[3];
    float seconds;
};
// Entries with two names leave the third frame null, and startDecorations skips it.
constexpr FrameLoop kFrameLoops[] = {
    {"fangzi1donghua", "deng3_1_fangzi1", {"deng3_1_fangzi1.png", "deng3_2_fangzi1.png"}, 0.3f},
    {"fangzi1donghua",
     "zoulangzhao_1_fangzi1",
     {"zoulangzhao_1_fangzi1.png", "zoulangzhao_2_fangzi1.png", "zoulangzhao_3_fangzi1.png"},
     0.2f},
    {"fangzi2donghua", "fangpai_1_fangzi2", {"fangpai_1_fangzi2.png", "fangpai_2_fangzi2.png"}, 0.3f},
    {"fangzi3donghua",
     "fangpai_1_fangzi3",
     {"fangpai_1_fangzi3.png", "fangpai_2_fangzi3.png", "fangpai_3_fangzi3.png"},
     0.3f},
    {"fangzi3donghua", "deng2_1_fangzi3", {"deng2_1_fangzi3.png", "deng2_2_fangzi3.png"}, 0.3f},
    {nullptr, "penquan1", {"penquan1_1_jiejing.png", "penquan1_2_jiejing.png"}, 0.3f},
    {nullptr, "penquan2", {"penquan1_1_jiejing.png", "penquan1_2_jiejing.png"}, 0.3f},
    {nullptr, "penquan3", {"penquan2_1_jiejing.png", "penquan2_2_jiejing.png"}, 0.3f},
};

// Lights that pulse forever: fade out then in, or (starting transparent) in then out.
struct FadeLoop {
    const char* parent;
    const char* child;
    float seconds;
    bool startsTransparent;
};
// The deng1 and deng2 lights of a house share a period but start in opposite phases, so one fades
// out while the other fades in.
constexpr FadeLoop kFadeLoops[] = {
    {"fangzi1donghua", "deng1_fangzi1", 2, false}, {"fangzi1donghua", "deng2_fangzi1", 2, true},
    {"fangzi1donghua", "chuang_fangzi1", 1, true}, {"fangzi2donghua", "deng1_fangzi2", 2, false},
    {"fangzi2donghua", "deng2_fangzi2", 2, true},
};

// Every `every` seconds one of the first `count` children of a node, drawn
// at random, lights up (fade in and out) or wobbles.
struct RandomPick {
    const char* node;
    int count;
};
constexpr float kGlowEvery = 4;
// Fading in and out takes 2 + 2 s, the same as the 4 s between draws, so one glow ends as the next
// is drawn.
constexpr float kGlowSeconds = 2;
constexpr RandomPick kGlows[] = {{"fangzi2donghua", 4}, {"fangzi3donghua", 3}};
constexpr float kWobbleEvery = 3;
constexpr float kWobbleStep = 0.125f;
// Seven steps of 0.125 s take 0.875 s, well inside the 3 s between draws, and the last step brings
// the child back to scale 1.
constexpr float kWobbleScales[] = {1.1f, 0.9f, 1.06f, 0.94f, 1.02f, 0.98f, 1.0f};
constexpr RandomPick kWobbles[] = {{"fangzi1", 3}, {"fangzi2", 4}, {"fangzi3", 2}};

MenuLayer* hud() {
    GameScene* host = GameScene::gameScene.get();
    return host ? host->getMenu() : nullptr;
}

eng::Node* childAt(eng::Node* parent, size_t i) {
    if (!parent || i >= parent->getChildrenCount()) return nullptr;
    return parent->getChildren()[i].get();
}

eng::Node* randomChild(eng::Node* parent, int count) {
    // Capped by the children that exist: a count of 4 with 3 children draws from 0..2, and no
    // children gives null. The parent must not be null.
    const int n = std::min<int>(count, static_cast<int>(parent->getChildrenCount()));
    return n > 0 ? childAt(parent, static_cast<size_t>(GamePlatform::randomInt(0, n - 1))) : nullptr;
}

// The horizontal table view of the street. It also tells the street when
// a touch begins on it, so that a drag stops the drift as a tap does, and
// when the touch is over, so that the position is saved after a drag too.
class StreetTableView : public eng::TableView {
public:
    static StreetTableView* create(StreetMediator* street, const eng::Size& viewSize) {
        auto* table = new StreetTableView();
        if (!table->initWithViewSize(viewSize, nullptr)) {
            delete table;
            return nullptr;
        }
        table->autorelease();
        table->setDirection(eng::ScrollDirection::Horizontal);
        table->setDataSource(street);
        return table;
    }
    std::function<void()> onTouchStart;
    std::function<void()> onTouchOver;

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override {
        // The table decides first, so the callback fires only for touches it has claimed.
        const bool claimed = eng::TableView::onTouchBegan(touch, event);
        if (claimed && onTouchStart) onTouchStart();
        return claimed;
    }
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override {
        // Asked before the base call, because handling the end of a touch may make the table
        // forget it.
        const bool mine = isTrackingTouch(touch);
        eng::TableView::onTouchEnded(touch, event);
        if (mine && onTouchOver) onTouchOver();
    }
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override {
        // The same order as in onTouchEnded: ask first, then let the table finish.
        const bool mine = isTrackingTouch(touch);
        eng::TableView::onTouchCancelled(touch, event);
        if (mine && onTouchOver) onTouchOver();
    }

private:
    StreetTableView() = default;
};

}  // namespace

StreetMediator* StreetMediator::create() {
    auto* layer = new StreetMediator();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// ---- stage -------------------------------------------------------------------------

void StreetMediator::onEnter() {
    streetMediatorInstance = this;
    instance = this;
    // houseChoice clears this on leaving, so a street entered again must set it or it would refuse
    // every tap.
    touchEnabled_ = true;
    isTouchEnabled = true;
    GameOther::isMenuTouch = true;  // as every room does on entering: the HUD answers here too
    // The timer keeps only a weak reference, so it neither holds the street in memory nor calls
    // into one that is gone.
    eng::WeakRef<StreetMediator> self(this);
    schedule(
        [self](float) {
            if (StreetMediator* s = self.get()) s->autoScroll();
        },
        kDriftInterval, eng::kRepeatForever, 0, kDriftKey);
    // The layout outlives an exit, so entering the same object again neither rebuilds the street
    // nor runs the reveal.
    if (!layout_) buildStreet();
    // Touches the table view leaves alone reach the room host behind.
    setSwallowTouches(false);
    GameMediator::onEnter();
}

void StreetMediator::onExit() {
    // However the player leaves (a house, the HUD, the back key), the next
    // visit starts where this one ended.
    saveScrollPosition();
    // If another street has registered meanwhile, its entry must stay.
    if (streetMediatorInstance.get() == this) streetMediatorInstance = nullptr;
    GameMediator::onExit();
}

eng::Node* StreetMediator::getHouseArea(int k) const {
    eng::Node* layout = layout_.get();
    return layout ? layout->getChildByName(kTapAreaMark + std::to_string(k)) : nullptr;
}

// ---- building ----------------------------------------------------------------------

void StreetMediator::buildStreet() {
    revealing_ = false;
    addChild(GameReaderManager::getNodeReaderFile("null.csb", "center", 1));
    eng::Node* far = GameReaderManager::getNodeReaderFile(kFarLayout, "bottom", 3);
    addChild(far, 0, kFarBackgroundTag);
    eng::Node* layout = GameReaderManager::getNodeReaderFile(kStreetLayout, "bottom", 3);
    layout_ = layout;
    setReaderUINode(layout);
    // A direct child only for now: reloadData below moves the layout into the table's cell.
    addChild(layout);

    float roads = 0;
    for (const eng::Ref<eng::Node>& part : layout->getChildren()) {
        // All parts move left by the same amount; revealUnlockedHouse adds it back when it turns a
        // position into a scroll offset.
        part->setPositionX(part->getPositionX() - kLayoutShift);
        // More than one part can carry this name, and their widths add up to the length of the
        // road.
        if (part->getName() == "street") roads += part->getContentSize().width;
    }
    if (roads <= 0) eng::reportMissingAsset(eng::AssetKind::Node, "street", kStreetLayout);
    // The scaled length serves as the cell width and as the limit of the drift, so it must be
    // known before reloadData. For example, roads of 3000 with a trim of 100 and a scale of 0.8
    // give 2320. A layout without roads gives 0, not a negative width.
    street = std::max(0.0f, (roads - kRoadTrim) * layout->getScaleX());

    const eng::Size win = GamePlatform::getWinSize();
    StreetTableView* table = StreetTableView::create(this, win);
    ENG_FAIL_IF(!table, , "the street has no table view");
    table->setPosition(0, 0);
    table->setDelegate(this);
    table->setVerticalFillOrder(eng::VerticalFillOrder::TopDown);
    table->setMoveEnabled(true);
    table->setCellTouchMode(false);
    eng::WeakRef<StreetMediator> self(this);
    // The table is a child of the street, so its callbacks hold the street weakly to avoid a cycle
    // of owners.
    table->onTouchStart = [self] {
        if (StreetMediator* s = self.get()) s->onScrollTouchBegan();
    };
    table->onTouchOver = [self] {
        if (StreetMediator* s = self.get()) s->saveScrollPosition();
    };
    tableView_ = table;
    addChild(table);
    table->reloadData();  // the one cell takes the street layout

    const eng::Vec2 saved = GameData::getInstance()->getStreetVec2();
    // Comes after reloadData, since the limits used for clamping depend on the size of the table's
    // content.
    table->setContentOffset({clampedOffsetX(saved.x), saved.y}, false);

    startDecorations();
    startClouds();
    revealUnlockedHouse();
    // Runs last, because the reveal may have scrolled the table away from the restored position.
    followParallax();
}

float StreetMediator::clampedOffsetX(float x) const {
    eng::TableView* table = tableView_.get();
    if (!table) return x;
    const float lo = table->getMinContainerOffset().x;
    const float hi = table->getMaxContainerOffset().x;
    // std::clamp needs a low bound that is not above the high one. A street narrower than the
    // window can give lo above hi, and then both bounds become hi. Normally, with lo -2000 and hi
    // 0, a saved -2500 becomes -2000.
    return std::clamp(x, std::min(lo, hi), hi);
}

void StreetMediator::revealUnlockedHouse() {
    int k = -1;
    // Ends at the first house found, so one build reveals one house. A second unlocked house keeps
    // its state, and therefore its cover, until a later build.
    for (int n = 1; n <= 3 && k < 0; ++n) {
        if (neighbourState(n) != kNeighbourUnlockedUnseen) continue;
        // Saved as open at once, so leaving in the middle of the reveal does not repeat it;
        // revealing_ is what keeps taps out until then.
        setNeighbourState(n, kNeighbourOpen);
        revealing_ = true;
        revealed_ = n;
        k = n - 1;
    }
    eng::Node* layout = layout_.get();
    eng::Node* covers = layout->getChildByName("heibaifangzi");
    eng::Node* locks = layout->getChildByName("suoding");
    if (!covers) eng::reportMissingAsset(eng::AssetKind::Node, "heibaifangzi", kStreetLayout);
    if (!locks) eng::reportMissingAsset(eng::AssetKind::Node, "suoding", kStreetLayout);

    // Houses open before this visit show without their cover.
    for (int n = 1; n <= 3; ++n)
        if (eng::Node* cover = childAt(covers, static_cast<size_t>(n - 1)); cover && n - 1 != k)
            cover->setVisible(neighbourState(n) != kNeighbourOpen);
    if (k < 0) return;

    eng::Node* cover = childAt(covers, static_cast<size_t>(k));
    // Each house has two neighbouring children here, ring then padlock: house 2 has k 1 and uses
    // children 2 and 3.
    eng::Node* ring = childAt(locks, static_cast<size_t>(2 * k));
    eng::Node* padlock = childAt(locks, static_cast<size_t>(2 * k + 1));
    // Despite the name, true stops the drift: autoScroll returns while isAutoStreet is set.
    // Otherwise the view would slide away from the house being revealed.
    setIsAutoStreet(true);
    if (eng::TableView* table = tableView_.get(); table && cover) {
        const float x = static_cast<float>(static_cast<int>(cover->getPositionX()));
        const float s = layout->getScaleX();
        // Brings the cover 384 layout units from the left edge, provided its holder stood at 0
        // before the shift. With x 1000, scale 0.5 and a shift of 100 this is -308 + 50 = -258.
        // Houses near either end stop at the clamp instead.
        const float offset = (384 - x) * s + kLayoutShift * s;
        table->setContentOffset({clampedOffsetX(offset), table->getContentOffset().y}, false);
    }
    if (cover) {
        cover->setVisible(true);
        cover->setOpacity(255);
        cover->runAction(eng::Sequence::create(eng::DelayTime::create(kRevealWait), eng::FadeOut::create(kShrinkSeconds)));
    }
    if (ring) {
        ring->setVisible(true);
        ring->runAction(eng::RepeatForever::create(eng::RotateBy::create(kRingTurnSeconds, 360)));
    }
    eng::WeakRef<StreetMediator> self(this);
    eng::WeakRef<eng::Node> weakRing(ring);
    // Both branches below use this step. It lets taps in again after kRevealWait, just as the
    // cover starts to fade, and shrinks the ring, which goes on turning meanwhile. The ring may be
    // null or gone by then, hence the weak reference and the check.
    auto done = eng::CallFunc::create([self, weakRing] {
        if (StreetMediator* s = self.get()) s->revealing_ = false;
        if (eng::Node* r = weakRing.get()) r->runAction(eng::EaseBackIn::create(eng::ScaleTo::create(kShrinkSeconds, 0)));
    });
    if (padlock) {
        padlock->setVisible(true);
        padlock->runAction(eng::Sequence::create(eng::DelayTime::create(kRevealWait), done,
                                                 eng::EaseBackIn::create(eng::ScaleTo::create(kShrinkSeconds, 0))));
    } else {
        // Without its padlock the reveal must still end, or taps stay refused.
        runAction(eng::Sequence::create(eng::DelayTime::create(kRevealWait), done));
    }
}

void StreetMediator::startDecorations() {
    eng::Node* layout = layout_.get();
    // A missing holder and a missing child are both reported under the child's name. Callers skip
    // a null result, so one absent sprite does not stop the other decorations.
    auto find = [layout](const char* parent, const char* child) -> eng::Node* {
        eng::Node* holder = parent ? layout->getChildByName(parent) : layout;
        eng::Node* node = holder ? holder->getChildByName(child) : nullptr;
        if (!node) eng::reportMissingAsset(eng::AssetKind::Node, child, kStreetLayout);
        return node;
    };
    for (const FrameLoop& loop : kFrameLoops) {
        eng::Node* node = find(loop.parent, loop.child);
        if (!node) continue;
        eng::Animation* animation = eng::Animation::create();
        for (const char* frame : loop.frames)
            if (frame) animation->addSpriteFrameWithName(frame);
        animation->setDelayPerUnit(loop.seconds);
        // The last frame stays up until the next round, without a switch back to the original
        // picture in between.
        animation->setRestoreOriginalFrame(false);
        if (eng::Animate* animate = eng::Animate::create(animation)) node->runAction(eng::RepeatForever::create(animate));
    }
    for (const FadeLoop& loop : kFadeLoops) {
        eng::Node* node = find(loop.parent, loop.child);
        if (!node) continue;
        eng::FiniteTimeAction* in = eng::FadeIn::create(loop.seconds);
        eng::FiniteTimeAction* out = eng::FadeOut::create(loop.seconds);
        // Starts the light dark, so that it is out of step with its partner from the first round
        // on.
        if (loop.startsTransparent) node->setOpacity(0);
        node->runAction(eng::RepeatForever::create(loop.startsTransparent ? eng::Sequence::create(in, out)
                                                                          : eng::Sequence::create(out, in)));
    }
    if (eng::Node* lamps = find(nullptr, "ludeng"))
        for (const eng::Ref<eng::Node>& lamp : lamps->getChildren())
            lamp->runAction(eng::RepeatForever::create(
                eng::Sequence::create(eng::FadeOut::create(1.0f), eng::FadeIn::create(1.0f))));

    for (const RandomPick& glow : kGlows) {
        eng::Node* node = find(nullptr, glow.node);
        if (!node) continue;
        eng::WeakRef<eng::Node> weak(node);
        const int count = glow.count;
        // Looks the children up again at each draw, so the loop holds no pointer to a child
        // between draws.
        auto light = eng::CallFunc::create([weak, count] {
            eng::Node* holder = weak.get();
            if (eng::Node* pick = holder ? randomChild(holder, count) : nullptr)
                pick->runAction(eng::Sequence::create(eng::FadeIn::create(kGlowSeconds), eng::FadeOut::create(kGlowSeconds)));
        });
        // Lights one child at once and then waits; the wobble below waits first.
        node->runAction(eng::RepeatForever::create(eng::Sequence::create(light, eng::DelayTime::create(kGlowEvery))));
    }
    for (const RandomPick& wobble : kWobbles) {
        eng::Node* house = find(nullptr, wobble.node);
        eng::Node* things = house ? house->getChildByName("zhuangshi") : nullptr;
        if (house && !things) eng::reportMissingAsset(eng::AssetKind::Node, "zhuangshi", wobble.node);
        if (!things) continue;
        eng::WeakRef<eng::Node> weak(things);
        const int count = wobble.count;
        auto shake = eng::CallFunc::create([weak, count] {
            eng::Node* holder = weak.get();
            eng::Node* pick = holder ? randomChild(holder, count) : nullptr;
            if (!pick) return;
            std::vector<eng::FiniteTimeAction*> steps;
            // Built anew for each draw, because an action drives one target at a time and keeps
            // its own progress.
            for (float scale : kWobbleScales) steps.push_back(eng::ScaleTo::create(kWobbleStep, scale));
            pick->runAction(eng::Sequence::create(steps));
        });
        things->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::DelayTime::create(kWobbleEvery), shake)));
    }
}

void StreetMediator::startClouds() {
    eng::Node* far = getFarBackground();
    eng::Node* clouds = far ? far->getChildByName("yuncai_jiejing") : nullptr;
    if (!clouds) {
        eng::reportMissingAsset(eng::AssetKind::Node, "yuncai_jiejing", kFarLayout);
        return;
    }
    const float w = clouds->getContentSize().width;
    const float y = clouds->getPositionY();
    // Later laps start half a width left of 0 and end at x 4000. With w 600 that is from -300 over
    // 4300 points, which takes 43 s at kCloudSpeed.
    const float lap = kCloudTravel + w / 2;
    eng::WeakRef<eng::Node> weak(clouds);
    auto loop = eng::CallFunc::create([weak, w, y, lap] {
        if (eng::Node* c = weak.get())
            c->runAction(eng::RepeatForever::create(
                eng::Sequence::create(eng::Place::create({-w / 2, y}), eng::MoveBy::create(lap / kCloudSpeed, {lap, 0}))));
    });
    // The first pass starts where the layout put the clouds; 4000 points in 40 s is the same 100
    // points a second as the later laps. An endless action cannot be a step of a sequence, so a
    // callback starts it.
    clouds->runAction(eng::Sequence::create(eng::MoveBy::create(kCloudFirstSeconds, {kCloudTravel, 0}), loop));
}

// ---- scrolling ---------------------------------------------------------------------

void StreetMediator::followParallax() {
    eng::TableView* table = tableView_.get();
    eng::Node* far = getFarBackground();
    // An offset of -900 puts the far background at -300; the slower movement makes it look
    // distant.
    if (table && far) far->setPositionX(table->getContentOffset().x / 3);
}

void StreetMediator::autoScroll() {
    eng::TableView* table = tableView_.get();
    if (isAutoStreet || !table) return;
    const eng::Vec2 at = table->getContentOffset();
    const float win = GamePlatform::getWinSize().width;
    // The window width minus the offset is the point of the street at the window's right edge.
    // With a street of 3000, a window of 1000 and a step of 2, an offset of -1999 would lead to
    // 3001, so the drift stops there.
    if (win - (at.x - kDriftStep) > street) return;  // the far end is in view
    // The move lasts as long as the timer's interval, so the single steps join into a steady
    // drift.
    table->setContentOffsetInDuration({at.x - kDriftStep, at.y}, kDriftInterval);
}

void StreetMediator::saveScrollPosition() {
    // Without a table nothing is written, and the position saved earlier stays.
    if (eng::TableView* table = tableView_.get()) GameData::getInstance()->setStreetVec2(table->getContentOffset());
}

// ---- table view ----------------------------------------------------------------------

long StreetMediator::numberOfCellsInTableView(eng::TableView*) {
    followParallax();
    return 1;
}

eng::Size StreetMediator::tableCellSizeForIndex(eng::TableView*, long) {
    // One cell as wide as the whole street, so the table scrolls it as a single piece.
    return {street, GamePlatform::getWinSize().height};
}

eng::TableViewCell* StreetMediator::tableCellAtIndex(eng::TableView* table, long idx) {
    // Takes the cell already in place, then a recycled one, and creates a new one only when there
    // is neither.
    eng::TableViewCell* cell = table ? table->cellAtIndex(idx) : nullptr;
    if (!cell && table) cell = table->dequeueCell();
    if (!cell) cell = eng::TableViewCell::create();
    cell->setContentSize(tableCellSizeForIndex(table, idx));
    eng::Node* layout = layout_.get();
    if (layout && layout->getParent() != cell) {
        eng::Ref<eng::Node> keep(layout);  // its old cell may be its only other owner
        // Passing false keeps the layout's running actions, so the decorations are not cut off by
        // the move to another cell.
        layout->removeFromParent(false);
        cell->addChild(layout);
    }
    return cell;
}

void StreetMediator::tableCellTouchBegan(eng::TableView*, eng::TableViewCell*, eng::Touch*) {
    ENG_DEBUG("StreetMediator", "582");
}

void StreetMediator::scrollOnTouchBegin(eng::TableView*, eng::TableViewCell*, eng::Touch*) {
    ENG_DEBUG("StreetMediator", "569");
}

void StreetMediator::tableCellTouched(eng::TableView*, eng::TableViewCell*, eng::Touch* touch) {
    // Choosing a house starts a change of room, which may release the street; this reference keeps
    // it alive until the method returns.
    eng::Ref<StreetMediator> keep(this);
    if (!touch || !acceptTouch(touch)) return;
    for (const eng::Ref<eng::Node>& part : layout_->getChildren()) {
        if (part->getName().find(kTapAreaMark) == std::string::npos) continue;
        if (!GameOther::getIsClickNode(part.get(), touch->getLocation(), false)) continue;
        setClickTargetNode(part.get());
        // The loop goes on after a hit, but once a room is chosen houseChoice stops at
        // touchEnabled_, so overlapping areas cannot start two loads.
        houseChoice();
    }
    setClickTargetNode(nullptr);
    // A tap that chose a room is not the HUD's as well.
    if (touchEnabled_) passToMenu(touch, true);
}

// ---- touches -------------------------------------------------------------------------

void StreetMediator::passToMenu(eng::Touch* touch, bool closeOnly) {
    if (MenuLayer* menu = hud()) menu->menuButton(touch, closeOnly, true, true);
}

bool StreetMediator::acceptTouch(eng::Touch* touch) {
    if (!touchEnabled_) return false;
    MenuLayer* menu = hud();
    GameScene* host = GameScene::gameScene.get();
    // The HUD is asked before the reveal is checked, so its buttons work during a reveal. A touch
    // it takes goes no further and leaves the drift running.
    if (menu && host && menu->menuButton(touch, false, host->menuFlagA, host->menuFlagB)) return false;
    if (revealing_) return false;
    // Reached only by a touch the street accepts, so this is also where a tap ends the drift.
    setIsAutoStreet(true);
    return true;
}

eng::Node* StreetMediator::houseAreaAt(eng::Touch* touch) const {
    // Where areas overlap, the first in child order wins. The layout must exist; onTouchBegan
    // checks that before calling.
    for (const eng::Ref<eng::Node>& part : layout_->getChildren())
        if (part->getName().find(kTapAreaMark) != std::string::npos &&
            GameOther::getIsClickNode(part.get(), touch->getLocation(), false))
            return part.get();
    return nullptr;
}

bool StreetMediator::onTouchBegan(eng::Touch* touch, eng::Event*) {
    if (!touch || !layout_ || !acceptTouch(touch)) return false;
    ownTouchMoved_ = false;
    ownTouchStart_ = touch->getLocation();
    if (eng::Node* area = houseAreaAt(touch)) {
        setClickTargetNode(area);
        // Claimed, so the end of this touch comes back to onTouchEnded with the house as its
        // target.
        return true;
    }
    setClickTargetNode(nullptr);
    passToMenu(touch, true);
    // Not claimed: a touch beside the houses is left to the table view and the room host.
    return false;
}

void StreetMediator::onTouchMoved(eng::Touch* touch, eng::Event*) {
    // Stays set until the next touch begins, so a drag that returns to its starting point still
    // counts as a drag.
    if (touch && touch->getLocation().distance(ownTouchStart_) > eng::ScrollView::kMoveThreshold) ownTouchMoved_ = true;
}

void StreetMediator::onTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::Ref<StreetMediator> keep(this);
    // Only a tap that stayed on its house enters it; a drag or a slip off the
    // house only leaves the position saved.
    eng::Node* target = getClickTargetNode();
    if (ownTouchMoved_ || !touch || !target || !GameOther::getIsClickNode(target, touch->getLocation(), false))
        setClickTargetNode(nullptr);
    // Called even without a target, because houseChoice saves the scroll position before it looks
    // at one.
    houseChoice();
    setClickTargetNode(nullptr);
}

void StreetMediator::onTouchCancelled(eng::Touch* touch, eng::Event* event) {
    setClickTargetNode(nullptr);
    saveScrollPosition();
    GameMediator::onTouchCancelled(touch, event);
}

// ---- house choice ----------------------------------------------------------------------

void StreetMediator::houseChoice() {
    // Comes before the checks, so a drag or a tap on a closed house saves the position too.
    saveScrollPosition();
    eng::Node* target = getClickTargetNode();
    if (!target || !touchEnabled_) return;
    int destination = 0;
    for (int k = 1; k <= 3; ++k) {
        if (target != getHouseArea(k)) continue;
        if (neighbourState(k) == kNeighbourOpen) {
            GameSoundManager::getInstance()->playEffect("UIIn.mp3");
            const int r = GamePlatform::randomInt(0, 99);
            const StreetBand band = streetBandOf(r, GameData::getInstance()->getYoushanduCount());
            // With affection 50, a draw of 40 on house 3 falls in the middle band and gives 9.
            destination = streetHouseOf(k, band);
            // Done only on the way into house 11, and before its loading starts.
            if (k == 1 && band == StreetBand::Middle) UI_qiuqian::girlIndex = -1;
        } else if (k != 1) {
            // Only houses 2 and 3 raise the affection alert; a tap on house 1 while it is closed
            // does nothing.
            if (MenuLayer* menu = hud()) menu->youshanduAlertShowOrHide(true);
        }
    }
    // Still 0 when the target is none of the three houses or its house is closed; the street then
    // stays open to taps.
    if (destination == 0) return;
    // Shuts both touch routes before loading starts, and tells tableCellTouched not to pass the
    // same tap on to the HUD.
    touchEnabled_ = false;
    if (MenuLayer* menu = hud()) menu->setButtonShow(false);
    UpdateLayer::setLoading(destination, 0);
}
