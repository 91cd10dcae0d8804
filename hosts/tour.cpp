#include "tour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridge/HostBridge.h"
#include "bridge/NativeEntryPoints.h"
#include "bridge/PrintScreen.h"
#include "bridge/RecordingHost.h"
#include "dialogue/UI_duihua.h"
#include "dressup/DressUpMediator.h"
#include "dressup/DressUpMediator1.h"
#include "dressup/DressUpMediator2.h"
#include "dressup/ListMediator.h"
#include "dressup/UI_yangtai.h"
#include "dressup/ZPMediator.h"
#include "shell/GameMain.h"
#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/recording_audio_backend.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/input/key_code.h"
#include "engine/render/screenshot.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/ButtonMediator.h"
#include "framework/GameOther.h"
#include "framework/SpineNode.h"
#include "headless/headless_host.h"
#include "makeover/MakeUpMediator.h"
#include "painting/DrawImageManager.h"
#include "neighborhood/StandInRoom.h"
#include "neighborhood/StreetMediator.h"
#include "neighborhood/UI_jiapu.h"
#include "neighborhood/UI_pintu.h"
#include "neighborhood/UI_qiaoqiaoban.h"
#include "neighborhood/UI_qiuqian.h"
#include "neighborhood/UI_shop.h"
#include "shell/GameApplication.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/RoomHooks.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"

namespace {

// What a neighbour room does after its opening dialogue: the hook its
// continuation calls (null: none), and whether the room sends the player
// back to the street by itself.
struct NeighbourStop {
    int house;
    const char* hook;
    bool leavesByItself;
};
constexpr NeighbourStop kNeighbourStops[] = {
    {12, nullptr, true},         {11, "qiuqianStart", false}, {7, "faxingMoveIn", false},
    {13, nullptr, true},         {17, "guide", false},        {10, "funcButtonShow", false},
    {14, nullptr, true},         {9, "rotationStart", false}, {6, "duihuaOK", false},
};

class Tour {
public:
    Tour(std::string dir, const eng::Size& window)
        : dir_(std::move(dir)), window_(window), headless_(eng::HeadlessConfig{window}) {
        auto backend = std::make_unique<eng::RecordingAudioBackend>();
        audio_ = backend.get();
        eng::AudioEngine::getInstance()->setBackend(std::move(backend));
    }
    ~Tour() { eng::AudioEngine::getInstance()->setBackend(nullptr); }

    int run();

private:
    // ---- time and input ----------------------------------------------------------
    void wait(double seconds) { headless_.advance(seconds); }
    bool waitFor(const std::function<bool()>& done, double timeout) { return headless_.stepUntil(done, timeout); }
    // Every touch must land inside the window, where a finger can.
    void touchBegan(const eng::Vec2& p) {
        onScreen(p);
        headless_.touchBegan(0, p);
    }
    void touchMoved(const eng::Vec2& p) {
        onScreen(p);
        headless_.touchMoved(0, p);
    }
    void touchEnded(const eng::Vec2& p) {
        onScreen(p);
        headless_.touchEnded(0, p);
    }
    void onScreen(const eng::Vec2& p) {
        if (!screen().containsPoint(p))
            check(false, "a touch at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") is inside the window");
    }
    eng::Rect screen() const { return {0, 0, window_.width, window_.height}; }
    // A point picked on the portrait canvas near its top, at the same
    // distance below the top of a window shorter than the canvas.
    eng::Vec2 belowTop(const eng::Vec2& p) const {
        return {p.x, std::min(p.y, window_.height - (kCanvasHeight - p.y))};
    }
    // The part of `node`'s box a player sees: inside `clip`'s box (a list's
    // area) and the window. Empty (zero size) when nothing shows.
    eng::Rect shownPart(eng::Node* node, eng::Node* clip) const {
        eng::Rect shown = screen();
        for (eng::Node* n : {node, clip}) {
            const eng::Vec2 lo = n->convertToWorldSpace({0, 0});
            const eng::Vec2 hi = n->convertToWorldSpace({n->getContentSize().width, n->getContentSize().height});
            const float x0 = std::max(shown.getMinX(), std::min(lo.x, hi.x));
            const float y0 = std::max(shown.getMinY(), std::min(lo.y, hi.y));
            const float x1 = std::min(shown.getMaxX(), std::max(lo.x, hi.x));
            const float y1 = std::min(shown.getMaxY(), std::max(lo.y, hi.y));
            shown = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        return shown;
    }
    // `p` when it lies on the part shown, else the nearest point a little
    // inside that part (an item cut by the window's edge is tapped on what
    // is left of it).
    static eng::Vec2 onShownPart(const eng::Vec2& p, const eng::Rect& shown) {
        if (shown.containsPoint(p)) return p;
        const float mx = std::min(kEdgeMargin, shown.size.width / 2), my = std::min(kEdgeMargin, shown.size.height / 2);
        return {std::clamp(p.x, shown.getMinX() + mx, shown.getMaxX() - mx),
                std::clamp(p.y, shown.getMinY() + my, shown.getMaxY() - my)};
    }
    void tap(const eng::Vec2& p) {
        touchBegan(p);
        headless_.stepFrame();
        touchEnded(p);
        headless_.stepFrame();
    }
    void tapNode(eng::Node* node) {
        if (node) tap(centre(node));
    }
    void pressBack() {
        headless_.key(eng::KeyCode::Back, true);
        headless_.stepFrame();
        headless_.key(eng::KeyCode::Back, false);
        headless_.stepFrame();
    }
    static eng::Vec2 centre(eng::Node* node) {
        const eng::Size& s = node->getContentSize();
        return node->convertToWorldSpace({s.width / 2, s.height / 2});
    }

    // ---- the game ------------------------------------------------------------------
    static GameScene* rooms() { return GameScene::gameScene.get(); }
    static MenuLayer* hud() { return rooms() ? rooms()->getMenu() : nullptr; }
    static eng::Node* activity() { return rooms() ? rooms()->getActivity() : nullptr; }
    static bool inHouse(int house) {
        GameScene* host = rooms();
        return host && !host->isSwitching && GameScene::_houseIndex == house && host->getActivity();
    }
    // The room answers touches (its intro and pan are over).
    static bool roomReady() {
        if (auto* router = dynamic_cast<ButtonMediator*>(activity())) return router->isTouchEnabled;
        auto* hooks = dynamic_cast<RoomHooks*>(activity());
        bool* flag = hooks ? hooks->touchEnabledFlag() : nullptr;
        return flag && *flag;
    }
    static UI_duihua* dialogue() {
        eng::Node* room = activity();
        return room ? dynamic_cast<UI_duihua*>(room->getChildByTag(UI_duihua::kTag)) : nullptr;
    }
    static StartScene* title() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<StartScene*>(scene->getChildren()[0].get());
    }
    static int affection() { return GameData::getInstance()->getYoushanduCount(); }

