// The spa (house 4). The heroine's face fills the upper screen; a table of
// six swipeable tool pages sits below it. Each tool works on one feature of
// the face: the sponge, the mask brush and the steam tool paint a face mask
// through the painting engine, the shower washes it off, the steam tool's
// mask steams away on release; a comb tidies messy hair, a wet wipe wipes
// mud, tweezers pick dry leaves into a tray, a clipper trims stray brow
// hairs, a brush dusts off freckles, a powder puff dusts the face, a needle
// and a cotton swab treat pimples, eye pads take away eye bags, lemon slices
// rest on the face and a nose strip lifts blackheads. While a mask tool is
// dragged the heroine keeps her eyes closed; otherwise she blinks every two
// seconds. The HUD's next arrow ends the visit with the closing dialogue.
//
// Layouts: the room overlay's "spa.csb" (the player node; the face parts
// are children of its "mianbuzawu", the hair, leaves, arrow and pimples its
// direct children) and "spa_ui.csb" (the table, "bottom": the activity's
// reader UI node with the "page" strip of "page1" ... "page6").
//
// Tools are told apart by the name of the tool picked up on the table; tips
// are computed from the floating copy that follows the finger.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "painting/DrawRect.h"
#include "shell/RoomHooks.h"

namespace eng {
class Animation;
class SkeletonNode;
class Sprite;
}  // namespace eng

class MaskMediator : public ButtonMediator, public RoomHooks {
public:
    // The page strip "page" of the table; null while no spa is built.
    static eng::WeakRef<eng::Node> _node;
    // The spa on stage; null once it has left.
    static eng::WeakRef<MaskMediator> maskInstance;

    static constexpr float kIntroSeconds = 1.5f;    // table, face and pages come in after this
    static constexpr int kOpeningScript = 2;        // dialogue on the first visit of a launch
    static constexpr int kClosingScript = 3;        // dialogue that leads to the makeup table
    static constexpr int kMaskRadius = 30;          // brush radius of every mask stroke
    static constexpr float kBlinkPause = 2.0f;      // open eyes between two blinks
    static constexpr float kBlinkFrame = 0.06f;     // one eyelid frame of a blink
    static constexpr uint8_t kMarked = 254;         // "being removed": no longer fully opaque

    static MaskMediator* create();
    static GameMediator* createActivity() { return create(); }

    // ---- hooks --------------------------------------------------------------
    void onRun() override;
    bool onTouchBeganVirtual(eng::Touch*) override { return false; }
    void onVirtualDropBegin(eng::Touch* touch) override;
    void onVirtualDropMove(eng::Touch* touch) override;
    void onVirtualDropEnd(eng::Touch* touch) override;
    void onVirtualEnd(eng::Touch* touch, const std::string& name) override;
    void onVirtualPage(bool toRight) override;
    void onEnter() override;
    void onExit() override;

    // The HUD's next arrow: opens the closing dialogue (once at a time).
    void enterMakeupAndOpenDuihua() override;

    // ---- room operations ----------------------------------------------------
    // Sets up a stroke on the face layer `layer` (under "mianbuzawu") and
    // starts it at the finger; `loopSound` loops when not empty.
    void initMianmo(const std::string& layer, const std::string& initFile, const std::string& drawFile, DRAWTYPE type,
                    int radius, bool isAuto, const std::string& loopSound, eng::Touch* touch);
    void initSkeleton();
    void initParticleEffect() {}
    // Starts (true) or stops (false) the blinking; stopping leaves the
    // eyelids as they are.
    void zhayan(bool on);
    // The mask layer shows its unpainted file again, pixels included.
    void clearMianMo();
    void refresh() { clearMianMo(); }
    // Pans the home panorama one step with a page turn.
    void bgMoveLeftOrRight(bool toRight);
    // The tweezers' arrow hint: blinks while the last leaf is still there.
    void jiantouShow(bool on);
    // The nose strip's outline: blinks (true) or hides (false).
    void setBiziXuyingVisiable(bool on);
    // Kind 0: the tweezers closing (two frames, 0.1 s each, once). Null for
    // any other kind. Autoreleased.
    eng::Animation* createAnimation(int kind);
    // Shows the node at `opacity`.
    void setNodeOpcacity(eng::Node* node, uint8_t opacity);
    // The freckle brush at `point` (world).
    void decodeQueBan(const eng::Vec2& point);
    // The brow clipper's tip at `point` (world): clips at most one hair.
    void decodeZaMei(const eng::Vec2& point, eng::Sprite* tool);
    // A tap on a tool (`touch` may be null; `value` is unused).
    void touchEndFunc(eng::Touch* touch, const std::string& name, int value);

