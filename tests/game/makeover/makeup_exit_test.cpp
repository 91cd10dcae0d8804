// Leaving the makeup table with the HUD's next arrow: the finished face is
// captured for the later rooms, the room makes way for the door scene and
// dialogue 4, whose end leads to the wardrobe.
#include "dialogue/UI_duihua.h"
#include "engine/render/render_texture.h"
#include "engine/render/screenshot.h"
#include "framework/SpineNode.h"
#include "game/makeover/makeup_room.h"
#include "shell/MenuLayer.h"
#include "state/GameData.h"

namespace {

// Face pixels (x, y up) of the blush spot on the left cheek and of the
// bare forehead.
constexpr int kCheekX = 40 + 68, kCheekY = 125 + 50;
// Lies within the 380 x 460 capture and away from the blush, so it serves as the bare-skin
// reference. The cheek pixel is (40 + 68, 125 + 50) = (108, 175).
constexpr int kForeheadX = 190, kForeheadY = 400;

// Adds the exit steps to the makeup room fixture: paint a cheek, tap the HUD's arrow, then look at
// the dialogue, the door spot and the stored capture. The capture is read from GameData and not
// from the room, so it can still be checked after the room has gone.
class MakeUpExit : public MakeUpRoom {
protected:
    // Enters, blushes the left cheek and lets the painter finish.
    void enterAndBlush() {
        ASSERT_NE(enter(), nullptr);
        showPage(7);
        lift(tool(7, "blush_brush1"));
        // The same spot as kCheekX and kCheekY, here in the blush layer's own coordinates; change
        // both together.
        sweepTipThrough(layer("blush_kongbai")->convertToWorldSpace({68, 50}), 10);
        play.touchUp({384, 500});
        // Stamps can still be queued when the finger lifts, and the capture should hold the
        // finished stroke.
        play.advance(0.5);
    }
    void tapNext() {
        MenuLayer* menu = GameScene::gameScene.get()->getMenu();
        ASSERT_NE(menu, nullptr);
        play.tap(centre(menu->nextButton.get()));
    }
    // The position of this node is relative to its parent in the layout, so convert it through the
    // parent before comparing it with window coordinates.
    static eng::Node* doorSpot() {
        return background()->getLayoutRoot()->getChildByName("tingliuquyu")->getChildByName("makeup_door");
    }
    // Null when the room is gone as well as when no dialogue is open.
    static UI_duihua* dialogue() { return room() ? dynamic_cast<UI_duihua*>(room()->getChildByTag(UI_duihua::kTag)) : nullptr; }
    // Reads the stored texture back anew on each call, so repeated calls notice a changed capture.
    // Without a capture it returns an empty vector, so check the size before indexing where a
    // capture is not certain.
    static std::vector<uint8_t> renderPixel(int x, int y) {
        eng::RenderTexture* rt = GameData::getInstance()->getMakeUpRender();
        if (!rt) return {};
        eng::Ref<eng::Image> image(rt->newImage());
        return pixelOf(image.get(), x, y);
    }
};

TEST_F(MakeUpExit, TheNextArrowCapturesThePaintedFaceAndOpensTheDoorScene) {
    enterAndBlush();
    MakeUpMediator* r = room();
    eng::Node* face = r->faceNode.get();
    // Taken before the tap, as both the hidden face and its copy must stand exactly here
    // afterwards.
    const eng::Vec2 facePosition = face->getPosition();
    tapNext();

    eng::RenderTexture* rt = GameData::getInstance()->getMakeUpRender();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getPixelsWide(), 380);
    EXPECT_EQ(rt->getPixelsHigh(), 460);
    const std::vector<uint8_t> cheek = renderPixel(kCheekX, kCheekY);
    const std::vector<uint8_t> forehead = renderPixel(kForeheadX, kForeheadY);
    ASSERT_EQ(cheek.size(), 4u);
    EXPECT_TRUE(near(forehead, {0xf6, 0xd3, 0xbb, 255})) << "the bare skin, unshifted";
    // Compares green values: bare skin has about 0xd3 = 211, so the cheek must be below 196 to
    // count as blushed.
    EXPECT_LT(cheek[1] + 15, forehead[1]) << "the blush is in the captured face";
    EXPECT_EQ(cheek[3], 255);

    // The face on screen is now a copy; the face itself is hidden in place.
    EXPECT_FALSE(face->isVisible());
    EXPECT_EQ(face->getPosition(), facePosition);
    ASSERT_NE(r->getFaceClone(), nullptr);
    // Same parent and same position as the original, so the swap to the copy causes no jump on
    // screen.
    EXPECT_EQ(r->getFaceClone()->getParent(), r->getPlayerNode());
    EXPECT_EQ(r->getFaceClone()->getPosition(), facePosition);

