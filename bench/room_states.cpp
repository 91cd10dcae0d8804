/*
 * Brings a chosen room of the game into a repeatable, busy state and hands back a BusyRoom that
 * keeps it busy. Each start function builds a host on an in-memory store, runs frames until the
 * room is ready, and then acts through touches or direct calls. On success eachFrame, where set,
 * is meant to run once per frame and finish once at the end; on failure just the error text is
 * set. busiestState picks the start function by house number from a table and falls back to the
 * room at rest. The director, the touch dispatcher and the game's static instances are shared, so
 * one room runs at a time.
 */
#include "room_states.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "dialogue/UI_duihua.h"
#include "dressup/DressUpMediator.h"
#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/core/file_utils.h"
#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"
#include "framework/SpineNode.h"
#include "makeover/MakeUpMediator.h"
#include "makeover/MaskMediator.h"
#include "neighborhood/UI_jiapu.h"
#include "neighborhood/UI_pintu.h"
#include "bridge/NativeEntryPoints.h"
#include "neighborhood/StreetMediator.h"
#include "neighborhood/UI_qiaoqiaoban.h"
#include "neighborhood/UI_qiuqian.h"
#include "shell/GameScene.h"
#include "state/GameData.h"
#include "game_bench_support.h"

namespace bench {
namespace {

// Takes effect at the next startHost; a room already running is not resized.
eng::Size gWindow;  // zero: the director's default

// A fresh game state and the room host built in `house`.
GameScene* startHost(int house) {
    eng::FileUtils::setSearchPaths({packDir()});
    // The store is replaced and the game state dropped before the scene exists, so nothing saved
    // or chosen in an earlier room carries over into this one.
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    GameData::discardInstance();
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    // Set after the reset and before createScene, so that the room is built for this size.
    if (gWindow.width > 0) director->setWinSize(gWindow);
    director->runWithScene(GameScene::createScene(house, false));
    // One frame runs before the host is looked up. The result may be null, and callers check it or
    // the room they expect.
    frames(1);
    return GameScene::gameScene.get();
}

// The room of `house` with its opening dialogue taken away, settled.
eng::Node* startRoomWithoutDialogue(int house) {
    GameScene* host = startHost(house);
    eng::Node* room = host ? host->getActivity() : nullptr;
    // Leaves the room free for the touches that the start functions send next; the 30 frames after
    // it let the room settle.
    if (room) room->removeChildByTag(UI_duihua::kTag);
    frames(30);
    return room;
}

// Swipes the tool strip of a paged room right to left until `page` shows.
template <class Room>
bool turnToPage(Room* room, int page, float y) {
    // Gives up after 12 swipes and turns forward only, so a room already past the page yields
    // false. A null room also yields false, which lets callers pass on the result of
    // waitForTouches unchecked.
    for (int turn = 0; room && turn < 12 && room->getCurrentPage() < page; ++turn) {
        touches().dispatchTouchBegan(0, {700, y});
        frames(1);
        for (float x = 650; x >= 150; x -= 50) {
            touches().dispatchTouchMoved(0, {x, y});
            frames(1);
        }
        touches().dispatchTouchEnded(0, {150, y});
        // Lets the strip come to rest before the page is read again.
        frames(40);
    }
    return room && room->getCurrentPage() == page;
}

template <class Room>
Room* waitForTouches(const eng::WeakRef<Room>& instance) {
    // Waits at most 600 frames, ten seconds at 60 a second. The weak reference is read anew each
    // time because the room may not exist yet or may be replaced while frames run.
    for (int i = 0; i < 600; ++i) {
        Room* room = instance.get();
        if (room && room->isTouchEnabled) return room;
        frames(1);
    }
    return nullptr;
}

BusyRoom failed(const char* why) {
    BusyRoom r;
    r.error = why;
    return r;
}

// A finger moving along `path(t)` one step a frame; lifted by finish.
BusyRoom sweeping(std::function<eng::Vec2(float)> path, float step) {
    BusyRoom r;
    // Both callbacks share this one position, so finish lifts the finger exactly where the last
    // move left it. Touch 0 must already be down, since no touch is begun here. The first move
    // goes to path(step), not path(0).
    auto t = std::make_shared<float>(0.0f);
    r.eachFrame = [path, step, t] {
        *t += step;
        touches().dispatchTouchMoved(0, path(*t));
    };
    r.finish = [path, t] { touches().dispatchTouchEnded(0, path(*t)); };
    return r;
}

}  // namespace

BusyRoom roomAtRest(int house, float seconds) {
    if (!startHost(house)) return failed("the room host did not start (no content pack?)");
    frames(static_cast<int>(seconds * 60));
    // A room can move on to another house by itself while the frames run; measuring that one under
    // this house's name would mislead.
    if (!GameScene::gameScene.get() || GameScene::_houseIndex != house) return failed("the room left its house");
    return {};
}

BusyRoom familyTreeWindowOpen() {
    startHost(15);
    frames(120);
    // A host that failed to start also ends up here as a null tree, so the result of startHost
    // needs no check of its own.
    auto* tree = GameScene::gameScene.get() ? dynamic_cast<UI_jiapu*>(GameScene::gameScene->getActivity()) : nullptr;
    if (!tree) return failed("no family tree (no content pack?)");
    tree->windowShoworHide(3, true);
    frames(60);
    return {};
}

BusyRoom makeupBlushing() {
    startHost(3);
    MakeUpMediator* table = waitForTouches(MakeUpMediator::makeupInstance);
    if (!turnToPage(table, 7, 15)) return failed("no makeup table on its blush page (no content pack?)");
    eng::Node* pages = table->pageNode.get();
    eng::Node* page = pages ? pages->getChildByName("page7") : nullptr;
    eng::Node* brush = page ? page->getChildByName("blush_brush1") : nullptr;
    // sweeping sends only moves and a final lift, so the brush has to be held when it takes over.
    if (!brush || !liftTool(table, brush)) return failed("no blush brush to lift");
    // Across both cheeks and back, a little up and down.
    return sweeping([](float t) { return eng::Vec2(384 + 190 * std::sin(t), 470 + 20 * std::sin(3 * t)); }, 0.15f);
}

BusyRoom spaShowering() {
    eng::FileUtils::setSearchPaths({packDir()});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    GameData::discardInstance();
    // Must follow discardInstance, which would drop the flag, and precede createScene. startHost
    // discards the state itself, so it cannot be used here.
    GameData::getInstance()->setIsMaskDuihua(true);  // opening dialogue already seen
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(4, false));
    MaskMediator* spa = waitForTouches(MaskMediator::maskInstance);
    frames(20);
    // Page 1 goes with the child named page2 in this room, while the makeup table pairs page 7
    // with page7.
    if (!turnToPage(spa, 1, 30)) return failed("no spa on its second page (no content pack?)");
    eng::Node* strip = MaskMediator::_node.get();
    eng::Node* page = strip ? strip->getChildByName("page2") : nullptr;
    eng::Node* sponge = page ? page->getChildByName("spone2_mask") : nullptr;
    eng::Node* shower = page ? page->getChildByName("shower2_mask") : nullptr;
    if (!sponge || !shower) return failed("no sponge or shower head");
    // A mask on the face first, so that the shower has something to wash.
    if (!liftTool(spa, sponge)) return failed("the sponge was not lifted");
    // Sweeps for 240 frames over x 244 to 524 and y 440 to 760. The slower vertical motion spreads
    // the strokes over the face instead of repeating one line.
    for (int i = 0; i < 240; ++i) {
        const float t = 0.1f * static_cast<float>(i);
        touches().dispatchTouchMoved(0, {384 + 140 * std::sin(t), 600 + 160 * std::sin(0.23f * t)});
        frames(1);
    }
    // The sponge is put down first because the shower head is lifted with the same touch.
    touches().dispatchTouchEnded(0, {384, 600});
    frames(60);
    if (!liftTool(spa, shower)) return failed("the shower head was not lifted");
    // Across the face and back, down and up over the cheeks.
    return sweeping([](float t) { return eng::Vec2(420 + 150 * std::sin(t), 560 + 90 * std::sin(0.7f * t)); }, 0.15f);
}

