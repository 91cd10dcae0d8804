/*
 * Places a particle emitter in the scene as a node. create parses a description file and
 * createWithDef takes a ready definition; both go through initWithDef, which sets up the emitter,
 * its random source and the picture and schedules updates. update hands the node's world position
 * to the emitter, and draw turns the live particles into tinted quads, or into plain squares when
 * there is no texture.
 */
#include "engine/particles/particle_system.h"

#include <cmath>

#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"

namespace eng {
namespace {

// Null (with a warning and a recorded miss) when the picture is missing or
// cannot be decoded; the system then draws plain squares.
Texture2D* loadParticleTexture(const std::string& name, const std::string& plistFile) {
    // A description without a picture is allowed, so no miss is recorded for it.
    if (name.empty()) return nullptr;
    if (!FileUtils::isFileExist(name)) {
        reportMissingAsset(AssetKind::File, name, plistFile);
        return nullptr;
    }
    return TextureCache::getInstance()->addImage(name);  // null for a damaged file, warned
}

uint8_t toByte(float unit) { return unitToByte(unit); }

}  // namespace

// Returns null when the file cannot be read, is not a particle description or the node fails to
// initialise. A missing picture does not stop the creation.
ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    std::string text;
    if (!FileUtils::readText(plistFile, text)) {
        ENG_WARN("particles", "particle description \"%s\" could not be read; no particle system",
                 plistFile.c_str());
        return nullptr;
    }
    ParticleDef def;
    if (!parseParticleDef(text, plistFile, def)) {
        ENG_WARN("particles", "particle description \"%s\" is damaged; no particle system", plistFile.c_str());
        reportMissingAsset(AssetKind::Damaged, plistFile, "not a particle description");
        return nullptr;
    }
    auto* system = new ParticleSystem();
    if (!system->initWithDef(def, plistFile)) {
        // The object has not been autoreleased yet, so it has to be deleted here by hand.
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

ParticleSystem* ParticleSystem::createWithDef(const ParticleDef& def) {
    auto* system = new ParticleSystem();
    if (!system->initWithDef(def, {})) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSystem::init() { return initWithDef(ParticleDef(), {}); }

bool ParticleSystem::initWithDef(const ParticleDef& def, const std::string& fileName) {
    if (!Node::init()) return false;
    fileName_ = fileName;
    emitter_.setDef(def);
    // The emitter scales its spreads by this value, so the range must lie evenly around zero for a
    // spread to reach both sides.
    emitter_.setRandom([] { return Director::getInstance()->random().randomReal(-1.0f, 1.0f); });
    texture_ = loadParticleTexture(def.texture, fileName);
    // Particles are born around the node's origin; the node has no content box.
    scheduleUpdate();
    return true;
}

void ParticleSystem::stopSystem() { emitter_.stop(); }

void ParticleSystem::resetSystem() { emitter_.reset(); }

// Changing the size goes through setDef, which restarts the effect and drops the live particles.
// With a negative emission rate the derived rate changes too: at a life of 2, going from 100 to
// 200 particles raises it from 50 to 100 per second.
void ParticleSystem::setTotalParticles(int count) {
    ParticleDef def = emitter_.def();
    def.maxParticles = count;
    emitter_.setDef(def);
}

// Null is allowed and switches the drawing to plain squares.
void ParticleSystem::setTexture(Texture2D* texture) { texture_ = texture; }

void ParticleSystem::update(float dt) {
    // The zero point of the node, taken to world space, is where free particles are born.
    emitter_.update(dt, convertToWorldSpace(Vec2()));
    // Waits until emission has ended and the last particle has died, so a stopped effect fades out
    // before its node goes.
    if (autoRemove_ && !emitter_.isActive() && emitter_.particleCount() == 0 && getParent()) {
        // This may release the last reference to the node, so no member may be touched after it.
        removeFromParent(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& transform) {
    const size_t n = emitter_.particleCount();
    if (n == 0) return;
    const ParticleArrays& p = emitter_.particles();
    const bool free = emitter_.def().positionType == ParticlePositionType::Free;
    const BlendMode blend = emitter_.def().blend == ParticleBlend::Additive ? BlendMode::Additive : BlendMode::Normal;
    // Free particles were born at world points: bring those into the target.
    const Affine worldToTarget = free ? transform * getWorldToNodeTransform() : Affine();
    const float nodeOpacity = getDisplayedOpacity() / 255.0f;
    Texture2D* texture = texture_.get();
    const Rect src = texture ? Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                                    static_cast<float>(texture->getPixelsHigh()))
                             : Rect();

    for (size_t i = 0; i < n; ++i) {
        const float size = p.size[i];
        // A particle that has shrunk to nothing or faded out would leave no mark, so its matrix
        // work is skipped.
        if (size <= 0 || p.a[i] <= 0) continue;
        // The offset is transformed as a direction, without the node's translation. A free
        // particle therefore ignores later moves of the node, but its offset still turns and
        // scales with it.
        const Vec2 offset = transform.applyVector(Vec2(p.posX[i], p.posY[i]));
        const Vec2 centre = free ? worldToTarget.apply(Vec2(p.originX[i], p.originY[i])) + offset
                                 : transform.apply(Vec2(p.posX[i], p.posY[i]));
        // centre * node linear part * spin (clockwise) * (-size/2, -size/2)
        const float r = degreesToRadians(p.rotation[i]);
        const float cs = std::cos(r), sn = std::sin(r);
        Affine local;
        local.a = cs;
        local.b = -sn;
        local.c = sn;
        local.d = cs;
        // The translation puts the middle of the quad on the pivot. With size 10 and no rotation
        // it is (-5, -5), so the quad spans -5 to 5; at 90 degrees it becomes (-5, 5), and the
        // middle (5, 5) still lands on zero.
        local.tx = -(cs * size + sn * size) * 0.5f;
        local.ty = -(-sn * size + cs * size) * 0.5f;
        // Keeps the rotation, scale and skew of the node but swaps its translation for the
        // particle's own centre.
        Affine linear = transform;
        linear.tx = centre.x;
        linear.ty = centre.y;
        const Affine toTarget = linear * local;

        // Fades the particle together with its node: an alpha of 0.5 under a node at half opacity
        // comes to about a quarter.
        const uint8_t opacity = toByte(p.a[i] * nodeOpacity);
        if (texture) {
            DrawStyle style;
            style.tint = Color3B(toByte(p.r[i]), toByte(p.g[i]), toByte(p.b[i]));
            style.opacity = opacity;
            style.blend = blend;
            renderer.drawTexturedQuad(texture, src, Size(size, size), toTarget, style);
        } else {
            // The corners go around the square in order; swapping two neighbours would make its
            // outline cross itself.
            const Vec2 corners[4] = {toTarget.apply({0, 0}), toTarget.apply({size, 0}), toTarget.apply({size, size}),
                                     toTarget.apply({0, size})};
            // Uses the opacity already rounded to a byte, so squares fade in the same steps as
            // textured quads.
            renderer.fillPolygon(corners, 4, Color4F(p.r[i], p.g[i], p.b[i], opacity / 255.0f), blend);
        }
    }
}

}  // namespace eng
