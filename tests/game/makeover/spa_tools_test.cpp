// The spa's care tools: comb, wet wipe, tweezers and tray, needle and
// cotton swab, eye pads and lemon slices, nose strip, brow clipper, freckle
// brush and powder puff, each on the node it works on.
#include <algorithm>
#include <string>

#include "engine/particles/particle_system.h"
#include "engine/render/texture_cache.h"
#include "framework/GameEffectLayer.h"
#include "framework/GameSoundManager.h"
#include "game/makeover/spa_test_fixture.h"
#include "support/warning_capture.h"

namespace {

// Reads the list of loops at the moment of the call, so a test can check a sound right after a
// lift or a release without playing more frames.
bool isLooping(const char* name) {
    const auto& loops = GameSoundManager::getInstance()->getLoopNames();
    return std::find(loops.begin(), loops.end(), name) != loops.end();
}

// Where a tool works, relative to the finger, from its floating copy (the
// copy pulses, so this is read again before every move).
using TipOf = eng::Vec2 (*)(eng::Sprite*);

// Clipper, needle, swab: held at 45 degrees, working end to the upper left.
eng::Vec2 leftEndTip(eng::Sprite* icon) {
    // The part of the width left of the anchor, projected on both axes at 45 degrees. With width
    // 200, anchor x 0.5 and scale 1 it is 100 * 0.7071 = 70.7, so the tip lies at (-70.7, 70.7)
    // from the finger.
    float d = icon->getContentSize().width * icon->getAnchorPoint().x * 0.70710677f * icon->getScale();
    return {-d, d};
}
// Both axes start from the width, because the picture is turned, and take the part beyond the
// anchor. The fixed 85 and 35 grow with the scale too. Width 200, anchor (0.5, 0.5) and scale 1
// give (-155.7, 105.7).
eng::Vec2 tweezersTip(eng::Sprite* icon) {
    const float s = icon->getScale(), w = icon->getContentSize().width;
    const eng::Vec2 a = icon->getAnchorPoint();
    return {-(w * (1 - a.x) * 0.70710677f * s + 85 * s), w * (1 - a.y) * 0.70710677f * s + 35 * s};
}

// Looks at direct children only, so the caller must pass the very node the burst is added to. A
// system that has already been removed is not counted.
int particlesNamed(eng::Node* parent, const std::string& file) {
    int n = 0;
    for (const eng::Ref<eng::Node>& child : parent->getChildren())
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(child.get())) n += p->getFileName() == file;
    return n;
}

}  // namespace

class SpaToolsTest : public SpaTest {
protected:
    // Moves the finger so that the held tool's tip is at `tip`.
    void tipTo(const eng::Vec2& tip, TipOf tipOf) { moveFinger(tip - tipOf(room()->getDropIcon())); }
    // A few moves that end with the tip on `tip`, wiggling there once.
    void tipOnto(const eng::Vec2& tip, TipOf tipOf) {
        // The slide fixes its target from the offset at its start, and the copy's pulse changes
        // that offset over the six moves. The two tipTo calls read it again, so the last one lands
        // exactly.
        slideFinger(tip - tipOf(room()->getDropIcon()));
        tipTo(tip + eng::Vec2(2, 0), tipOf);
        tipTo(tip, tipOf);
    }
};

TEST_F(SpaToolsTest, CombThinsTheMessyHairTwoPerMoveUntilItIsGone) {
    eng::Node* hair = part("luanfa_mask");
    ASSERT_NE(hair, nullptr);
    lift(tool(1, "shuzi1_mask"));
    const eng::Vec2 at = world(hair);
    // A single step makes the finger jump, so no position in between can brush the hair and upset
    // the count of strokes below.
    slideFinger(at + eng::Vec2(0, -300), 1);  // well away first: no stroke yet
    ASSERT_EQ(opacity(hair), 255);
    // Each move takes 2 off the opacity: 255 - 117 * 2 = 21. The next move reaches 19, which the
    // room treats as tidy and sets to 0. The sideways swing makes each call a real move.
    for (int i = 0; i < 117; ++i) moveFinger(at + eng::Vec2(i % 2 ? 8.0f : -8.0f, 0));
    EXPECT_EQ(opacity(hair), 21);
    EXPECT_EQ(particlesNamed(player(), "cloth_stars.plist"), 0);
    moveFinger(at);
    EXPECT_EQ(opacity(hair), 0) << "at 19 the hair is tidy";
    EXPECT_EQ(particlesNamed(player(), "cloth_stars.plist"), 1);
    for (int i = 0; i < 5; ++i) moveFinger(at + eng::Vec2(i % 2 ? 8.0f : -8.0f, 0));
    EXPECT_EQ(opacity(hair), 0);
    EXPECT_EQ(particlesNamed(player(), "cloth_stars.plist"), 1) << "tidy hair is no longer combed";
    release();
}