    // ---- steps -----------------------------------------------------------------------
    bool check(bool ok, const std::string& what) {
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
        if (!ok) failures_.push_back(what);
        return ok;
    }
    void shot(int house) {
        std::string path = dir_ + "/house-" + std::to_string(house) + ".png";
        if (check(eng::saveScreenshot(path), "screenshot " + path)) shot_.insert(house);
    }
    std::string music() const { return audio_->music().file; }
    bool enter(int house, double timeout = 3.0) {
        bool built = waitFor([house] { return inHouse(house); }, timeout);
        check(built, "house " + std::to_string(house) + " built (music: " + music() + ")");
        if (built && house == 1) watchReveal();
        return built;
    }
    bool ready(int house) {
        return check(waitFor(roomReady, 8.0), "house " + std::to_string(house) + " answers touches");
    }
    void tapNext() {
        MenuLayer* menu = hud();
        eng::Sprite* next = menu ? menu->nextButton.get() : nullptr;
        if (check(next && next->isVisible(), "HUD next arrow shows")) tapNode(next);
    }
    // Waits for the dialogue the room has open (or is about to open) to run
    // to its end, and checks that it raised the meter by two.
    bool hearDialogue(int script, double timeout) {
        if (!check(waitFor([] { return dialogue() != nullptr; }, 3.0), "dialogue " + std::to_string(script) + " opens"))
            return false;
        check(dialogue()->getScript() == script, "it is dialogue " + std::to_string(script));
        const int before = affection();
        bool ended = waitFor([] { return !dialogue() || dialogue()->isFinished(); }, timeout);
        check(ended, "dialogue " + std::to_string(script) + " plays to its end");
        return check(affection() == before + 2, "the affection meter rose by two (now " + std::to_string(affection()) + ")");
    }
    // A neighbour house opened since the last visit: the street shows it
    // (DIR/street-reveal-K.png while the padlock goes).
    void watchReveal() {
        auto* street = dynamic_cast<StreetMediator*>(activity());
        if (!street || !street->isRevealing()) return;
        const int k = street->getRevealedHouse();
        check(revealed_.insert(k).second, "the street reveals neighbour " + std::to_string(k) + " once");
        wait(1.2);
        eng::saveScreenshot(dir_ + "/street-reveal-" + std::to_string(k) + ".png");
        check(waitFor([street] { return !street->isRevealing(); }, 1.0), "its padlock goes after 1 s");
        wait(0.4);
    }
    // Goes on through a room that leaves by its closing dialogue.
    void leaveByDialogue(int from, int script, int to, double dialogueSeconds) {
        tapNext();
        hearDialogue(script, dialogueSeconds + 3);
        enter(to, 3.0);
        (void)from;
    }

    // The room's continuation has run: the puzzle spins, the seesaw shows
    // its hint, a stand-in recorded the hook.
    static bool continued(const NeighbourStop& stop) {
        if (auto* puzzle = dynamic_cast<UI_pintu*>(activity())) return puzzle->isSpinEnabled();
        if (auto* swing = dynamic_cast<UI_qiuqian*>(activity())) {
            eng::Node* controls = swing->getControlsNode();
            eng::Node* hint = controls ? controls->getChildByName(UI_qiuqian::kHint) : nullptr;
            eng::Node* button = swing->getOtherGirlButton();
            return (hint && hint->isVisible()) || (button && button->isVisible());
        }
        if (auto* seesaw = dynamic_cast<UI_qiaoqiaoban*>(activity())) {
            eng::Node* hint = seesaw->getHintNode();
            return hint && !hint->getChildren().empty() && hint->getChildren()[0]->isVisible();
        }
        if (auto* rackRoom = dynamic_cast<RackMediator*>(activity())) {
            eng::Node* bar = rackRoom->getBar();
            return bar && bar->isVisible();
        }
        if (auto* hairdo = dynamic_cast<DressUpMediator2*>(activity())) {
            eng::Node* scene = hairdo->getScene();
            eng::Node* panel = scene ? scene->getChildByName("faxingxuanze") : nullptr;
            return panel && panel->isVisible();
        }
        auto* room = dynamic_cast<StandInRoom*>(activity());
        return room && !room->hookCalls.empty() && room->hookCalls.back() == stop.hook;
    }
    // Drags every piece until the point above the finger is on its area.
    void solvePuzzle() {
        auto* puzzle = dynamic_cast<UI_pintu*>(activity());
        eng::Node* layout = puzzle ? puzzle->getReaderUINode() : nullptr;
        eng::Node* scatter = layout ? layout->getChildByName("luanshitou") : nullptr;
        eng::Node* areas = layout ? layout->getChildByName("pengchudian") : nullptr;
        if (!check(scatter && areas, "the puzzle has its pieces and areas")) return;
        std::vector<eng::Ref<eng::Node>> pieces(scatter->getChildren());
        for (const eng::Ref<eng::Node>& piece : pieces) {
            const int k = UI_pintu::pieceNumber(piece->getName());
            if (k == 0 || static_cast<size_t>(k) > areas->getChildrenCount()) continue;
            touchBegan(centre(piece.get()));
            headless_.advanceFrames(4);
            eng::Sprite* icon = puzzle->getDropIcon();
            eng::Vec2 to = centre(areas->getChildren()[static_cast<size_t>(k - 1)].get());
            if (icon) to.y -= piece->getContentSize().height * icon->getScaleY();
            touchMoved(to);
            touchEnded(to);
            wait(0.6);
        }
        check(puzzle->getPlaced() == UI_pintu::kPieceCount, "all seven stones are in place");
    }
    void spinStone() {
        auto* puzzle = dynamic_cast<UI_pintu*>(activity());
        if (!puzzle || !puzzle->getStone()) return;
        const float before = puzzle->getStone()->getRotation();
        touchBegan({600, 700});
        for (int i = 1; i <= 6; ++i) {
            headless_.stepFrame();
            touchMoved({600.0f - 5.0f * static_cast<float>(i), 700.0f - 20.0f * static_cast<float>(i)});
        }
        touchEnded({570, 580});
        wait(1.0);
        check(puzzle->getStone()->getRotation() != before, "a swipe spins the stone");
    }
    void pushSeesaw() {
        auto* seesaw = dynamic_cast<UI_qiaoqiaoban*>(activity());
        if (!seesaw || !seesaw->getSeesaw()) return;
        const eng::Vec2 plank = seesaw->getSeesaw()->convertToWorldSpace({250, -282});
        touchBegan(plank);
        headless_.stepFrame();
        touchMoved(plank - eng::Vec2(120, 0));
        touchEnded(plank - eng::Vec2(120, 0));
        check(seesaw->isRiding(), "a push rides the seesaw");
        wait(1.5);
    }

