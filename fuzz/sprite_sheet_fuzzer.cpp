// Sprite sheets (".plist"). The picture is a fixed 64 x 64 "fuzz.png" (the
// sheet's default); a sheet may name another in its metadata.
#include "engine/render/sprite_frame_cache.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    fuzz::writePicture("fuzz.png", 64, 64);
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
    const std::string sheet = fuzz::writeInput("fuzz.plist", data, size);
    cache->addSpriteFramesWithFile(sheet);
    cache->removeSpriteFramesFromFile(sheet);
    cache->removeSpriteFrames();
    fuzz::cleanUp();
    return 0;
}
