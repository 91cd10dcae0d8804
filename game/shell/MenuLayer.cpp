/*
 * Draws the HUD over the rooms and answers its touches: the folding item column, the two arrows
 * and the affection meter with its alert. The first menuButton() call, made with a null touch
 * after initData(), builds the pictures; later calls test a touch against them and return whether
 * it was used up. Arrows end in UpdateLayer::setLoading(), directly or through the room's closing
 * dialogue. The HUD outlives a house switch, so refreshForHouse() must run for each new house to
 * set the arrows and clear backPressed, which blocks most touches after an arrow press.
 */
#include "shell/MenuLayer.h"

#include <algorithm>
#include <cstdio>

#include "bridge/PrintScreen.h"
#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/scene/director.h"
#include "framework/GameOther.h"
#include "framework/GameReaderManager.h"
#include "framework/GameSoundManager.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"
#include "shell/RoomHooks.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"

namespace {

constexpr const char* kClick = "buttonup.mp3";
constexpr const char* kHomeMusic = "zidov_home.mp3";
// The column's and the meter's slides: folding stops only these, so a press
// squeeze running on an item or on the meter plays out.
constexpr int kColumnMotionTag = 4701;

eng::Action* columnMotion(eng::Action* slide) {
    slide->setTag(kColumnMotionTag);
    return slide;
}

// The rooms whose next arrow is the neighbours' picture.
bool usesNeighbourArrow(int house) {
    switch (house) {
        case 6: case 7: case 9: case 10: case 11: case 12: case 13: case 14: case 17: return true;
        default: return false;
    }
}
const char* nextArrowPicture(int house) { return usesNeighbourArrow(house) ? "anniu11.png" : "anniu13.png"; }

// Where the next arrow leads when the room does not leave by a dialogue.
struct ArrowStep {
    int from;
    int to;
};
constexpr ArrowStep kNextSteps[] = {{16, 15}, {15, 4}};
// Only the home chain has steps back. In house 1 both arrows lead home through
// walkHomeFromStreet(), so it needs no entry.
constexpr ArrowStep kPrevSteps[] = {{15, 16}, {4, 15}, {3, 4}, {5, 3}};

int stepOf(const ArrowStep* steps, size_t count, int from) {
    for (size_t i = 0; i < count; ++i)
        if (steps[i].from == from) return steps[i].to;
    // 0 means no step, which works because no entry leads to a house 0.
    return 0;
}

// Null when there is no host, no activity or an activity without these hooks, so callers have to
// check.
RoomHooks* roomHooks() {
    GameScene* host = GameScene::gameScene.get();
    return host ? dynamic_cast<RoomHooks*>(host->getActivity()) : nullptr;
}

bool hits(eng::Node* node, const eng::Vec2& p) { return node && GameOther::getIsClickNode(node, p, false); }

std::string digitPicture(int digit) {
    char name[32];
    // The pictures count from 1: digit 0 uses shuzi1 and digit 9 uses shuzi10.
    std::snprintf(name, sizeof name, "shuzi%d_youshandu.png", digit + 1);
    return name;
}

}  // namespace