    // Blows into the microphone as the phone's recording thread would: a
    // breath in band 3 (above 50) for half a second, then silence. The swing
    // goes forward three times, comes back and rests.
    void blowOnSwing() {
        auto* swing = dynamic_cast<UI_qiuqian*>(activity());
        SpineNode* s = swing ? swing->getSwing() : nullptr;
        if (!check(s != nullptr, "the swing is on stage")) return;
        check(host_.countOf(HostMethods::startAudioRecord.name) > 0, "the swing asks the host to record");
        const float restAngle = s->getBoneWorldRotation("pivot");
        float widest = 0;
        for (int frame = 0; frame < 30; ++frame) {
            Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 52);
            headless_.stepFrame();
        }
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
        check(swing->isStarted() && swing->getLevel() == 3, "a breath above 50 swings it to the third height");
        bool shotTaken = false;
        const bool rested = waitFor(
            [&] {
                widest = std::max(widest, std::abs(s->getBoneWorldRotation("pivot") - restAngle));
                if (!shotTaken && s->getCurrentAnimationName(0) == swing->getForwardNames()[2] &&
                    s->getCurrent(0) && s->getCurrent(0)->getAnimationTime() > 0.35f) {
                    shot(11);
                    shotTaken = true;
                }
                return !swing->isStarted();
            },
            20.0);
        check(rested, "when the breath stops the swing comes back and rests");
        check(widest > 20.0f, "the swing went up (" + std::to_string(widest) + " degrees)");
        eng::Node* bars = swing->getBars();
        bool dark = bars != nullptr;
        if (bars)
            for (const eng::Ref<eng::Node>& bar : bars->getChildren()) dark = dark && !bar->isVisible();
        check(dark, "and its signal bars go dark");
        // The other girl's button rebuilds the garden with Zidov, without the dialogue.
        eng::Node* button = swing->getOtherGirlButton();
        check(button && button->isVisible(), "the button for Zidov shows");
        tapNode(button);
        check(GameScene::gameScene->isSwitching, "a tap on it rebuilds the garden");
        if (!enter(11)) return;
        auto* again = dynamic_cast<UI_qiuqian*>(activity());
        check(again && UI_qiuqian::girlIndex == 0 && !dialogue() &&
                  again->getIdleName() == "Zidov_daiji",
              "the button puts Zidov on the swing");
        wait(1.0);
    }

    // ---- the hairdo station ---------------------------------------------------------
    static DressUpMediator2* hairdo() { return dynamic_cast<DressUpMediator2*>(activity()); }
    // Presses at `from`, waits for the tool to be in the finger, then moves
    // through `path` a frame at a time; the finger stays down.
    void pressAndMove(const eng::Vec2& from, const std::vector<eng::Vec2>& path) {
        touchBegan(from);
        headless_.advanceFrames(4);
        eng::Vec2 at = from;
        for (const eng::Vec2& to : path) {
            for (int i = 1; i <= 8; ++i) {
                touchMoved(at + (to - at) * (static_cast<float>(i) / 8.0f));
                headless_.stepFrame();
            }
            at = to;
        }
    }
    void release(const eng::Vec2& at) {
        touchEnded(at);
        headless_.stepFrame();
    }
    // One step of the style with the tool the tray shows; false when the
    // step did not move on.
    bool hairdoStep() {
        DressUpMediator2* room = hairdo();
        eng::Node* tool = room ? room->currentTool() : nullptr;
        eng::Node* grip = DressUpMediator2::dragNodeOf(tool);
        if (!grip || !grip->isVisible()) return false;
        const int before = room->getHairStep();
        const std::string name = grip->getName();
        const eng::Vec2 from = centre(grip);
        if (name == "shuzi") {
            // The comb works above and left of the finger: stroke each target.
            std::vector<eng::Vec2> path;
            const std::string digit = std::to_string(before + 1);
            for (eng::Node* t : room->getPointNodes())
                if (t->getName().compare(0, digit.size(), digit) == 0) path.push_back(centre(t) + eng::Vec2(64, -60));
            pressAndMove(from, path);
            touchMoved(path.empty() ? from : path.back());  // the last pass: the comb goes home
            headless_.stepFrame();
            release(path.empty() ? from : path.back());
        } else if (name == "dingxingshui_1_dress_lin1") {
            pressAndMove(from, {{384, 560}});
            wait(0.2);
            release({384, 560});
            waitFor([room] { return room->isFinished(); }, 4.0);
            wait(1.5);  // the front view has faded in
            return room->isFinished();
        } else {
            const eng::Vec2 onHair = name == "fajia_dress_lin1" ? eng::Vec2(384, 520) : eng::Vec2(440, 560);
            pressAndMove(from, {{from.x, 300}, onHair});
            release(onHair);
        }
        waitFor([room] { return !room->isApplying(); }, 8.0);
        wait(1.2);  // fades and the tray's return
        if (room->getHairStep() == before && room->currentTool() == tool && name == "fajuan_dress_lin1") {
            // The rollers' second side, or the round's check.
            pressAndMove(centre(grip), {{from.x, 300}, {440, 560}});
            release({440, 560});
            waitFor([room] { return !room->isApplying(); }, 8.0);
            wait(1.2);
        }
        return room->getHairStep() != before || room->currentTool() != tool;
    }
    void styleHairdo(int style) {
        DressUpMediator2* room = hairdo();
        if (!check(room != nullptr, "the hairdo station is on stage")) return;
        wait(1.2);  // the choices are in
        eng::Node* panel = room->getScene() ? room->getScene()->getChildByName("faxingxuanze") : nullptr;
        if (!check(panel && panel->getChildrenCount() > static_cast<size_t>(style), "the style panel shows")) return;
        tapNode(panel->getChildren()[static_cast<size_t>(style)].get());
        if (!check(room->isStyleChosen() && room->getFaxingIndex() == style, "style " + std::to_string(style + 1) + " is chosen"))
            return;
        wait(1.2);  // the tray is in
        for (int guard = 0; guard < 12 && !room->isFinished(); ++guard)
            if (!hairdoStep()) break;
        check(room->isFinished() && room->getFrontSkeleton() && room->getFrontSkeleton()->isVisible(),
              "style " + std::to_string(style + 1) + " is finished and shows from the front");
    }
    void hairdoStation();
    // ---- the rack rooms -------------------------------------------------------------------
    // Taps the category button `c` and waits for its list.
    ListMediator* openList(RackMediator* room, int c) {
        eng::Node* bar = room->getBar();
        eng::Node* button = bar ? bar->getChildByName(room->buttonNames.at(static_cast<size_t>(c))) : nullptr;
        if (!button) return nullptr;
        tapNode(button);
        waitFor([room] { return room->listReady; }, 2.0);
        eng::Node* area = room->listArea.get();
        return area ? dynamic_cast<ListMediator*>(area->getChildByTag(100)) : nullptr;
    }
    // A tap beside the rack (clear of the HUD) slides it out.
    void closeRack(RackMediator* room) {
        tap(belowTop({200, 850}));
        waitFor([room] { return room->rackOutDone && !room->judgeListMove(); }, 2.0);
    }
    // An item without a cell in use is off the view (cells are made as they
    // scroll in; one that scrolled out keeps its icon, detached, at a place
    // that is not on screen): it lies beyond the cells in use, on the side
    // of its index. True when that is before them (above a vertical list).
    static bool beforeCellsInUse(ListMediator* list, int num) {
        for (size_t k = 0; k < list->icons.size(); ++k)
            if (list->tableView->cellAtIndex(static_cast<long>(k))) return num < static_cast<int>(k);
        return false;
    }
    // Taps item `num` of the list shown, scrolling it into view first.
    void tapItem(RackMediator* room, ListMediator* list, int num) {
        eng::Node* area = room->listArea.get();
        if (!list || !area || static_cast<size_t>(num) >= list->icons.size()) return;
        eng::Node* icon = list->icons[static_cast<size_t>(num)].get();
        const eng::Size& size = area->getContentSize();
        const float bottom = std::max(area->convertToWorldSpace({0, 60}).y, 60.0f);
        const eng::Vec2 middle = area->convertToWorldSpace({size.width / 2, size.height / 2});
        const float top = std::min(area->convertToWorldSpace({0, size.height - 60}).y, window_.height - 60);
        for (int guard = 0; guard < 8; ++guard) {
            const float y = list->tableView->cellAtIndex(num) ? centre(icon).y
                            : beforeCellsInUse(list, num)            ? top + 1
                                                                     : bottom - 1;
            if (y >= bottom && y <= top) break;
            // A finger moving up brings the lower items into view.
            const float dir = y < bottom ? 1.0f : -1.0f;
            touchBegan(middle - eng::Vec2(0, 120 * dir));
            for (int i = 1; i <= 6; ++i) {
                touchMoved(middle - eng::Vec2(0, 120 * dir - 40.0f * dir * static_cast<float>(i)));
                headless_.stepFrame();
            }
            touchEnded(middle + eng::Vec2(0, 120 * dir));
            wait(0.6);
        }
        // The middle of what shows of its cell (the icon's box reaches past
        // the cell's corner, and the window may cut the cell).
        eng::Node* cell = list->tableView->cellAtIndex(num);
        const eng::Rect shown = cell ? shownPart(cell, area) : eng::Rect();
        tap(shown.size.width > 0 && shown.size.height > 0 ? eng::Vec2(shown.getMidX(), shown.getMidY()) : centre(icon));
        wait(0.3);
    }
    void balcony();
    void dressingRoom();


