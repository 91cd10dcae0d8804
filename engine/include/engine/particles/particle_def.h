// The settings of one particle emitter, as read from a description file
// (docs/formats/particles.md) or filled in by code. Plain values only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/geometry.h"

namespace eng {

enum class EmitterMode { Gravity, Radius };
// Free: particles stay where they were born when the emitter moves.
// Relative: they ride along with the emitter.
enum class ParticlePositionType { Free, Relative };
enum class ParticleBlend { Normal, Additive };

// Particle sizes are diameters in points; angles in degrees.
constexpr float kParticleSizeSameAsStart = -1;
constexpr float kParticleDurationInfinity = -1;

struct ParticleDef {
    std::string texture;  // empty: a plain white square per particle
    float duration = kParticleDurationInfinity;
    int maxParticles = 100;
    float emissionRate = -1;  // < 0: maxParticles / life
    float life = 1, lifeVar = 0;
    float startSize = 16, startSizeVar = 0;
    float endSize = kParticleSizeSameAsStart, endSizeVar = 0;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    float angle = 90, angleVar = 0;  // counter-clockwise from +x
    Vec2 positionVar;
    float startSpin = 0, startSpinVar = 0;
    float endSpin = 0, endSpinVar = 0;
    bool hasEndSpin = false;  // false: end spin = start spin
    EmitterMode mode = EmitterMode::Gravity;
    ParticlePositionType positionType = ParticlePositionType::Free;
    ParticleBlend blend = ParticleBlend::Normal;

    // Gravity mode.
    float speed = 0, speedVar = 0;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;

    // Radius mode.
    float startRadius = 0, startRadiusVar = 0;
    float endRadius = 0, endRadiusVar = 0;
    bool hasEndRadius = false;  // false: end radius = start radius
    float rotatePerSecond = 0, rotatePerSecondVar = 0;

    // The rate actually used (resolves the < 0 default).
    float effectiveEmissionRate() const;
};

constexpr int kMaxParticlesLimit = 10000;

// Parses a description. `fileName` only names the file in warnings. Returns
// false (one warning naming the file and why) when the text is not a
// particle description; field faults warn and keep the default.
bool parseParticleDef(std::string_view text, const std::string& fileName, ParticleDef& out);

}  // namespace eng
