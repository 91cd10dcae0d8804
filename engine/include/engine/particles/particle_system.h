// A particle emitter node: simulates a ParticleEmitter every frame while on
// stage and draws each particle as a tinted, textured square.
//
// Sizes, speeds and positions are in the node's own space, so the node's
// scale multiplies them all (callers that want particles born at the file's
// size on a scaled node divide the start size by the scale).
//
// Every random draw comes from the director's seedable generator.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/particles/particle_def.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scene/node.h"

namespace eng {

class Texture2D;

class ParticleSystem : public Node {
public:
    // From a description file (docs/formats/particles.md) found through the
    // search path. A missing or damaged file logs a warning naming it (a
    // missing one is recorded as a miss) and returns null. Autoreleased.
    static ParticleSystem* create(const std::string& plistFile);
    // From settings made in code. Autoreleased.
    static ParticleSystem* createWithDef(const ParticleDef& def);

    bool init() override;

    // ---- life cycle ---------------------------------------------------
    // No more emission; living particles finish their lives.
    void stopSystem();
    // Drops every particle and emits again from time 0.
    void resetSystem();
    // Emitting (not stopped and its duration not over).
    bool isActive() const { return emitter_.isActive(); }
    // Removes itself from its parent once stopped and empty.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    size_t getParticleCount() const { return emitter_.particleCount(); }

    // ---- settings (apply to particles born from now on) ------------------
    const ParticleDef& getDef() const { return emitter_.def(); }
    // The file the system came from ("" for one made in code).
    const std::string& getFileName() const { return fileName_; }

    float getStartSize() const { return getDef().startSize; }
    void setStartSize(float size) { emitter_.mutableDef().startSize = size; }
    float getStartSizeVar() const { return getDef().startSizeVar; }
    void setStartSizeVar(float var) { emitter_.mutableDef().startSizeVar = var; }
    float getEndSize() const { return getDef().endSize; }
    void setEndSize(float size) { emitter_.mutableDef().endSize = size; }
    float getEndSizeVar() const { return getDef().endSizeVar; }
    void setEndSizeVar(float var) { emitter_.mutableDef().endSizeVar = var; }
    float getDuration() const { return getDef().duration; }
    void setDuration(float seconds) { emitter_.mutableDef().duration = seconds; }
    float getEmissionRate() const { return getDef().effectiveEmissionRate(); }
    void setEmissionRate(float perSecond) { emitter_.mutableDef().emissionRate = perSecond; }
    float getLife() const { return getDef().life; }
    void setLife(float seconds) { emitter_.mutableDef().life = seconds; }
    float getLifeVar() const { return getDef().lifeVar; }
    void setLifeVar(float seconds) { emitter_.mutableDef().lifeVar = seconds; }
    float getAngle() const { return getDef().angle; }
    void setAngle(float degrees) { emitter_.mutableDef().angle = degrees; }
    float getAngleVar() const { return getDef().angleVar; }
    void setAngleVar(float degrees) { emitter_.mutableDef().angleVar = degrees; }
    float getSpeed() const { return getDef().speed; }
    void setSpeed(float v) { emitter_.mutableDef().speed = v; }
    float getSpeedVar() const { return getDef().speedVar; }
    void setSpeedVar(float v) { emitter_.mutableDef().speedVar = v; }
    Vec2 getGravity() const { return getDef().gravity; }
    void setGravity(const Vec2& g) { emitter_.mutableDef().gravity = g; }
    Vec2 getPosVar() const { return getDef().positionVar; }
    void setPosVar(const Vec2& v) { emitter_.mutableDef().positionVar = v; }
    const Color4F& getStartColor() const { return getDef().startColor; }
    void setStartColor(const Color4F& c) { emitter_.mutableDef().startColor = c; }
    const Color4F& getEndColor() const { return getDef().endColor; }
    void setEndColor(const Color4F& c) { emitter_.mutableDef().endColor = c; }
    EmitterMode getEmitterMode() const { return getDef().mode; }
    void setEmitterMode(EmitterMode mode) { emitter_.mutableDef().mode = mode; }
    ParticlePositionType getPositionType() const { return getDef().positionType; }
    void setPositionType(ParticlePositionType type) { emitter_.mutableDef().positionType = type; }
    bool isBlendAdditive() const { return getDef().blend == ParticleBlend::Additive; }
    void setBlendAdditive(bool on) {
        emitter_.mutableDef().blend = on ? ParticleBlend::Additive : ParticleBlend::Normal;
    }
    // Resizes the pool; the living particles are dropped.
    int getTotalParticles() const { return getDef().maxParticles; }
    void setTotalParticles(int count);

    // The particle picture; null draws plain white squares.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_.get(); }

    // The simulation (for inspection).
    const ParticleEmitter& getEmitter() const { return emitter_; }

    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    ParticleSystem() = default;
    bool initWithDef(const ParticleDef& def, const std::string& fileName);

private:
    ParticleEmitter emitter_;
    Ref<Texture2D> texture_;
    std::string fileName_;
    bool autoRemove_ = false;
};

}  // namespace eng
