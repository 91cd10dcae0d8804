/*
 * Assembles a room's overlay from a table and switches the closed-eye nodes in its main layout.
 * init takes the house from GameScene::_houseIndex, so that must be set before create() is called.
 * Each table row for the house is loaded, added and stored in the main, second or third slot;
 * setClosedEyesVisible later searches from the main slot.
 */
#include "shell/GameMain.h"

#include "framework/GameReaderManager.h"
#include "shell/GameScene.h"

eng::WeakRef<GameMain> GameMain::gameMainInstance;

namespace {

enum class Slot { Main, Second, Third };

// One layout of an overlay, in the order it is added.
struct OverlayPart {
    int house;
    Slot slot;
    const char* layout;
    const char* anchor;
    int scaleMode;
    bool hidden = false;
    int z = 0;
    int tag = -1;
};

// A house has at most one row per slot, because a later row would overwrite the slot's node. A
// house with no rows gets an empty overlay, and init still succeeds.
constexpr OverlayPart kOverlayParts[] = {
    {3, Slot::Main, "makeup.csb", "center", 0},
    {4, Slot::Main, "spa.csb", "center", 0, true},
    {5, Slot::Main, "null.csb", "center", 0, true},
    {6, Slot::Main, "null.csb", "center", 1},
    {6, Slot::Second, "dress1_tiaoseban_lin3.csb", "center", 0, false, 1, 1},
    {6, Slot::Third, "dress1_quyu.csb", "center", 1},
    // The hairdo station's body goes under its controls.
    {7, Slot::Second, "dress2_lin1.csb", "bottom", 0},
    {7, Slot::Main, "dress2_ui_lin1.csb", "center", 0},
    {7, Slot::Third, "dress2_point.csb", "bottom", 0},
    {8, Slot::Main, "shop.csb", "center", 0},
    {9, Slot::Main, "wanju_linju3.csb", "center", 0},
    {10, Slot::Main, "yangtai_ui_lin2.csb", "bottom", 0},
    {10, Slot::Second, "null.csb", "bottom", 1},
    {11, Slot::Main, "null.csb", "center", 1},
    {11, Slot::Second, "huayuan1_lin1.csb", "bottom", 0},
    {12, Slot::Main, "guanjia1.csb", "center", 0},
    {13, Slot::Main, "guanjia2.csb", "center", 0},
    {14, Slot::Main, "guanjia3.csb", "center", 0},
    {15, Slot::Main, "jiapu_neijing.csb", "center", 0},
    {15, Slot::Second, "tanchuang_neijing.csb", "center", 0},
    {16, Slot::Main, "null.csb", "bottom", 0},
    {17, Slot::Main, "null.csb", "center", 0},
    {17, Slot::Second, "huayuan2_lin2.csb", "center", 0},
};

constexpr const char* kClosedEyes[] = {"biyan1_mask", "biyan2_mask", "biyan3_mask"};

}  // namespace

GameMain* GameMain::create() {
    auto* layer = new GameMain();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool GameMain::init() {
    if (!eng::Layer::init()) return false;
    house_ = GameScene::_houseIndex;
    for (const OverlayPart& part : kOverlayParts) {
        if (part.house != house_) continue;
        eng::Node* root = GameReaderManager::getNodeReaderFile(part.layout, part.anchor, part.scaleMode);
        // A hidden part is still added and kept in its slot, so it can be shown later without
        // loading it again.
        if (part.hidden) root->setVisible(false);
        addChild(root, part.z, part.tag);
        switch (part.slot) {
            case Slot::Main: mainNode = root; break;
            case Slot::Second: secondNode = root; break;
            case Slot::Third: thirdNode = root; break;
        }
    }
    gameMainInstance = this;
    return true;
}

// The nodes are looked up by name on each call, not cached. An eye that is not found is skipped
// and the others still change.
void GameMain::setClosedEyesVisible(bool visible) {
    eng::Node* main = mainNode.get();
    eng::Node* face = GameReaderManager::findRoomNode(main, "mianbuzawu", "room overlay");
    for (const char* name : kClosedEyes) {
        if (eng::Node* eye = GameReaderManager::findRoomNode(face, name, "room overlay")) eye->setVisible(visible);
    }
}

// Hides all three closed-eye nodes; RenwuBiyan is the exact reverse.
void GameMain::Renwuzhengyan() { setClosedEyesVisible(false); }
void GameMain::RenwuBiyan() { setClosedEyesVisible(true); }
