// The home intro (house 16), the first room of the game: the panorama pans
// to the front door, Zidov and Rozoz step in from the two sides and after
// 1.5 s dialogue 0 plays; its continuation leads to the family tree.
#pragma once

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class SpineNode;

class UI_chushi : public ButtonMediator, public RoomHooks {
public:
    static constexpr float kDialogueAfter = 1.5f;

    static UI_chushi* create();

    void onRun() override;
    void initSkeleton();
    void skeletonMoveIn() {}
    bool onTouchBeganVirtual(eng::Touch* touch) override { return false; }

    void onEnter() override;
    void onExit() override;

    SpineNode* getZidov() const;
    SpineNode* getRozoz() const;

protected:
    UI_chushi() = default;

private:
    SpineNode* makeFigure(const char* name);

    eng::WeakRef<eng::Node> zidov_;
    eng::WeakRef<eng::Node> rozoz_;
};