// The new layer has no pictures yet. The caller has to run initData() and then menuButton() with a
// null touch.
MenuLayer* MenuLayer::create() {
    auto* layer = new MenuLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void MenuLayer::initData() {
    winSize = GamePlatform::getWinSize();
    // An empty menuToggle is what makes the next menuButton() call with a null touch build the
    // HUD, and build() needs the window size read above.
    replayItem = soundItem = photoItem = spareItem = homeItem = closeToggle = nullptr;
    nextButton = prevButton = menuToggle = nullptr;
    alertNode = meterNode = nullptr;
    backPressed = false;
    ENG_DEBUG("MenuLayer", "MenuLayer 47 false");
}

float MenuLayer::smallScale() const { return GameOther::getWindowSmallScale(); }

// The first child of the meter's layout gives the meter its width and its touch area. Null when
// the layout is absent or has no children.
eng::Node* MenuLayer::meterFirstChild() const {
    eng::Node* meter = meterNode.get();
    if (!meter || meter->getChildren().empty()) return nullptr;
    return meter->getChildren().front().get();
}

// ---- building ----------------------------------------------------------------------

void MenuLayer::build(bool withPrev, bool withNext) {
    const float s = smallScale();
    const float W = winSize.width;
    const float H = winSize.height;

    eng::Node* alert = GameReaderManager::getNodeReaderFile("youshandu.csb", "center", 0);
    // Scale 0 lets the first showing grow from nothing, and hidden keeps menuButton() from taking
    // the alert for an open one.
    alert->setScale(0);
    alert->setVisible(false);
    addChild(alert);
    alertNode = alert;

    eng::Sprite* toggle = eng::Sprite::create("anniu3.png");
    toggle->setScale(s);
    const eng::Size ts = toggle->getContentSize();
    // Places the toggle's top edge 10/1024 of the height below the top: with H 1024, a picture 80
    // high and scale 1, the centre is at 974. The other top-row pictures share this y.
    const float toggleY = H - ts.height * 0.5f * s - H * 10.0f / 1024.0f;
    toggle->setPosition(ts.width * 0.5f * s + 10, toggleY);
    addChild(toggle);
    menuToggle = toggle;

    eng::Sprite* close = eng::Sprite::create("anniu4.png");
    close->setScale(s);
    close->setPosition(close->getContentSize().width * 0.5f * s + 10, toggleY);
    close->setVisible(false);
    addChild(close);
    closeToggle = close;

    eng::Node* meter = GameReaderManager::getNodeReaderFile("youshanduMenu.csb", "center", 0);
    meter->setScale(toggle->getScaleX(), toggle->getScaleY());
    addChild(meter);
    meterNode = meter;
    eng::Node* bar = meterFirstChild();
    float barWidth = bar ? bar->getContentSize().width : 0;
    // Leaves a scaled gap of 10 between toggle and bar. At scale 1, a toggle 80 wide at x 50 and a
    // bar 200 wide give 50 + 40 + 110 = 200. Stored because every later slide of the meter is
    // measured from it.
    meterHome = {toggle->getPositionX() + ts.width * 0.5f * toggle->getScaleX() + (barWidth * 0.5f + 10) * meter->getScaleX(),
                 toggleY};
    meter->setPosition(meterHome);
    // Taken before setYoushandu() can put a digit here; it is the picture that the place returns
    // to when there are no hundreds.
    if (auto* hundreds = dynamic_cast<eng::Sprite*>(meter->getChildByName("baiwei"))) blankHundreds_ = hundreds->getSpriteFrame();
    setYoushandu();

    if (withNext) {
        eng::Sprite* next = eng::Sprite::create(nextArrowPicture(GameScene::_houseIndex));
        next->setScale(s);
        next->setPosition(W - next->getContentSize().width * 0.5f * s - 10 * s, toggleY);
        addChild(next);
        nextButton = next;
        startArrowPulse(next);
    }
    if (withPrev) {
        eng::Sprite* prev = eng::Sprite::create("anniu13.png");
        prev->setFlippedX(true);
        prev->setScale(s);
        float w = prev->getContentSize().width;
        eng::Sprite* next = nextButton.get();
        // The next arrow is built first because this x depends on it. With W 768, both pictures 80
        // wide and scale 1, next stands at 718 and prev at 628, which leaves a gap of 10; without
        // a next arrow prev moves to 708.
        float x = next ? W - w * 1.5f * s - 20 * next->getScale() : W - w * 0.5f * s - 20 * s;
        prev->setPosition(x, toggleY);
        addChild(prev);
        prevButton = prev;
        startArrowPulse(prev);
    }
}

void MenuLayer::startArrowPulse(eng::Sprite* button) {
    // Swells to 1.2 times the scale and back in 0.4 s, twice, then rests for 5 s, for as long as
    // the button lives. The scale is read once, so it must be set before this call.
    const float s = button->getScale();
    auto* beat = eng::Sequence::create(eng::EaseBackOut::create(eng::ScaleTo::create(0.2f, 1.2f * s)),
                                       eng::EaseBackOut::create(eng::ScaleTo::create(0.2f, s)));
    button->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::Repeat::create(beat, 2), eng::DelayTime::create(5.0f))));
}

