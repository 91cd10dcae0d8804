/*
 * Runs a puzzle in two phases: loose pieces are dragged onto a stone, and later the stone is spun
 * by swiping. A touch hands the piece under it to the base class's drag; the drop callbacks blink
 * a hand over the goal and call placePiece, whose flying copy ends in placementStep, where the
 * last landing starts the closing dialogue. rotationStart opens the second phase by setting
 * spinEnabled, on which the touch methods branch. There spin carries the speed of the last swipe
 * into coastStep, and guideRuns limits how often the swipe hint repeats.
 */
#include "neighborhood/UI_pintu.h"

#include <cmath>
#include <cstdio>

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/particles/particle_system.h"
#include "engine/render/loading_bar.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"

eng::WeakRef<UI_pintu> UI_pintu::pintuInstance;

namespace {

constexpr const char* kStoneName = "shitou";
constexpr const char* kScatterName = "luanshitou";
constexpr const char* kAreasName = "pengchudian";
constexpr const char* kOutlinesName = "xuxian";
constexpr const char* kHandName = "xiaoshou_wanju_lin3";
constexpr const char* kBarName = "LoadingBar";
constexpr const char* kPartFormat = "shitou%d_wanju_lin3";
constexpr const char* kCarvingFormat = "_shitou%d_wanju_lin3";
constexpr const char* kPiecePrefix = "shitou";

constexpr const char* kTrailFile = "huahen.plist";
constexpr const char* kCircleFile = "circle.plist";
constexpr const char* kPlacedSound = "tiedongxi.mp3";

constexpr const char* kCoastKey = "UI_pintu.coast";
constexpr const char* kHintKey = "UI_pintu.hint";
constexpr int kHintRestartTag = 7301;

constexpr float kFade = 0.5f;
constexpr float kBurstGap = 0.2f;     // the second and third rings
constexpr float kHintPause = 1.0f;    // between two fills
constexpr float kHintStepPercent = 5;
constexpr float kHintStepDown = 10;   // points the hand moves per step
constexpr float kSwipeDegrees = 0.25f;  // per point of (dx + dy)
constexpr double kCoastDegrees = 0.1;   // per unit of spin per frame
constexpr float kDropMargin = 30;       // times the small window scale
const eng::Vec2 kSparkleAt{384, 512};

// Children named with a leading underscore cannot be picked up.
bool isShadowName(const std::string& name) { return !name.empty() && name[0] == '_'; }

}  // namespace

UI_pintu* UI_pintu::create() {
    auto* layer = new UI_pintu();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Returns the piece number from 1 to kPieceCount, or 0 for any other name. The prefix has six
// letters, so the digit sits at index 6: "shitou3_wanju_lin3" gives 3, while "_shitou3_wanju_lin3"
// fails the prefix test. Only one digit is read, so piece numbers must stay below 10.
int UI_pintu::pieceNumber(const std::string& name) {
    if (name.rfind(kPiecePrefix, 0) != 0 || name.size() < 7) return 0;
    int k = name[6] - '0';
    return k >= 1 && k <= kPieceCount ? k : 0;
}

// ---- stage -----------------------------------------------------------------------

void UI_pintu::onEnter() {
    pintuInstance = this;
    onRun();
    ButtonMediator::onEnter();
}

void UI_pintu::onExit() {
    circle = nullptr;
    if (pintuInstance.get() == this) pintuInstance = nullptr;
    ButtonMediator::onExit();
}

void UI_pintu::onRun() {
    spinEnabled = false;
    // When the effect cannot be created trail stays unset, and its users test for null.
    if (eng::ParticleSystem* t = eng::ParticleSystem::create(kTrailFile)) {
        addChild(t);
        t->setScale(GameOther::getWindowSmallScale());
        t->setVisible(false);
        trail = t;
    }
    stone = layoutChild(kStoneName);
    bar = layoutChild(kBarName);
    hand = layoutChild(kHandName);
    UI_duihua::createDuihuaNode(this, kOpeningScript);
}

// ---- lookups ---------------------------------------------------------------------

eng::Node* UI_pintu::layoutChild(const char* name) const {
    eng::Node* layout = const_cast<UI_pintu*>(this)->getReaderUINode();
    if (!layout) return nullptr;
    return GameReaderManager::findRoomNode(layout, name, "stone puzzle");
}

// Index counts from 0 while pieces count from 1, so callers pass k - 1, and the group's children
// must stand in piece order.
eng::Node* UI_pintu::groupChild(const char* group, int index) const {
    eng::Node* g = layoutChild(group);
    if (!g) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= g->getChildrenCount()) {
        ENG_WARN("UI_pintu", "\"%s\" has no child %d (it has %zu)", group, index, g->getChildrenCount());
        return nullptr;
    }
    return g->getChildren()[static_cast<size_t>(index)].get();
}

