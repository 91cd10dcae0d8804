// The makeup table (house 3). The heroine's face fills the upper screen; a
// table of ten swipeable tool pages sits below it. Dragging a brush over the
// face paints its colour onto one face layer through the painting engine;
// tapping a box slides in the side rack; leaving captures the finished face
// into a render texture the store keeps for the later rooms, then opens the
// wardrobe door and the closing dialogue.
//
// Layouts: the room overlay's "makeup.csb" (the player node, holding the
// face "face_kongbai_makeup" and its layer sprites), "makeup_ui.csb" (the
// table, "bottom": the activity's reader UI node with the "page" strip),
// "null.csb" (the holder of the front skeleton) and "cebiankuang.csb" (the
// rack, "right_center", with the list holder "quyu_dressup").
//
// The rack's lists (eye looks, hair styles, earrings, necklaces) are built
// with RackList (game/dressup); a tap on an item dresses her at once and the
// store keeps the choice, a badged item unlocks instead (rewarded video).
#pragma once

#include <string>
#include <vector>

#include "dressup/RackList.h"
#include "dressup/SlotFade.h"
#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "painting/DrawRect.h"
#include "shell/RoomHooks.h"

class SpineNode;

class MakeUpMediator : public ButtonMediator, public RoomHooks {
public:
    // The makeup table on stage; null once it has left.
    static eng::WeakRef<MakeUpMediator> makeupInstance;

    static constexpr int kDoorTag = 199;         // the door skeleton in the background layer
    static constexpr int kHeroineTag = 99;       // Zidov at the door
    static constexpr int kRackMoveTag = 99;      // either rack slide
    static constexpr int kListTag = 100;         // the list in listArea
    static constexpr float kIntroSeconds = 1.5f; // table, face and pages come in after this
    static constexpr float kSwipeX = 50.0f;      // moveJudge: a horizontal drift this long is a swipe

    static MakeUpMediator* create();
    static GameMediator* createActivity() { return create(); }

    // ---- hooks --------------------------------------------------------------
    void onRun() override;
    bool onTouchBeganVirtual(eng::Touch* touch) override;
    void onTouchMovedVirtual(eng::Touch*) override {}
    void onTouchEndedVirtual(eng::Touch*) override {}
    void onVirtualDropBegin(eng::Touch* touch) override;
    void onVirtualDropMove(eng::Touch* touch) override;
    void onVirtualDropEnd(eng::Touch* touch) override;
    void onVirtualEnd(eng::Touch* touch, const std::string& name) override;
    void onVirtualPage(bool toRight) override;
    // A list item was tapped (the list icons call it).
    void onListClick(eng::Sprite* image, int position) override;
    // The hair fade-in after a hair choice.
    void update(float dt) override;
    // False until the intro has ended and again once the exit has begun.
    bool isActivityReady() override { return ready_; }

    void onEnter() override;
    void onExit() override;

    // ---- the exit (the HUD's next arrow) -------------------------------------
    // Captures the face into the store's MakeUpRender. Only the first call of
    // a visit captures: later calls would draw the hidden face and lose it.
    void decodePrintScreenFace() override;
    // Pans to the wardrobe door, hides the room, opens the door, puts Zidov
    // there and starts dialogue 4. Once per visit.
    void enterDressupAndOpenDoorAnimation() override;

    // ---- room operations ----------------------------------------------------
    void initSkeleton();
    // The touch's x lies kSwipeX or more from where the touch began.
    bool moveJudge(eng::Touch* touch);
    // Sets up a stroke on the face layer `layer` and starts it at the finger.
    void initMianmo(const std::string& layer, const std::string& initFile, const std::string& drawFile, DRAWTYPE type,
                    int radius, bool isAuto, const std::string& loopSound, eng::Touch* touch);
    // A drag move: the dragged tool's tip handler.
    void decodeGameEffect(eng::Touch* touch);
    void toolsFuncYanxian(eng::Touch* touch);  // eyeliner pencil
    void toolsFuncYanmei(eng::Touch* touch);   // eyebrow pencil
    void toolsFuncJiemao(eng::Touch* touch);   // brow brush
    void toolsFuncYanying(eng::Touch* touch);  // eye-shadow brush
    void toolsFuncSaihong(eng::Touch* touch);  // blush brush
    void toolsFuncChuncai(eng::Touch* touch);  // lipstick
    // A tap on `name` (value is unused, kept for callers).
    void touchEndFunc(eng::Touch* touch, const std::string& name, int value);
    // Pans the background and its front layer one page.
    void bgMoveLeftOrRight(bool toRight);
    // Each puts its layers back to their unpainted pictures.
    void clearSaihong();
    void clearEye();
    void clearMeimao() {}
    void cleaMouth();
    void refresh();