void MenuLayer::refreshForHouse(int house) {
    eng::Sprite* next = nextButton.get();
    eng::Sprite* prev = prevButton.get();
    // The same sprites serve every house, so the flip that house 1 gave the next arrow has to be
    // undone first.
    if (next) next->setFlippedX(false);
    if (prev) prev->setFlippedX(true);
    // Brings back a HUD that walkHomeFromStreet() hid. Clearing backPressed then ends the block
    // set by the arrow press that led here.
    setButtonShow(true);
    backPressed = false;
    if (next) {
        next->setVisible(house != 16);
        if (house == 1) next->setFlippedX(true);  // it points back home
        next->setTexture(nextArrowPicture(house));
    }
    if (prev) prev->setVisible(house == 3 || house == 4 || house == 5);
}

void MenuLayer::setButtonShow(bool show) { setVisible(show); }

// ---- touches ------------------------------------------------------------------------

bool MenuLayer::menuButton(eng::Touch* touch, bool closeOnly, bool withPrev, bool withNext) {
    // The banner's offset: also for a HUD built after the banner came (the
    // banner callback only moves a HUD that exists).
    setPositionY(GameScene::menuOffY);
    // Only the first call without a touch builds. With the HUD built, a null touch runs on as a
    // touch at (0, 0).
    if (!touch && !menuToggle) {
        build(withPrev, withNext);
        return false;
    }
    eng::Ref<MenuLayer> keep(this);  // an item may replace the whole scene

    eng::Node* alert = alertNode.get();
    // While the alert stands open and still, a touch anywhere only closes it. During its opening
    // or closing the touch goes on to the tests below.
    if (alert && alert->getNumberOfRunningActions() == 0 && alert->isVisible()) {
        youshanduAlertShowOrHide(false);
        return true;
    }
    // After an arrow press the HUD lets touches pass unused until the next house is built, unless
    // the home item is out and has finished moving.
    if (backPressed) {
        eng::Sprite* home = homeItem.get();
        if (!home || home->getNumberOfRunningActions() > 0) return false;
    }
    // With menu touches turned off the touch still counts as used, so the caller sees true
    // although nothing happens.
    if (touch && !GameOther::isMenuTouch) return true;
    const eng::Vec2 p = touch ? touch->getLocation() : eng::Vec2();

    // With closeOnly an open column folds without click or squeeze, wherever the touch landed.
    if (closeOnly && isUnfolded()) {
        fold(false);
        return true;
    }
    if (isUnfolded()) {
        eng::Node* items[] = {homeItem.get(),   soundItem.get(),  replayItem.get(), photoItem.get(),
                              spareItem.get(),  nextButton.get(), prevButton.get(), meterFirstChild()};
        // The first hit wins, and empty fields never match. Arrows and meter are in this list too,
        // so that using them while the column is out also folds it.
        for (eng::Node* item : items) {
            if (hits(item, p)) return handleItem(item);
        }
    }
    if (hits(menuToggle.get(), p) || hits(closeToggle.get(), p)) {
        if (isUnfolded())
            fold(true);
        else
            unfold();
        return true;
    }
    if (hits(nextButton.get(), p)) {
        backMenuFunc(nextButton.get());
        return true;
    }
    if (hits(prevButton.get(), p)) {
        _backMenuFunc(prevButton.get());
        return true;
    }
    // Reached by the meter when the column is folded. The bar is what gets tested, but the squeeze
    // runs on the whole meter.
    if (eng::Node* bar = meterFirstChild(); hits(bar, p)) {
        if (eng::Node* meter = meterNode.get()) GameOther::anniuEffect1(meter);
        youshanduAlertShowOrHide(true);
        return true;
    }
    return false;
}

