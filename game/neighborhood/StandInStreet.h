// A minimal street (house 1) until the scrolling street comes: one screen
// with the three neighbour houses. A tap on an open house goes into one of
// its rooms, drawn as the street draws them; a tap on a locked one shows the
// affection alert. A house unlocked since the last visit is revealed: its
// grey cover fades after 1 s, and taps wait for it. The HUD's next arrow
// leads home.
//
// Layout "street_standin.csb": tap areas "jiejingtouch_1".."jiejingtouch_3"
// and "heibaifangzi" whose children 0..2 cover the locked houses.
#pragma once

#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class StandInStreet : public ButtonMediator, public RoomHooks {
public:
    static constexpr float kRevealSeconds = 1.0f;

    static StandInStreet* create();
    static GameMediator* createActivity() { return create(); }

    void onRun() override;
    bool onTouchBeganVirtual(eng::Touch* touch) override;
    void onEnter() override;
    void onExit() override;

    // Neighbour k's tap area (1..3), or null.
    eng::Node* getHouseArea(int k);
    bool isRevealing() const { return revealing_; }
    // Goes into neighbour k's house (1..3) as a tap on it would.
    void chooseHouse(int k);

protected:
    StandInStreet() = default;

private:
    eng::Node* coverOf(int k);
    void reveal();

    bool revealing_ = false;
    bool chosen_ = false;
};