    // The customer on stage has walked in and waits at her stand point.
    static bool customerWaiting(UI_shop* shop) {
        SpineNode* c = shop->getCustomer();
        return shop->isRequesting() && c && c->getNumberOfRunningActions() == 0 && c->getPosition() == shop->getStandPoint();
    }
    // Drags shelf item k onto the customer.
    void giveItem(UI_shop* shop, int k) {
        eng::Node* item = UI_shop::getShelfItem(k);
        SpineNode* c = shop->getCustomer();
        if (!item || !c) return;
        const eng::Size box = c->getBoundingBox().size;
        const eng::Vec2 onHer = c->convertToWorldSpace({box.width / 2, box.height / 2});
        touchBegan(centre(item));
        headless_.advanceFrames(4);  // the item jumps into the finger
        touchMoved(onHer);
        touchEnded(onHer);
        headless_.stepFrame();
    }
    static eng::Node* photoOverlay() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        return scene ? scene->getChildByTag(PrintScreen::kTag) : nullptr;
    }

    // ---- the makeup table and the wardrobe ----------------------------------------------
    void drag(const eng::Vec2& from, const eng::Vec2& to, int steps = 10) {
        touchBegan(from);
        headless_.stepFrame();
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            touchMoved(from + (to - from) * t);
            headless_.stepFrame();
        }
        touchEnded(to);
        headless_.stepFrame();
    }
    static eng::Node* tableTool(MakeUpMediator* table, int page, const std::string& name) {
        eng::Node* pages = table->pageNode.get();
        eng::Node* p = pages ? pages->getChildByName("page" + std::to_string(page)) : nullptr;
        return p ? p->getChildByName(name) : nullptr;
    }
    // Swipes on the bare table, below every tool, until `page` shows.
    void showPage(MakeUpMediator* table, int page) {
        for (int i = 0; i < 12 && table->getCurrentPage() != page; ++i) {
            if (table->getCurrentPage() < page)
                drag({700, 15}, {250, 15});
            else
                drag({70, 15}, {520, 15});
            wait(0.6);
        }
    }
    void paint(MakeUpMediator* table, int page, const char* tool, const char* layer,
               const std::vector<eng::Vec2>& spots);
    void chooseFromRack(MakeUpMediator* table, const char* box, int type, int item, bool badged);
    // A tap above the table, clear of the rack and the boxes, slides the rack out.
    void closeTableRack() {
        tap({384, 700});
        wait(1.0);
    }
    // Taps item `num` of a list, dragging the list up first until it shows.
    bool tapListItem(ListMediator* list, int num);
    void makeupTable();
    void wardrobe();

    void titleAndPlay();
    void homeIntro();
    void familyTree();
    void menuColumn();
    void homeChain();
    void serveShop();
    void takePhoto(int house);
    void streetAndNeighbours();
    void streetReveals();
    void neighbourRoom(const NeighbourStop& stop);
    void backKeys();

    static constexpr float kCanvasHeight = 1024;
    static constexpr float kEdgeMargin = 12;  // how far inside a cut item's edge a finger lands

    std::string dir_;
    eng::Size window_;
    RecordingHost host_;
    ScopedHost installed_{&host_};
    eng::HeadlessHost headless_;
    eng::RecordingAudioBackend* audio_ = nullptr;
    std::vector<std::string> failures_;
    std::set<int> shot_;
    std::set<int> revealed_;  // neighbours the street has revealed
};

void Tour::titleAndPlay() {
    check(waitFor([] { return title() != nullptr; }, 1.0), "title shows");
    bool popped = waitFor(
        [] {
            StartScene* t = title();
            eng::Sprite* b = t ? t->getPlayButton() : nullptr;
            return b && b->getOpacity() == 255 && b->getScale() >= 1.0f;
        },
        10.0);
    if (!check(popped, "play button pops in")) return;
    wait(1.0);
    tapNode(title()->getPlayButton());
    check(waitFor([] { return rooms() != nullptr; }, 3.0), "play leads into the rooms");
}

void Tour::homeIntro() {
    if (!enter(16)) return;
    check(music() == "zidov_home.mp3", "the home music plays");
    wait(4.0);  // Zidov and Rozoz are in, the first line shows
    shot(16);
    hearDialogue(0, 30.0);
    enter(15, 2.0);
}

