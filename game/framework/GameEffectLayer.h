// The particle layer over each room (tag 11114, z-order 11). It keeps the
// particle systems that activities start for a tool, keyed by the tool node,
// so that a spray can be moved and stopped by naming the tool. Activities
// also use it as a free overlay above the activity layer.
#pragma once

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/layer.h"

namespace eng {
class ParticleSystem;
}

// One started system. The owner is only a key: it is never dereferenced, so
// a weak handle would add nothing but a lookup; the system belongs to the
// node it was added to, so the list holds it weakly and skips entries whose
// system (or its parent) has gone.
struct EFFECTPARTICLE {
    const eng::Node* owner = nullptr;
    eng::WeakRef<eng::ParticleSystem> system;
};

class GameEffectLayer : public eng::Layer {
public:
    static GameEffectLayer* create();
    // Null until getInstance() first makes one; the room host resets it to
    // null before every room build and adds the new layer to the scene.
    static GameEffectLayer* _s_instance;
    static GameEffectLayer* getInstance();

    // Starts a particle system from `file` under `parent` (this layer at z -1
    // when null). Returns the system, or null when the file cannot be loaded
    // (then nothing is listed).
    eng::ParticleSystem* addParticleSystemQuad(std::string file, eng::Node* owner, const eng::Vec2& position,
                                               eng::Node* parent, bool flipX, float rotation);
    // Moves the oldest live system of `owner`.
    void moveParticleSystemQuad(eng::Node* owner, const eng::Vec2& position);
    // Stops the oldest active system of `owner` and drops it from the list.
    void removeParticleSystemQuad(eng::Node* owner);

    // Listed entries whose system is still alive and attached, in start order.
    std::vector<EFFECTPARTICLE> liveParticles() const;
    size_t particleCount() const { return particles_.size(); }

    ~GameEffectLayer() override;

protected:
    GameEffectLayer() = default;

private:
    // The system of `entry` if it is alive and still has a parent, else null.
    static eng::ParticleSystem* usable(const EFFECTPARTICLE& entry);
    std::vector<EFFECTPARTICLE> particles_;
};