bool MenuLayer::handleItem(eng::Node* hit) {
    GameOther::anniuEffect1(hit);
    GameSoundManager* sound = GameSoundManager::getInstance();
    if (hit == homeItem.get()) {
        GameOther::clearEffect();
        sound->playEffect(kClick);
        // The whole scene goes, so this branch returns without folding the column.
        eng::Director::getInstance()->replaceScene(StartScene::createScene(true));
        sound->stopAllEffect();
        return true;
    }
    if (hit == soundItem.get()) {
        sound->playEffect(kClick);
        toggleSound();
    } else if (hit == replayItem.get()) {
        replayHouse();
    } else if (hit == photoItem.get()) {
        PrintScreen::open();
    } else if (hit == spareItem.get()) {
        sound->playEffect(kClick);
    } else if (hit == nextButton.get()) {
        backMenuFunc(nextButton.get());
    } else if (hit == prevButton.get()) {
        _backMenuFunc(prevButton.get());
    } else {
        // The only item left is the meter's first child, so this branch opens the alert.
        if (eng::Node* meter = meterNode.get()) GameOther::anniuEffect1(meter);
        youshanduAlertShowOrHide(true);
    }
    // Folding comes last, so that a sound item just replaced by toggleSound() slides back with the
    // others.
    closeMenu();
    return true;
}

void MenuLayer::toggleSound() {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    const char* picture;
    if (StartScene::isSound) {
        audio->setBackgroundMusicVolume(0);
        audio->setEffectsVolume(0);
        picture = "anniu6.png";
    } else {
        audio->setBackgroundMusicVolume(1.0f);
        audio->setEffectsVolume(1.0f);
        picture = "anniu5.png";
    }
    // Switched before the item is looked up, so the setting changes even when there is no picture
    // to swap.
    StartScene::isSound = !StartScene::isSound;
    eng::Sprite* old = soundItem.get();
    if (!old) return;
    eng::Sprite* item = eng::Sprite::create(picture);
    item->setPosition(old->getPosition());
    item->setScale(smallScale());
    addChild(item, old->getLocalZOrder());
    old->removeFromParent();
    // The field has to follow the new sprite, or fold() would neither move nor remove it.
    soundItem = item;
}

void MenuLayer::replayHouse() {
    GameSoundManager* sound = GameSoundManager::getInstance();
    // The stored state is reset before the reload is requested. listTouchingNode is emptied too,
    // so it cannot point into the room that the reload takes down.
    GameData::getInstance()->initDressupData();
    GameOther::listSpriteFrameMap.clear();
    GameOther::listTouchingNode = nullptr;
    sound->stopAllEffect();
    sound->playEffect(kClick);
    UpdateLayer::setLoading(GameScene::_houseIndex, 0);
    sound->stopAllEffect();
}

void MenuLayer::unfold() {
    eng::Sprite* toggle = menuToggle.get();
    if (!toggle) return;
    int house = GameScene::_houseIndex;
    // Houses 5 and 6 hide their own buttons while the column is out. fold() tests the same two
    // houses to show them again, so the two tests must stay alike.
    if (house == 6 || house == 5) {
        if (RoomHooks* hooks = roomHooks()) hooks->funcButtonHide();
    }
    GameOther::anniuEffect1(toggle);
    GameSoundManager::getInstance()->playEffect(kClick);
    toggle->setVisible(false);
    if (eng::Sprite* close = closeToggle.get()) close->setVisible(true);
    youshanduMoveOutOrIn(true);

    const float s = smallScale();
    const float itemScale = winSize.width / 768.0f;
    const eng::Vec2 at = toggle->getPosition();
    // One step down the column. With a toggle 80 high and scale 1 it is 90, which puts sound at
    // -90, replay at -180, photo at -270 and spare at -360.
    const float d = toggle->getContentSize().height * s + 10;
    struct ItemDef {
        eng::WeakRef<eng::Sprite>* field;
        const char* picture;
        eng::Vec2 offset;
        bool hidden;
    };
    // The spare item is created although it stays hidden: fold() hangs the removal of the whole
    // column on its slide.
    const ItemDef defs[] = {
        {&homeItem, "anniu10.png", {toggle->getContentSize().width * s + 10, 0}, false},
        {&soundItem, StartScene::isSound ? "anniu5.png" : "anniu6.png", {0, -d}, false},
        {&replayItem, "anniu7.png", {0, -2 * d}, false},
        {&photoItem, "anniu8.png", {0, -3 * d}, false},
        {&spareItem, "anniu9.png", {0, -4 * d}, true},
    };
    for (const ItemDef& def : defs) {
        eng::Sprite* item = eng::Sprite::create(def.picture);
        item->setScale(itemScale);
        item->setPosition(at);
        item->setVisible(!def.hidden);
        // Under the toggle, so the column slides out from behind it.
        addChild(item, toggle->getLocalZOrder() - 1);
        item->runAction(columnMotion(eng::EaseBackOut::create(eng::MoveTo::create(0.5f, at + def.offset))));
        *def.field = item;
    }
}