TEST_F(SpaToolsTest, WetWipeWipesOnlyTheDryMud) {
    eng::Node* dry = face("niba/niba1");
    eng::Node* wet = face("niba/_niba1");
    ASSERT_TRUE(dry && wet);
    showPage(2);
    lift(tool(2, "shijinbox2_mask"));
    const eng::Vec2 at = world(dry);
    slideFinger(at);
    for (int i = 0; i < 130; ++i) moveFinger(at + eng::Vec2(i % 2 ? 4.0f : -4.0f, 0));
    EXPECT_EQ(opacity(dry), 0);
    EXPECT_EQ(opacity(wet), 255) << "the wipe is not for wet mud";
    ASSERT_EQ(particlesNamed(player(), "bigstar_android.plist"), 1);
    // The burst is where the spot was, though it plays on the player node.
    for (const eng::Ref<eng::Node>& child : player()->getChildren()) {
        // The nameless particle systems under the player are the candidates for the burst. Its
        // position is in the player's space, so it is converted to world space before being
        // compared with the spot.
        if (child->getName().empty() && dynamic_cast<eng::ParticleSystem*>(child.get())) {
            eng::Vec2 burst = player()->convertToWorldSpace(child->getPosition());
            EXPECT_NEAR(burst.x, at.x, 1.0f);
            EXPECT_NEAR(burst.y, at.y, 1.0f);
        }
    }
    release();
}

TEST_F(SpaToolsTest, TweezersPutALeafInTheTrayOrBackInTheHair) {
    struct Case {
        const char* what;
        bool intoTray;
    };
    const Case cases[] = {{"released far from the tray", false}, {"dropped in the tray", true}};
    const char* leaves[] = {"kuye1_mask", "kuye2_mask"};
    // Each case uses its own leaf, because the leaf dropped in the tray does not come back. The
    // returned one goes first, so the tray case starts after a complete round trip.
    for (int n = 0; n < 2; ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        eng::Node* leaf = part(std::string("kuye/") + leaves[n]);
        // Each leaf has a second node, its name prefixed with an underscore, that must disappear
        // together with it when the leaf is picked.
        eng::Node* twin = part(std::string("kuye/_") + leaves[n]);
        eng::Node* tray = tool(3, "zawupan");
        ASSERT_TRUE(leaf && twin && tray);
        showPage(3);
        lift(tool(3, "niezi3_mask"));
        EXPECT_TRUE(part("jiantou")->isVisible()) << "the hint shows while the last leaf is there";
        tipOnto(world(leaf), tweezersTip);
        // A weak reference does not keep the picked leaf alive, so it turns null once the room
        // drops the node. That is how the checks below tell a removed leaf from one merely let go.
        eng::WeakRef<eng::Sprite> held = room()->heldItem;
        ASSERT_NE(held.get(), nullptr) << "no leaf picked";
        EXPECT_FALSE(leaf->isVisible());
        EXPECT_FALSE(twin->isVisible());
        EXPECT_FALSE(part("jiantou")->isVisible());
        EXPECT_FALSE(room()->pickReady);
        EXPECT_TRUE(tray->isVisible());
        play.advance(0.6);  // the tray slides in
        EXPECT_EQ(tray->getPosition(), room()->trayHome);
        if (c.intoTray) {
            // The leaf falls as soon as the tweezers' tip is over the tray, with the finger still
            // down, so heldItem and pickReady are checked before the release.
            tipOnto(world(tray), tweezersTip);
            EXPECT_EQ(room()->heldItem.get(), nullptr);
            EXPECT_TRUE(room()->pickReady);
            release();
            play.advance(2.0);
            EXPECT_EQ(held.get(), nullptr) << "the leaf in the tray is not taken away";
            EXPECT_FALSE(leaf->isVisible());
        } else {
            slideFinger({700, 500});
            release();
            EXPECT_TRUE(room()->pickReady);
            play.advance(0.6);
            EXPECT_TRUE(leaf->isVisible()) << "the leaf did not go back";
            EXPECT_EQ(held.get(), nullptr);
        }
        EXPECT_FALSE(tray->isVisible()) << "the tray stays";
        EXPECT_FALSE(part("jiantou")->isVisible());
        play.advance(0.5);
    }
}

