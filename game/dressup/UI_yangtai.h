// Neighbour 2's balcony (house 10): Vodov's flower vase. After dialogue 1
// four buttons along the bottom open the rack with vases, flowers, filler
// flowers and branches; a tapped item re-skins its part of the arrangement
// ("hua<n>" on the category's slots), scatters ten fading stars over the
// vase and flashes the changed parts grey. Nothing is kept in the store.
//
// The bar "weidianji" is in the room overlay's "yangtai_ui_lin2.csb" (the
// layout node), which also holds the vase skeleton; the rack is
// "cebiankuang.csb". The list-and-rack mechanism is RackMediator's,
// configured by the table in UI_yangtai.cpp.
#pragma once

#include <string>
#include <vector>

#include "dressup/RackMediator.h"

class UI_yangtai : public RackMediator {
public:
    enum Category { kVases, kFlowers, kFillers, kBranches, kCategoryCount };
    static constexpr int kOpeningScript = 1;
    static constexpr int kStarCount = 10;
    static constexpr const char* kVaseSkeleton = "linju2_huaping";

    // The balcony on stage; null otherwise.
    static eng::WeakRef<UI_yangtai> yangtaiInstance;

    static UI_yangtai* create();

    void onEnter() override;
    void onExit() override;
    void onRun() override;
    void initData();
    void initSkeleton();

    // The continuation of dialogue 1: the bar shows and its buttons fly in.
    void funcButtonShow() override;

    // The rack's rules of the first touch; every touch is the room's.
    bool onTouchBeganVirtual(eng::Touch* touch) override;

    // Ten stars fade in and out at random over `node`'s bounding box.
    void starEffectFadeout(eng::Node* node, float scale);

    SpineNode* getVase() const;
    std::vector<std::string> vaseSlots, flowerSlots, fillerSlots, branchSlots;

protected:
    UI_yangtai();
    void onItemChosen(int category, int num) override;
};
