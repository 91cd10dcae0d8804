// Neighbour 3's dressing room (house 6). Rozu dances in her dress; the
// colour wheel (ZPMediator) recolours the skirt in twelve steps; three
// buttons open the rack with roses, bows and ornaments, dragged out of the
// list onto the dress, where each sticks to a bone and dances along; a
// placed piece can be dragged elsewhere (off the dress: gone), or tapped to
// select it, then scaled or turned with its frame's two handles. The fourth
// button brings a magic wand that leaves a trail and stars.
//
// Layouts: "dress1_ui_lin3.csb" (the bar "weidianji"), "cebiankuang.csb"
// (the rack), and the room overlay's "null.csb" (the layout node with the
// figure), "dress1_tiaoseban_lin3.csb" (the wheel layout, second node) and
// "dress1_quyu.csb" (the drop areas, third node). The rack is
// RackMediator's, configured in DressUpMediator1.cpp.
#pragma once

#include <string>
#include <vector>

#include "dressup/RackMediator.h"
#include "framework/SpineNode.h"

namespace eng {
class LoadingBar;
class ParticleSystem;
}  // namespace eng

class DressUpMediator1 : public RackMediator {
public:
    enum Category { kRoses, kBows, kOrnaments, kWand, kCategoryCount };
    static constexpr int kOpeningScript = 6;
    static constexpr int kPlaced = 1110;    // a decoration's user value: on the dress
    static constexpr int kSelected = 1111;  // ... selected, with its frame
    static constexpr float kStepScale = 0.1f;
    static constexpr float kStepDegrees = 5.0f;
    static constexpr int kStarEvery = 10;  // wand moves per star
    static constexpr const char* kFigure = "linju3_gengyishi";
    static constexpr const char* kDressSlot = "huanse1";

    static eng::WeakRef<DressUpMediator1> instanceDUM;

    static DressUpMediator1* create();

    void onEnter() override;
    void onExit() override;
    void onRun() override;
    void update(float dt) override;

    void initData();
    void initSkeleton();
    void loadResource();
    void createzpm();
    // The dress takes the colour of the wheel's angle (when its step changed).
    void zpmTouchMoved();
    // A tap on the wheel: the HUD may take it.
    void zpmTouchBegan(eng::Touch* touch);
    void zpmMoveIn();
    void zpmMoveOut();
    void duihuaOK() override;
    // The spin hint (not the seesaw's guide(bool)).
    using RoomHooks::guide;
    void guide();
    void magicStickLogic();
    void star(const eng::Vec2& point);
    void setSpriteToBone(eng::Touch* touch, eng::Sprite* listImage, eng::Sprite* dragSprite);
    void addDropIconSprite(eng::Sprite* sprite, const eng::Vec2& point);
    void funcButtonShow() override;

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onTouchListBegan(eng::Sprite* image, eng::Touch* touch, int num) override;
    void onBeginTouch(eng::Sprite* image, eng::Touch* touch, int num) override;
    void onMoveTouch(eng::Touch* touch, eng::Sprite* image, int num) override;
    void onEndTouch(eng::Touch* touch, eng::Sprite* image, int num) override;
    void onListClick(eng::Sprite*, int) override {}

    bool isRackShown() const;

    // ---- state (tests and the tour read it) ------------------------------------------
    SpineNode* getFigure() const;
    SpineNode* getWand() const { return magicStick.get(); }
    eng::Node* getWheelLayout() const { return wheelLayout.get(); }
    const std::vector<eng::Ref<eng::Sprite>>& getDecorations() const { return decorations; }
    const std::vector<std::string>& getDecorationBones() const { return decorationBones; }
    eng::Sprite* getSelected() const { return selectedDecoration.get(); }
    eng::Sprite* getSelectionFrame() const { return selectionFrame.get(); }
    eng::Sprite* getScaleHandle() const { return scaleHandle.get(); }
    eng::Sprite* getRotateHandle() const { return rotateHandle.get(); }
    int getColourIndex() const { return colourIndex; }
    int getWandMoves() const { return wandMoves; }
    // The world position the decoration's bone has now.
    eng::Vec2 boneWorld(const std::string& bone) const;

    int guideRounds = 0;
    int pressedButtonIndex = -1;
    bool reactionReady = true;

protected:
    DressUpMediator1();
    void onButtonWithoutList(int category) override;
    void onRackMoveIn() override { zpmMoveOut(); }
    void onRackMoveOut() override { zpmMoveIn(); }
    void onRackGone() override;

private:
    void guideStep();
    void selectDecoration(eng::Sprite* d);
    void deselect();
    eng::Sprite* decorationAt(const eng::Vec2& point) const;
    void removeDecoration(eng::Sprite* d);
    eng::LoadingBar* guideBar() const;
    eng::Node* guideHand() const;

    eng::WeakRef<SpineNode> changeSkeleton;
    eng::WeakRef<SpineNode> magicStick;
    eng::WeakRef<eng::Node> wheelLayout;
    eng::WeakRef<eng::ParticleSystem> wandParticle;
    eng::WeakRef<eng::Sprite> dragSprite;
    std::vector<eng::Ref<eng::Sprite>> decorations;
    std::vector<std::string> decorationBones;
    std::vector<eng::Vec2> decorationOffsets;
    eng::WeakRef<eng::Sprite> selectedDecoration;
    eng::WeakRef<eng::Sprite> selectionFrame, scaleHandle, rotateHandle;
    eng::Vec2 handleStart, pickStart, wheelHome, handHome;
    float lastHandleDistance = 0;
    int colourIndex = 0;
    int wandMoves = 0;
    bool scaleMode = false, rotateMode = false, deselectPending = false;
    bool wandHeld = false;
};