void Tour::familyTree() {
    if (!inHouse(15) || !ready(15)) return;
    auto* tree = dynamic_cast<UI_jiapu*>(activity());
    if (!check(tree != nullptr, "the family tree is on stage")) return;
    for (int person : {3, 0}) {
        eng::Node* portrait = tree->getPortrait(person);
        if (!check(portrait != nullptr, "portrait " + std::to_string(person) + " exists")) continue;
        const int voicesBefore = audio_->countCalls(eng::AudioCall::Op::PlayEffect, tree->getVoices()[person]);
        tapNode(portrait);
        wait(0.8);
        check(tree->isWindowOpen() && tree->getCurrent() == person, "portrait " + std::to_string(person) + " opens its window");
        check(audio_->countCalls(eng::AudioCall::Op::PlayEffect, tree->getVoices()[person]) == voicesBefore + 1,
              "and plays " + tree->getVoices()[person]);
        if (person == 3) shot(15);
        tap({384, 200});
        wait(0.8);
        check(!tree->isWindowOpen(), "a tap closes it");
    }
}

void Tour::menuColumn() {
    MenuLayer* menu = hud();
    if (!menu || !roomReady()) return;
    for (bool expectOn : {false, true}) {
        tapNode(menu->menuToggle.get());
        wait(0.7);
        if (!check(menu->isUnfolded(), "the menu column unfolds")) return;
        tapNode(menu->soundItem.get());
        wait(0.5);
        check(StartScene::isSound == expectOn &&
                  eng::AudioEngine::getInstance()->getEffectsVolume() == (expectOn ? 1.0f : 0.0f),
              std::string("the sound item turns the sound ") + (expectOn ? "on" : "off"));
    }
    tapNode(menu->menuToggle.get());
    wait(0.7);
    check(menu->isUnfolded(), "the column unfolds again");
    tapNode(menu->closeToggle.get());
    wait(0.5);
    check(!menu->isUnfolded(), "the close toggle folds it");
}

void Tour::homeChain() {
    tapNext();
    if (!enter(4)) return;
    wait(4.0);  // the spa's opening dialogue shows its first line
    shot(4);
    hearDialogue(2, 12.0);
    if (!ready(4)) return;
    leaveByDialogue(4, 3, 3, 8.0);
    if (!inHouse(3) || !ready(3)) return;
    makeupTable();
    leaveByDialogue(3, 4, 5, 20.5);
    if (!inHouse(5) || !ready(5)) return;
    wardrobe();
    leaveByDialogue(5, 5, 8, 20.0);
    if (!inHouse(8) || !ready(8)) return;
    serveShop();
    tapNext();
    enter(1);
}

void Tour::serveShop() {
    auto* shop = dynamic_cast<UI_shop*>(activity());
    if (!check(shop != nullptr, "the shop is on stage")) return;
    MenuLayer* menu = hud();
    check(menu && !menu->nextButton->isVisible(), "the next arrow hides while the customers come");
    for (int sale = 1; sale <= UI_shop::kSaleCount; ++sale) {
        const std::string n = std::to_string(sale);
        if (!check(waitFor([shop] { return customerWaiting(shop); }, 6.0), "a customer asks for an item (request " + n + ")"))
            return;
        wait(1.0);  // the bubble has grown
        if (sale == 1) shot(8);
        // The second request gets a wrong item: the customer is sad.
        const bool right = sale != 2;
        int k = shop->getRequest();
        for (int other = 1; !right && other <= UI_shop::kItemCount; ++other) {
            eng::Node* item = UI_shop::getShelfItem(other);
            if (other != shop->getRequest() && item && item->isVisible()) {
                k = other;
                break;
            }
        }
        const int before = affection();
        giveItem(shop, k);
        check(shop->getSold() == sale, "item " + std::to_string(k) + " is sold (sale " + n + ")");
        const std::string mood = shop->getCustomer() ? shop->getCustomer()->getCurrentAnimationName(0) : "";
        if (right) {
            check(mood == UI_shop::kHappy && affection() == before + 1,
                  "the right item makes her happy and the meter rises by one (now " + std::to_string(affection()) + ")");
        } else {
            check(mood == UI_shop::kSad && affection() == before, "a wrong item makes her sad and the meter stays");
        }
        if (sale == 1) takePhoto(8);
    }
    check(waitFor([menu] { return menu->nextButton->isVisible(); }, 3.0), "after the sixth sale the next arrow returns");
    wait(0.6);  // it has grown back
}

void Tour::takePhoto(int house) {
    MenuLayer* menu = hud();
    if (!menu) return;
    tapNode(menu->menuToggle.get());
    wait(0.7);
    if (!check(menu->photoItem.get() != nullptr, "the menu column shows the photo item")) return;
    tapNode(menu->photoItem.get());
    auto* overlay = dynamic_cast<PrintScreen*>(photoOverlay());
    if (!check(overlay != nullptr, "the photo item opens the photo overlay")) return;
    wait(0.6);
    check(eng::saveScreenshot(dir_ + "/photo-overlay.png"), "screenshot " + dir_ + "/photo-overlay.png");
    const size_t before = host_.pictures().size();
    tapNode(overlay->getSaveButton());
    wait(0.4);
    const bool received = host_.pictures().size() == before + 1 && !host_.pictures().back().bytes.empty();
    if (check(received, "the save button hands the picture to the host")) {
        const std::vector<uint8_t>& bytes = host_.pictures().back().bytes;
        const std::string path = dir_ + "/photo-" + std::to_string(house) + ".png";
        check(eng::FileUtils::writeFileAtomically(path, bytes.data(), bytes.size()), "the host's picture written as " + path);
    }
    pressBack();
    check(!photoOverlay() && inHouse(house) && !rooms()->isSwitching, "the back key closes only the photo overlay");
}

// Lifts `tool` and sweeps its tip over each spot of the face layer.
void Tour::paint(MakeUpMediator* table, int page, const char* tool, const char* layer,
                 const std::vector<eng::Vec2>& spots) {
    showPage(table, page);
    eng::Node* t = tableTool(table, page, tool);
    eng::Node* face = table->faceNode.get();
    auto* l = face ? dynamic_cast<eng::Sprite*>(face->getChildByName(layer)) : nullptr;
    if (!check(t && l, std::string("page ") + std::to_string(page) + " has " + tool + " and the face " + layer)) return;
    const eng::Vec2 at = centre(t);
    touchBegan(at);
    headless_.stepFrame();
    touchMoved(at + eng::Vec2(0, 30));
    wait(0.1);  // the pick-up ghost lands in the finger
    if (!check(table->getDropTargetNode() == t, std::string("a finger lifts ") + tool)) {
        touchEnded(at);
        return;
    }
    DrawImageManager* painter = DrawImageManager::getInstance();
    eng::Vec2 last = at;
    for (const eng::Vec2& spot : spots) {
        const eng::Vec2 target = l->convertToWorldSpace(spot);
        // The tip's offset from the finger, as the tool is held now.
        const eng::Vec2 probe = target - eng::Vec2(0, 200);
        touchMoved(probe);
        headless_.stepFrame();
        const eng::Vec2 offset = l->convertToWorldSpace(painter->getLastPoint()) - probe;
        for (int i = 0; i <= 16; ++i) {
            last = target - offset + eng::Vec2(-40 + 5.0f * static_cast<float>(i), 0);
            touchMoved(last);
            headless_.stepFrame();
        }
    }
    touchEnded(last);
    wait(0.8);
}