eng::Node* UI_pintu::stonePart(const char* format, int piece) const {
    eng::Node* s = stone.get();
    if (!s) return nullptr;
    char name[48];
    std::snprintf(name, sizeof name, format, piece);
    return GameReaderManager::findRoomNode(s, name, "stone puzzle");
}

eng::LoadingBar* UI_pintu::getBar() const { return dynamic_cast<eng::LoadingBar*>(bar.get()); }

eng::ParticleSystem* UI_pintu::getTrail() const { return static_cast<eng::ParticleSystem*>(trail.get()); }

bool UI_pintu::isCoasting() const { return isScheduled(kCoastKey); }

bool UI_pintu::isHintRunning() const {
    // Between two fills no timer is scheduled; only the tagged wait from hintRestart shows that
    // the hint goes on.
    return isScheduled(kHintKey) || getActionByTag(kHintRestartTag) != nullptr;
}

// ---- touches ---------------------------------------------------------------------

bool UI_pintu::onTouchBeganVirtual(eng::Touch* touch) {
    touchTaken_ = true;
    const eng::Vec2 p = touch->getLocation();
    // The last hit in child order wins; only it is lifted (lifting each hit
    // one would hide the others for good).
    eng::Node* picked = nullptr;
    if (eng::Node* scatter = layoutChild(kScatterName)) {
        for (const eng::Ref<eng::Node>& piece : scatter->getChildren())
            if (!isShadowName(piece->getName()) && GameOther::getIsClickNode(piece.get(), p, false)) picked = piece.get();
    }
    if (picked) setTouchNode(touch, picked);

    // Also stops a coast: its next step finds 0 and unschedules itself.
    spin = 0;
    lastTouch = p;
    if (spinEnabled) {
        // Makes the hint finish soon: the fill under way, or the next one after a pause, raises
        // the count to 4 and hintStep then fades it out.
        guideRuns = 3;
        if (eng::ParticleSystem* t = getTrail()) {
            t->setVisible(true);
            t->resetSystem();
            t->setPosition(toLocal(p));
        }
        // Three rings start at 0, 0.2 and 0.4 s. While circle is still set, further touches add
        // none.
        if (!circle) {
            circleBurst();
            eng::WeakRef<UI_pintu> self(this);
            auto again = [self] {
                if (UI_pintu* room = self.get()) room->circleBurst();
            };
            runAction(eng::Sequence::create(eng::DelayTime::create(kBurstGap), eng::CallFunc::create(again),
                                            eng::DelayTime::create(kBurstGap), eng::CallFunc::create(again)));
        }
    }
    return true;
}

void UI_pintu::onTouchMovedVirtual(eng::Touch* touch) {
    if (!touchTaken_) return;
    const eng::Vec2 p = touch->getLocation();
    if (eng::ParticleSystem* t = getTrail()) t->setPosition(toLocal(p));
    if (!spinEnabled) return;
    const float d = p.distance(lastTouch);
    // Positive for a swipe to the left or down. From (100, 100) to (90, 96), c is 10 + 4 = 14 and
    // turns the stone by 3.5 degrees; the distance is about 10.8, so spin becomes 10.
    const float c = (lastTouch.x - p.x) + (lastTouch.y - p.y);
    // Holds the length of the latest move only, cut to whole points, so the coast depends on how
    // fast the finger was at the end and not on the whole swipe.
    spin = static_cast<int>(d);
    if (c < 0) spin = -spin;
    lastTouch = p;
    if (eng::Node* s = stone.get()) s->setRotation(s->getRotation() + c * kSwipeDegrees);
}

void UI_pintu::onTouchEndedVirtual(eng::Touch*) {
    if (!touchTaken_) return;
    touchTaken_ = false;
    if (!spinEnabled) return;
    if (eng::ParticleSystem* t = getTrail()) t->stopSystem();
    if (std::abs(spin) >= kCoastMinSpin) coastStep();
}

void UI_pintu::onTouchCancelled(eng::Touch* touch, eng::Event* event) {
    // No coast: the swipe did not end on the screen.
    if (touchTaken_ && spinEnabled) {
        if (eng::ParticleSystem* t = getTrail()) t->stopSystem();
    }
    // Cleared before the base class runs, so an onTouchEndedVirtual called from there would return
    // at once and start no coast.
    touchTaken_ = false;
    ButtonMediator::onTouchCancelled(touch, event);
}

// ---- dragging a piece ------------------------------------------------------------