TEST_F(SpaToolsTest, SwabCleansAMarkOnlyAfterTheNeedleHasPrickedThePimple) {
    eng::Node* pimple = part("ance/ance1/acne_mask");
    eng::Node* mark = part("ance/ance1/_acne_mask");
    ASSERT_TRUE(pimple && mark);
    showPage(3);
    // Both tools are aimed at the pimple, as the mark belongs to the same spot. The 1.2 s let the
    // tool's effect finish, so an unchanged opacity means it did nothing, not that it was read too
    // early.
    auto use = [&](const char* name) {
        lift(tool(3, name));
        tipOnto(world(pimple), leftEndTip);
        release();
        play.advance(1.2);
    };
    use("mianqian3_mask");
    EXPECT_EQ(opacity(pimple), 255);
    EXPECT_EQ(opacity(mark), 255) << "the swab worked on a pimple still there";
    use("acne_needle3_mask");
    EXPECT_EQ(opacity(pimple), 0);
    EXPECT_EQ(opacity(mark), 255);
    EXPECT_EQ(opacity(part("ance/ance2/acne_mask")), 255) << "the needle pricked another pimple";
    use("mianqian3_mask");
    EXPECT_EQ(opacity(mark), 0);
}

TEST_F(SpaToolsTest, EyePadsTakeTheBagsAwayOnlyOnceBothAreOn) {
    eng::Node* bags = face("pouch_mask");
    showPage(5);
    // The pad on the table and its spot on the face share a name under different parents. Placing
    // happens during the slide and ends the drag, so the release afterwards only lifts the finger.
    auto place = [&](const char* name) {
        eng::Node* spot = face(name);
        lift(tool(5, name));
        slideFinger(world(spot));
        EXPECT_TRUE(spot->isVisible()) << name << " not placed";
        EXPECT_EQ(room()->getDropTargetNode(), nullptr) << "the drag goes on after placing";
        EXPECT_FALSE(tool(5, name)->isVisible());
        release();
    };
    place("yanmo1_mask");
    // Longer than the 3 s the pads stay on, so a countdown started by the first pad alone would
    // show here.
    play.advance(5.0);
    EXPECT_EQ(opacity(bags), 255) << "one pad took the bags";
    place("yanmo2_mask");
    // Counted from the second pad: the bags are untouched at 2.9 s and gone by 3.6 s, and the pads
    // are back at full size on the table by 4.7 s.
    play.advance(2.9);
    EXPECT_EQ(opacity(bags), 255) << "the pads are on for 3 s";
    play.advance(0.7);
    EXPECT_EQ(opacity(bags), 0);
    EXPECT_FALSE(face("yanmo1_mask")->isVisible());
    EXPECT_FALSE(face("yanmo2_mask")->isVisible());
    EXPECT_TRUE(tool(5, "yanmo1_mask")->isVisible());
    play.advance(1.1);
    EXPECT_FLOAT_EQ(tool(5, "yanmo2_mask")->getScale(), 1.0f) << "the pads did not come back to the table";

    showPage(1);
    lift(tool(1, "lemon1_mask"));
    slideFinger(world(face("lemon1_mask")));
    release();
    // Outlasts the time after which eye pads come off, to show that the lemon slice has no such
    // countdown.
    play.advance(5.0);
    EXPECT_TRUE(face("lemon1_mask")->isVisible()) << "lemon slices stay";
}

TEST_F(SpaToolsTest, NoseStripLiftsTheBlackheadsAndComesBack) {
    eng::Node* outline = face("bitie_kuang_mask");
    eng::Node* strip = face("_bitie_mask");
    eng::Node* blackheads = face("heitou_mask");
    eng::Node* box = tool(3, "bitie3_mask");
    showPage(3);
    lift(box);
    EXPECT_TRUE(outline->isVisible());
    EXPECT_GT(outline->getNumberOfRunningActions(), 0) << "the outline does not blink";
    // A release away from the nose must hide the outline at once and place nothing, leaving the
    // box free to be lifted again.
    slideFinger({600, 500});
    release();
    EXPECT_FALSE(outline->isVisible()) << "the outline stays after a miss";
    play.advance(0.5);

    lift(box);
    slideFinger(world(outline));
    EXPECT_FALSE(outline->isVisible());
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(room()->getDropTargetNode(), nullptr);
    release();
    EXPECT_FALSE(box->isVisible()) << "the strip is on the nose, not on the table";
    // Counted from the release: strip and blackheads are still whole at 3.4 s and both gone by 4.1
    // s. The strip is checked by opacity, since it fades rather than being hidden.
    play.advance(3.4);
    EXPECT_EQ(opacity(strip), 255);
    EXPECT_EQ(opacity(blackheads), 255) << "the strip came off early";
    play.advance(0.7);
    EXPECT_EQ(opacity(blackheads), 0);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FLOAT_EQ(box->getScale(), 1.0f);
    EXPECT_EQ(opacity(strip), 0) << "the strip stays on";
}

