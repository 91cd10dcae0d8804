// The home wardrobe (house 5). Zidov stands in the middle as two overlaid
// skeletons wearing the face painted at the makeup table; five category
// buttons on the left open the clothes rack with hair styles, earrings,
// necklaces, dresses or shoes. A tapped item goes on at once (the slots take
// the item's skin), she poses, the changed parts flash grey and the choice
// is kept in the store. The HUD's next arrow leaves through dialogue 5 to the
// shop.
//
// Layouts: "dress_ui.csb" ("left_center", the button bar "weidianji"),
// "dress_jiazi.csb" ("right_center", the rack with "quyu_dressup"), and the
// room overlay's "null.csb" (the reader UI node, holding the skeletons and
// the face). The rack mechanism is RackMediator's, configured by the table
// in DressUpMediator.cpp.
#pragma once

#include <string>
#include <vector>

#include "dressup/RackMediator.h"
#include "engine/render/sprite.h"

class DressUpMediator : public RackMediator {
public:
    // The wardrobe on stage; null otherwise.
    static eng::WeakRef<DressUpMediator> DressUpMediatorInstance;

    enum Category { kHair, kEarrings, kNecklaces, kDresses, kShoes, kCategoryCount };
    enum SkeletonIndex { kLower, kUpper };
    static constexpr int kShopScript = 5;
    static constexpr float kIntroSeconds = 1.5f;

    static DressUpMediator* create();
    static GameMediator* createActivity() { return create(); }

    void onEnter() override;
    void onExit() override;
    void onRun() override;

    // ---- start ----------------------------------------------------------------------
    void initData();
    void initSkeleton();
    // The face from the makeup table, following the lower skeleton's head.
    void addFace();
    // Puts on the hair, necklace and earrings chosen at the makeup table.
    void addJewel();

    // ---- touches: a claimed touch's moves and end change nothing -------------------
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    // ---- the host bridge and the HUD ---------------------------------------------
    // Badges the locked items of the list on screen; nothing while no
    // wardrobe shows its rack.
    static void listRewardIconRefresh();
    // Dialogue 5, which leads on to the shop (once per visit).
    void enterShopAndOpenDuihua() override;

    // ---- fields ------------------------------------------------------------------------
    std::vector<int> lockedHair;
    std::vector<int> lockedJewels;
    std::vector<int> lockedClothes;
    std::vector<std::string> hairSlotsLower;
    std::vector<std::string> hairSlotsUpper;
    std::vector<std::string> earringSlots;
    std::vector<std::string> necklaceSlots;
    std::vector<std::string> dressSlots;
    std::vector<std::string> shoeSlots;
    eng::WeakRef<SpineNode> lowerSkeleton;
    eng::WeakRef<SpineNode> upperSkeleton;

    // ---- for tests and the tour ------------------------------------------------------
    eng::Sprite* getFace() const { return face_.get(); }

protected:
    DressUpMediator();
    void onItemChosen(int category, int num) override;

private:
    void followHead();

    eng::WeakRef<eng::Sprite> face_;
    bool leaving_ = false;
};