void UI_pintu::onVirtualDropBegin(eng::Touch*) {
    eng::Node* piece = getDropTargetNode();
    int k = piece ? pieceNumber(piece->getName()) : 0;
    if (k == 0) return;
    eng::Node* h = hand.get();
    eng::Node* outline = groupChild(kOutlinesName, k - 1);
    if (!h || !outline || !outline->getParent() || !h->getParent()) return;
    h->stopAllActions();  // a hint still running from the last piece
    // Hand and outline may have different parents, so the position goes through world space.
    h->setPosition(h->getParent()->convertToNodeSpace(outline->getParent()->convertToWorldSpace(outline->getPosition())));
    h->setOpacity(0);
    h->setVisible(true);
    // Two blinks of 0.5 s in and 0.5 s out take 2 s in all.
    h->runAction(eng::Repeat::create(eng::Sequence::create(eng::FadeIn::create(kFade), eng::FadeOut::create(kFade)), 2));
}

void UI_pintu::onVirtualDropMove(eng::Touch* touch) {
    eng::Node* piece = getDropTargetNode();
    eng::Sprite* icon = getDropIcon();
    int k = piece ? pieceNumber(piece->getName()) : 0;
    if (k == 0 || !icon) return;
    eng::Node* area = groupChild(kAreasName, k - 1);
    if (!area) return;
    const eng::Vec2 p = touch->getLocation();
    // Tests a point above the finger, higher by the piece's height at the icon's scale: 100 points
    // at 0.8 means 80 points up.
    const eng::Vec2 testPoint(p.x, p.y + piece->getContentSize().height * icon->getScaleY());
    const int margin = static_cast<int>(GameOther::getWindowSmallScale() * kDropMargin);
    // The piece is placed as soon as the point enters the area, without waiting for the finger to
    // lift. The margin widens the goal and is cut to whole points: a scale of 0.75 gives 22.
    if (GameOther::getIsClickRectNode(area, testPoint, margin, false)) placePiece(k, testPoint);
}

void UI_pintu::onVirtualDropEnd(eng::Touch*) {
    if (eng::Node* h = hand.get()) {
        h->stopAllActions();
        h->setVisible(false);
    }
}

void UI_pintu::placePiece(int k, const eng::Vec2& testPoint) {
    // Counts pieces set down, while landed_ counts those whose flight has ended; the two differ
    // while a copy is in the air.
    ++placed;
    GameSoundManager::getInstance()->playEffect(kPlacedSound);
    eng::Sprite* flyer = GameOther::cloneSprite(getDropIcon());
    if (flyer) {
        addChild(flyer);
        flyer->setAnchorPoint({0.5f, 0.5f});
        flyer->setPosition(toLocal(testPoint));
        // The fallback target is the flyer's own place: if the stone has no such part, the copy
        // turns on the spot and its landing still counts.
        eng::Vec2 to = flyer->getPosition();
        if (eng::Node* part = stonePart(kPartFormat, k); part && part->getParent())
            to = toLocal(part->getParent()->convertToWorldSpace(part->getPosition()));
        eng::WeakRef<UI_pintu> self(this);
        flyer->runAction(eng::Sequence::create(
            eng::Spawn::create(eng::MoveTo::create(kPieceFlight, to), eng::RotateBy::create(kPieceFlight, 720)),
            eng::CallFunc::create([self, k] {
                if (UI_pintu* room = self.get()) room->placementStep(k);
            }),
            eng::RemoveSelf::create()));
    } else {
        // With no copy to fly, the step runs at once so that the count can still reach the last
        // piece.
        placementStep(k);
    }
    // Comes last because the code above still reads the drag's icon.
    onEndCallBackManural();
}

void UI_pintu::placementStep(int k) {
    for (const char* format : {kPartFormat, kCarvingFormat})
        if (eng::Node* n = stonePart(format, k)) n->setVisible(true);
    // Counting landings rather than placements holds the closing dialogue back until the last copy
    // has arrived. The test is for equality, so it passes once.
    if (++landed_ != kPieceCount) return;
    if (eng::Node* outlines = layoutChild(kOutlinesName)) outlines->runAction(eng::FadeOut::create(kFade));
    UI_duihua::createDuihuaNode(this, kClosingScript);
    if (eng::Node* layout = getReaderUINode()) yanhuaParticleEffect(layout, kSparkleAt, 1.0f);
}

// ---- spinning --------------------------------------------------------------------

void UI_pintu::rotationStart() {
    spinEnabled = true;
    guide();
}

