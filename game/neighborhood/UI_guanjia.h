// A neighbour's hall (houses 12, 13, 14): the butler slides in, blinks,
// shows his speech bubble and speaks; 14.5 s after entering the player is
// sent back to the street. Touches are taken and ignored (the HUD still
// sees them first).
#pragma once

#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class UI_guanjia : public ButtonMediator, public RoomHooks {
public:
    static constexpr float kVoiceAfter = 1.0f;
    static constexpr float kStreetAfter = 14.5f;  // the bubble's whole sequence

    static UI_guanjia* create();
    // The butler's line for a hall; null for any other house.
    static const char* voiceOf(int house);

    void onRun() override;
    bool onTouchBeganVirtual(eng::Touch* touch) override { return true; }

    void onEnter() override;
    void onExit() override;

protected:
    UI_guanjia() = default;
};