bool Tour::tapListItem(ListMediator* list, int num) {
    if (!list || num < 0 || static_cast<size_t>(num) >= list->icons.size()) return false;
    auto* icon = dynamic_cast<GameListIconMediator*>(list->icons[static_cast<size_t>(num)].get());
    eng::Sprite* image = icon ? icon->getItemImage() : nullptr;
    if (!image) return false;
    const eng::Vec2 origin = list->convertToWorldSpace({0, 0});
    const eng::Size size = list->getContentSize();
    // Scrolls the way a finger does until the item is well inside the view.
    for (int i = 0; i < 10; ++i) {
        const float y = list->tableView->cellAtIndex(num) ? centre(image).y - origin.y
                        : beforeCellsInUse(list, num)            ? size.height
                                                                 : -1.0f;
        if (y > 60 && y < size.height - 60) break;
        const float dy = y <= 60 ? 180.0f : -180.0f;
        const eng::Vec2 from = origin + eng::Vec2(size.width / 2, size.height / 2 - dy / 2);
        drag(from, from + eng::Vec2(0, dy), 12);
        wait(0.8);
    }
    tapNode(image);
    return true;
}

// Opens the rack from its box on the first page and taps `item`; a badged
// item unlocks on the first tap and is worn on the second.
void Tour::chooseFromRack(MakeUpMediator* table, const char* box, int type, int item, bool badged) {
    eng::Node* boxNode = tableTool(table, 0, box);
    // On a wide window the open rack covers the last box: a player closes
    // it first.
    if (boxNode && table->panelShown && GameOther::getIsClickNode(table->listArea.get(), centre(boxNode), false))
        closeTableRack();
    tapNode(boxNode);
    wait(0.8);
    ListMediator* list = RackList::listIn(table->listArea.get());
    const std::string what = std::string(box) + " item " + std::to_string(item);
    if (!check(list && DropMediator::_curListType == static_cast<unsigned>(type), std::string(box) + " opens its list")) return;
    if (badged) {
        auto* icon = dynamic_cast<GameListIconMediator*>(list->icons[static_cast<size_t>(item)].get());
        check(icon && icon->getChildByTag(GameListIconMediator::kBadgeTag), what + " carries a reward badge");
        host_.clear();
        tapListItem(list, item);
        wait(0.2);
        const std::vector<std::string> calls = host_.methodNames();
        check(std::find(calls.begin(), calls.end(), "showCBRewardJNI") != calls.end() &&
                  !icon->getChildByTag(GameListIconMediator::kBadgeTag),
              "a tap on its badge unlocks it and asks for the video");
    }
    tapListItem(list, item);
    wait(0.3);
}

void Tour::makeupTable() {
    auto* table = dynamic_cast<MakeUpMediator*>(activity());
    if (!check(table != nullptr, "the makeup table is on stage")) return;
    wait(4.0);  // the tool strip has scrolled in
    paint(table, 7, "blush_brush2", "blush_kongbai", {{68, 50}, {232, 50}});
    paint(table, 9, "lipstick3", "mouth_kongbai", {{50, 36}, {90, 36}});
    showPage(table, 0);
    // The host has two rewarded videos ready: the locked items get badges.
    Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, 2);
    wait(0.1);
    GameData* data = GameData::getInstance();
    chooseFromRack(table, "eyebox_makeup", 0, 6, false);
    chooseFromRack(table, "hairbox_makeup", 2, 2, true);
    check(data->hairADVector[2] && data->getHairIndex() == 2, "hair style 2 is unlocked and worn");
    chooseFromRack(table, "earringbox_makeup", 3, 2, false);
    chooseFromRack(table, "necklacebox_makeup", 4, 6, true);
    check(data->getearringIndex() == 2 && data->getNecklaceIndex() == 6, "earrings 2 and necklace 6 are worn");
    closeTableRack();
    check(!table->panelShown, "a tap beside the rack closes it");
    shot(3);
}

void Tour::wardrobe() {
    auto* room = dynamic_cast<DressUpMediator*>(activity());
    if (!check(room != nullptr, "the wardrobe is on stage")) return;
    wait(3.0);  // the buttons have flown in, Zidov has walked in
    check(room->getFace() != nullptr, "Zidov wears the face painted at the makeup table");
    GameData* data = GameData::getInstance();
    eng::Node* bar = room->getBar();
    auto pick = [&](int category, int item) {
        eng::Node* button = bar ? bar->getChildByName("button" + std::to_string(category + 1) + "_dressup") : nullptr;
        tapNode(button);
        wait(0.8);
        ListMediator* list = RackList::listIn(room->listArea.get());
        check(list && DropMediator::_curListType == static_cast<unsigned>(category),
              "wardrobe button " + std::to_string(category + 1) + " opens its list");
        tapListItem(list, item);
        wait(1.5);  // the pose and the grey flash
    };
    pick(DressUpMediator::kDresses, 6);
    pick(DressUpMediator::kShoes, 4);
    check(data->getDressIndex() == 6 && data->getShoseIndex() == 4, "dress 6 and shoes 4 are worn");
    tap({300, 60});  // the floor: the rack slides out
    wait(0.8);
    check(!room->rackIn, "a tap on the floor closes the rack");
    shot(5);
}

void Tour::neighbourRoom(const NeighbourStop& stop) {
    if (!enter(stop.house)) return;
    if (stop.leavesByItself) {
        wait(3.0);  // the butler is in and speaks
        shot(stop.house);
        check(waitFor([] { return inHouse(1); }, 13.0), "the hall sends the player back to the street");
        return;
    }
    // The rooms the tour plays are shot with their finished looks.
    const bool played = stop.house == 7 || stop.house == 6 || stop.house == 10;
    wait(3.0);  // the room's dialogue shows its first line
    if (!played) shot(stop.house);
    if (UI_duihua* d = dialogue()) hearDialogue(d->getScript(), 30.0);
    if (stop.house == 9) {
        waitFor([] { return !dialogue(); }, 2.0);
        solvePuzzle();
        hearDialogue(11, 10.0);
    }
    wait(1.0);  // the continuation
    check(continued(stop), std::string("the continuation calls ") + stop.hook);
    if (!ready(stop.house)) return;
    if (stop.house == 9) spinStone();
    if (stop.house == 17) pushSeesaw();
    if (stop.house == 11) blowOnSwing();
    if (stop.house == 7) hairdoStation();
    if (stop.house == 10) balcony();
    if (stop.house == 6) dressingRoom();
    tapNext();
    enter(1);
}

