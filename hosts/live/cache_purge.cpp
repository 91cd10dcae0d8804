#include "cache_purge.h"

#include "engine/audio/audio_engine.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/texture_cache.h"

namespace live {
namespace {

bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

void forgetCachedFiles(const std::vector<std::string>& packNames) {
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    for (const std::string& name : packNames) {
        if (endsWith(name, ".plist")) {
            // A sheet (a particle description is not in the frame cache).
            frames->removeSpriteFramesFromFile(name);
        } else if (endsWith(name, ".png")) {
            // A whole picture may also be cached as a frame of its own name.
            frames->removeSpriteFrameByName(name);
            textures->removeTextureForKey(name);
        } else if (endsWith(name, ".mp3") || endsWith(name, ".wav")) {
            audio->unloadEffect(name);
            audio->unloadBackgroundMusic(name);
        }
    }
}

}  // namespace live
