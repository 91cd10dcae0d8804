// The simulation of one emitter, kept apart from the node that draws it so
// that it can be stepped and checked on its own.
//
// Particles are stored as structure-of-arrays: each update walks a few
// contiguous float arrays instead of hopping through particle structs.
// The order of particles is not stable (a dead particle is replaced by the
// last one), which only changes drawing order among particles.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/particles/particle_def.h"

namespace eng {

// Returns a uniform random number in [-1, 1]. The particle system passes
// the director's generator, so seeded runs repeat exactly.
using ParticleRandom = std::function<float()>;

struct ParticleArrays {
    // Position relative to the particle's origin, in the emitter's space.
    std::vector<float> posX, posY;
    // World point the particle was born at (free position type only).
    std::vector<float> originX, originY;
    std::vector<float> r, g, b, a;
    std::vector<float> dr, dg, db, da;  // per second
    std::vector<float> size, dsize;     // diameter, per second
    std::vector<float> rotation, drotation;
    std::vector<float> timeToLive;
    // Gravity mode: velocity. Radius mode: the birth offset (position spread).
    std::vector<float> dirX, dirY;
    // Gravity mode.
    std::vector<float> radialAccel, tangentialAccel;
    // Radius mode (angle in radians, counter-clockwise).
    std::vector<float> angle, angleSpeed, radius, dradius;

    void resize(size_t n);
    // Copies particle `from` over particle `to`.
    void move(size_t from, size_t to);
};

class ParticleEmitter {
public:
    ParticleEmitter() = default;
    explicit ParticleEmitter(const ParticleDef& def) { setDef(def); }

    // Replaces the settings; the living particles are dropped.
    void setDef(const ParticleDef& def);
    const ParticleDef& def() const { return def_; }
    ParticleDef& mutableDef() { return def_; }

    void setRandom(ParticleRandom random) { random_ = std::move(random); }

    // Advances by dt seconds: ages and moves the living particles, drops the
    // dead, then emits while active. `originWorld` is where a particle born
    // now starts (for the free position type; ignored for relative).
    void update(float dt, Vec2 originWorld);

    // No more emission; the living particles finish their lives.
    void stop();
    // Drops every particle and starts emitting again from time 0.
    void reset();

    bool isActive() const { return active_; }
    size_t particleCount() const { return count_; }
    size_t capacity() const { return static_cast<size_t>(def_.maxParticles); }
    float elapsed() const { return elapsed_; }
    const ParticleArrays& particles() const { return p_; }

private:
    void emitOne(Vec2 originWorld);
    float rand11() { return random_ ? random_() : 0.0f; }

    ParticleDef def_;
    ParticleArrays p_;
    ParticleRandom random_;
    size_t count_ = 0;
    float emitCounter_ = 0;
    float elapsed_ = 0;
    bool active_ = true;
};

}  // namespace eng
