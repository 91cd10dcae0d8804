// Particle descriptions (".plist"), then a second of emission.
#include "engine/particles/particle_system.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    if (eng::ParticleSystem* system = eng::ParticleSystem::create(fuzz::writeInput("fuzz_particles.plist", data, size))) {
        for (int i = 0; i < 10; ++i) system->update(0.1f);
    }
    fuzz::cleanUp();
    return 0;
}
