// The audio facade the game talks to: background music and sound effects
// by file name. Files are found through the content search path; a missing
// one logs one warning, is recorded as a missing asset and plays nothing,
// and playEffect still returns a fresh id (stopping it is harmless).
//
// The sound itself comes from the installed backend (silent until a host
// installs one). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace eng {

class AudioEngine {
public:
    // The one instance, made on first use with a silent backend.
    static AudioEngine* getInstance();
    // Stops everything and drops the instance and its backend (host shutdown).
    static void destroyInstance();

    // Takes ownership; stops whatever the previous backend played. The new
    // backend gets the current volumes. Null installs a silent backend.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return backend_.get(); }

    // ---- music -----------------------------------------------------------
    // Replaces any music. A missing file stops the old music too.
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // True while music is audible (false when paused, stopped or run out).
    bool isBackgroundMusicPlaying() const;
    // The file last given to playBackgroundMusic ("" after stop).
    const std::string& getBackgroundMusicFile() const { return musicFile_; }
    // Clamped to 0..1.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }
    void preloadBackgroundMusic(const std::string& file);
    // Drops what the backend decoded of that file (stops it when it plays).
    void unloadBackgroundMusic(const std::string& file);

    // ---- effects ---------------------------------------------------------
    // Starts an effect; returns its id (never 0, also for a missing file).
    // pitch > 0 (1 unchanged; backends may ignore it), pan -1..1, gain 0..1;
    // out-of-range values are clamped.
    EffectId playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(EffectId id);
    void pauseEffect(EffectId id);
    void resumeEffect(EffectId id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // Clamped to 0..1; applies to playing effects.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);

private:
    AudioEngine();
    // Resolves `name`; on a miss warns, records it and tells the backend.
    bool resolve(const std::string& name, SoundFile& out);

    std::unique_ptr<AudioBackend> backend_;
    std::string musicFile_;
    float musicVolume_ = 1, effectsVolume_ = 1;
    EffectId nextId_ = 1;
};

}  // namespace eng
