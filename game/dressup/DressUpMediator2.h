// Neighbour 1's hairdo station (house 7). After dialogue 7 the player picks
// one of four hair styles on a panel; the neighbour then sits with her back
// to the player while the style is built step by step with the one tool the
// tray shows for the step: the comb strokes the step's targets in order, the
// straightener, the curler and the rollers are pressed on and slid down the
// hair, the bow and the clip are put in, and the setting spray ends the
// hairdo: the back view fades away and the finished style shows from the
// front.
//
// Every step fades one set of hair-part skeletons out and the next in
// (`hairParts`, one skeleton per part of the style). One tool works at a
// time: while an application runs (`isApplying`) the tray gives no tool and
// drags do nothing.
//
// Layouts (the room overlay builds them): "dress2_lin1.csb" (the scene: the
// style panel "faxingxuanze", the mirror "jingzi_dress_lin1", the back view
// "Kellybeimian"; the parts go in here), "dress2_ui_lin1.csb" (the layout
// node, with the tray "panzi_dress_lin1" whose child order is the tool
// table's), "dress2_point.csb" (child 2 of its root holds the comb targets,
// named after their step's digit; the contact areas "quyu_1".."quyu_4"; the
// guides "hairguide1" and "hairguide4").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class SpineNode;

class DressUpMediator2 : public ButtonMediator, public RoomHooks {
public:
    static constexpr int kOpeningScript = 7;
    static constexpr int kStyleCount = 4;
    static constexpr uint8_t kMarked = 254;  // a combed target
    static constexpr int kCombSquare = 50;
    static constexpr float kSprayPause = 1.0f;    // between two puffs
    static constexpr float kSprayFinish = 2.0f;   // first puff to the finished look

    // The hairdo station on stage; null otherwise.
    static eng::WeakRef<DressUpMediator2> dressupInstance;

    static DressUpMediator2* create();

    void onEnter() override;
    void onExit() override;
    void onRun() override;

    // The continuation of dialogue 7: the style panel comes in.
    void faxingMoveIn() override;

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onVirtualDropBegin(eng::Touch* touch) override;
    void onVirtualDropMove(eng::Touch* touch) override;
    void onVirtualDropEnd(eng::Touch* touch) override;
    void onListClick(eng::Sprite*, int) override {}

    // ---- room operations ----------------------------------------------------------
    // A touch began at `point` (world): picks a style once, and shows the
    // comb target of the style.
    void faxingTouch(const eng::Vec2& point);
    void initData();
    // The chosen style's parts, the back view and the hidden front view.
    void initSkeleton();
    void panziMoveInOrOut(bool in);
    void hairGuide(bool on);
    // The tray's tool under the touch, or null (none while a tool works).
    eng::Node* panziGongjuTouch(eng::Touch* touch);
    bool isSkeletonContact(int areaIndex, const eng::Vec2& point);

    // ---- state (tests and the tour read it) ------------------------------------------
    int getFaxingIndex() const { return faxingIndex; }
    bool isStyleChosen() const { return styleChosen; }
    int getHairStep() const { return hairStep; }
    bool isApplying() const { return applying; }
    bool isFinished() const { return finished; }
    size_t getPartCount() const { return hairParts.size(); }
    // Part i of the style, or null.
    SpineNode* getPart(int i) const;
    SpineNode* getFrontSkeleton() const;
    const std::vector<std::string>& getPartNames() const { return hairPartNames; }
    std::vector<eng::Node*> getPointNodes() const;
    eng::Node* getTray() const { return tray.get(); }
    // The tray child the current step needs, or null.
    eng::Node* currentTool() const;
    // The node a drag on `tool` picks up (the spray through its bottle).
    static eng::Node* dragNodeOf(eng::Node* tool);
    eng::Node* getScene() const { return scene.get(); }
    eng::Node* getPointLayout() const { return pointLayout.get(); }
    eng::Node* contactArea(int i) const;

protected:
    DressUpMediator2() = default;

private:
    // The tray child of the current step (-1: none).
    int toolIndexForStep() const;
    eng::Node* child(eng::Node* parent, const char* name) const;
    void fadeOutPart(int i, float seconds);
    void fadeInPart(int i, float seconds);
    bool anyPartFading() const;
    bool partShownFully(int i) const;
    // The tray goes out and comes back with the next step's tool.
    void panziOutAndIn();
    // A copy of the icon in the finger, on the activity where the icon is.
    eng::Sprite* copyOfIcon(eng::Sprite* icon);
    // A copy of the dragged icon flies back onto its tool, which shows again
    // when it lands; the drag ends at once. Then `landed` runs.
    void returnCopy(std::function<void()> landed);
    // The press-and-slide of straightener, curler and rollers; the effect
    // runs once the copy is back in the tray, and the tools stay locked
    // until `effect` calls done().
    void applyTool(const eng::Vec2& workPoint, const std::string& image, std::function<void()> effect);
    void done() { applying = false; }
    // The step's effect of straightener and clip: the current part gives
    // way to the next one.
    void nextPartEffect(float fadeOut, float fadeIn);
    void finishHairdo();
    void updateCombTargets();
    std::vector<eng::Node*> stepTargets() const;

    void moveComb(eng::Touch* touch);
    void moveSpray(eng::Touch* touch);
    bool touchesContactArea(eng::Touch* touch) const;
    void moveStraightener(eng::Touch* touch);
    void moveCurler(eng::Touch* touch);
    void moveBow(eng::Touch* touch);
    void moveClip(eng::Touch* touch);
    void moveRollers(eng::Touch* touch);
    void rollersStepCheck();

    eng::WeakRef<eng::Node> scene;        // the overlay's "dress2_lin1.csb"
    eng::WeakRef<eng::Node> pointLayout;  // the overlay's "dress2_point.csb"
    eng::WeakRef<eng::Node> panel;        // "faxingxuanze"
    eng::WeakRef<eng::Node> mirror;       // "jingzi_dress_lin1"
    eng::WeakRef<eng::Node> tray;         // "panzi_dress_lin1"
    eng::WeakRef<eng::Node> frontHolder;  // the "null.csb" layout of the front view

    int faxingIndex = 0;
    int hairStep = 0;
    std::vector<std::string> hairPartNames;
    std::vector<eng::WeakRef<eng::Node>> hairParts;
    std::vector<eng::Ref<eng::Node>> pointNodes;
    std::vector<eng::WeakRef<eng::Node>> contactAreas;
    eng::Vec2 panziHome;
    eng::Vec2 mirrorHome;
    eng::WeakRef<eng::Node> frontSkeleton;
    bool sprayReady = true;
    bool sprayFirst = true;
    bool styleChosen = false;
    bool applying = false;
    bool finished = false;
};