void MenuLayer::fold(bool withFeedback) {
    eng::Sprite* toggle = menuToggle.get();
    if (!toggle) return;
    int house = GameScene::_houseIndex;
    if (house == 6 || house == 5) {
        if (RoomHooks* hooks = roomHooks()) hooks->funcButtonShow();
    }
    if (withFeedback) {
        GameOther::anniuEffect1(toggle);
        GameSoundManager::getInstance()->playEffect(kClick);
    }
    toggle->setVisible(true);
    if (eng::Sprite* close = closeToggle.get()) close->setVisible(false);
    youshanduMoveOutOrIn(false);

    const eng::Vec2 at = toggle->getPosition();
    eng::WeakRef<MenuLayer> self(this);
    eng::WeakRef<eng::Sprite>* fields[] = {&homeItem, &soundItem, &replayItem, &photoItem, &spareItem};
    for (eng::WeakRef<eng::Sprite>* field : fields) {
        eng::Sprite* item = field->get();
        if (!item) continue;
        // Stops the slide that is still running, so two moves do not pull at one item. On a
        // repeated fold this also stops the earlier removal, and the new slide brings its own.
        item->stopAllActionsByTag(kColumnMotionTag);
        if (field != &spareItem) {
            item->runAction(columnMotion(eng::MoveTo::create(0.2f, at)));
            continue;
        }
        // The spare item arrives last (or together): then the column goes.
        item->runAction(columnMotion(eng::Sequence::create(eng::MoveTo::create(0.2f, at), eng::CallFunc::create([self] {
            MenuLayer* menu = self.get();
            if (!menu) return;
            eng::WeakRef<eng::Sprite>* all[] = {&menu->homeItem, &menu->soundItem, &menu->replayItem,
                                                &menu->photoItem, &menu->spareItem};
            // Reads the fields when the slide ends rather than keeping the sprites from its start,
            // so a sound item swapped meanwhile is removed too.
            for (eng::WeakRef<eng::Sprite>* f : all) {
                if (eng::Sprite* s = f->get()) s->removeFromParent();
                *f = nullptr;
            }
        }))));
    }
}

void MenuLayer::closeMenu() {
    // Without this check a fold on a closed column would start the meter's slide and, in houses 5
    // and 6, call funcButtonShow() again.
    if (!isUnfolded()) return;
    fold(false);
}

// ---- arrows -------------------------------------------------------------------------

void MenuLayer::pressArrow(eng::Sprite* button) {
    // Blocks the HUD until refreshForHouse() runs for the next house. Whoever calls this must
    // therefore end in a switch or clear the flag itself.
    backPressed = true;
    // The scale is absolute, not a share of the current one, so repeated presses do not shrink the
    // button further.
    if (button) button->runAction(eng::ScaleTo::create(0.2f, 0.9f * smallScale()));
    GameSoundManager::getInstance()->playEffect(kClick);
}

void MenuLayer::goToHouse(int house) {
    if (GameScene::_houseIndex == 8) eng::Director::getInstance()->purgeCachedData();
    UpdateLayer::setLoading(house, 0);
}

