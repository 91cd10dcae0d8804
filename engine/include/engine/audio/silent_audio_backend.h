// A backend that plays nothing, for headless runs without recording. It
// still answers isMusicPlaying() truthfully for the calls it was given.
#pragma once

#include "engine/audio/audio_backend.h"

namespace eng {

class SilentAudioBackend : public AudioBackend {
public:
    void playMusic(const SoundFile&, bool) override { playing_ = true, paused_ = false; }
    void stopMusic() override { playing_ = false, paused_ = false; }
    void pauseMusic() override { paused_ = playing_; }
    void resumeMusic() override { paused_ = false; }
    bool isMusicPlaying() const override { return playing_ && !paused_; }
    void setMusicVolume(float) override {}
    void playEffect(EffectId, const SoundFile&, bool, float, float, float) override {}
    void stopEffect(EffectId) override {}
    void pauseEffect(EffectId) override {}
    void resumeEffect(EffectId) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float) override {}
    void preloadMusic(const SoundFile&) override {}
    void preloadEffect(const SoundFile&) override {}
    void unloadEffect(const SoundFile&) override {}

private:
    bool playing_ = false;
    bool paused_ = false;
};

}  // namespace eng
