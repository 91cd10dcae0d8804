/*
 * Runs particle systems in a live scene and checks their loading, emission, lifetime, randomness
 * and drawing. Each test gets a content folder and a director already running an empty scene.
 * Systems come from a plist in that folder or from a definition built in code, and time passes
 * only when frames() steps the main loop. The step and emission rates are chosen so that particle
 * counts can be worked out by hand. Drawing tests then render the scene into a small target and
 * count its lit pixels.
 */
#include <gtest/gtest.h>

#include "engine/core/asset_misses.h"
#include "engine/particles/particle_system.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/render/render_fixture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace {

using namespace eng;

// A power of two, so the steps add up without rounding. At steady()'s rate of 8 a second each
// frame emits 8 x 0.125 = 1 particle, and a life of one second lasts eight frames.
constexpr float kDt = 0.125f;

const char* kSparkPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>format</key><string>lumora-particles</string>
  <key>texture</key><string>spark.png</string>
  <key>maxParticles</key><integer>50</integer>
  <key>emissionRate</key><real>8</real>
  <key>life</key><real>1</real>
  <key>startSize</key><real>6</real>
  <key>startSizeVariance</key><real>2</real>
  <key>speed</key><real>40</real>
  <key>speedVariance</key><real>20</real>
  <key>angleVariance</key><real>180</real>
  <key>blend</key><string>additive</string>
</dict></plist>)";

class ParticleSystemTest : public lumora_test::ContentDirTest {
protected:
    void SetUp() override {
        ContentDirTest::SetUp();
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    // The texture cache outlives a test, so it is emptied here. A spark.png cached by one test
    // could otherwise satisfy the test that expects that texture to be missing.
    void TearDown() override {
        TextureCache::getInstance()->removeAllTextures();
        Director::getInstance()->reset();
        ContentDirTest::TearDown();
    }
    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(dt);
    }
    // Fills every byte with 255, which gives an opaque white 4 x 4 picture, so wherever the
    // texture is drawn the alpha is not zero. The target goes through path() because saveToFile
    // refuses relative paths.
    void writeSpark() {
        Image* img = Image::create(4, 4);
        for (size_t i = 0; i < img->getDataLen(); ++i) img->getData()[i] = 255;
        ASSERT_TRUE(img->saveToFile(path("spark.png")));
    }
    // The base definition for tests that count particles. It sets no variance, and callers add
    // only what they examine.
    static ParticleDef steady() {
        ParticleDef d;
        d.emissionRate = 8;
        d.life = 1;
        d.startSize = 4;
        return d;
    }
    Scene* scene = nullptr;
};

TEST_F(ParticleSystemTest, LoadsADescriptionFileWithItsTexture) {
    writeSpark();
    writeText("spark.plist", kSparkPlist);
    ParticleSystem* ps = ParticleSystem::create("spark.plist");
    ASSERT_NE(ps, nullptr) << warningsText();
    EXPECT_EQ(ps->getFileName(), "spark.plist");
    EXPECT_EQ(ps->getTotalParticles(), 50);
    EXPECT_EQ(ps->getStartSize(), 6);
    EXPECT_EQ(ps->getStartSizeVar(), 2);
    EXPECT_TRUE(ps->isBlendAdditive());
    ASSERT_NE(ps->getTexture(), nullptr);
    EXPECT_EQ(ps->getTexture()->getPixelsWide(), 4);
    EXPECT_TRUE(ps->isActive());
    EXPECT_TRUE(warnings_.empty()) << warningsText();
}

