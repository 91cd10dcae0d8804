// Neighbour 2's garden (house 17): the seesaw. After dialogue 9 a hint (the
// first two children of the overlay's second layout) invites the player to
// push; a touch that starts on the seesaw and drags farther than 50 points
// (times the big window scale) plays one ride, and the seesaw waits again
// ("daiji", looping) once the ride has completed.
//
// The seesaw skeleton "linju2huayuan_qiaoqiaoban" is added to the layout
// node (the overlay's main node) at (384, 512).
#pragma once

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class SpineNode;

class UI_qiaoqiaoban : public ButtonMediator, public RoomHooks {
public:
    static constexpr int kOpeningScript = 9;
    static constexpr float kPushDistance = 50;  // times the big window scale
    static constexpr const char* kSkeleton = "linju2huayuan_qiaoqiaoban";
    static constexpr const char* kIdle = "daiji";
    static constexpr const char* kRide = "qiaoqiaoban";

    // The seesaw on stage; null otherwise.
    static eng::WeakRef<UI_qiaoqiaoban> qiaoqiaobanInstance;

    static UI_qiaoqiaoban* create();

    void onRun() override;
    void initSkeleton();
    // Shows (the continuation of dialogue 9) or hides the push hint.
    void guide(bool show) override;

    bool onTouchBeganVirtual(eng::Touch* touch) override;
    void onTouchMovedVirtual(eng::Touch* touch) override;
    void onTouchEndedVirtual(eng::Touch* touch) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    void onEnter() override;
    void onExit() override;

    // The hint's layout; by default the room overlay's second layout, read
    // when the room starts.
    void setHintNode(eng::Node* node) { hint_ = node; }
    eng::Node* getHintNode() const { return hint_.get(); }

    // ---- state (tests and the tour read it) ------------------------------------
    SpineNode* getSeesaw() const;
    bool isRiding() const { return riding; }
    const eng::Vec2& getPushStart() const { return pushStart; }

protected:
    UI_qiaoqiaoban() = default;

    eng::WeakRef<eng::Node> seesaw;
    eng::Vec2 pushStart;
    bool riding = false;

private:
    eng::WeakRef<eng::Node> hint_;
    // The touch in progress began on the seesaw. A touch the HUD took also
    // reaches the move hook, and with push start at (0, 0) it would ride.
    bool pushing_ = false;
};
