/*
 * Starts particle systems, lists each with the node it was started for, and later moves or stops
 * them by that node. addParticleSystemQuad appends to the list, so searches from the front meet
 * the oldest entry first. The searches and liveParticles go through usable(), which makes them
 * pass over systems that were destroyed or detached.
 */
#include "framework/GameEffectLayer.h"

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "framework/GameOther.h"

GameEffectLayer* GameEffectLayer::_s_instance = nullptr;

GameEffectLayer* GameEffectLayer::create() {
    auto* layer = new GameEffectLayer();
    layer->init();
    layer->autorelease();
    return layer;
}

GameEffectLayer* GameEffectLayer::getInstance() {
    // A new layer is autoreleased and the static does not retain it, so it must be added to a
    // parent before the pool drains.
    if (!_s_instance) _s_instance = create();
    return _s_instance;
}

// The static must never outlive the layer it names.
GameEffectLayer::~GameEffectLayer() {
    // The static may have been reset and filled again by now, and an old layer must not clear the
    // pointer to its successor.
    if (_s_instance == this) _s_instance = nullptr;
}

eng::ParticleSystem* GameEffectLayer::usable(const EFFECTPARTICLE& entry) {
    eng::ParticleSystem* system = entry.system.get();
    return system && system->getParent() ? system : nullptr;
}

eng::ParticleSystem* GameEffectLayer::addParticleSystemQuad(std::string file, eng::Node* owner,
                                                            const eng::Vec2& position, eng::Node* parent, bool flipX,
                                                            float rotation) {
    ENG_DEBUG("GameEffectLayer", "22 add par");
    eng::ParticleSystem* system = eng::ParticleSystem::create(file);
    if (!system) return nullptr;  // the engine has named the file
    if (parent)
        parent->addChild(system);
    else
        addChild(system, -1);
    system->setPosition(position);
    system->setRotation(rotation);
    float s = GameOther::getWindowSmallScale();
    system->setScale(s);
    // The mirroring comes after setScale(), which writes both axes and would undo it.
    if (flipX) system->setScaleX(-system->getScaleX());
    // The node scale multiplies sizes by s again: particles are born at the
    // file's size while positions and speeds follow the screen.
    system->setStartSize(system->getStartSize() / s);
    // With s = 0.8 a start size of 40 becomes 50, which the node scale brings back to 40; the
    // variance is treated alike.
    system->setStartSizeVar(system->getStartSizeVar() / s);
    system->resetSystem();
    particles_.push_back({owner, system});
    return system;
}

void GameEffectLayer::moveParticleSystemQuad(eng::Node* owner, const eng::Vec2& position) {
    for (const EFFECTPARTICLE& entry : particles_) {
        if (entry.owner != owner) continue;
        eng::ParticleSystem* system = usable(entry);
        if (!system) continue;  // gone with its parent
        system->setPosition(position);
        return;
    }
}

void GameEffectLayer::removeParticleSystemQuad(eng::Node* owner) {
    for (size_t i = 0; i < particles_.size(); ++i) {
        ENG_DEBUG("GameEffectLayer", "parSize: %d", static_cast<int>(particles_.size()));
        eng::ParticleSystem* system = usable(particles_[i]);
        bool active = system && system->isActive();
        ENG_DEBUG("GameEffectLayer", active ? "60 true" : "63 false");
        if (particles_[i].owner == owner && active) {
            ENG_DEBUG("GameEffectLayer", "59");
            system->stopSystem();
            // Erasing shifts the later entries, so the loop ends here. The stopped system is not
            // removed from its parent; only the list forgets it.
            particles_.erase(particles_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

std::vector<EFFECTPARTICLE> GameEffectLayer::liveParticles() const {
    std::vector<EFFECTPARTICLE> live;
    for (const EFFECTPARTICLE& entry : particles_)
        if (usable(entry)) live.push_back(entry);
    return live;
}
