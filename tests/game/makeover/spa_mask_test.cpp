// The spa's mask tools: the sponge and the mask brush paint their masks at
// their tips, the shower washes a mask off (and the wet mud with it), the
// steam tool's mask steams away on release, and turning a page wipes the
// mask.
#include <algorithm>

#include "engine/particles/particle_system.h"
#include "engine/render/image.h"
#include "engine/render/texture_cache.h"
#include "framework/GameEffectLayer.h"
#include "framework/GameSoundManager.h"
#include "game/makeover/spa_test_fixture.h"
#include "shell/UpdateLayer.h"

namespace {

bool isLooping(const char* name) {
    const auto& loops = GameSoundManager::getInstance()->getLoopNames();
    return std::find(loops.begin(), loops.end(), name) != loops.end();
}

// The pixel of a mask file under the same layer point as `worldPoint`.
int fileGreenAt(const char* file, eng::Sprite* layer, const eng::Vec2& worldPoint) {
    eng::Ref<eng::Image> image(eng::Image::createFromFile(file));
    eng::Vec2 q = layer->convertToNodeSpace(worldPoint);
    int x = static_cast<int>(q.x), y = static_cast<int>(q.y), w = image->getWidth(), h = image->getHeight();
    return image->pixels()[static_cast<size_t>(4 * ((h - y) * w + x) + 1)];  // green tells the masks apart
}

int maskGreenAt(const eng::Vec2& worldPoint, eng::Sprite* layer) {
    for (const DrawImageIcon& icon : DrawImageManager::getInstance()->getInitIcons()) {
        if (icon.name != "mianmo_kongbai.png") continue;
        const eng::Image* image = icon.image.get();
        eng::Vec2 q = layer->convertToNodeSpace(worldPoint);
        int x = static_cast<int>(q.x), y = static_cast<int>(q.y), w = image->getWidth(), h = image->getHeight();
        return image->pixels()[static_cast<size_t>(4 * ((h - y) * w + x) + 1)];
    }
    return -1;
}

}  // namespace

class SpaMaskTest : public SpaTest {
protected:
    eng::Sprite* layer() { return dynamic_cast<eng::Sprite*>(face("mianmo_kongbai")); }
    eng::Vec2 cheek() { return world(face("lian_spa")) + eng::Vec2(-90, -70); }

    // Rubs the sponge around `at` and lets the painter finish.
    void sponge(const eng::Vec2& at) {
        showPage(2);
        lift(tool(2, "spone2_mask"));
        slideFinger(at);
        moveFinger(at + eng::Vec2(6, 0));
        moveFinger(at);
        release();
        drain();
    }
};