    EXPECT_FALSE(r->isActivityReady());
    EXPECT_FALSE(r->getPlayerNode()->isVisible());
    EXPECT_FALSE(r->lowerSkeleton.get()->isVisible());
    EXPECT_FALSE(r->upperSkeleton.get()->isVisible());
    EXPECT_FALSE(r->getPageDots()->isVisible());
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_EQ(dialogue()->getScript(), 4);

    GameBGLayer* bg = background();
    const eng::Vec2 spot = doorSpot()->getPosition();
    auto* heroine = dynamic_cast<SpineNode*>(bg->getChildByTag(MakeUpMediator::kHeroineTag));
    ASSERT_NE(heroine, nullptr);
    EXPECT_EQ(heroine->getSkeletonName(), "Zidov");
    EXPECT_EQ(heroine->getCurrentAnimationName(0), "daiji");
    EXPECT_EQ(heroine->getPosition(), eng::Vec2(spot.x - 377, spot.y - 370));
    auto* door = dynamic_cast<SpineNode*>(bg->getChildByTag(MakeUpMediator::kDoorTag));
    ASSERT_NE(door, nullptr);
    // The door starts with this animation and must have moved on to "daiji" by the check after the
    // pan, 1.7 seconds in.
    EXPECT_EQ(door->getCurrentAnimationName(0), "kaimen");

    play.advance(0.3);
    EXPECT_FLOAT_EQ(r->bottomUi.get()->getPositionY(), -300);
    play.advance(1.4);
    // 384 is half the 768 wide window, so this shift brings the door to the middle. With the spot
    // at x = 1000 the background would stand at -616.
    EXPECT_FLOAT_EQ(bg->getPositionX(), 384 - spot.x);
    EXPECT_EQ(door->getCurrentAnimationName(0), "daiji");
    // Writes a picture only when the variable names a folder; the test result does not depend on
    // it.
    if (const char* dir = std::getenv("LUMORA_MAKEUP_SHOTS")) eng::saveScreenshot(std::string(dir) + "/exit.png");

    // A second capture would draw the hidden face: the first one stays.
    r->decodePrintScreenFace();
    // Repeating both exit steps must change nothing: the same texture with the blush still in it,
    // one heroine and one dialogue.
    r->enterDressupAndOpenDoorAnimation();
    EXPECT_EQ(GameData::getInstance()->getMakeUpRender(), rt);
    EXPECT_LT(renderPixel(kCheekX, kCheekY)[1] + 15, forehead[1]);
    int heroines = 0;
    // Each comparison adds 0 or 1, so the sum is the number of children with that tag.
    for (const eng::Ref<eng::Node>& child : bg->getChildren()) heroines += child->getTag() == MakeUpMediator::kHeroineTag;
    EXPECT_EQ(heroines, 1);
    int dialogues = 0;
    for (const eng::Ref<eng::Node>& child : r->getChildren()) dialogues += child->getTag() == UI_duihua::kTag;
    EXPECT_EQ(dialogues, 1);
}

TEST_F(MakeUpExit, TheDialogueLeadsToTheWardrobeAndOnlyTheCaptureKeepsThePaint) {
    enterAndBlush();
    tapNext();
    // Runs without input for at most 2400 frames, 40 seconds at 60 frames a second, and stops as
    // soon as the house index changes to 5. The limit turns a stuck dialogue into a failure
    // instead of an endless loop.
    for (int i = 0; i < 60 * 40 && GameScene::_houseIndex != 5; ++i) play.advanceFrames(1);
    ASSERT_EQ(GameScene::_houseIndex, 5);
    // Gives the old room time to go away before its instance pointer is expected to be null.
    play.advance(0.5);
    EXPECT_EQ(MakeUpMediator::makeupInstance.get(), nullptr);
    EXPECT_LT(renderPixel(kCheekX, kCheekY)[1] + 15, renderPixel(kForeheadX, kForeheadY)[1]);
    // The painter's blush layer is blank again for the next visit.
    eng::Ref<eng::Image> blank(eng::Image::createFromFile("blush_kongbai.png"));
    // Compares the painter's picture with one freshly loaded from the same file, so paint left
    // anywhere in it would show.
    EXPECT_EQ(DrawImageManager::getInstance()->getInitImageIcon("blush_kongbai.png")->pixels(), blank->pixels());
    // The panorama keeps the door, closed again behind her.
    auto* door = dynamic_cast<SpineNode*>(background()->getChildByTag(MakeUpMediator::kDoorTag));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->getCurrentAnimationName(0), "guanmen");
    EXPECT_EQ(background()->getChildByTag(MakeUpMediator::kHeroineTag), nullptr);
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

