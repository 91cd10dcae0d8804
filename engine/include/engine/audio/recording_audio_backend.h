// A backend for tests: plays nothing, records every call in order and keeps
// the state a listener would hear (which music, loop flags, volumes, what is
// paused, which effects play).
//
// It has no clock: a one-shot effect stays in effects() until it is stopped
// (by id or by stopAllEffects); calls() is the history.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace eng {

struct AudioCall {
    enum class Op {
        PlayMusic, StopMusic, PauseMusic, ResumeMusic, MusicVolume,
        PlayEffect, StopEffect, PauseEffect, ResumeEffect, StopAllEffects, PauseAllEffects, ResumeAllEffects,
        EffectsVolume, PreloadMusic, PreloadEffect, UnloadEffect, FileMissing,
    };
    Op op;
    std::string file;  // the name the game used; "" when the call has none
    EffectId id = 0;
    bool loop = false;
    float pitch = 1, pan = 0, gain = 1;
    float volume = 0;  // for the volume calls
};

class RecordingAudioBackend : public AudioBackend {
public:
    struct Music {
        std::string file;  // "" when none was played or it was stopped
        bool loop = false;
        bool paused = false;
    };
    struct Effect {
        EffectId id;
        std::string file;
        bool loop;
        float pitch, pan, gain;
        bool paused;
    };

    // ---- what was asked -------------------------------------------------
    const std::vector<AudioCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Calls of that kind (and file, unless file is empty).
    int countCalls(AudioCall::Op op, const std::string& file = {}) const;
    // Names the facade could not find, in order (repeats included).
    std::vector<std::string> missingFiles() const;

    // ---- what is heard ---------------------------------------------------
    const Music& music() const { return music_; }
    // Effects started and not stopped, in start order.
    const std::vector<Effect>& effects() const { return effects_; }
    const Effect* findEffect(EffectId id) const;
    // Effects of that file that are playing (not stopped; paused included).
    int effectCount(const std::string& file) const;
    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }
    const std::vector<std::string>& preloadedMusic() const { return preloadedMusic_; }
    const std::vector<std::string>& preloadedEffects() const { return preloadedEffects_; }

    // ---- AudioBackend ----------------------------------------------------
    void playMusic(const SoundFile& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return !music_.file.empty() && !music_.paused; }
    void setMusicVolume(float volume) override;
    void playEffect(EffectId id, const SoundFile& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(EffectId id) override;
    void pauseEffect(EffectId id) override;
    void resumeEffect(EffectId id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadMusic(const SoundFile& file) override;
    void preloadEffect(const SoundFile& file) override;
    void unloadEffect(const SoundFile& file) override;
    void fileMissing(const std::string& name) override;

private:
    AudioCall& record(AudioCall::Op op, const std::string& file = {}, EffectId id = 0);
    Effect* effect(EffectId id);

    std::vector<AudioCall> calls_;
    Music music_;
    std::vector<Effect> effects_;
    float musicVolume_ = 1, effectsVolume_ = 1;
    std::vector<std::string> preloadedMusic_, preloadedEffects_;
};

}  // namespace eng