void MenuLayer::walkHomeFromStreet() {
    eng::Director::getInstance()->purgeCachedData();
    setButtonShow(false);
    // House 15 has no music in its row and would keep the street's, so the home music is started
    // here.
    GameSoundManager::getInstance()->playBgSound(kHomeMusic);
    // Set before the switch is requested, so it is in place when house 15 is built.
    if (GameScene* host = GameScene::gameScene.get()) host->isHomeFromStreet = true;
    UpdateLayer::setLoading(15, 0);
}

void MenuLayer::backMenuFunc(eng::Sprite* button) {
    pressArrow(button);
    const int house = GameScene::_houseIndex;
    if (house == 1) {
        walkHomeFromStreet();
        return;
    }
    if (house == 4 || house == 3 || house == 5) {
        // These rooms leave through their closing dialogue, whose
        // continuation switches. Without such a room on stage nothing would
        // ever clear the block, so the HUD stays usable.
        RoomHooks* hooks = roomHooks();
        if (!hooks) {
            ENG_WARN("MenuLayer", "house %d has no room to leave through; arrow ignored", house);
            backPressed = false;
            return;
        }
        if (house == 4) {
            hooks->enterMakeupAndOpenDuihua();
        } else if (house == 3) {
            hooks->decodePrintScreenFace();
            hooks->enterDressupAndOpenDoorAnimation();
        } else {
            hooks->enterShopAndOpenDuihua();
        }
        return;
    }
    // 16 leads to 15 and 15 to 4. A house without a step, such as 8 or 12, gives 0 and goes to the
    // street, house 1.
    int to = stepOf(kNextSteps, std::size(kNextSteps), house);
    goToHouse(to ? to : 1);
}

void MenuLayer::_backMenuFunc(eng::Sprite* button) {
    const int house = GameScene::_houseIndex;
    int to = stepOf(kPrevSteps, std::size(kPrevSteps), house);
    // The arrow only shows in the home rooms; elsewhere a press does nothing
    // (and must not block the HUD).
    if (!to && house != 1) return;
    pressArrow(button);
    if (house == 1) {
        walkHomeFromStreet();
        return;
    }
    UpdateLayer::setLoading(to, 0);
}

// ---- affection meter ----------------------------------------------------------------

void MenuLayer::setYoushandu() {
    eng::Node* meter = meterNode.get();
    if (!meter) return;
    // Only three digit places exist (and pictures for digits 0 to 9).
    const int n = std::clamp(GameData::getInstance()->getYoushanduCount(), 0, kMeterMaxShown);
    const int h = n / 100;
    const int t = (n - 100 * h) / 10;
    const int u = n - 100 * h - 10 * t;
    // A digit of -1 changes only the visibility and leaves the picture alone. A missing place is
    // reported and skipped, and the others are still set.
    auto place = [meter](const char* name, bool shown, int digit) {
        auto* sprite = dynamic_cast<eng::Sprite*>(meter->getChildByName(name));
        if (!sprite) {
            eng::reportMissingAsset(eng::AssetKind::Node, name, "youshanduMenu.csb");
            return;
        }
        sprite->setVisible(shown);
        if (digit >= 0) sprite->setSpriteFrame(digitPicture(digit));
    };
    // Two-digit numbers have their own pair of places: 42 puts 4 in shiwei_0 and 2 in gewei_0 and
    // hides the other three.
    if (h == 0 && t != 0) {
        place("baiwei", false, -1);
        place("gewei", false, -1);
        place("shiwei", false, -1);
        place("gewei_0", true, u);
        place("shiwei_0", true, t);
        return;
    }
    place("shiwei_0", false, -1);
    place("gewei_0", false, -1);
    // One or three digits use the other places. 305 shows 3, 0 and 5 in baiwei, shiwei and gewei;
    // 7 shows a blank baiwei and the 7 in shiwei, the middle place.
    place("baiwei", true, h == 0 ? -1 : h);
    if (h == 0) {
        // An earlier count may have left a digit here, and the call above did not touch the
        // picture, so the blank one is put back.
        auto* hundreds = dynamic_cast<eng::Sprite*>(meter->getChildByName("baiwei"));
        if (hundreds && blankHundreds_) hundreds->setSpriteFrame(blankHundreds_.get());
        place("gewei", false, -1);
        place("shiwei", true, u);
    } else {
        place("gewei", true, u);
        place("shiwei", true, t);
    }
}