BusyRoom stoneSpinning() {
    auto* puzzle = dynamic_cast<UI_pintu*>(startRoomWithoutDialogue(9));
    if (!puzzle || !puzzle->getStone()) return failed("no stone puzzle (no content pack?)");
    for (int k = 1; k <= UI_pintu::kPieceCount; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "shitou%d_wanju_lin3", k);
        // Each piece may have a part under either name; those not found are skipped.
        if (eng::Node* part = puzzle->getStone()->getChildByName(name)) part->setVisible(true);
        std::snprintf(name, sizeof name, "_shitou%d_wanju_lin3", k);
        if (eng::Node* part = puzzle->getStone()->getChildByName(name)) part->setVisible(true);
    }
    puzzle->rotationStart();
    // A circle of radius 150 about (384, 600). The touch begins at (534, 600), the point where
    // sweeping starts counting, so the finger does not jump. At 0.08 radians a frame a full turn
    // takes about 79 frames.
    auto finger = [](float t) { return eng::Vec2(384, 600) + eng::Vec2(std::cos(-t), std::sin(-t)) * 150.0f; };
    touches().dispatchTouchBegan(0, finger(0));
    return sweeping(finger, 0.08f);
}

BusyRoom seesawRiding() {
    auto* seesaw = dynamic_cast<UI_qiaoqiaoban*>(startRoomWithoutDialogue(17));
    if (!seesaw || !seesaw->getSeesaw()) return failed("no seesaw (no content pack?)");
    // Taken once while the seesaw is at rest, so later swipes start at the same screen point
    // however the plank is tilted.
    const eng::Vec2 plank = seesaw->getSeesaw()->convertToWorldSpace({250, -282});
    BusyRoom r;
    eng::WeakRef<UI_qiaoqiaoban> weak(seesaw);
    r.eachFrame = [weak, plank] {
        UI_qiaoqiaoban* s = weak.get();
        // A swipe is sent only when no ride is going on, which starts the next ride as soon as one
        // ends. The weak reference covers a room that has gone away.
        if (!s || s->isRiding()) return;
        touches().dispatchTouchBegan(0, plank);
        touches().dispatchTouchMoved(0, plank - eng::Vec2(120, 0));
        // Began, moved and ended all go out within one call, so no finger stays down and no finish
        // is needed.
        touches().dispatchTouchEnded(0, plank - eng::Vec2(120, 0));
    };
    return r;
}