TEST_F(ParticleSystemTest, MissingOrDamagedDescriptionGivesNoSystem) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;  // null: no file written
        AssetKind recordedAs;
    };
    // The last entry is well-formed XML but has an array where the description's dict belongs, so
    // parsing succeeds and the content is what gets refused.
    const Case cases[] = {
        {"missing", "nothere.plist", nullptr, AssetKind::File},
        {"not XML", "broken.plist", "<plist><dict><key>life", AssetKind::Damaged},
        {"not a description", "sheet.plist", "<plist><array/></plist>", AssetKind::Damaged},
    };
    for (const Case& c : cases) {
        // Warnings and recorded misses pile up across the loop. Both are cleared so that the count
        // of one and index 0 below belong to this case alone.
        warnings_.clear();
        clearMissingAssets();
        if (c.text) writeText(c.file, c.text);
        EXPECT_EQ(ParticleSystem::create(c.file), nullptr) << c.what;
        bool named = false;
        for (const auto& w : warnings_) named = named || w.find(c.file) != std::string::npos;
        EXPECT_TRUE(named) << c.what << "\n" << warningsText();
        ASSERT_EQ(missingAssetCount(), 1u) << c.what;
        EXPECT_EQ(missingAssets()[0].name, c.file) << c.what;
        EXPECT_EQ(missingAssets()[0].kind, c.recordedAs) << c.what;
    }
}

TEST_F(ParticleSystemTest, MissingTextureStillBuildsAndIsRecorded) {
    writeText("spark.plist", kSparkPlist);  // spark.png not written
    ParticleSystem* ps = ParticleSystem::create("spark.plist");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getTexture(), nullptr);
    bool recorded = false;
    // The record must hold both the absent picture and, as its context, the description that asked
    // for it.
    for (const auto& m : missingAssets()) recorded = recorded || (m.name == "spark.png" && m.context == "spark.plist");
    EXPECT_TRUE(recorded);
}

TEST_F(ParticleSystemTest, LivesStopsAndRemovesItselfWhenAsked) {
    for (bool autoRemove : {false, true}) {
        // The Ref keeps the system alive after auto removal has taken it out of the scene, so its
        // count and parent can still be read.
        Ref<ParticleSystem> ps = ParticleSystem::createWithDef(steady());
        ps->setAutoRemoveOnFinish(autoRemove);
        scene->addChild(ps.get());
        frames(4);
        EXPECT_EQ(ps->getParticleCount(), 4u);
        // After 24 frames 24 particles have been emitted, but those older than eight frames are
        // gone, which leaves 8.
        frames(20);
        EXPECT_EQ(ps->getParticleCount(), 8u) << "rate 8 x life 1";
        ps->stopSystem();
        EXPECT_FALSE(ps->isActive());
        // Emission has stopped, so each frame only loses its oldest particle: 8 - 4 = 4.
        frames(4);
        EXPECT_EQ(ps->getParticleCount(), 4u) << "living particles finish their lives";
        EXPECT_EQ(ps->getParent(), scene);
        // Four frames would use up the remaining four particles; the fifth leaves room for the
        // last expiry and the removal that follows it.
        frames(5);
        EXPECT_EQ(ps->getParticleCount(), 0u);
        EXPECT_EQ(ps->getParent() == nullptr, autoRemove) << "auto remove " << autoRemove;
        if (!autoRemove) {
            ps->resetSystem();
            frames(1);
            EXPECT_EQ(ps->getParticleCount(), 1u) << "reset emits again";
            ps->removeFromParent();
        }
    }
}

TEST_F(ParticleSystemTest, SeededDirectorRepeatsTheSameSpray) {
    ParticleDef d = steady();
    d.speed = 50;
    d.speedVar = 30;
    d.angleVar = 180;
    d.lifeVar = 0.5f;
    // Seeds the director's generator before the system exists, so all random draws of a run start
    // from the same state. Positions are copied out up to the live count, because the particle
    // data belongs to the system being removed.
    auto run = [&](uint64_t seed) {
        Director::getInstance()->random().setSeed(seed);
        Ref<ParticleSystem> ps = ParticleSystem::createWithDef(d);
        scene->addChild(ps.get());
        frames(12);
        const auto& p = ps->getEmitter().particles();
        std::vector<float> xs(p.posX.begin(), p.posX.begin() + ps->getParticleCount());
        ps->removeFromParent();
        return xs;
    };
    EXPECT_EQ(run(11), run(11));
    EXPECT_NE(run(11), run(12));
}

