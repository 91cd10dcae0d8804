/*
 * These tests feed property-list text to parseParticleDef and check the ParticleDef it fills, its
 * return value and the warnings it raises. Two kinds of trouble are kept apart: text that is not a
 * particle description makes the parse fail and leaves the output at its defaults, while a bad
 * value under one key only warns and keeps that key's default. The output is reset by the parse,
 * so nothing set in it beforehand survives. Warnings are gathered by a WarningCapture that is
 * created before the call.
 */
#include <gtest/gtest.h>

#include "support/warning_capture.h"
#include "engine/particles/particle_def.h"

namespace {

using eng::ParticleDef;
using eng::test::WarningCapture;

// The entries go in verbatim, so a test can also pass a key without a value or a value of the
// wrong kind inside an otherwise well-formed document.
std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
           "</dict></plist>";
}

// The text holds one entry per field, plus someEditorKey, which must be skipped without a warning.
// startSizeVariance is written as an integer and must still be read into a field that other
// entries fill from reals.
TEST(ParticleDef, ReadsEveryKey) {
    const std::string text = plist(R"(
      <key>format</key><string>lumora-particles</string>
      <key>texture</key><string>spark.png</string>
      <key>duration</key><real>2.5</real>
      <key>maxParticles</key><integer>60</integer>
      <key>emissionRate</key><real>40</real>
      <key>life</key><real>1.2</real> <key>lifeVariance</key><real>0.3</real>
      <key>startSize</key><real>24</real> <key>startSizeVariance</key><integer>6</integer>
      <key>endSize</key><real>4</real> <key>endSizeVariance</key><real>1</real>
      <key>startColor</key><array><real>1</real><real>0.5</real><real>0.25</real><real>1</real></array>
      <key>startColorVariance</key><array><real>0.1</real><real>0</real><real>0</real><real>0</real></array>
      <key>endColor</key><array><real>0</real><real>0</real><real>1</real><real>0.5</real></array>
      <key>endColorVariance</key><array><real>0</real><real>0.2</real><real>0</real><real>0</real></array>
      <key>angle</key><real>45</real> <key>angleVariance</key><real>10</real>
      <key>positionVariance</key><array><real>7</real><real>8</real></array>
      <key>startSpin</key><real>15</real> <key>startSpinVariance</key><real>5</real>
      <key>endSpin</key><real>90</real> <key>endSpinVariance</key><real>3</real>
      <key>emitterMode</key><string>radius</string>
      <key>positionType</key><string>relative</string>
      <key>blend</key><string>additive</string>
      <key>speed</key><real>120</real> <key>speedVariance</key><real>30</real>
      <key>gravity</key><array><real>1</real><real>-150</real></array>
      <key>radialAcceleration</key><real>2</real> <key>radialAccelerationVariance</key><real>3</real>
      <key>tangentialAcceleration</key><real>4</real> <key>tangentialAccelerationVariance</key><real>5</real>
      <key>startRadius</key><real>100</real> <key>startRadiusVariance</key><real>10</real>
      <key>endRadius</key><real>0</real> <key>endRadiusVariance</key><real>1</real>
      <key>rotatePerSecond</key><real>180</real> <key>rotatePerSecondVariance</key><real>20</real>
      <key>someEditorKey</key><string>ignored</string>)");
    WarningCapture warnings;
    ParticleDef d;
    ASSERT_TRUE(eng::parseParticleDef(text, "all.plist", d));
    EXPECT_TRUE(warnings.messages.empty()) << warnings.all();
    EXPECT_EQ(d.texture, "spark.png");
    EXPECT_EQ(d.duration, 2.5f);
    EXPECT_EQ(d.maxParticles, 60);
    // The given rate wins over the derived one, which would be 60 / 1.2 = 50 for this pool and
    // life.
    EXPECT_EQ(d.effectiveEmissionRate(), 40);
    EXPECT_EQ(d.life, 1.2f);
    EXPECT_EQ(d.lifeVar, 0.3f);
    EXPECT_EQ(d.startSize, 24);
    EXPECT_EQ(d.startSizeVar, 6);
    EXPECT_EQ(d.endSize, 4);
    EXPECT_EQ(d.endSizeVar, 1);
    EXPECT_EQ(d.startColor, eng::Color4F(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(d.startColorVar, eng::Color4F(0.1f, 0, 0, 0));
    EXPECT_EQ(d.endColor, eng::Color4F(0, 0, 1, 0.5f));
    EXPECT_EQ(d.endColorVar, eng::Color4F(0, 0.2f, 0, 0));
    EXPECT_EQ(d.angle, 45);
    EXPECT_EQ(d.angleVar, 10);
    EXPECT_EQ(d.positionVar, eng::Vec2(7, 8));
    EXPECT_EQ(d.startSpin, 15);
    EXPECT_EQ(d.startSpinVar, 5);
    // The flag records that the key was present, which the value alone can't always tell.
    EXPECT_TRUE(d.hasEndSpin);
    EXPECT_EQ(d.endSpin, 90);
    EXPECT_EQ(d.endSpinVar, 3);
    // The mode is radius, yet gravity, speed and the accelerations are checked below as well: the
    // parser fills the fields of both modes whichever one is chosen.
    EXPECT_EQ(d.mode, eng::EmitterMode::Radius);
    EXPECT_EQ(d.positionType, eng::ParticlePositionType::Relative);
    EXPECT_EQ(d.blend, eng::ParticleBlend::Additive);
    EXPECT_EQ(d.speed, 120);
    EXPECT_EQ(d.speedVar, 30);
    EXPECT_EQ(d.gravity, eng::Vec2(1, -150));
    EXPECT_EQ(d.radialAccel, 2);
    EXPECT_EQ(d.radialAccelVar, 3);
    EXPECT_EQ(d.tangentialAccel, 4);
    EXPECT_EQ(d.tangentialAccelVar, 5);
    EXPECT_EQ(d.startRadius, 100);
    EXPECT_EQ(d.startRadiusVar, 10);
    // Here the flag matters most, because the given end radius is 0 and could not otherwise be
    // told from a radius that was never given.
    EXPECT_TRUE(d.hasEndRadius);
    EXPECT_EQ(d.endRadius, 0);
    EXPECT_EQ(d.endRadiusVar, 1);
    EXPECT_EQ(d.rotatePerSecond, 180);
    EXPECT_EQ(d.rotatePerSecondVar, 20);
}

TEST(ParticleDef, DefaultsAndDerivedRate) {
    ParticleDef d;
    // There is no "format" entry here and the parse still succeeds; the format is checked only
    // when it is present.
    ASSERT_TRUE(eng::parseParticleDef(plist("<key>maxParticles</key><integer>50</integer>"
                                            "<key>life</key><real>2</real>"),
                                      "rate.plist", d));
    EXPECT_EQ(d.duration, eng::kParticleDurationInfinity);
    // The derived rate is maxParticles / life, here 50 / 2 = 25 births a second, so that as many
    // are born in one lifetime as the pool holds.
    EXPECT_EQ(d.effectiveEmissionRate(), 25) << "no rate given: enough to keep the pool full";
    // The default is a marker and not a real size; the emitter takes it to mean that the size does
    // not change.
    EXPECT_EQ(d.endSize, eng::kParticleSizeSameAsStart);
    EXPECT_FALSE(d.hasEndSpin);
    EXPECT_EQ(d.mode, eng::EmitterMode::Gravity);
    EXPECT_EQ(d.blend, eng::ParticleBlend::Normal);
}

// Each row fails at a different stage: the XML itself, the top-level dictionary, then the declared
// format. The warning must name both the file and that stage's reason.
TEST(ParticleDef, RefusesTextThatIsNotADescription) {
    struct Case {
        const char* what;
        std::string text;
        const char* warning;
    };
    const Case cases[] = {
        {"truncated", "<plist><dict><key>life</key><real>1</real>", "not well-formed"},
        {"empty", "", "not well-formed"},
        {"no dict", "<plist><array/></plist>", "no top-level <dict>"},
        {"other format", plist("<key>format</key><string>else</string>"), "is not a \"lumora-particles\""},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        ParticleDef d;
        // Any value other than the default of 100 would do. It shows that a failed parse does not
        // leave the caller's old settings behind.
        d.maxParticles = 7;
        EXPECT_FALSE(eng::parseParticleDef(c.text, "bad.plist", d)) << c.what;
        EXPECT_EQ(d.maxParticles, 100) << c.what << ": the output is reset";
        EXPECT_TRUE(warnings.saw({"bad.plist", c.warning})) << c.what << "\n" << warnings.all();
    }
}

// The parse still returns true for each row. Only the entry at fault is dropped, and the warning
// names the file and the key.
TEST(ParticleDef, WrongKindOfValueWarnsAndKeepsTheDefault) {
    struct Case {
        const char* entry;
        const char* key;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*keptDefault)(const ParticleDef&);
    };
    // Values are refused whole and not repaired: "1.5x" does not become 1.5, 2.5 particles are not
    // rounded, and a colour with one component does not change just its red. A pool of 0 has the
    // right type but is out of range, and falls back to 100. The last row is a key with nothing
    // after it.
    const Case cases[] = {
        {"<key>life</key><string>long</string>", "life", [](const ParticleDef& d) { return d.life == 1; }},
        {"<key>life</key><real>1.5x</real>", "life", [](const ParticleDef& d) { return d.life == 1; }},
        {"<key>maxParticles</key><integer>0</integer>", "maxParticles",
         [](const ParticleDef& d) { return d.maxParticles == 100; }},
        {"<key>maxParticles</key><real>2.5</real>", "maxParticles",
         [](const ParticleDef& d) { return d.maxParticles == 100; }},
        {"<key>startColor</key><array><real>1</real></array>", "startColor",
         [](const ParticleDef& d) { return d.startColor == eng::Color4F(1, 1, 1, 1); }},
        {"<key>gravity</key><real>3</real>", "gravity", [](const ParticleDef& d) { return d.gravity == eng::Vec2(); }},
        {"<key>texture</key><integer>3</integer>", "texture", [](const ParticleDef& d) { return d.texture.empty(); }},
        {"<key>emitterMode</key><string>spiral</string>", "emitterMode",
         [](const ParticleDef& d) { return d.mode == eng::EmitterMode::Gravity; }},
        {"<key>blend</key><true/>", "blend", [](const ParticleDef& d) { return d.blend == eng::ParticleBlend::Normal; }},
        {"<key>speed</key>", "speed", [](const ParticleDef& d) { return d.speed == 0; }},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        ParticleDef d;
        ASSERT_TRUE(eng::parseParticleDef(plist(c.entry), "kinds.plist", d)) << c.entry;
        EXPECT_TRUE(c.keptDefault(d)) << c.entry;
        // The quotes are part of the search, so "life" can't be matched by a warning about
        // "lifeVariance". The string is a named variable so that the pointer from c_str() stays
        // valid during the call below.
        std::string key = std::string("\"") + c.key + "\"";
        EXPECT_TRUE(warnings.saw({"kinds.plist", key.c_str()})) << c.entry << "\n" << warnings.all();
    }
}

// If the parser took whatever follows a key as its value, the life key would be used up as the
// value of speed and the 3 would be lost.
TEST(ParticleDef, KeyWithoutValueDoesNotSwallowTheNextKey) {
    ParticleDef d;
    WarningCapture warnings;
    ASSERT_TRUE(eng::parseParticleDef(plist("<key>speed</key><key>life</key><real>3</real>"), "gap.plist", d));
    EXPECT_EQ(d.life, 3);
    EXPECT_EQ(d.speed, 0);
}

// A pool that is too large is cut to the limit, unlike a pool of 0, which falls back to the
// default. The number fits a 32-bit int, so it is the limit that acts here and not an overflow.
TEST(ParticleDef, HugePoolIsCapped) {
    ParticleDef d;
    ASSERT_TRUE(eng::parseParticleDef(plist("<key>maxParticles</key><integer>99999999</integer>"), "big.plist", d));
    EXPECT_EQ(d.maxParticles, eng::kMaxParticlesLimit);
}

}  // namespace