// Every style from start to finish, one visit each; the last one stays for
// the screenshot.
void Tour::hairdoStation() {
    for (int style = 0; style < DressUpMediator2::kStyleCount; ++style) {
        if (style > 0) {
            UpdateLayer::setLoading(7, 0);
            waitFor([] { return GameScene::_houseIndex == 7 && inHouse(7) && dialogue(); }, 4.0);
            if (!check(dialogue() != nullptr, "the hairdo station opens again")) return;
            wait(0.2);
            tapNode(dialogue()->getSkipButton());
            wait(1.0);  // the continuation brings the panel
        }
        styleHairdo(style);
    }
    shot(7);
}

// Every vase filled with every flower, filler and branch in turn; the
// arrangement the screenshot shows is the last one.
void Tour::balcony() {
    auto* room = dynamic_cast<UI_yangtai*>(activity());
    if (!check(room != nullptr && room->getVase(), "the balcony's vase is on stage")) return;
    wait(3.0);  // the buttons have flown in
    const int counts[] = {6, 4, 6, 4};
    const int last[] = {2, 0, 0, 1};
    for (int c = 0; c < UI_yangtai::kCategoryCount; ++c) {
        // A tap may close the list (on a window the taps were not aimed for).
        const eng::WeakRef<ListMediator> list(openList(room, c));
        if (!check(list.get() && static_cast<int>(list->icons.size()) == counts[c],
                   "list " + std::to_string(c + 1) + " has " + std::to_string(counts[c]) + " items"))
            continue;
        for (int i = 0; i < counts[c]; ++i) tapItem(room, list.get(), i);
        tapItem(room, list.get(), last[c]);
        closeRack(room);
    }
    wait(4.0);  // the stars have gone
    room = dynamic_cast<UI_yangtai*>(activity());
    SpineNode* vase = room ? room->getVase() : nullptr;
    eng::Slot* front = vase && vase->getSkeleton() ? vase->getSkeleton()->findSlot("huaping1_yangtai_lin2") : nullptr;
    check(front && front->getAttachment() && front->getAttachment()->getRegionName() == "hua3_huaping1_yangtai_lin2",
          "the chosen vase stands on the table");
    // And in it what was chosen last of the others (the flowers and the
    // filler came back to their first pictures, "hua1").
    const struct {
        const char* slot;
        const char* region;
    } inVase[] = {{"hua1_1_yangtai_lin2", "hua1_hua1_1_yangtai_lin2"},
                  {"peihua1_yangtai_lin2", "hua1_peihua1_yangtai_lin2"},
                  {"huazhi1_1_yangtai_lin2", "hua2_huazhi1_1_yangtai_lin2"}};
    for (const auto& part : inVase) {
        eng::Slot* slot = vase && vase->getSkeleton() ? vase->getSkeleton()->findSlot(part.slot) : nullptr;
        const std::string shows = slot && slot->getAttachment() ? slot->getAttachment()->getRegionName() : "nothing";
        check(shows == part.region, std::string("the vase holds ") + part.region + " (" + part.slot + " shows " + shows + ")");
    }
    shot(10);
}

// The wheel turned, a rose, a bow and a gem on the dress, one of them
// selected and grown, the wand waved.
void Tour::dressingRoom() {
    auto* room = dynamic_cast<DressUpMediator1*>(activity());
    if (!check(room != nullptr && room->getFigure(), "the dressing room's figure is on stage")) return;
    wait(3.0);
    auto* control = dynamic_cast<ZPMediator*>(room->getChildByTag(ZPMediator::kTag));
    eng::Node* wheel = control ? control->getWheel() : nullptr;
    if (check(wheel != nullptr, "the colour wheel is on stage")) {
        const eng::Vec2 on = centre(wheel) + eng::Vec2(70, 0);
        touchBegan(on);
        for (int i = 1; i <= 10; ++i) {
            touchMoved(on + eng::Vec2(0, -12.0f * static_cast<float>(i)));
            headless_.stepFrame();
        }
        touchEnded(on + eng::Vec2(0, -120));
        check(room->getColourIndex() != 12, "a turn of the wheel recolours the dress");
    }
    eng::Node* areas = GameMain::gameMainInstance.get() ? GameMain::gameMainInstance->getThirdNode() : nullptr;
    const struct {
        int category;
        const char* group;
        int child;
    } pieces[] = {{DressUpMediator1::kRoses, "right_quyu", 0}, {DressUpMediator1::kBows, "left_quyu", 1},
                  {DressUpMediator1::kOrnaments, "right_quyu", 3}, {DressUpMediator1::kRoses, "left_quyu", 2}};
    for (const auto& piece : pieces) {
        ListMediator* list = openList(room, piece.category);
        eng::Node* group = areas ? areas->getChildByName(piece.group) : nullptr;
        if (!list || list->icons.empty() || !group) continue;
        // An icon's picture sits on its node's origin (its content box also
        // holds the caption), so aim there, or at what shows of its cell.
        eng::Node* cell = list->tableView->cellAtIndex(0);
        const eng::Vec2 origin = list->icons[0]->convertToWorldSpace({0, 0});
        const eng::Vec2 from = cell ? onShownPart(origin, shownPart(cell, room->listArea.get())) : origin;
        const eng::Vec2 to = centre(group->getChildren().at(static_cast<size_t>(piece.child)).get());
        const eng::Vec2 out = from + eng::Vec2(-80, 0);  // sideways out of the list first
        touchBegan(from);
        headless_.advanceFrames(2);
        for (int i = 1; i <= 4; ++i) {
            touchMoved(from + (out - from) * (static_cast<float>(i) / 4.0f));
            headless_.stepFrame();
        }
        for (int i = 1; i <= 12; ++i) {
            touchMoved(out + (to - out) * (static_cast<float>(i) / 12.0f));
            headless_.stepFrame();
        }
        touchEnded(to);
        wait(1.3);  // her reaction
        closeRack(room);
    }
    check(room->getDecorations().size() == 4, "four pieces are on the dress");
    if (!room->getDecorations().empty()) {
        eng::Sprite* rose = room->getDecorations()[0].get();
        tap(centre(rose));
        if (check(room->getSelected() == rose && room->getScaleHandle(), "a tap selects the rose")) {
            const eng::Vec2 h = centre(room->getScaleHandle());
            touchBegan(h);
            for (int i = 1; i <= 4; ++i) {
                touchMoved(h + eng::Vec2(-8.0f * static_cast<float>(i), -8.0f * static_cast<float>(i)));
                headless_.stepFrame();
            }
            touchEnded(h + eng::Vec2(-32, -32));
            check(rose->getScaleX() > 1.3f, "its handle grows it");
            tap(belowTop({384, 950}));
            check(room->getSelected() == nullptr, "a tap elsewhere lets go of it");
        }
    }
    closeRack(room);
    openList(room, DressUpMediator1::kWand);
    wait(2.2);
    if (SpineNode* wand = room->getWand()) {
        // The middle of the box the wand is picked up by (its drawn box).
        const eng::Rect box = wand->getBoundingBox();
        const eng::Vec2 grip = wand->getParent()->convertToWorldSpace({box.getMidX(), box.getMidY()});
        touchBegan(grip);
        for (int i = 1; i <= 30; ++i) {
            touchMoved(grip + eng::Vec2(-6.0f * static_cast<float>(i), 4.0f * static_cast<float>(i % 5)));
            headless_.stepFrame();
        }
        check(room->getWandMoves() == 30, "the wand follows the finger");
        touchEnded(grip + eng::Vec2(-180, 0));
    }
    wait(2.5);  // the wand has flown off
    shot(6);
}

