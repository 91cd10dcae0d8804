// The street (house 1): the neighbourhood as one long horizontal scroller
// with the three neighbour houses, their decorations, a far background that
// moves at a third of the street's speed and drifting clouds. Until the
// player first touches it the street drifts left by itself. A tap on an
// open house draws one of that neighbour's three rooms (StreetHouseChoice);
// a tap on a locked one shows the HUD's affection alert. A house unlocked
// since the last visit is revealed: the street jumps to it, its ring and
// padlock show, the padlock shrinks after 1 s and the grey cover fades.
//
// The street layout "jiejing.csb" lives in the single cell of a horizontal
// table view; the street is that table's data source and delegate. Its
// named parts: "street" (road pieces, their widths give the length),
// "jiejingtouch_1".."3" (tap areas), "heibaifangzi" (grey covers 0..2),
// "suoding" (ring 2k and padlock 2k+1 of house k), "fangzi1".."3" (the
// houses, each with "zhuangshi"), "fangzi1donghua".."3", "ludeng",
// "penquan1".."3". The far background "bg_waijiejing.csb" holds the clouds
// "yuncai_jiejing".
#pragma once

#include "engine/core/ref.h"
#include "engine/ui/table_view.h"
#include "framework/GameMediator.h"
#include "shell/RoomHooks.h"

class StreetMediator : public GameMediator,
                       public eng::TableViewDataSource,
                       public eng::TableViewDelegate,
                       public RoomHooks {
public:
    static constexpr int kFarBackgroundTag = 998;
    static constexpr float kRoadTrim = 600;        // of the road pieces' summed width
    static constexpr float kLayoutShift = 300;     // every part of the street moves left by this
    static constexpr float kDriftStep = 5;         // points per auto-scroll step
    static constexpr float kDriftInterval = 0.1f;  // seconds per auto-scroll step
    static constexpr float kRevealWait = 1.0f;     // padlock and cover wait before they go
    static constexpr const char* kStreetLayout = "jiejing.csb";
    static constexpr const char* kFarLayout = "bg_waijiejing.csb";

    // The street on stage; null otherwise.
    static eng::WeakRef<StreetMediator> streetMediatorInstance;

    static StreetMediator* create();
    static GameMediator* createActivity() { return create(); }

    bool getIsAutoStreet() const { return isAutoStreet; }
    void setIsAutoStreet(bool on) { isAutoStreet = on; }
    // The street is built when it enters the stage.
    void onRun() {}

    // ---- table view data source and delegate ----------------------------------
    long numberOfCellsInTableView(eng::TableView* table) override;
    eng::Size tableCellSizeForIndex(eng::TableView* table, long idx) override;
    eng::TableViewCell* tableCellAtIndex(eng::TableView* table, long idx) override;
    void tableCellTouched(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;
    void tableCellTouchBegan(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;
    void scrollOnTouchBegin(eng::TableView* table, eng::TableViewCell* cell, eng::Touch* touch) override;

    // ---- the street's own touch listener ---------------------------------------
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    void onEnter() override;
    void onExit() override;
    bool* touchEnabledFlag() override { return &isTouchEnabled; }

    // ---- what tests and the tour look at ---------------------------------------
    eng::TableView* getTableView() const { return tableView_.get(); }
    eng::Node* getStreetLayout() const { return layout_.get(); }
    eng::Node* getFarBackground() const { return getChildByTag(kFarBackgroundTag); }
    // Neighbour k's tap area (1..3), or null.
    eng::Node* getHouseArea(int k) const;
    bool isRevealing() const { return revealing_; }
    // The neighbour (1..3) revealed on this visit; 0 for none.
    int getRevealedHouse() const { return revealed_; }
    bool isTouchOn() const { return touchEnabled_; }
    // The street's scrollable length in points.
    float street = 0;
    // The flag the room host reads before it acts on the back key.
    bool isTouchEnabled = false;

protected:
    StreetMediator() = default;

    bool isAutoStreet = false;

private:
    void buildStreet();
    void startDecorations();
    void startClouds();
    void revealUnlockedHouse();
    void autoScroll();
    void followParallax();
    // Steps 1 to 4 of every touch on the street: false when it is refused.
    bool acceptTouch(eng::Touch* touch);
    // The first tap area the touch is on, or null.
    eng::Node* houseAreaAt(eng::Touch* touch) const;
    void houseChoice();
    void saveScrollPosition();
    // The content offset x clamped to the street's scroll range.
    float clampedOffsetX(float x) const;
    void passToMenu(eng::Touch* touch, bool closeOnly);
    // The table view's touch began (a tap or a drag): the street stops drifting.
    void onScrollTouchBegan() { isAutoStreet = true; }

    // The street owns its layout: the cell that shows it may be dropped and
    // asked for again at any time.
    eng::Ref<eng::Node> layout_;
    eng::WeakRef<eng::TableView> tableView_;
    bool revealing_ = false;
    int revealed_ = 0;
    bool touchEnabled_ = false;
    // The touch the street's own listener took moved like a drag.
    bool ownTouchMoved_ = false;
    eng::Vec2 ownTouchStart_;
};
