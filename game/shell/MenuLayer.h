// The menu HUD over every room (room host tag 11113, z 10): the menu toggle
// with its column of items (home, sound, replay, photo, a hidden spare), the
// affection meter with its digits and alert panel, and the arrows that walk
// the house chain. It does not listen to touches itself: the activities hand
// every touch-began to menuButton first, and its answer says whether the HUD
// took it.
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "framework/GameMediator.h"
#include "framework/MenuTouchTarget.h"

namespace eng {
class Sprite;
class SpriteFrame;
}

class MenuLayer : public GameMediator, public MenuTouchTarget {
public:
    // The meter shows at most this value; the count itself goes on.
    static constexpr int kMeterMaxShown = 999;

    static MenuLayer* create();
    // winSize, every node field none, backPressed false.
    void initData();

    // Builds the HUD on the first call (no touch, no toggle yet); afterwards
    // handles one touch-began. True when the HUD took the touch.
    bool menuButton(eng::Touch* touch, bool closeOnly, bool withPrev, bool withNext) override;
    // Folds the item column (nothing when it is folded).
    void closeMenu();
    // The next and the previous arrow.
    void backMenuFunc(eng::Sprite* button);
    void _backMenuFunc(eng::Sprite* button);
    void setButtonShow(bool show);
    // The room host's refresh at every house change: arrows for `house`,
    // the HUD shown, backPressed cleared.
    void refreshForHouse(int house);

    // ---- affection meter ------------------------------------------------------
    void setYoushandu();
    // Raises the meter by 2 (`big`) or 1, with a heart flying from `from`
    // (world point) to the meter; may open neighbour 2 or 3.
    void addYoushandu(bool big, const eng::Vec2& from);
    void youshanduAddvalueAction(bool big);
    void youshanduMoveOutOrIn(bool out);
    void youshanduAlertShowOrHide(bool show);

    // The column is unfolded or folding (the items exist).
    bool isUnfolded() const { return homeItem.get() != nullptr; }

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override { return false; }

    // ---- fields (null while absent) -------------------------------------------
    eng::Vec2 meterHome;
    eng::Size winSize;
    eng::WeakRef<eng::Sprite> replayItem;
    eng::WeakRef<eng::Sprite> soundItem;
    eng::WeakRef<eng::Sprite> photoItem;
    eng::WeakRef<eng::Sprite> spareItem;
    eng::WeakRef<eng::Sprite> homeItem;
    eng::WeakRef<eng::Sprite> closeToggle;
    eng::WeakRef<eng::Node> alertNode;
    bool backPressed = false;
    eng::WeakRef<eng::Sprite> nextButton;
    eng::WeakRef<eng::Sprite> prevButton;
    eng::WeakRef<eng::Sprite> menuToggle;
    eng::WeakRef<eng::Node> meterNode;

protected:
    MenuLayer() = default;

private:
    void build(bool withPrev, bool withNext);
    void unfold();
    // Moves the items back to the toggle and removes them when the spare
    // item arrives. `withFeedback`: the toggle's press effect and click.
    void fold(bool withFeedback);
    bool handleItem(eng::Node* hit);
    void toggleSound();
    void replayHouse();
    void goToHouse(int house);
    void walkHomeFromStreet();
    // The arrow's press: shrink and click. False when nothing may happen.
    void pressArrow(eng::Sprite* button);
    void startArrowPulse(eng::Sprite* button);
    eng::Node* meterFirstChild() const;
    float smallScale() const;

    // What the hundreds place shows in the layout (a blank): a one-digit
    // value puts it back, so a stale hundreds digit never shows.
    eng::Ref<eng::SpriteFrame> blankHundreds_;
};