void Tour::streetAndNeighbours() {
    if (!inHouse(1) || !ready(1)) return;
    check(music() == "rozez_idavezuvStreet.mp3", "the street music plays");
    auto* street = dynamic_cast<StreetMediator*>(activity());
    if (!check(street != nullptr && street->getTableView(), "the street is on stage")) return;
    check(revealed_.count(1) && GameData::getInstance()->getIsNeighborOpen1() == 2,
          "the first neighbour's house is revealed on the first visit");
    shot(1);
    // A drag scrolls the street; the next visit starts where this one ends.
    eng::TableView* table = street->getTableView();
    const float before = table->getContentOffset().x;
    touchBegan({600, 500});
    for (int i = 1; i <= 10; ++i) {
        headless_.stepFrame();
        touchMoved({600.0f - 40.0f * static_cast<float>(i), 500});
    }
    touchEnded({200, 500});
    wait(1.0);
    check(table->getContentOffset().x < before - 300, "a drag scrolls the street");
    check(GameScene::_houseIndex == 1, "and enters no house");
    eng::saveScreenshot(dir_ + "/street-scrolled.png");
    const float left = table->getContentOffset().x;
    // Back to the first house as a player would, and the door as a player taps it.
    touchBegan({200, 500});
    for (int i = 1; i <= 10; ++i) {
        headless_.stepFrame();
        touchMoved({200.0f + 40.0f * static_cast<float>(i), 500});
    }
    touchEnded({600, 500});
    wait(1.0);
    tapNode(street->getHouseArea(1));
    bool went = waitFor([] { return GameScene::_houseIndex != 1; }, 1.0);
    if (check(went, "a tap on the first neighbour's door leads in")) {
        int drawn = GameScene::_houseIndex;
        enter(drawn);
        check(drawn == 12 || drawn == 11 || drawn == 7, "into one of the first neighbour's rooms");
        // Back out at once: the room is visited in full below.
        waitFor(roomReady, 4.0);
        if (drawn != 12) {
            waitFor([] { return !dialogue(); }, 20.0);
            waitFor(roomReady, 4.0);
        }
        tapNext();
        enter(1);
        waitFor(roomReady, 2.0);
        if (auto* back = dynamic_cast<StreetMediator*>(activity()))
            check(std::abs(back->getTableView()->getContentOffset().x - GameData::getInstance()->getStreetVec2().x) < 1 &&
                      GameData::getInstance()->getStreetVec2().x != left,
                  "the street comes back where it was left");
    }
    // Every neighbour room in turn, as the street's draw would send the
    // player (the second and third houses open only with more affection).
    for (const NeighbourStop& stop : kNeighbourStops) {
        if (!inHouse(1)) enter(1, 16.0);
        waitFor(roomReady, 2.0);
        if (stop.house == 11) UI_qiuqian::girlIndex = -1;  // as the street sets it
        UpdateLayer::setLoading(stop.house, 0);
        neighbourRoom(stop);
    }
}

// The meter past 24 and past 49: each opening shows on the next visit, and
// the opened house leads in.
void Tour::streetReveals() {
    for (int k = 2; k <= 3; ++k) {
        if (!inHouse(1)) enter(1, 16.0);
        MenuLayer* menu = hud();
        if (!menu) return;
        const int needed = k == 2 ? 25 : 50;
        while (affection() < needed) menu->addYoushandu(true, {384, 512});
        if (!revealed_.count(k)) {
            UpdateLayer::setLoading(1, 0);  // the next visit
            enter(1);
        }
        if (!check(revealed_.count(k) > 0, "the meter at " + std::to_string(affection()) + " has opened neighbour " +
                                               std::to_string(k)))
            return;
        auto* street = dynamic_cast<StreetMediator*>(activity());
        if (!street || !ready(1)) return;
        tapNode(street->getHouseArea(k));
        if (!check(waitFor([] { return GameScene::_houseIndex != 1; }, 1.0), "its door now leads in")) return;
        enter(GameScene::_houseIndex);
        waitFor(roomReady, 20.0);
        waitFor([] { return !dialogue(); }, 20.0);
        waitFor(roomReady, 4.0);
        tapNext();
        enter(1, 16.0);
    }
}

void Tour::backKeys() {
    if (!inHouse(1)) enter(1, 16.0);
    waitFor(roomReady, 2.0);
    pressBack();
    if (!enter(15, 2.0) || !ready(15)) return;
    pressBack();
    check(waitFor([] { return title() != nullptr; }, 2.0), "the back key in the family tree returns to the title");
}

int Tour::run() {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (!ec) dir_ = std::filesystem::absolute(dir_, ec).lexically_normal().string();
    if (ec) {
        std::printf("lumora: cannot make %s: %s\n", dir_.c_str(), ec.message().c_str());
        std::printf("missing assets: %zu\n", eng::missingAssetCount());
        return 2;
    }
    // The host's picture file; what it receives is kept as photo-<house>.png.
    host_.setStringResult(HostMethods::getSDPictures.name, dir_ + "/host-picture.png");
    std::unique_ptr<GameApplication> app(GameApplication::createFromHost());
    app->applicationDidFinishLaunching();
    titleAndPlay();
    homeIntro();
    familyTree();
    menuColumn();
    homeChain();
    streetAndNeighbours();
    streetReveals();
    backKeys();

    std::printf("houses shot: %zu of 16\n", shot_.size());
    if (shot_.size() != 16) failures_.push_back("a house without a screenshot");
    std::printf("steps failed: %zu\n", failures_.size());
    for (const eng::MissingAsset& miss : eng::missingAssets())
        std::printf("missing %s \"%s\" (%s)\n", eng::assetKindName(miss.kind), miss.name.c_str(), miss.context.c_str());
    const size_t missing = eng::missingAssetCount();
    std::printf("missing assets: %zu\n", missing);
    eng::Director::getInstance()->reset();
    return failures_.empty() && missing == 0 ? 0 : 1;
}

}  // namespace

int runTour(const std::string& dir, const eng::Size& window) {
    Tour tour(dir, window);
    return tour.run();
}