// Paint that reaches the layer after the capture (a new set-up on the same
// face writes into the layer's texture in place) changes neither the face
// kept on screen nor the stored capture.
TEST_F(MakeUpExit, TheKeptFaceAndTheCaptureOwnTheirPixels) {
    enterAndBlush();
    // Fetched before the exit. The pointer stays usable afterwards because leaving hides the face
    // and does not remove it.
    eng::Sprite* blush = layer("blush_kongbai");
    ASSERT_NE(blush, nullptr);
    tapNext();
    MakeUpMediator* r = room();
    ASSERT_NE(r->getFaceClone(), nullptr);
    auto* keptBlush = dynamic_cast<eng::Sprite*>(r->getFaceClone()->getChildByName("blush_kongbai"));
    ASSERT_NE(keptBlush, nullptr);
    ASSERT_NE(keptBlush->getTexture(), nullptr);
    // Both snapshots are separate images, so later painting cannot alter the values compared
    // against.
    eng::Ref<eng::Image> keptBefore(keptBlush->getTexture()->newImage());
    eng::Ref<eng::Image> capturedBefore(GameData::getInstance()->getMakeUpRender()->newImage());

    DrawImageManager* painter = DrawImageManager::getInstance();
    // Starts a new stroke on the hidden face's layer, directly through the painter, since the room
    // no longer hands out tools.
    painter->addDrawImage(blush, "blush_kongbai.png", "blush1.png", "", DRAW_COPY, 30, true);
    const eng::Size size = blush->getContentSize();
    const eng::Vec2 middle(size.width / 2, size.height / 2);
    painter->onBeganTouch(middle);
    // Moves across the middle of the layer in steps of 4, from x offset -36 to +40.
    for (int i = 1; i <= 20; ++i) painter->onMovedTouch(middle + eng::Vec2(static_cast<float>(i * 4 - 40), 0), true);
    painter->onEndTouch();
    play.advance(0.5);
    eng::Ref<eng::Image> layerAfter(blush->getTexture()->newImage());
    // Guards the checks below: if the stroke had left the layer unchanged, an unchanged copy would
    // prove nothing.
    ASSERT_FALSE(layerAfter->pixels() == keptBefore->pixels()) << "the late stroke painted nothing";

    eng::Ref<eng::Image> keptAfter(keptBlush->getTexture()->newImage());
    EXPECT_TRUE(keptAfter->pixels() == keptBefore->pixels()) << "the face kept on screen changed";
    eng::Ref<eng::Image> capturedAfter(GameData::getInstance()->getMakeUpRender()->newImage());
    EXPECT_TRUE(capturedAfter->pixels() == capturedBefore->pixels()) << "the stored face changed";
}

TEST_F(MakeUpExit, TheExitPanCentresTheDoorOnAnyWindow) {
    // One landscape and one tall window, with centres at 512 and 540. The exit steps are called
    // directly, so the result does not depend on where the HUD's arrow sits.
    for (eng::Size win : {eng::Size{1024, 768}, eng::Size{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(int(win.width)) + "x" + std::to_string(int(win.height)));
        play.start({win});
        ASSERT_NE(enter(), nullptr);
        room()->decodePrintScreenFace();
        room()->enterDressupAndOpenDoorAnimation();
        play.advance(1.6);
        // Measured in window coordinates, because the panorama's own scale and offset differ from
        // window to window.
        const eng::Vec2 spot = doorSpot()->getParent()->convertToWorldSpace(doorSpot()->getPosition());
        EXPECT_NEAR(spot.x, win.width / 2, 0.01);
    }
}

TEST_F(MakeUpExit, TouchesDuringTheDoorSceneGoToTheDialogueOnly) {
    ASSERT_NE(enter(), nullptr);
    tapNext();
    play.advance(2.0);
    ASSERT_NE(dialogue(), nullptr);
    // Would normally reach the table's tools; with the dialogue open, no panel may appear and no
    // tool may become the touch target.
    play.tap(centre(tool(0, "eyebox_makeup")));
    play.advance(0.3);
    EXPECT_FALSE(room()->panelShown);
    EXPECT_EQ(room()->getClickTargetNode(), nullptr);
}

}  // namespace
