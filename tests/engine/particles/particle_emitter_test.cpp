/*
 * These tests step a ParticleEmitter by hand and check how many particles live, what values they
 * are born with and how they move. Each update takes a time step and the emitter's position; it
 * ages the living particles and adds new ones, which start with their full life at the end of that
 * step. Particle data sits in parallel arrays, where one index means the same particle in each
 * array and only the first particleCount() entries are alive. Randomness comes from a replaceable
 * generator, so births can be made exact or repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/particles/particle_emitter.h"

namespace {

using eng::ParticleDef;
using eng::ParticleEmitter;

// dt and rates are powers of two so that the emission clock is exact.
constexpr float kDt = 0.125f;

// With rate 8 and a step of 0.125 there is exactly one birth per step, and a life of 1 lasts 8
// steps. The pool of 100 is too large to interfere; tests override the fields they are about.
ParticleDef steadyDef() {
    ParticleDef d;
    d.maxParticles = 100;
    d.emissionRate = 8;
    d.life = 1;
    return d;
}

// Stands in for a generator whose values run from -1 to 1, so 1, -1 and 0 give the two ends and
// the middle of each variance. The value is captured by copy because the returned function
// outlives this call.
eng::ParticleRandom constantRandom(float v) {
    return [v] { return v; };
}

TEST(ParticleEmitter, LiveCountFollowsRateAndLifeAndStopLetsParticlesFinish) {
    ParticleEmitter e(steadyDef());
    // One birth per step; a particle lives exactly 8 steps.
    const size_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8};
    // The count levels off at 8: the particle born in step 0 has used up its eight steps in step
    // 8, just as another is born.
    for (size_t step = 0; step < std::size(expected); ++step) {
        e.update(kDt, {});
        EXPECT_EQ(e.particleCount(), expected[step]) << "step " << step;
    }
    e.stop();
    EXPECT_FALSE(e.isActive());
    EXPECT_EQ(e.particleCount(), 8u) << "stopping kills nobody";
    // The counter is unsigned, so the loop must break at 0 before the decrement, which would wrap
    // around.
    for (size_t left = 7;; --left) {
        e.update(kDt, {});
        EXPECT_EQ(e.particleCount(), left);
        if (left == 0) break;
    }
    e.update(kDt, {});
    EXPECT_EQ(e.particleCount(), 0u) << "no emission after stop";

    e.reset();
    EXPECT_TRUE(e.isActive());
    e.update(kDt, {});
    EXPECT_EQ(e.particleCount(), 1u) << "reset emits again";
}

TEST(ParticleEmitter, DurationEndsEmissionAndPoolCapsTheCount) {
    struct Case {
        const char* what;
        float duration;
        float rate;
        float life;
        int maxParticles;
        int steps;
        size_t count;
        bool active;
    };
    // At 0.125 a step, four steps use up the half second and give 4 births, while three steps
    // reach only 0.375 and leave the emitter active. In the last row 1024 * 0.125 = 128 births
    // fall due in each step, but the pool stops at 5, and a full pool does not end emission.
    const Case cases[] = {
        {"half a second of emission", 0.5f, 8, 4, 100, 4, 4, false},
        {"still emitting before the end", 0.5f, 8, 4, 100, 3, 3, true},
        {"endless", eng::kParticleDurationInfinity, 8, 1, 100, 40, 8, true},
        {"pool full", eng::kParticleDurationInfinity, 1024, 4, 5, 3, 5, true},
    };
    for (const Case& c : cases) {
        ParticleDef d = steadyDef();
        d.duration = c.duration;
        d.emissionRate = c.rate;
        d.maxParticles = c.maxParticles;
        d.life = c.life;
        ParticleEmitter e(d);
        for (int i = 0; i < c.steps; ++i) e.update(kDt, {});
        EXPECT_EQ(e.particleCount(), c.count) << c.what;
        EXPECT_EQ(e.isActive(), c.active) << c.what;
    }
}

// The pool is full after two steps, and from then on a slot comes free as each particle ends. The
// count must stay between 1 and 2, so the emitter has to go on filling freed slots without passing
// the cap.
TEST(ParticleEmitter, FullPoolDoesNotBurstWhenSlotsFree) {
    ParticleDef d = steadyDef();
    d.maxParticles = 2;
    d.life = 0.25f;  // two steps
    ParticleEmitter e(d);
    e.update(kDt, {});
    e.update(kDt, {});
    ASSERT_EQ(e.particleCount(), 2u);
    for (int i = 0; i < 20; ++i) {
        e.update(kDt, {});
        EXPECT_LE(e.particleCount(), 2u);
        EXPECT_GE(e.particleCount(), 1u);
    }
}

TEST(ParticleEmitter, BirthValuesApplyVariancesFromTheGenerator) {
    ParticleDef d = steadyDef();
    d.life = 1;
    d.lifeVar = 0.5f;
    d.startSize = 20;
    d.startSizeVar = 4;
    d.endSize = eng::kParticleSizeSameAsStart;
    d.startColor = {0.5f, 0.5f, 0.5f, 1};
    d.startColorVar = {0.25f, 0, 0, 0};
    d.startSpin = 10;
    d.startSpinVar = 5;
    d.positionVar = {8, 2};
    struct Case {
        float random;
        float life, size, red, spin, x;
    };
    // Each value is the base plus the variance times the random number: life is 1 + 0.5 * 1 = 1.5
    // or 1 - 0.5 = 0.5, and size is 20 + 4 = 24 or 20 - 4 = 16.
    const Case cases[] = {
        {1, 1.5f, 24, 0.75f, 15, 8},
        {-1, 0.5f, 16, 0.25f, 5, -8},
        {0, 1, 20, 0.5f, 10, 0},
    };
    for (const Case& c : cases) {
        ParticleEmitter e(d);
        // This must come before the first update, because the variances are drawn at birth.
        e.setRandom(constantRandom(c.random));
        e.update(kDt, {});
        ASSERT_EQ(e.particleCount(), 1u);
        const auto& p = e.particles();
        // The life is still whole after the update, since a particle is not aged in the step that
        // creates it.
        EXPECT_FLOAT_EQ(p.timeToLive[0], c.life) << "random " << c.random;
        EXPECT_FLOAT_EQ(p.size[0], c.size) << "random " << c.random;
        EXPECT_FLOAT_EQ(p.dsize[0], 0) << "end size -1 keeps the start size";
        EXPECT_FLOAT_EQ(p.r[0], c.red) << "random " << c.random;
        EXPECT_FLOAT_EQ(p.rotation[0], c.spin) << "random " << c.random;
        EXPECT_FLOAT_EQ(p.posX[0], c.x) << "random " << c.random;
    }
}

TEST(ParticleEmitter, ColourAndSizeMoveLinearlyOverLife) {
    ParticleDef d = steadyDef();
    d.emissionRate = 1;  // one particle in the first second
    d.life = 1;
    d.startSize = 10;
    d.endSize = 30;
    d.startColor = {1, 0, 0, 1};
    d.endColor = {0, 0, 1, 0};
    ParticleEmitter e(d);
    e.update(1, {});  // born at the end of this step
    ASSERT_EQ(e.particleCount(), 1u);
    // Half of the life has passed, so each value is halfway: the size is 10 + (30 - 10) * 0.5 =
    // 20. Only half a birth has built up meanwhile, so index 0 is still the one particle.
    e.update(0.5f, {});
    const auto& p = e.particles();
    EXPECT_FLOAT_EQ(p.size[0], 20);
    EXPECT_FLOAT_EQ(p.r[0], 0.5f);
    EXPECT_FLOAT_EQ(p.b[0], 0.5f);
    EXPECT_FLOAT_EQ(p.a[0], 0.5f);
}

TEST(ParticleEmitter, GravityAndRadiusModesMoveParticles) {
    {
        ParticleDef d = steadyDef();
        d.emissionRate = 1;
        d.life = 10;
        d.angle = 0;
        d.speed = 100;
        d.gravity = {0, -20};
        ParticleEmitter e(d);
        e.update(1, {});
        for (int i = 0; i < 8; ++i) e.update(kDt, {});  // one second of flight
        const auto& p = e.particles();
        EXPECT_NEAR(p.posX[0], 100, 1e-3);
        // Semi-implicit Euler: between the exact -10 and one step's worth more.
        EXPECT_LT(p.posY[0], -9.9f);
        // Each step adds -2.5 to the speed before moving, so the steps move by -0.3125 times 1, 2
        // and so on up to 8, which makes -11.25 in all.
        EXPECT_GT(p.posY[0], -12.6f);
    }
    {
        ParticleDef d = steadyDef();
        d.emissionRate = 1;
        d.life = 10;
        d.mode = eng::EmitterMode::Radius;
        d.angle = 0;
        d.startRadius = 50;
        // Equal start and end radii keep the distance at 50, so only the rotation moves the
        // particle.
        d.endRadius = 50;
        d.hasEndRadius = true;
        d.rotatePerSecond = 90;
        ParticleEmitter e(d);
        e.update(1, {});
        const auto& p = e.particles();
        EXPECT_NEAR(p.posX[0], 50, 1e-3);
        // One second at 90 degrees takes the particle from (50, 0) to (0, 50). The reference p is
        // read again without being fetched anew, so it has to refer to the emitter's own arrays.
        e.update(1, {});
        EXPECT_NEAR(p.posX[0], 0, 1e-3);
        EXPECT_NEAR(p.posY[0], 50, 1e-3) << "counter-clockwise a quarter turn";
    }
}

TEST(ParticleEmitter, FreeParticlesRememberWhereTheyWereBorn) {
    for (auto type : {eng::ParticlePositionType::Free, eng::ParticlePositionType::Relative}) {
        ParticleDef d = steadyDef();
        d.positionType = type;
        ParticleEmitter e(d);
        e.update(kDt, {30, 40});
        // The emitter moves between the two births. A free particle keeps the position it was born
        // at, so the first still has x 30 and the second has y 80; relative ones store 0.
        e.update(kDt, {70, 80});
        const auto& p = e.particles();
        ASSERT_EQ(e.particleCount(), 2u);
        const bool free = type == eng::ParticlePositionType::Free;
        EXPECT_EQ(p.originX[0], free ? 30 : 0);
        EXPECT_EQ(p.originY[1], free ? 80 : 0);
    }
}

TEST(ParticleEmitter, SameSeedSameParticles) {
    ParticleDef d = steadyDef();
    d.lifeVar = 0.5f;
    d.speed = 50;
    d.speedVar = 20;
    d.angleVar = 180;
    auto run = [&](unsigned seed) {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<float> dist(-1, 1);
        ParticleEmitter e(d);
        e.setRandom([&] { return dist(gen); });
        for (int i = 0; i < 30; ++i) e.update(kDt, {});
        // The result is a copy of the live part only, as the emitter ends with this call and
        // entries past the count belong to no living particle.
        return std::vector<float>(e.particles().posX.begin(), e.particles().posX.begin() + e.particleCount());
    };
    EXPECT_EQ(run(7), run(7));
    // Without this check an emitter that ignored its generator would pass as well.
    EXPECT_NE(run(7), run(8));
}

TEST(ParticleEmitter, IgnoresNonPositiveAndNanSteps) {
    ParticleEmitter e(steadyDef());
    e.update(0, {});
    e.update(-1, {});
    // NaN needs a row of its own because it compares false with everything, so a plain test for dt
    // <= 0 would let it through and spoil the clock for good.
    e.update(std::nanf(""), {});
    EXPECT_EQ(e.particleCount(), 0u);
    EXPECT_EQ(e.elapsed(), 0);
}

}  // namespace
