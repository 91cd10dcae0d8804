// Neighbour 3's toy room (house 9): the stone puzzle. After dialogue 10 the
// player drags seven scattered pieces onto their places in a stone disc; a
// piece snaps in as soon as the point above the finger enters its own drop
// area. The seventh piece fades the outlines, opens dialogue 11 and plays a
// sparkle burst; dialogue 11's continuation (rotationStart) turns the stone
// into a toy spun by swiping, with a finger trail, a coast after a fast
// swipe and a swipe hint (a filling bar and a hand moving down).
//
// Layout ("wanju_linju3.csb", the overlay's main node handed over as the
// layout node): "shitou" (stone parts "shitou%d_wanju_lin3" and
// "_shitou%d_wanju_lin3"), "luanshitou" (the pieces; 7th character of a
// name = its number), "pengchudian" and "xuxian" (child k-1: area and
// outline of piece k), "xiaoshou_wanju_lin3" (hand), "LoadingBar".
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

namespace eng {
class LoadingBar;
class ParticleSystem;
}  // namespace eng

class UI_pintu : public ButtonMediator, public RoomHooks {
public:
    static constexpr int kPieceCount = 7;
    static constexpr int kOpeningScript = 10;
    static constexpr int kClosingScript = 11;
    static constexpr float kPieceFlight = 0.5f;  // the placed piece's flight, 720 degrees
    static constexpr int kCoastMinSpin = 11;     // |spin| a swipe needs to coast
    static constexpr int kHintFills = 4;         // the hint fills the bar at most this often

    // The puzzle on stage; null otherwise.
    static eng::WeakRef<UI_pintu> pintuInstance;

    static UI_pintu* create();

    void onRun() override;
    // The continuation of dialogue 11: the spinning phase and its hint.
    void rotationStart() override;
    // Starts the swipe hint (the seesaw's guide(bool) hook is another thing).
    using RoomHooks::guide;
    void guide();

    bool onTouchBeganVirtual(eng::Touch* touch) override;
    void onTouchMovedVirtual(eng::Touch* touch) override;
    void onTouchEndedVirtual(eng::Touch* touch) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onVirtualDropBegin(eng::Touch* touch) override;
    void onVirtualDropMove(eng::Touch* touch) override;
    void onVirtualDropEnd(eng::Touch* touch) override;

    void onEnter() override;
    void onExit() override;

    // The piece number of a scattered piece's name: its 7th character
    // ("shitou3_luan" is 3); 0 when the name does not begin with "shitou"
    // or that character is not 1..7.
    static int pieceNumber(const std::string& name);

    // ---- state (tests and the tour read it) ------------------------------------
    int getPlaced() const { return placed; }
    bool isSpinEnabled() const { return spinEnabled; }
    int getSpin() const { return spin; }
    int getGuideRuns() const { return guideRuns; }
    bool isCoasting() const;
    bool isHintRunning() const;
    eng::Node* getStone() const { return stone.get(); }
    eng::ParticleSystem* getTrail() const;
    eng::ParticleSystem* getCircle() const { return circle.get(); }

protected:
    UI_pintu() = default;

    eng::WeakRef<eng::Node> stone;
    int placed = 0;
    bool spinEnabled = false;
    int spin = 0;
    eng::Vec2 lastTouch;
    eng::WeakRef<eng::Node> trail;
    // Held until the room leaves: while it is set, touches make no new bursts.
    eng::Ref<eng::ParticleSystem> circle;
    int guideRuns = 0;
    eng::WeakRef<eng::Node> bar;
    eng::WeakRef<eng::Node> hand;
    eng::Vec2 handStart;

private:
    eng::Node* layoutChild(const char* name) const;
    // Child `index` of the layout's `group`, or null (reported when missing).
    eng::Node* groupChild(const char* group, int index) const;
    eng::Node* stonePart(const char* format, int piece) const;
    eng::LoadingBar* getBar() const;
    eng::Vec2 toLocal(const eng::Vec2& world) const { return convertToNodeSpace(world); }

    void placePiece(int piece, const eng::Vec2& testPoint);
    void placementStep(int piece);
    void circleBurst();
    void coastStep();
    void hintStep();
    void hintFadeOut();
    void hintRestart();

    // Placements whose flight has landed: the finale waits for the seventh
    // landing, so two flights in the air cannot both end the puzzle.
    int landed_ = 0;
    // The touch in progress was taken by this room (not by the HUD): only
    // its moves spin the stone.
    bool touchTaken_ = false;
};
