// Painting at the makeup table: what each brush sets up when it is lifted,
// where its tip lands, that the paint reaches the layer, and that the
// pencils (which set up nothing) never paint into another tool's stroke.
#include <cstdlib>

#include "engine/render/screenshot.h"
#include "framework/SpineNode.h"
#include "game/makeover/makeup_room.h"

namespace {

// One brush and the stroke it must prepare. The tests here follow a tool from lifting it, through
// the tip position worked out from its drag icon, to the pixels that reach the layer. The room
// picks the layer and the painter holds the stroke, so most checks compare the two.
struct BrushCase {
    int page;
    const char* tool;
    const char* layer;
    const char* drawFile;
    int radius;
};

// The draw picture takes the first number in the tool's name: browbrush9_1 gives brow9.png, not
// brow1.png, and lipstick10 shows that both digits are read. The radius depends on the layer: 15
// for brows and eye shadow, 30 for blush, 10 for the mouth.
const BrushCase kBrushes[] = {
    {3, "browbrush9_1", "brow_kongbai", "brow9.png", 15},
    {4, "browbrush10_1", "brow_kongbai", "brow10.png", 15},
    {6, "eye_shadow_brush4", "eye_shadow_kongbai", "eye_shadow4.png", 15},
    {7, "blush_brush2", "blush_kongbai", "blush2.png", 30},
    {8, "blush_brush7", "blush_kongbai", "blush7.png", 30},
    {9, "lipstick3", "mouth_kongbai", "mouth3.png", 10},
    // No number after "lipstick": the one after "lipstickshua" counts.
    {9, "lipstickshua7", "mouth_kongbai", "mouth7.png", 10},
    {9, "lipstick10", "mouth_kongbai", "mouth10.png", 10},
};

TEST_F(MakeUpRoom, LiftingABrushSetsUpItsLayerDrawPictureAndRadius) {
    ASSERT_NE(enter(), nullptr);
    for (const BrushCase& c : kBrushes) {
        SCOPED_TRACE(c.tool);
        showPage(c.page);
        lift(tool(c.page, c.tool));
        DrawImageManager* painter = DrawImageManager::getInstance();
        EXPECT_EQ(room()->getStrokeLayer(), c.layer);
        EXPECT_TRUE(painter->hasStroke());
        // Compares pointers, so the painter must hold the very image its cache returns for that
        // file and not an equal copy.
        EXPECT_EQ(painter->getDrawImage(), painter->getDrawImageIcon(c.drawFile));
        // The blank picture is named after the layer, for example brow_kongbai.png for
        // brow_kongbai.
        EXPECT_EQ(painter->getInitImage(), painter->getInitImageIcon(std::string(c.layer) + ".png"));
        EXPECT_EQ(painter->getRadius(), c.radius);
        EXPECT_EQ(painter->getDrawType(), DRAW_COPY);
        EXPECT_EQ(painter->getSprite(), layer(c.layer));
        play.touchUp(centre(tool(c.page, c.tool)));
        // The tool needs time to return before the next page is shown; the layer name is cleared
        // by then.
        play.advance(0.5);
        EXPECT_EQ(room()->getStrokeLayer(), "");
    }
    EXPECT_EQ(eng::missingAssetCount(), 0u) << misses();
}

// The tip of each tool, from the drag icon as it is (size, anchor, scale):
// T is the finger.
enum class Tip { BrowBrush, Shadow, BlushSmall, BlushBig, Lip };
// A tool and the formula in expectedTip that applies to it.
struct TipCase {
    int page;
    const char* tool;
    Tip tip;
};
// Blush brushes do not share one formula: 3 and 5 are small, 6 and 10 big. Page 8 has both kinds,
// so the page alone does not decide.
const TipCase kTips[] = {
    {3, "browbrush2_1", Tip::BrowBrush},      {5, "eye_shadow_brush1", Tip::Shadow},
    {7, "blush_brush3", Tip::BlushSmall},     {8, "blush_brush5", Tip::BlushSmall},
    {8, "blush_brush6", Tip::BlushBig},       {7, "blush_brush10", Tip::BlushBig},
    {9, "lipstick1", Tip::Lip},               {9, "lipstickshua8", Tip::Lip},
};

// Works out the tip independently of the room. len is the part of the icon above its anchor, and
// the sine and cosine factors tilt it up and to the left of the finger. For a small blush brush
// with h = 200, ay = 0.5 and scales of 1, len is 100, so the tip is 50 - 5 = 45 left of the finger
// and 86.6 - 20 = 66.6 above it.
eng::Vec2 expectedTip(Tip tip, eng::Sprite* icon, const eng::Vec2& t) {
    const float h = icon->getContentSize().height;
    const float ay = icon->getAnchorPoint().y;
    const float len = h * (1 - ay);
    const eng::Vec2 s = GameOther::getNodeToParentScale(icon);
    const float k = GameOther::getWindowSmallScale();
    // The brow and shadow insets grow with the window scale k, the small blush insets with the
    // icon's own scale g, so the two are not interchangeable.
    const float g = icon->getScale();
    switch (tip) {
        case Tip::BrowBrush: return {t.x - (len * 0.86602545f * s.x - 10 * k), t.y + (len * 0.49999997f * s.y - 5 * k)};
        case Tip::Shadow: return {t.x - (len * 0.70710677f * s.x - 10 * k), t.y + (len * 0.70710677f * s.y - 5 * k)};
        case Tip::BlushSmall: return {t.x - (len * 0.5f * s.x - 5 * g), t.y + (len * 0.8660254f * s.y - 20 * g)};
        // The height uses h * ay, the part below the anchor, where the other formulas use len.
        case Tip::BlushBig: return {t.x - len * 0.5f * s.x, t.y + h * ay * s.y};
        case Tip::Lip: return {t.x - len * 0.5f * s.x, t.y + len * 0.8660254f * s.y};
    }
    // Each enumerator returns above; this keeps a return value on every path.
    return t;
}

TEST_F(MakeUpRoom, EachToolsTipLandsWhereItsTiltAndLengthPutIt) {
    ASSERT_NE(enter(), nullptr);
    for (const TipCase& c : kTips) {
        SCOPED_TRACE(c.tool);
        showPage(c.page);
        lift(tool(c.page, c.tool));
        const eng::Vec2 finger{300, 420};
        play.touchMove(finger);  // delivered at once: the icon is as the tool saw it
        eng::Sprite* icon = room()->getDropIcon();
        ASSERT_NE(icon, nullptr);
        // The painter keeps its last point in the layer's space, so the expected window position
        // is converted before comparing.
        const eng::Vec2 want = layer(room()->getStrokeLayer())->convertToNodeSpace(expectedTip(c.tip, icon, finger));
        const eng::Vec2 got = DrawImageManager::getInstance()->getLastPoint();
        EXPECT_NEAR(got.x, want.x, 1e-3);
        EXPECT_NEAR(got.y, want.y, 1e-3);
        play.touchUp(finger);
        play.advance(0.5);
    }
}

// A brush and one pixel that it must change.
struct PaintCase {
    int page;
    const char* tool;
    const char* layer;
    const char* drawFile;
    eng::Vec2 spot;  // in the layer's pixels: the middle of what the brush paints
};
const PaintCase kPaint[] = {
    {7, "blush_brush1", "blush_kongbai", "blush1.png", {68, 50}},
    {9, "lipstick2", "mouth_kongbai", "mouth2.png", {70, 26}},
    {5, "eye_shadow_brush2", "eye_shadow_kongbai", "eye_shadow2.png", {190, 46}},
    {3, "browbrush3_1", "brow_kongbai", "brow3.png", {64, 36}},
};

TEST_F(MakeUpRoom, ABrushCopiesItsColourOntoItsLayerWhereTheTipPasses) {
    ASSERT_NE(enter(), nullptr);
    for (const PaintCase& c : kPaint) {
        SCOPED_TRACE(c.tool);
        eng::Sprite* l = layer(c.layer);
        ASSERT_NE(l, nullptr);
        const int x = static_cast<int>(c.spot.x), y = static_cast<int>(c.spot.y);
        // In copy mode a layer pixel takes the colour of the draw picture at the same coordinates,
        // so the expected value is read there.
        const std::vector<uint8_t> want = filePixel(c.drawFile, x, y);
        ASSERT_EQ(want.size(), 4u);
        // Guards the case itself: a spot where the draw and blank pictures agree would pass
        // without any paint.
        ASSERT_NE(want, filePixel(std::string(c.layer) + ".png", x, y)) << "the case's spot is not painted by the brush";
        // The layer must not show the colour beforehand, or the check after the stroke would mean
        // nothing.
        EXPECT_FALSE(near(pixelOf(l, x, y), want));

        showPage(c.page);
        lift(tool(c.page, c.tool));
        sweepTipThrough(l->convertToWorldSpace(c.spot), 10);
        play.touchUp({384, 500});
        play.advance(0.5);
        EXPECT_TRUE(near(pixelOf(l, x, y), want)) << "pixel " << x << "," << y;
    }
    if (const char* dir = std::getenv("LUMORA_MAKEUP_SHOTS")) eng::saveScreenshot(std::string(dir) + "/painted.png");
}

TEST_F(MakeUpRoom, PencilsSetUpNoStrokeAndNeverPaintIntoAnother) {
    ASSERT_NE(enter(), nullptr);
    DrawImageManager* painter = DrawImageManager::getInstance();
    // A long fast brow-brush scribble leaves stamps queued for seconds after
    // the drop; the pencils are one and two pages away.
    showPage(3);
    lift(tool(3, "browbrush1_1"));
    // Jumps 600 units sideways between frames, so the painter gets far more distance to fill than
    // it can stamp at once.
    for (int i = 0; i < 20; ++i) {
        play.touchMove({i % 2 ? 100.0f : 700.0f, 400.0f + 10 * i});
        play.advanceFrames(1);
    }
    play.touchUp({384, 420});
    play.advance(0.35);  // the brush has flown back
    // Serves as the marker: any touch a pencil passed on to the painter would move this point.
    const eng::Vec2 last = painter->getLastPoint();

    struct PencilCase {
        int page;
        const char* pencil;
    };
    // Each drag to the right turns one page back, from 3 to 2 and then to 1, so the order of the
    // pencils matters.
    for (const PencilCase& c : {PencilCase{2, "eyebrow_pencil2"}, PencilCase{1, "eyeliner_pencil3"}}) {
        SCOPED_TRACE(c.pencil);
        play.drag({70, 15}, {520, 15});
        play.advance(0.3);
        ASSERT_EQ(room()->getCurrentPage(), c.page);
        lift(tool(c.page, c.pencil));
        // The old stroke must still be pending, otherwise there would be nothing for the pencil to
        // paint into by mistake.
        ASSERT_TRUE(painter->hasStroke()) << "the brush's stroke drained too early for this case";
        // The painter still has a stroke, yet the room names no layer, because the tool in hand
        // has set up none.
        EXPECT_EQ(room()->getStrokeLayer(), "");
        for (int i = 0; i < 6; ++i) {
            play.touchMove({250.0f + 40 * i, 600});
            play.advanceFrames(1);
        }
        EXPECT_EQ(painter->getLastPoint(), last);
        play.touchUp({384, 600});
        play.advance(0.35);
    }
}

}  // namespace
