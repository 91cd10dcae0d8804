// Skeleton texture atlases (".atlas" text).
#include "engine/skeleton/atlas.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    if (eng::Atlas* atlas = eng::Atlas::createFromFile(fuzz::writeInput("fuzz.atlas", data, size))) {
        // Looks up each parsed region by its own name, so the lookup also runs on whatever names
        // the input produced.
        for (const eng::AtlasRegion& r : atlas->getRegions()) atlas->findRegion(r.name);
    }
    fuzz::cleanUp();
    return 0;
}