TEST_F(ParticleSystemTest, StartSizeChangesApplyToNewParticles) {
    ParticleDef d = steady();
    d.startSize = 30;
    d.startSizeVar = 10;
    Ref<ParticleSystem> ps = ParticleSystem::createWithDef(d);
    // The game divides both by the node scale so particles keep the file's size.
    ps->setScale(0.8f);
    // 30 / 0.8 = 37.5 and 10 / 0.8 = 12.5, so new particles measure 37.5 - 12.5 = 25 to 37.5 +
    // 12.5 = 50. Both setters run before the first frame, so no particle is born with the old
    // sizes.
    ps->setStartSize(ps->getStartSize() / 0.8f);
    ps->setStartSizeVar(ps->getStartSizeVar() / 0.8f);
    EXPECT_FLOAT_EQ(ps->getStartSize(), 37.5f);
    EXPECT_FLOAT_EQ(ps->getStartSizeVar(), 12.5f);
    scene->addChild(ps.get());
    frames(4);
    const auto& p = ps->getEmitter().particles();
    for (size_t i = 0; i < ps->getParticleCount(); ++i) {
        EXPECT_GE(p.size[i], 25.0f);
        EXPECT_LE(p.size[i], 50.0f);
    }
}

// Draws the scene into a small target and counts lit pixels in a column band.
int litPixelsAround(Renderer& r, int column, int halfWidth) {
    // A pixel counts as lit when its top byte, the alpha, is not zero, so the background has to be
    // transparent. Both edge columns are included: a half width of 4 covers 9 columns.
    int lit = 0;
    for (int row = 0; row < r.getPixelsHigh(); ++row)
        for (int x = column - halfWidth; x <= column + halfWidth; ++x)
            if ((r.getPixel(x, row) >> 24) != 0) ++lit;
    return lit;
}

TEST_F(ParticleSystemTest, FreeParticlesStayBehindRelativeOnesFollowTheEmitter) {
    writeSpark();
    for (auto type : {ParticlePositionType::Free, ParticlePositionType::Relative}) {
        ParticleDef d = steady();
        d.texture = "spark.png";
        d.positionType = type;
        d.life = 10;
        d.startSize = 6;
        // At 4 a second each frame adds half a particle, so the two frames below produce exactly
        // one.
        d.emissionRate = 4;
        Ref<ParticleSystem> ps = ParticleSystem::createWithDef(d);
        ps->setPosition(16, 32);
        scene->addChild(ps.get());
        frames(2);  // one particle, at rest, born at x 16
        ps->stopSystem();
        // No frame runs after this move, so the draw alone decides where the particle appears. The
        // bands checked are columns 12 to 20 and 44 to 52, which do not overlap.
        ps->setPosition(48, 32);
        Renderer r(64, 64);
        r.setThreadCount(1);
        Director::getInstance()->drawScene(r);
        const bool free = type == ParticlePositionType::Free;
        EXPECT_EQ(litPixelsAround(r, 16, 4) > 0, free) << "free " << free;
        EXPECT_EQ(litPixelsAround(r, 48, 4) > 0, !free) << "free " << free;
        ps->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, WithoutTextureParticlesAreSquaresOfTheirColour) {
    ParticleDef d = steady();
    d.startSize = 8;
    d.startColor = {1, 0, 0, 1};
    // Start and end colours are equal, so the particle's age cannot affect the result.
    d.endColor = {1, 0, 0, 1};
    d.life = 10;
    Ref<ParticleSystem> ps = ParticleSystem::createWithDef(d);
    ps->setPosition(32, 32);
    scene->addChild(ps.get());
    frames(1);
    ASSERT_EQ(ps->getParticleCount(), 1u);
    Renderer r(64, 64);
    Director::getInstance()->drawScene(r);
    const uint32_t centre = r.getPixel(32, 31);
    // Red sits in the lowest byte of a pixel and green in the next one.
    EXPECT_EQ(centre & 0xff, 255u) << "red";
    EXPECT_EQ((centre >> 8) & 0xff, 0u);
    // The band spans columns 22 to 42, wider than the square, so a particle drawn too large would
    // raise the count above 8 x 8 = 64.
    EXPECT_EQ(litPixelsAround(r, 32, 10), 64) << "an 8 x 8 square";
}

}  // namespace