TEST_F(SpaMaskTest, SpongeAndBrushPaintTheirOwnMaskAtTheirTip) {
    struct Case {
        int page;
        const char* tool;
        const char* mask;
        bool tipAtFinger;
    };
    const Case cases[] = {
        {2, "spone2_mask", "mask1.png", true},
        {4, "brush4_mask", "mask2.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        room()->clearMianMo();
        showPage(c.page);
        eng::Sprite* icon = lift(tool(c.page, c.tool));
        ASSERT_NE(icon, nullptr);
        // The brush is held tilted to the left: it paints where its bristles are.
        float l = icon->getContentSize().height * (1 - icon->getAnchorPoint().y) * icon->getScaleY();
        eng::Vec2 offset = c.tipAtFinger ? eng::Vec2() : eng::Vec2(-l * kDiag, l * kDiag);
        eng::Vec2 tip = cheek();
        slideFinger(tip - offset);
        moveFinger(tip - offset + eng::Vec2(4, 0));
        EXPECT_TRUE(face("biyan3_mask")->isVisible()) << "eyes stay closed while a mask goes on";
        EXPECT_TRUE(isLooping("mianmo.mp3"));
        release();
        drain();
        EXPECT_EQ(maskAlphaAt(tip), 255) << "no mask under the tip";
        EXPECT_EQ(maskGreenAt(tip, layer()), fileGreenAt(c.mask, layer(), tip)) << "painted with another mask";
        if (!c.tipAtFinger) {
            EXPECT_EQ(maskAlphaAt(tip - offset), 0) << "the brush painted at the finger";
        }
        EXPECT_FALSE(isLooping("mianmo.mp3"));
        EXPECT_FALSE(face("biyan3_mask")->isVisible()) << "eyes open again";
    }
}

TEST_F(SpaMaskTest, TurningThePageWipesThePaintedMask) {
    sponge(cheek());
    ASSERT_EQ(maskAlphaAt(cheek()), 255);
    showPage(3);
    EXPECT_EQ(maskAlphaAt(cheek()), 0);
    EXPECT_EQ(layer()->getTexture(), eng::TextureCache::getInstance()->addImage("mianmo_kongbai.png"))
        << "the layer shows its unpainted file again";
}

TEST_F(SpaMaskTest, ShowerWashesTheMaskOffAndFadesOnlyTheWetMud) {
    eng::Node* wet = face("niba/_niba1");
    eng::Node* dry = face("niba/niba1");
    ASSERT_TRUE(wet && dry);
    sponge(cheek());
    ASSERT_EQ(maskAlphaAt(cheek()), 255);

    eng::Sprite* icon = lift(tool(2, "shower2_mask"));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(isLooping("shower.mp3"));
    auto water = GameEffectLayer::getInstance()->liveParticles();
    ASSERT_EQ(water.size(), 1u);
    EXPECT_EQ(water[0].system.get()->getFileName(), "penshui.plist");
    const eng::Size s = icon->getContentSize();
    const eng::Vec2 nozzle(-s.width * 0.3f * icon->getScaleX(), s.height * 0.5f * icon->getScaleY());
    slideFinger(cheek() - nozzle);
    for (int i = 0; i < 12; ++i) moveFinger(cheek() - nozzle + eng::Vec2(i % 2 ? 3.0f : -3.0f, 0));
    // Held over the wet spot, moving every frame: the spot still fades in 0.5 s.
    slideFinger(world(wet));
    for (int i = 0; i < 36; ++i) moveFinger(world(wet) + eng::Vec2(i % 2 ? 2.0f : -2.0f, 0));
    EXPECT_EQ(opacity(wet), 0) << "the wet mud is still there";
    EXPECT_EQ(opacity(dry), 255) << "the shower is not for dry mud";
    release();
    drain();
    EXPECT_LT(maskAlphaAt(cheek()), 40) << "the mask was not washed off";
    EXPECT_FALSE(isLooping("shower.mp3"));
    EXPECT_TRUE(GameEffectLayer::getInstance()->liveParticles().empty()) << "the shower's water keeps running";
}

TEST_F(SpaMaskTest, SteamMaskFadesAwayOnReleaseAndSteamsOnlyIfItTouchedTheFace) {
    struct Case {
        const char* what;
        bool overFace;
    };
    const Case cases[] = {{"over the face", true}, {"beside the face", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sponge(cheek());
        ASSERT_EQ(maskAlphaAt(cheek()), 255);
        showPage(5);
        eng::Sprite* icon = lift(tool(5, "baoshi5_mask"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(maskAlphaAt(cheek()), 0) << "the steam tool starts on a clean face";
        const eng::Size s = icon->getContentSize();
        const float g = icon->getScale();
        const eng::Vec2 nozzle(-(s.width * 0.5f * g - 22 * g), s.height * 0.5f * g - 17 * g);
        eng::Vec2 tip = c.overFace ? cheek() : eng::Vec2(100, 420);
        slideFinger(tip - nozzle);
        moveFinger(tip - nozzle + eng::Vec2(4, 0));
        EXPECT_EQ(room()->steamTouchedFace, c.overFace);
        release();
        play.advance(0.5);
        EXPECT_GT(opacity(layer()), 0);
        EXPECT_LT(opacity(layer()), 255) << "the mask does not fade";
        int steam = 0;
        for (const eng::Ref<eng::Node>& child : room()->getChildren())
            if (auto* p = dynamic_cast<eng::ParticleSystem*>(child.get()))
                steam += p->getFileName() == "zhenglianqi_android.plist";
        EXPECT_EQ(steam, c.overFace ? 1 : 0);
        play.advance(0.7);
        EXPECT_EQ(opacity(layer()), 255);
        EXPECT_EQ(maskAlphaAt(cheek()), 0) << "the steamed mask stays";
        EXPECT_FALSE(room()->steamTouchedFace);
        play.advance(2.0);  // the steam cloud ends
    }
}

// A mask begun while the steam's mask still fades away: the fade ends first,
// so the new mask neither fades nor is wiped when the old fade would end.
TEST_F(SpaMaskTest, ANewStrokeEndsTheSteamFadeFirst) {
    showPage(5);
    auto steamOver = [&](const eng::Vec2& tip) {
        eng::Sprite* icon = lift(tool(5, "baoshi5_mask"));
        ASSERT_NE(icon, nullptr);
        const eng::Size s = icon->getContentSize();
        const float g = icon->getScale();
        const eng::Vec2 nozzle(-(s.width * 0.5f * g - 22 * g), s.height * 0.5f * g - 17 * g);
        slideFinger(tip - nozzle);
        moveFinger(tip - nozzle + eng::Vec2(4, 0));
    };
    steamOver(cheek());
    release();
    play.advance(0.3);
    ASSERT_LT(opacity(layer()), 255) << "the first mask fades";
    steamOver(cheek());
    EXPECT_EQ(opacity(layer()), 255) << "the new stroke is shown at full strength";
    play.advance(1.2);  // past the end of the first fade, the finger still down
    EXPECT_EQ(opacity(layer()), 255);
    EXPECT_GT(maskAlphaAt(cheek()), 200) << "the new mask was wiped with the old one";
    release();
    play.advance(2.5);
}

// Leaving the spa mid-stroke: the stamps still queued must not drain into
// the mask image after it was restored (the next visit would show them).
TEST_F(SpaMaskTest, LeavingWithStampsQueuedLeavesTheMaskImageUnpainted) {
    showPage(2);
    lift(tool(2, "spone2_mask"));
    slideFinger(cheek());
    for (int i = 0; i < 20; ++i) moveFinger(cheek() + eng::Vec2(i % 2 ? 40.0f : -40.0f, i * 2.0f));
    ASSERT_FALSE(DrawImageManager::getInstance()->getPendingRects().empty()) << "nothing queued to test with";
    UpdateLayer::setLoading(15, 0);  // off to the family tree, the finger still down
    for (int i = 0; i < 600 && (GameScene::_houseIndex != 15 || room()); ++i) play.advanceFrames(1);
    ASSERT_EQ(room(), nullptr) << "the spa did not go";
    play.advance(1.0);
    eng::Ref<eng::Image> blank(eng::Image::createFromFile("mianmo_kongbai.png"));
    EXPECT_TRUE(DrawImageManager::getInstance()->getInitImageIcon("mianmo_kongbai.png")->pixels() == blank->pixels())
        << "queued stamps drained into the restored mask";
}
