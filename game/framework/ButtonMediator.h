// The touch router most room activities derive from. It turns the one touch
// the layer's listener delivers into the activity's hooks: it finds the tool
// under the finger on the tool pages, tells a tap from a drag from a page
// swipe, starts and ends drags, makes tapped tools hop, hides and shows the
// tools' shadows, scrolls the page strip with snapping and indicator dots,
// passes touches to the menu HUD and grants reward-locked makeup tools.
//
// Layout convention: the activity's ReaderUINode has a child "page" (the
// strip); each child of the strip is a 768-wide page whose children are the
// tools. A page node whose name begins with "_" is the shadow of the nearest
// tool; "noclick", "yingzi", "puff6_gai_mask" and "zawupan" are never picked.
#pragma once

#include <string>

#include "framework/DropMediator.h"

class ButtonMediator : public DropMediator {
public:
    // The makeup table publishes itself here while it is on stage (its class
    // lives with the room); the router asks it whether it is ready and grants
    // its reward-locked tools. Reads null once it has gone.
    static eng::WeakRef<ButtonMediator> makeupTable;

    // ---- hooks (defaults do nothing) ---------------------------------------
    virtual void onRun() {}
    virtual bool onTouchBeganVirtual(eng::Touch* touch) { return false; }
    virtual void onTouchMovedVirtual(eng::Touch* touch) {}
    virtual void onTouchEndedVirtual(eng::Touch* touch) {}
    virtual void onBeginTouch(eng::Sprite* sprite, eng::Touch* touch, int index) {}
    virtual void onMoveTouch(eng::Touch* touch, eng::Sprite* sprite, int index) {}
    virtual void onEndTouch(eng::Touch* touch, eng::Sprite* sprite, int index) {}
    virtual void onTouchListBegan(eng::Sprite* sprite, eng::Touch* touch, int index) {}
    virtual void onListClick(eng::Sprite* sprite, int index) {}
    virtual bool onVirtualAutoDrop() { return true; }
    virtual bool onVirtualDrop() { return true; }
    virtual void onVirtualEnd(eng::Touch* touch, const std::string& name) {}
    virtual void onVirtualPage(bool toRight) {}
    virtual bool getIsDropHeight() { return IsDropHeight_; }
    virtual void setIsDropHeight(bool on) { IsDropHeight_ = on; }
    virtual int getPageMaxNum() { return PageMaxNum_; }
    virtual void setPageMaxNum(int pages) { PageMaxNum_ = pages < 1 ? 1 : pages; }
    virtual eng::Node* getWaitingNode() { return WaitingNode_.get(); }
    virtual void setWaitingNode(eng::Node* n) { WaitingNode_ = n; }
    // The makeup table answers false until its intro has ended.
    virtual bool isActivityReady() { return true; }

    // ---- operations the activities call ------------------------------------
    void decodeTouch();
    void setTouchNode(eng::Touch* touch, eng::Node* node);
    void onInitPage();
    void decodePage(bool toRight);
    void decodePageFlag();
    int getCurrentPage() const { return pageIndex < 0 ? -pageIndex : pageIndex; }
    void onClickToJump(eng::Node* node);
    void autoJump(eng::Node* node);
    eng::Node* decodeClickToJump();
    eng::Node* decodeYingZi(eng::Node* node, bool visible);
    eng::Node* findYingziNode(eng::Node* node);
    eng::Node* findNearlyNode(eng::Node* node);
    void touchEnd(eng::Touch* touch);
    void onEndYingzi(eng::Node* node);

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onEnter() override;
    void onExit() override;

    // The page strip of the layout, or null.
    eng::Node* getPageStrip();
    eng::Node* getPageDots() { return pageDots.get(); }
    // A 0.2 s pick-up is pending.
    bool isPickUpPending() const;

    // ---- state the room host and the activities read and write --------------
    eng::Ref<eng::Touch> currentTouch;
    bool isPageChanged = false;
    std::string deskNodeName;
    bool isTouchMoved = false;
    bool isTouchEnabled = false;
    int pageIndex = 0;  // minus the index of the page shown
    eng::WeakRef<eng::Node> pageDots;
    eng::Vec2 touchStartPos;
    eng::Vec2 lastMovePos;
    eng::Vec2 curMovePos;

    static constexpr float kPageWidth = 768.0f;

protected:
    ButtonMediator() = default;

private:
    eng::Node* pickPageNode(eng::Node* strip, const eng::Vec2& point);
    bool claimPicked(eng::Node* node);
    bool movePicksUp(eng::Node* target, const eng::Vec2& point);
    void pickUp(eng::Node* target, eng::Touch* touch);
    void rewardUnlock(eng::Node* target);
    void onClickToJumpCallBack(eng::Node* node);
    void clearClickTarget() { setClickTargetNode(nullptr); }

    bool IsDropHeight_ = false;
    int PageMaxNum_ = 1;
    eng::WeakRef<eng::Node> WaitingNode_;
};
