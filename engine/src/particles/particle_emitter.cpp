/*
 * Simulates a pool of particles held in parallel arrays, where one index means the same particle
 * throughout. setDef sizes the arrays and restarts the effect; update then ages and moves the live
 * particles, drops the dead ones and emits new ones until the duration is over. Live particles
 * fill slots 0 to count_ - 1, and a dead one is replaced by the last, so their order is not
 * stable. Positions are offsets from an origin, which for free particles is the world point of
 * their birth.
 */
#include "engine/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// This list and the one in move must name the same arrays. An array left out here would be indexed
// while empty, and one left out of move would mix the data of two particles.
void ParticleArrays::resize(size_t n) {
    for (std::vector<float>* v : {&posX, &posY, &originX, &originY, &r, &g, &b, &a, &dr, &dg, &db, &da, &size,
                                  &dsize, &rotation, &drotation, &timeToLive, &dirX, &dirY, &radialAccel,
                                  &tangentialAccel, &angle, &angleSpeed, &radius, &dradius})
        v->resize(n);
}

void ParticleArrays::move(size_t from, size_t to) {
    for (std::vector<float>* v : {&posX, &posY, &originX, &originY, &r, &g, &b, &a, &dr, &dg, &db, &da, &size,
                                  &dsize, &rotation, &drotation, &timeToLive, &dirX, &dirY, &radialAccel,
                                  &tangentialAccel, &angle, &angleSpeed, &radius, &dradius})
        (*v)[to] = (*v)[from];
}

// Clamps the count again because a definition need not come from the parser. The reset drops all
// live particles, so a change of mode cannot leave particles with fields from the other mode.
void ParticleEmitter::setDef(const ParticleDef& def) {
    def_ = def;
    def_.maxParticles = std::clamp(def_.maxParticles, 1, kMaxParticlesLimit);
    p_.resize(static_cast<size_t>(def_.maxParticles));
    reset();
}

// Ends emission only; update keeps ageing the particles that are still alive until they are gone.
void ParticleEmitter::stop() {
    active_ = false;
    emitCounter_ = 0;
}

// Setting the count to zero discards the live particles without touching the arrays, as emitOne
// fills a slot again before it is used.
void ParticleEmitter::reset() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    count_ = 0;
}

// The caller must make sure that count_ is below capacity(), because the slot is taken without a
// check.
void ParticleEmitter::emitOne(Vec2 originWorld) {
    const ParticleDef& d = def_;
    const size_t i = count_++;
    ParticleArrays& p = p_;

    const float life = std::max(0.0f, d.life + d.lifeVar * rand11());
    // The changes per second below are a difference times invLife. Zero for a life of 0 avoids a
    // division by zero; the next update then removes the particle.
    const float invLife = life > 0 ? 1.0f / life : 0.0f;
    p.timeToLive[i] = life;

    const float offX = d.positionVar.x * rand11();
    const float offY = d.positionVar.y * rand11();
    const bool free = d.positionType == ParticlePositionType::Free;
    // A free particle remembers where it was born and stays there when the emitter moves on. A
    // relative one stores zero, since its place follows the emitter.
    p.originX[i] = free ? originWorld.x : 0.0f;
    p.originY[i] = free ? originWorld.y : 0.0f;

    const Color4F start(clamp01(d.startColor.r + d.startColorVar.r * rand11()),
                        clamp01(d.startColor.g + d.startColorVar.g * rand11()),
                        clamp01(d.startColor.b + d.startColorVar.b * rand11()),
                        clamp01(d.startColor.a + d.startColorVar.a * rand11()));
    const Color4F end(clamp01(d.endColor.r + d.endColorVar.r * rand11()),
                      clamp01(d.endColor.g + d.endColorVar.g * rand11()),
                      clamp01(d.endColor.b + d.endColorVar.b * rand11()),
                      clamp01(d.endColor.a + d.endColorVar.a * rand11()));
    p.r[i] = start.r;
    p.g[i] = start.g;
    p.b[i] = start.b;
    p.a[i] = start.a;
    p.dr[i] = (end.r - start.r) * invLife;
    p.dg[i] = (end.g - start.g) * invLife;
    p.db[i] = (end.b - start.b) * invLife;
    p.da[i] = (end.a - start.a) * invLife;

    const float startSize = std::max(0.0f, d.startSize + d.startSizeVar * rand11());
    // The marker value reuses the start size after its random spread, so the particle keeps its
    // size for life.
    const float endSize =
        d.endSize == kParticleSizeSameAsStart ? startSize : std::max(0.0f, d.endSize + d.endSizeVar * rand11());
    p.size[i] = startSize;
    // Growing from 10 to 30 over a life of 2 gives 10 units per second.
    p.dsize[i] = (endSize - startSize) * invLife;

    const float startSpin = d.startSpin + d.startSpinVar * rand11();
    const float endSpin = d.hasEndSpin ? d.endSpin + d.endSpinVar * rand11() : startSpin;
    p.rotation[i] = startSpin;
    p.drotation[i] = (endSpin - startSpin) * invLife;

    const float angle = degreesToRadians(d.angle + d.angleVar * rand11());
    if (d.mode == EmitterMode::Gravity) {
        const float speed = d.speed + d.speedVar * rand11();
        p.posX[i] = offX;
        p.posY[i] = offY;
        p.dirX[i] = std::cos(angle) * speed;
        p.dirY[i] = std::sin(angle) * speed;
        p.radialAccel[i] = d.radialAccel + d.radialAccelVar * rand11();
        p.tangentialAccel[i] = d.tangentialAccel + d.tangentialAccelVar * rand11();
    } else {
        const float startRadius = d.startRadius + d.startRadiusVar * rand11();
        const float endRadius = d.hasEndRadius ? d.endRadius + d.endRadiusVar * rand11() : startRadius;
        // In radius mode dirX and dirY hold the fixed centre the particle circles around, not a
        // velocity.
        p.dirX[i] = offX;
        p.dirY[i] = offY;
        p.angle[i] = angle;
        p.radius[i] = startRadius;
        p.dradius[i] = (endRadius - startRadius) * invLife;
        p.angleSpeed[i] = degreesToRadians(d.rotatePerSecond + d.rotatePerSecondVar * rand11());
        p.posX[i] = offX + std::cos(angle) * startRadius;
        p.posY[i] = offY + std::sin(angle) * startRadius;
    }
}