BusyRoom swingBlowing() {
    // Has to be set before the room is built. It is static and outlives the room, so finish puts
    // it back to -1.
    UI_qiuqian::girlIndex = 1;  // chosen by button: no dialogue, controls at once
    auto* swing = dynamic_cast<UI_qiuqian*>(startRoomWithoutDialogue(11));
    if (!swing || !swing->getSwing()) return failed("no swing (no content pack?)");
    BusyRoom r;
    // The level is sent again on every frame to keep the blowing going, and finish ends it with a
    // 0.
    r.eachFrame = [] { Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 70); };
    r.finish = [] {
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
        UI_qiuqian::girlIndex = -1;
    };
    return r;
}

BusyRoom wardrobeDressing() {
    startHost(5);
    DressUpMediator* room = waitForTouches(DressUpMediator::DressUpMediatorInstance);
    if (!room) return failed("no wardrobe (no content pack?)");
    frames(180);  // the buttons and Zidov are in
    room->initListContent(DressUpMediator::kDresses);
    frames(60);
    ListMediator* list = RackList::listIn(room->listArea.get());
    if (!list || list->icons.empty()) return failed("the wardrobe built no dress list");
    BusyRoom r;
    auto frame = std::make_shared<int>(0);
    r.eachFrame = [frame] {
        // The room and its list are looked up on each call instead of being captured, since they
        // may be rebuilt or gone.
        DressUpMediator* w = DressUpMediator::DressUpMediatorInstance.get();
        ListMediator* l = w ? RackList::listIn(w->listArea.get()) : nullptr;
        // Acts on calls 1, 31, 61 and so on. The counter does not advance while the list is
        // missing.
        if (!l || (*frame)++ % 30 != 0) return;
        // The counter has already been raised, so the first click gives 1 / 30 = 0, the next 31 /
        // 30 = 1, and the index wraps at the end of the list.
        const int n = (*frame / 30) % static_cast<int>(l->icons.size());
        auto* icon = dynamic_cast<GameListIconMediator*>(l->icons[static_cast<size_t>(n)].get());
        if (icon) w->onListClick(icon->getItemImage(), n);
    };
    return r;
}

BusyRoom streetScrolling() {
    auto* street = dynamic_cast<StreetMediator*>(startRoomWithoutDialogue(1));
    if (!street || !street->getTableView()) return failed("no street (no content pack?)");
    frames(90);  // the first house's reveal is over
    // Back and forth between x 700 and 100, up to 12 points a frame.
    auto finger = [](float t) { return eng::Vec2(400 + 300 * std::cos(t), 500); };
    // Begins at (700, 500), which is finger(0), so the drag continues from there without a jump.
    // One trip there and back takes about 157 frames.
    touches().dispatchTouchBegan(0, finger(0));
    return sweeping(finger, 0.04f);
}

namespace {

struct HouseState {
    int house;
    const char* name;
    BusyRoom (*start)();
};

// findState returns the first match, so a house should appear once. The name describes what the
// start function does and should change along with it.
const HouseState kBusiestStates[] = {
    {3, "blush painted", makeupBlushing},
    {5, "dresses changing", wardrobeDressing},
    {4, "shower washing", spaShowering},
    {9, "stone spinning", stoneSpinning},
    {15, "portrait window open", familyTreeWindowOpen},
    {17, "seesaw riding", seesawRiding},
    {11, "swing blown", swingBlowing},
    {1, "street scrolled", streetScrolling},
};

const HouseState* findState(int house) {
    for (const HouseState& s : kBusiestStates)
        if (s.house == house) return &s;
    return nullptr;
}

}  // namespace

BusyRoom busiestState(int house) {
    const HouseState* s = findState(house);
    // Houses without an entry are just left running for roomAtRest's default time and get no
    // input.
    return s ? s->start() : roomAtRest(house);
}

void setWindowSize(const eng::Size& points) { gWindow = points; }

const char* busiestStateName(int house) {
    // Uses the same lookup as busiestState, so the label always fits the state that was started.
    const HouseState* s = findState(house);
    return s ? s->name : "opening dialogue or at rest";
}

}  // namespace bench
