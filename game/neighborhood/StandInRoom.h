// A minimal activity for the rooms whose own activity is still to come
// (houses 6 and 10): it shows the room's background and overlay,
// plays the dialogues the room opens, answers the HUD and the dialogue
// continuations that name the room, and lets the player go on with the HUD.
// Each room's own class replaces its row in the house table.
//
//   6, 10            open their dialogue on entering (6, 1)
#pragma once

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class StandInRoom : public ButtonMediator, public RoomHooks {
public:
    static constexpr float kIntroSeconds = 1.5f;

    // For GameScene::_houseIndex.
    static StandInRoom* create();
    static GameMediator* createActivity() { return create(); }

    void onRun() override;
    void onEnter() override;
    void onExit() override;

    // ---- hooks ---------------------------------------------------------------------
    void enterMakeupAndOpenDuihua() override;
    void decodePrintScreenFace() override;
    void enterDressupAndOpenDoorAnimation() override;
    void funcButtonShow() override { hookCalls.push_back("funcButtonShow"); }
    void funcButtonHide() override { hookCalls.push_back("funcButtonHide"); }
    void qiuqianStart(bool hintFirst) override { hookCalls.push_back("qiuqianStart"); }
    void guide(bool first) override { hookCalls.push_back("guide"); }
    void duihuaOK() override { hookCalls.push_back("duihuaOK"); }
    void faxingMoveIn() override { hookCalls.push_back("faxingMoveIn"); }
    void rotationStart() override { hookCalls.push_back("rotationStart"); }

    int getHouse() const { return house_; }
    // The hooks called so far, in order (tests and the tour read them).
    std::vector<std::string> hookCalls;

protected:
    StandInRoom() = default;

private:
    // Opens `script` on this room unless a dialogue is already open here.
    void openDuihua(int script);
    void openDuihuaLater(int script, float seconds);

    int house_ = 0;
};
