// The list icon the rooms use: the item's picture (tag 111) with an optional
// badge (tag 121), background and frame, laid out for one cell of a list.
// It forwards taps and drag-outs to the activity that owns the list.
//
// Lifting: in a cell-touch list, a touch that begins on an icon "lifts" its
// target image (the badge when there is one, else the item picture): the
// image goes to z-order kLiftedZ, becomes GameOther::listTouchingNode and its
// sprite frame is saved in GameOther::listSpriteFrameMap, so that the
// activity may change its look and the icon can put it back. One image is
// lifted at a time, for all lists together.
//
// Main thread only.
#pragma once

#include <string>

#include "dressup/ListIconMediator.h"
#include "engine/core/ref.h"

namespace eng {
class Sprite;
}
class ButtonMediator;

class GameListIconMediator : public ListIconMediator {
public:
    static constexpr int kImageTag = 111;
    static constexpr int kBadgeTag = 121;
    static constexpr int kImageZ = 3;
    static constexpr int kRewardBadgeZ = 4;
    static constexpr int kBackgroundZ = 2;
    static constexpr int kFrameZ = 1;
    // z-orders that mark a lifted image and one put back.
    static constexpr int kLiftedZ = 1119;
    static constexpr int kRestoredZ = 1120;
    // The reward badge: placed on the item picture and drawn above it.
    static constexpr const char* kRewardBadgeFile = "getfree.png";

    // An empty icon. Autoreleased.
    static GameListIconMediator* create();
    // An icon for item `num` laid out from a copy of `templateSprite` (see
    // addFileName); empty file names mean no such picture. The caller sets
    // the parent node and hands the icon to a ListMediator. Autoreleased:
    // the list (and GameData::listIconNodes, for the lists that use it) keep
    // it alive. A null template gives an icon without a picture, which
    // ignores every touch.
    static GameListIconMediator* initSprite(int num, eng::Sprite* templateSprite, const std::string& lockFile,
                                            const std::string& bgFile, const std::string& frameFile);

    // Lays the icon out: the item picture, then badge, background and frame,
    // and the icon's content size (the list makes its cell from it). A
    // picture file that cannot be loaded is left out (the asset layer warns),
    // as if its name were empty.
    void addFileName(eng::Sprite* templateSprite, const std::string& lockFile, const std::string& bgFile,
                     const std::string& frameFile);

    // Puts the lifted image (always GameOther::listTouchingNode; the
    // argument only names it in the log) back: saved frame, visible, scale 1,
    // z-order kRestoredZ. Nothing lifted, or already put back: no change.
    void setSpriteRecoverTexture(eng::Node* image);

    // The list's touch operations.
    void onBeginTouch(eng::Touch* touch) override;
    void onMoveTouch(eng::Touch* touch) override;
    void onEndTouch(eng::Touch* touch) override;
    void onTouchBegan(eng::Touch* touch) override;
    void onClick(bool fromCellTouchMode) override;

    virtual int getnum() { return num_; }
    virtual void setnum(int num) { num_ = num; }
    // The activity that hears the icon's events; not retained (reads null
    // once it has gone, and then nobody is told).
    virtual ButtonMediator* getparentNode();
    virtual void setparentNode(ButtonMediator* parent);

    // The item picture (tag 111), or null.
    eng::Sprite* getItemImage() const;
    // What a touch lifts and drags: the badge (tag 121) when there is one,
    // else the item picture; null when the icon has no picture.
    eng::Sprite* getTouchTarget() const;

    // True when no image is lifted by any list. Entries of images that have
    // died are dropped first, so a list removed in mid-touch cannot block
    // every later lift.
    static bool isLiftFree();

protected:
    GameListIconMediator() = default;

private:
    int num_ = 0;
    eng::WeakRef<ButtonMediator> parentNode_;
};