void MenuLayer::addYoushandu(bool big, const eng::Vec2& from) {
    GameData* data = GameData::getInstance();
    const int count = data->getYoushanduCount() + (big ? 2 : 1);
    // The count is stored at once and the heart is only for show, so nothing is lost if the HUD
    // goes before it lands.
    data->setYoushanduCount(count);
    // The marks are reached at 25 and 50: 24 plus 2 gives 26 and sets the first. One call sets at
    // most one of them, the first before the second.
    if (count > 24 && data->getIsNeighborOpen2() == 0) {
        data->setIsNeighborOpen2(1);
    } else if (count > 49 && data->getIsNeighborOpen3() == 0) {
        data->setIsNeighborOpen3(1);
    }

    eng::Node* meter = meterNode.get();
    eng::Sprite* heart = eng::Sprite::create("dangeyoushandu_zidov.png");
    // Converted into the HUD's own space, because the layer itself may be shifted by
    // GameScene::menuOffY.
    heart->setPosition(convertToNodeSpace(from));
    heart->setScale(smallScale());
    addChild(heart);
    // Fixed when the heart starts, so it does not follow a meter that slides meanwhile. The digits
    // change only on arrival, 0.9 s later.
    eng::Vec2 target = meter ? meter->getPosition() : meterHome;
    eng::WeakRef<MenuLayer> self(this);
    heart->runAction(eng::Sequence::create(eng::JumpBy::create(0.6f, {0, 0}, 10, 1), eng::MoveTo::create(0.3f, target),
                                           eng::CallFunc::create([self, big] {
                                               if (MenuLayer* menu = self.get()) {
                                                   menu->setYoushandu();
                                                   menu->youshanduAddvalueAction(big);
                                               }
                                           }),
                                           eng::RemoveSelf::create()));
}

void MenuLayer::youshanduAddvalueAction(bool big) {
    eng::Node* meter = meterNode.get();
    if (!meter) return;
    // The label starts this far above the meter and climbs the same distance again while it fades.
    const float rise = 20 * meter->getScale();
    eng::Sprite* label = eng::Sprite::create(big ? "jia2_youshandu.png" : "jia1_youshandu.png");
    label->setPosition(meter->getPosition() + eng::Vec2(0, rise));
    label->setScale(smallScale());
    addChild(label);
    label->runAction(eng::Sequence::create(
        eng::Spawn::create(eng::MoveBy::create(0.5f, {0, rise}), eng::FadeOut::create(0.5f)), eng::RemoveSelf::create()));
}

void MenuLayer::youshanduMoveOutOrIn(bool out) {
    eng::Node* meter = meterNode.get();
    if (!meter) return;
    meter->stopAllActionsByTag(kColumnMotionTag);
    eng::Vec2 to = meterHome;
    if (out) {
        eng::Sprite* toggle = menuToggle.get();
        // From home, not from wherever a fold left it mid-way.
        to.x += (toggle ? toggle->getContentSize().width : 0) * smallScale() + 10;
    }
    meter->runAction(columnMotion(eng::EaseBackOut::create(eng::MoveTo::create(1.0f, to))));
}

void MenuLayer::youshanduAlertShowOrHide(bool show) {
    eng::Node* alert = alertNode.get();
    if (!alert) return;
    if (show) {
        GameSoundManager::getInstance()->playEffect("UIIn.mp3");
        alert->setVisible(true);
        alert->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(0.5f, smallScale())));
    } else {
        // The alert is hidden only after it has shrunk for 0.3 s. Until then it has a running
        // action, which keeps menuButton() from closing it a second time.
        GameSoundManager::getInstance()->playEffect("UIOut.mp3");
        alert->runAction(
            eng::Sequence::create(eng::EaseBackIn::create(eng::ScaleTo::create(0.3f, 0)), eng::Hide::create()));
    }
}
