// The list-and-rack of the dress-up rooms: category buttons that fly in
// along a bar, a clothes rack that slides in from the right with the list of
// the category chosen, reward badges on locked items, and the item tap that
// re-skins the room's skeletons and flashes the changed parts grey.
//
// A room derives from this and describes itself in one RackDef (its files,
// node names, numbers and one RackCategory row per button); see
// docs/dress-rack.md. A room that needs a difference adds a field to
// RackDef or RackCategory, or overrides one of the hooks below.
//
// The room keeps its own touch routing and calls buttonTouch / jiaziMoveOut
// / judgeListMove from it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "dressup/RackList.h"
#include "dressup/SlotFade.h"
#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class SpineNode;

// A skeleton slot of a category, on the room's skeleton `skeleton` (an index
// into RackMediator::skeletons).
struct RackSlot {
    std::string name;
    int skeleton = 0;
};

// One category button and what its list offers.
struct RackCategory {
    std::string button;  // the button's node name in the bar
    RackItems items;
    // Item i puts this skin (with i + skinOffset) on `slots`; an empty
    // format: the room's onItemChosen does the work.
    std::string skinFormat;
    int skinOffset = 1;
    std::vector<RackSlot> slots;
    // Where the choice is kept (null: nowhere).
    void (GameData::*storeChoice)(int) = nullptr;
    // False: the button opens no list, onButtonWithoutList runs instead.
    bool opensList = true;
};

enum class RackAxis { X, Y };

struct RackDef {
    // The layout holding the bar (loaded with mode 2 and added to the room);
    // empty: the bar is in the room's reader UI node.
    std::string barLayout;
    std::string barAnchor = "left_center";
    std::string barName = "weidianji";
    std::string rackLayout = "cebiankuang.csb";
    std::string rackAnchor = "right_center";
    std::string listAreaName = "quyu_dressup";
    // The bar child that marks where the selected button rests; empty: the
    // bar's last child.
    std::string pressedMarker;
    // The selected button's picture, %d = the digit after "button".
    std::string pressedImageFormat;
    // The buttons travel along x (a bar on the left) or y (a bar at the
    // bottom); they fly in from minus their size.
    RackAxis axis = RackAxis::X;
    // Showing the buttons sends the selected one to its pressed spot (true)
    // or every button home.
    bool showKeepsSelection = true;
    // refreshButton moves the selected button only while it runs no action
    // (house 6); false: always.
    bool selectedWaitsForStill = false;
    // The rack waits this long before it slides in.
    float rackInDelay = 0;
    RackListStyle list;
    // The grey the changed parts flash to, and what they regain per frame.
    float flashGrey = 166.0f / 255.0f;
    float fadeStep = 0.01f;
    std::vector<RackCategory> categories;
};

class RackMediator : public ButtonMediator, public RoomHooks {
public:
    static constexpr int kRackMoveTag = 99;   // either rack slide
    static constexpr int kFlyInTag = 949;     // a button flying in
    static constexpr int kButtonMoveTag = 950;
    static constexpr float kRackSeconds = 0.2f;
    static constexpr float kFlyInStep = 0.6f; // child i flies in (i + 1) times this
    static constexpr float kPressSeconds = 0.5f;
    static constexpr float kRefreshSeconds = 0.2f;

    const RackDef& getRackDef() const { return def_; }

    // ---- set-up (the room's onRun) -----------------------------------------------
    // Loads the bar (when the def names its layout) and the rack, hides the
    // rack right of its place, records homePosition, pressedPosition and
    // listArea, fills buttonNames / buttonFiles and zeroes the buttons' user
    // values. Missing nodes are reported; the rack then stays inert.
    void loadRack();
    // The bar, or null.
    eng::Node* getBar() const;

    // ---- buttons -----------------------------------------------------------------
    // The free category button under `point` (not moving, not selected):
    // opens its list and presses it. Null when there is none or the rack or
    // list still moves (the tap is lost).
    eng::Node* buttonTouch(const eng::Vec2& point, bool fromRack);
    void touchDownButton(eng::Node* button);
    void refreshButton(bool reset);
    // The buttons fly in (the HUD's menu closed, an opening dialogue ended);
    // and make way (the menu opened: the rack closes too).
    void funcButtonShow() override;
    void funcButtonHide() override;

    // ---- rack and list ---------------------------------------------------------------
    void initListContent(int category);
    void jiaziMoveIn();
    // Closes the rack, or lets a category button under `touch` switch the
    // list. True when the rack was in (the touch was used).
    bool jiaziMoveOut(eng::Touch* touch);
    bool judgeListMove();
    // Badges the locked items of the list on screen (rewarded videos became
    // ready). Nothing while the rack is hidden.
    void refreshRewardBadges();
    // The category of the list shown, or null when _curListType names none
    // of this room's.
    const RackCategory* currentCategory() const;

    // ---- items -------------------------------------------------------------------------
    // A tap on an item: a badge unlocks; otherwise onItemChosen, the sound,
    // the skin on the category's slots, the store, the grey flash.
    void onListClick(eng::Sprite* image, int num) override;
    // Puts item `num` of `category` on (skin and store), without the flash.
    void putOn(int category, int num);
    // Tints the category's slots grey and starts their fade back.
    void flashGrey(int category);
    void update(float dt) override;

    // ---- fields --------------------------------------------------------------------
    std::vector<std::string> buttonNames;
    std::vector<std::string> buttonFiles;
    eng::WeakRef<eng::Node> leftPanel;
    eng::WeakRef<eng::Node> rack;
    eng::WeakRef<eng::Node> listArea;
    // The room's skeletons, by the index RackSlot names.
    std::vector<eng::WeakRef<SpineNode>> skeletons;
    eng::Vec2 homePosition;
    eng::Vec2 pressedPosition;
    bool touchMoved = false;
    bool slideInPending = false;
    bool rackIn = false;
    bool listReady = false;
    bool rackOutDone = false;
    // Categories whose changed slots are fading back from grey.
    std::vector<int> grayVector;

protected:
    // `def` is the room's static table; it must outlive the room.
    explicit RackMediator(const RackDef& def) : def_(def) {}

    // ---- hooks (defaults do nothing) ---------------------------------------------
    // An item is about to be put on (pose, stars, effects).
    virtual void onItemChosen(int category, int num) {}
    // A button whose category opens no list was pressed.
    virtual void onButtonWithoutList(int category) {}
    virtual void onRackMoveIn() {}
    virtual void onRackMoveOut() {}
    // The rack has slid out and its list is gone.
    virtual void onRackGone() {}

private:
    float along(const eng::Vec2& p) const { return def_.axis == RackAxis::X ? p.x : p.y; }
    eng::Vec2 withAlong(const eng::Vec2& p, float v) const {
        return def_.axis == RackAxis::X ? eng::Vec2(v, p.y) : eng::Vec2(p.x, v);
    }
    float lengthOf(eng::Node* n) const;
    SpineNode* skeletonOf(const RackSlot& slot) const;
    // The category's slots on the room's skeletons.
    std::vector<SkeletonSlot> slotsOf(int category) const;

    const RackDef& def_;
};