    // ---- move handlers ------------------------------------------------------
    void toolsFuncMianmo(eng::Touch* touch);        // sponge, mask brush
    void toolsFuncMianmo1(eng::Touch* touch);       // steam tool
    void toolsFuncMianmopentou(eng::Touch* touch);  // shower head
    void toolsFuncFendi(eng::Touch* touch);         // powder puff
    void toolsFuncQuebanFenpu(eng::Touch* touch);   // freckle brush
    void toolsFuncNiezi(eng::Touch* touch);         // tweezers
    void toolsFuncBitie(eng::Touch* touch);         // nose strip
    void toolsFuncZamei(eng::Touch* touch);         // brow clipper
    void toolsFuncAcne(eng::Touch* touch, bool needle);
    void toolsFuncYanmo(eng::Touch* touch, bool pads);
    void toolsFuncShuzi(eng::Touch* touch);         // comb
    void toolsFuncZhijin(eng::Touch* touch);        // wet wipe

    // ---- state (tests read it) ----------------------------------------------
    float bgPanX = 0;                        // 0 until the first page turn
    eng::Vec2 trayHome;                      // "zawupan" on "page3" at the start
    eng::WeakRef<eng::Node> bottomUi;        // the table ("bottom" of "spa_ui.csb")
    eng::WeakRef<eng::Sprite> heldItem;      // the leaf copy the tweezers hold
    eng::WeakRef<eng::Node> pickedItem;      // the leaf it was copied from (hidden)
    eng::WeakRef<eng::SkeletonNode> pageSkeleton;  // the last page skeleton made
    bool pickReady = true;                   // the tweezers may pick a leaf
    bool steamTouchedFace = false;           // the steam tip was over the mask this drag

protected:
    MaskMediator() = default;

private:
    struct ToolDef;
    static const ToolDef* findTool(const std::string& name);

    // ---- lookups (null when the layout lacks the node) ----------------------
    eng::Node* faceArea();                       // "mianbuzawu"
    eng::Sprite* maskLayer();                    // "mianmo_kongbai"
    eng::Node* playerChild(const char* name);    // a direct child of the player node
    eng::Node* pageChild(const char* page, const char* name);
    eng::Sprite* tray();                         // "zawupan" on "page3"

    // ---- tool steps ---------------------------------------------------------
    void eyesClose();
    void eyesOpen();
    void beginSponge(eng::Touch* touch);
    void beginMaskBrush(eng::Touch* touch);
    void beginSteam(eng::Touch* touch);
    void beginShower(eng::Touch* touch);
    void beginPuff(eng::Touch* touch);
    void beginFreckleBrush(eng::Touch* touch);
    void beginTweezers(eng::Touch* touch);
    void beginNoseStrip(eng::Touch* touch);
    void moveNeedle(eng::Touch* touch) { toolsFuncAcne(touch, true); }
    void moveSwab(eng::Touch* touch) { toolsFuncAcne(touch, false); }
    void movePads(eng::Touch* touch) { toolsFuncYanmo(touch, true); }
    void moveLemon(eng::Touch* touch) { toolsFuncYanmo(touch, false); }
    void endMask(eng::Touch* touch);
    void endSteam(eng::Touch* touch);
    // The steam's fade-and-clear queued on release: its end, now (a new
    // stroke on the layer must not be faded and wiped with the old mask).
    void endSteamFade();
    void steamFaded(eng::Sprite* layer);
    void endShower(eng::Touch* touch);
    void endPuff(eng::Touch* touch);
    void endFreckleBrush(eng::Touch* touch);
    void endTweezers(eng::Touch* touch);
    void endNoseStrip(eng::Touch* touch);

    // The tweezers' two states.
    void moveHeldLeaf(const eng::Vec2& tip);
    void pickLeaf(const eng::Vec2& tip);
    void trayOut(float delay);
    // Shows a placed eye pad or lemon slice; starts the pads' timer.
    void placeOnFace(eng::Node* place, bool pads);
    void startIntro();
    void removeToolParticle();
};