void UI_pintu::circleBurst() {
    eng::Node* layout = getReaderUINode();
    eng::Node* s = stone.get();
    if (!layout || !s) return;
    eng::ParticleSystem* burst = eng::ParticleSystem::create(kCircleFile);
    if (!burst) return;
    burst->setAutoRemoveOnFinish(true);
    addChild(burst);
    // The burst is a child of the room, not of the layout, so it takes over the layout's scale
    // here and its position through world space below.
    burst->setScale(layout->getScaleX(), layout->getScaleY());
    burst->setPosition(toLocal(layout->convertToWorldSpace(s->getPosition())));
    circle = burst;
}

// Turns the stone a little less on each call until spin runs out. From spin 10 the calls use 9, 8
// and so on down to 1, adding 0.9 + 0.8 + ... + 0.1 = 4.5 degrees; the tenth call reaches 0 and
// stops the timer. The first call comes straight from the touch's end, and it schedules the later
// ones, one per frame.
void UI_pintu::coastStep() {
    if (spin > 0) --spin;
    else if (spin < 0) ++spin;
    if (spin == 0) {
        unschedule(kCoastKey);
        return;
    }
    if (eng::Node* s = stone.get()) s->setRotation(static_cast<float>(s->getRotation() + spin * kCoastDegrees));
    if (!isScheduled(kCoastKey)) schedule([this](float) { coastStep(); }, 0, kCoastKey);
}

// ---- swipe hint ------------------------------------------------------------------

void UI_pintu::guide() {
    eng::LoadingBar* b = getBar();
    if (!b) return;
    b->setVisible(true);
    if (eng::Node* h = hand.get()) {
        // The last piece's blink may have left it transparent.
        h->stopAllActions();
        h->setOpacity(255);
        h->setVisible(true);
        // Kept before hintStep starts moving the hand, so that hintRestart can put it back for the
        // next fill.
        handStart = h->getPosition();
    }
    unschedule(kHintKey);
    schedule([this](float) { hintStep(); }, 0, kHintKey);
}

// Advances the hint by one frame. A fill from 0 takes 20 steps of 5 percent, in which the hand
// travels 200 points down; the 21st call sees 100 and ends the fill.
void UI_pintu::hintStep() {
    eng::LoadingBar* b = getBar();
    if (!b) {
        unschedule(kHintKey);
        return;
    }
    eng::Node* h = hand.get();
    const float percent = b->getPercent();
    // A count already past 3 breaks off a fill that has begun.
    if (guideRuns > 3 && percent != 0) {
        unschedule(kHintKey);
        hintFadeOut();
        return;
    }
    if (percent >= 100) {
        unschedule(kHintKey);
        ++guideRuns;
        // The count includes the fill just finished: up to 3 the hint starts again, and at 4 it
        // fades for good.
        if (guideRuns <= 3) {
            hintRestart();
        } else {
            hintFadeOut();
        }
        return;
    }
    b->setVisible(true);
    b->setPercent(percent + kHintStepPercent);
    if (h) {
        h->setVisible(true);
        h->setPositionY(h->getPositionY() - kHintStepDown);
    }
}

void UI_pintu::hintFadeOut() {
    if (eng::Node* b = bar.get()) b->runAction(eng::FadeOut::create(kFade));
    if (eng::Node* h = hand.get()) h->runAction(eng::FadeOut::create(kFade));
}

void UI_pintu::hintRestart() {
    if (eng::Node* b = bar.get()) b->runAction(eng::FadeOut::create(kFade));
    if (eng::Node* h = hand.get()) h->runAction(eng::FadeOut::create(kFade));
    eng::WeakRef<UI_pintu> self(this);
    // Runs once the fade is over. Opacity must return to 255 here because hintStep only makes the
    // nodes visible again, and a bar left at 100 percent would end the next fill on its first
    // step.
    auto reset = [self] {
        UI_pintu* room = self.get();
        if (!room) return;
        if (eng::Node* h = room->hand.get()) {
            h->stopAllActions();
            h->setPosition(room->handStart);
            h->setVisible(false);
            h->setOpacity(255);
        }
        if (eng::LoadingBar* b = room->getBar()) {
            b->stopAllActions();
            b->setVisible(false);
            b->setOpacity(255);
            b->setPercent(0);
        }
    };
    auto again = [self] {
        if (UI_pintu* room = self.get()) room->schedule([room](float) { room->hintStep(); }, 0, kHintKey);
    };
    // The next fill starts 0.5 + 1.0 = 1.5 s after the last one ended, with both nodes hidden
    // during the final second.
    eng::Action* wait = runAction(eng::Sequence::create(eng::DelayTime::create(kFade), eng::CallFunc::create(reset),
                                                        eng::DelayTime::create(kHintPause), eng::CallFunc::create(again)));
    // The tag is what lets isHintRunning see this wait.
    if (wait) wait->setTag(kHintRestartTag);
}
