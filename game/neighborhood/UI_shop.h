// The heroine's shop (house 8), a section of the home panorama. Three
// customers (Zidov, Rorez, Rozoz) come in one after the other; each asks
// twice for an item shown in a bubble, and the player drags items from the
// shelves onto her. A right item makes her happy and raises the affection
// meter by one, a wrong one makes her sad; either counts as a sale. The
// number frame by the HUD shows the number of the current request. After
// the sixth sale the last customer leaves and the HUD's next arrow (to the
// street) comes back.
//
// The shelf items are the children "wupin<k>_shop" of the panorama's "wupin"
// (the room host puts them there from wupin.csb); children whose names begin
// with "_" are never picked up. The shop's layout (the overlay's main node,
// shop.csb) holds the request markers "wupin" (child k-1 for item k), the
// customers' stand "guke", the bubble "qipao" (child 3 shows the request)
// and the number frame "shuzikuang" with its digit "shuzi_shop".
//
// An item that has been asked for or handed over is never asked for again:
// a wrong item stays hidden on its shelf, so asking for it later would leave
// a request that no item can meet.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"

class SpineNode;

class UI_shop : public ButtonMediator {
public:
    static constexpr int kItemCount = 20;
    static constexpr int kCustomerCount = 3;
    static constexpr int kSalesPerCustomer = 2;
    static constexpr int kSaleCount = kCustomerCount * kSalesPerCustomer;
    // A customer enters from and leaves to this far right of her stand point.
    static constexpr float kOffstage = 768;
    static constexpr const char* kIdle = "daiji";
    static constexpr const char* kHappy = "gaoxing";
    static constexpr const char* kSad = "nanguo";
    static constexpr const char* kSaleSound = "tiedongxi.mp3";

    // The shop on stage; null otherwise.
    static eng::WeakRef<UI_shop> shopInstance;

    static UI_shop* create();

    void onRun() override;
    void setShuziKuangPosition();
    // The next customer, out of sight on the right, waiting.
    void initSkeleton();
    // The frame's number; after a customer's second sale she leaves and the
    // next one comes, or after the last the shop closes.
    void setBuyCount();
    void skeletonMoveInOrOut(bool in);
    // A new request in the bubble (only then can items be picked up).
    void qipaoShow();
    void qipaoHide();

    bool onTouchBeganVirtual(eng::Touch* touch) override;
    void onVirtualDropMove(eng::Touch* touch) override;

    void onEnter() override;
    void onExit() override;

    // ---- the shop's parts -----------------------------------------------------
    // The panorama's "wupin" (the shelf items), or null.
    static eng::Node* getShelf();
    // Item k (1..20) on the shelf, or null.
    static eng::Node* getShelfItem(int k);
    // The item number in "wupin<k>_shop" / "_wupin<k>_shop" (0 for other names).
    static int itemNumber(const std::string& name);
    eng::Node* getBubble() const;
    eng::Node* getNumberFrame() const { return numberFrame.get(); }
    SpineNode* getCustomer() const;

    // ---- state (tests and the tour read it) ------------------------------------
    int getSold() const { return sold; }
    int getCustomers() const { return customers; }
    bool isRequesting() const { return requesting; }
    int getRequest() const { return request; }
    const std::string& getRequestName() const { return requestName; }
    const eng::Vec2& getStandPoint() const { return standPoint; }
    // Item k has been asked for or handed over in this visit.
    bool isItemUsed(int k) const;

protected:
    UI_shop() = default;

    int customers = 0;
    int sold = 0;
    eng::WeakRef<eng::Node> customer;
    eng::Vec2 standPoint;
    bool requesting = false;
    int request = 0;
    std::string requestName;
    eng::WeakRef<eng::Node> numberFrame;

private:
    eng::Node* requestMarkers() const;
    void markUsed(int k);
    // Where the customers stand: the layout's "guke", else the layout.
    eng::Node* customerStand();
    // After the last sale, or when no item is left to ask for: the frame
    // shrinks away and the HUD's next arrow returns.
    void closeShop();
    // Runs `step` on this layer after `seconds` (actions stop when it leaves).
    void after(float seconds, std::function<void(UI_shop&)> step);

    std::array<bool, kItemCount + 1> used_{};  // by item number; [0] unused
};
