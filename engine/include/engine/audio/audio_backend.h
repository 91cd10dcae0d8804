// What actually makes sound. AudioEngine (the facade the game calls) checks
// names, resolves files, hands out effect ids and keeps the volumes; a
// backend plays. Hosts pick one: SDL2_mixer on the desktop, silent or
// recording when headless.
//
// Every call comes on the main thread. A backend never fails loudly: a file
// it cannot decode logs one warning and is treated as silence.
#pragma once

#include <string>

namespace eng {

// Effect handle; 0 is never a valid id.
using EffectId = unsigned int;

struct SoundFile {
    std::string name;  // as the game asked for it ("shower.mp3")
    std::string path;  // resolved through the content search path
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Replaces any music that plays. `loop` repeats it until stopped.
    virtual void playMusic(const SoundFile& file, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    // True while music is audible (loaded, not paused, not run out).
    virtual bool isMusicPlaying() const = 0;
    // 0..1.
    virtual void setMusicVolume(float volume) = 0;

    // `id` is chosen by the facade. pitch > 0 (1 = unchanged), pan -1 (left)
    // .. 1 (right), gain 0..1 (times the effects volume).
    virtual void playEffect(EffectId id, const SoundFile& file, bool loop, float pitch, float pan, float gain) = 0;
    // Ids that are unknown or already finished are ignored.
    virtual void stopEffect(EffectId id) = 0;
    virtual void pauseEffect(EffectId id) = 0;
    virtual void resumeEffect(EffectId id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    // 0..1, applies to playing effects too.
    virtual void setEffectsVolume(float volume) = 0;

    virtual void preloadMusic(const SoundFile& file) = 0;
    virtual void preloadEffect(const SoundFile& file) = 0;
    virtual void unloadEffect(const SoundFile& file) = 0;
    // Forgets decoded music of that file (stopping it if it plays), so the
    // next play reads the file again. Backends that keep nothing ignore it.
    virtual void unloadMusic(const SoundFile& file) {}

    // The facade could not find `name` in the search path (already warned
    // and recorded as a missing asset). Nothing is played for it.
    virtual void fileMissing(const std::string& name) {}
};

}  // namespace eng