TEST_F(SpaToolsTest, BrowClipperTrimsOneHairPerMove) {
    eng::Node* brow = face("brow_l");
    ASSERT_NE(brow, nullptr);
    // A hair counts as trimmed as soon as its opacity leaves 255, which happens on the cutting
    // move itself. Whether it is hidden is checked separately, after the release.
    auto trimmed = [&] {
        int n = 0;
        for (const eng::Ref<eng::Node>& hair : brow->getChildren()) n += hair->getOpacity() != 255;
        return n;
    };
    auto clips = [&] {
        int n = 0;
        for (const std::string& f : env.playedEffects()) n += f == "jianzi.mp3";
        return n;
    };
    showPage(5);
    eng::Sprite* icon = lift(tool(5, "browclipper5_mask"));
    ASSERT_NE(icon, nullptr);
    // Brings the tip to 200 below the brow first, so that the slide from the table cuts nothing
    // and the next move is the first cut.
    slideFinger(world(brow) - leftEndTip(icon) + eng::Vec2(0, -200), 3);
    ASSERT_EQ(trimmed(), 0);
    tipTo(world(brow), leftEndTip);
    EXPECT_EQ(trimmed(), 1);
    EXPECT_EQ(clips(), 1);
    EXPECT_EQ(icon->getTexture(), eng::TextureCache::getInstance()->addImage("browclipper_5_mask.png"));
    // One unit of movement is enough for another cut: hairs go by the number of moves over the
    // brow, not by the distance covered.
    tipTo(world(brow) + eng::Vec2(1, 0), leftEndTip);
    EXPECT_EQ(trimmed(), 2);
    play.advance(0.25);
    EXPECT_EQ(icon->getTexture(), eng::TextureCache::getInstance()->addImage("browclipper5_mask.png"))
        << "the clipper stays shut";
    release();
    play.advance(1.1);
    int hidden = 0;
    for (const eng::Ref<eng::Node>& hair : brow->getChildren()) hidden += !hair->isVisible();
    EXPECT_EQ(hidden, 2);
}

TEST_F(SpaToolsTest, FreckleBrushAndPowderPuffDustWithTheirSound) {
    eng::Node* freckles = face("freckles_mask");
    eng::Node* lid = tool(6, "puff6_gai_mask");
    showPage(6);
    lift(tool(6, "brush6_mask"));
    EXPECT_TRUE(isLooping("fenpu.wav"));
    ASSERT_EQ(GameEffectLayer::getInstance()->liveParticles().size(), 1u);
    slideFinger(world(freckles));
    // The finger rests here, so the freckles must fade with time alone, without further strokes.
    play.advance(2.1);
    EXPECT_EQ(opacity(freckles), 0);
    release();
    EXPECT_FALSE(isLooping("fenpu.wav"));
    EXPECT_TRUE(GameEffectLayer::getInstance()->liveParticles().empty());
    play.advance(0.5);

    // Saved before the puff is lifted, because lifting it moves the lid aside; the release must
    // bring back this position and a rotation of 0.
    const eng::Vec2 lidHome = lid->getPosition();
    lift(tool(6, "puff6_mask"));
    EXPECT_TRUE(isLooping("fenpu.wav"));
    play.advance(0.5);
    EXPECT_EQ(lid->getPosition(), eng::Vec2(649, 89)) << "the lid is not put aside";
    slideFinger(world(face("lian_spa")));
    release();
    EXPECT_FALSE(isLooping("fenpu.wav"));
    play.advance(0.7);
    EXPECT_EQ(lid->getPosition(), lidHome);
    EXPECT_FLOAT_EQ(lid->getRotation(), 0.0f);
}

// A node the room looks up that the layout lacks: the step does nothing,
// and the miss is reported once, naming the node and the room.
TEST_F(SpaToolsTest, ALidMissingFromTheLayoutIsReportedOnceAndThePuffStillWorks) {
    // Removed before the puff is first lifted, so the room's own lookup of the lid fails.
    tool(6, "puff6_gai_mask")->removeFromParent();
    showPage(6);
    eng::test::WarningCapture warnings;
    lift(tool(6, "puff6_mask"));
    EXPECT_TRUE(isLooping("fenpu.wav"));
    slideFinger(world(face("lian_spa")));
    release();
    play.advance(0.7);
    // The second lift looks for the lid again; it must add neither another miss nor another
    // warning.
    lift(tool(6, "puff6_mask"));
    release();
    play.advance(0.7);
    int lidMisses = 0;
    for (const eng::MissingAsset& m : eng::missingAssets()) {
        if (m.name != "puff6_gai_mask") continue;
        ++lidMisses;
        EXPECT_EQ(m.kind, eng::AssetKind::Node);
        EXPECT_NE(m.context.find("spa"), std::string::npos) << m.context;
    }
    EXPECT_EQ(lidMisses, 1);
    int warned = 0;
    for (const std::string& w : warnings.messages) warned += w.find("puff6_gai_mask") != std::string::npos;
    EXPECT_EQ(warned, 1) << warnings.all();
    // The fixture's TearDown fails on any recorded miss, so the one caused on purpose has to be
    // cleared after it has been checked.
    eng::clearMissingAssets();  // the pack itself has the lid
}