void ParticleEmitter::update(float dt, Vec2 originWorld) {
    if (!(dt > 0)) return;  // also refuses NaN
    ParticleArrays& p = p_;
    const bool gravityMode = def_.mode == EmitterMode::Gravity;
    const Vec2 gravity = def_.gravity;

    size_t i = 0;
    while (i < count_) {
        p.timeToLive[i] -= dt;
        if (p.timeToLive[i] <= 0) {
            --count_;
            if (i != count_) p.move(count_, i);
            continue;  // the particle moved into slot i still has to be updated
        }
        if (gravityMode) {
            // A particle exactly on the origin has no outward direction, so both stay zero and
            // gravity alone acts on it.
            float rx = 0, ry = 0;
            const float len = std::sqrt(p.posX[i] * p.posX[i] + p.posY[i] * p.posY[i]);
            if (len > 0) {
                rx = p.posX[i] / len;
                ry = p.posY[i] / len;
            }
            // The tangential direction is the outward one turned by a quarter, (-ry, rx). At (3,
            // 4) the outward direction is (0.6, 0.8): a radial acceleration of 10 adds (6, 8), a
            // tangential one of 10 adds (-8, 6).
            const float ax = rx * p.radialAccel[i] - ry * p.tangentialAccel[i] + gravity.x;
            const float ay = ry * p.radialAccel[i] + rx * p.tangentialAccel[i] + gravity.y;
            p.dirX[i] += ax * dt;
            p.dirY[i] += ay * dt;
            // Uses the velocity already changed in this step, so swapping these lines with the two
            // above would alter the paths.
            p.posX[i] += p.dirX[i] * dt;
            p.posY[i] += p.dirY[i] * dt;
        } else {
            p.angle[i] += p.angleSpeed[i] * dt;
            p.radius[i] += p.dradius[i] * dt;
            p.posX[i] = p.dirX[i] + std::cos(p.angle[i]) * p.radius[i];
            p.posY[i] = p.dirY[i] + std::sin(p.angle[i]) * p.radius[i];
        }
        p.r[i] = clamp01(p.r[i] + p.dr[i] * dt);
        p.g[i] = clamp01(p.g[i] + p.dg[i] * dt);
        p.b[i] = clamp01(p.b[i] + p.db[i] * dt);
        p.a[i] = clamp01(p.a[i] + p.da[i] * dt);
        p.size[i] = std::max(0.0f, p.size[i] + p.dsize[i] * dt);
        p.rotation[i] += p.drotation[i] * dt;
        ++i;
    }

    // Emission follows the ageing loop, so a new particle keeps its full life and starting look
    // until the next update.
    if (!active_) return;
    const float rate = def_.effectiveEmissionRate();
    if (rate > 0) {
        const float interval = 1.0f / rate;
        // Time short of a whole interval is carried over. At 50 per second the interval is 0.02,
        // so a step of 0.05 from an empty counter emits two particles and leaves 0.01.
        emitCounter_ += dt;
        while (count_ < capacity() && emitCounter_ >= interval) {
            emitOne(originWorld);
            emitCounter_ -= interval;
        }
        // A full pool must not bank time and then burst when slots free up.
        if (count_ >= capacity()) emitCounter_ = std::min(emitCounter_, interval);
    }
    elapsed_ += dt;
    // A negative duration never ends the emission. A duration of 0 ends it after the first update,
    // which has already emitted what its step allowed.
    if (def_.duration >= 0 && elapsed_ >= def_.duration) stop();
}

}  // namespace eng