    // ---- the side rack ------------------------------------------------------
    // Registers the ten reward-lockable tools with the store.
    void initRewardNode();
    // Badges every still-locked tool while a rewarded video is ready; nothing
    // while no makeup table is on stage (the host bridge may call it any time).
    static void addRewardIcon();
    // Badges the still-locked items of the list shown; nothing unless a
    // makeup table shows its rack (the host bridge may call it any time).
    static void listRewardIconRefresh();
    // Builds the list `type` (0 eyes, 2 hair, 3 earrings, 4 necklaces; 1 has
    // no items) and opens the rack. Nothing while the list still slides.
    void initListContent(int type);
    // The items of list `type`, or null for a type without a list.
    static const RackItems* listItems(int type);
    void jiaziMoveIn();
    // Closes the rack, or switches its list when `touch` hits another box.
    // True when the rack was open (the touch was used); false when it is
    // hidden or closed.
    bool jiaziMoveOut(eng::Touch* touch);
    // The list or the rack is still moving.
    bool judgeListMove();

    // ---- fields -------------------------------------------------------------
    float bgPanX = 0;
    float frontPanX = 0;
    std::vector<std::string> hairSlotsLower;
    std::vector<std::string> hairSlotsUpper;
    std::vector<int> eyeRewardItems;
    std::vector<int> hairRewardItems;
    std::vector<int> jewelRewardItems;
    eng::WeakRef<SpineNode> lowerSkeleton;
    eng::WeakRef<SpineNode> upperSkeleton;
    eng::WeakRef<eng::Node> listArea;
    eng::WeakRef<eng::Node> pageNode;
    eng::WeakRef<eng::Node> centerNode;
    bool listSlideStart = false;
    eng::WeakRef<SpineNode> doorSkeleton;
    eng::WeakRef<eng::Node> faceNode;
    bool panelShown = false;
    eng::WeakRef<eng::Node> bottomUi;
    eng::WeakRef<eng::Node> sidePanel;

    // ---- for tests and the tour ---------------------------------------------
    // The face layer the current drag paints, or "" (pencils, no drag).
    const std::string& getStrokeLayer() const { return strokeLayer_; }
    bool isExitStarted() const { return exitStarted_; }
    // The face sprite that stands in for the captured face, or null.
    eng::Node* getFaceClone() const { return faceClone_.get(); }

protected:
    MakeUpMediator() = default;

private:
    // The four hair slots of the page skeletons.
    std::vector<SkeletonSlot> hairSlots() const;
    void putOnHair(int position);
    // The face layer sprite `name` under faceNode, or null.
    eng::Sprite* faceLayer(const std::string& name) const;
    // Feeds a tip (world point) to the stroke on `layer`, if that stroke is
    // this drag's own.
    void paintTip(const std::string& layer, const eng::Vec2& tip);
    // Puts a layer back to its unpainted picture and image.
    void restoreLayer(const std::string& layer, const std::string& file);
    // Paints what is still queued, so nothing lands after a reset.
    void settlePainting();
    // Where "makeup_door" sits in the background layout, or false.
    bool doorSpot(eng::Vec2& spot, eng::Node*& layoutRoot) const;
    void addDoor();

    bool ready_ = false;
    bool exitStarted_ = false;
    bool captured_ = false;
    bool panStarted_ = false;   // bgPanX / frontPanX hold the pan
    bool paintedThisVisit_ = false;
    std::string strokeLayer_;
    eng::WeakRef<eng::Node> faceClone_;
};
