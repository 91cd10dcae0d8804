// Sound in the page through Web Audio. Files are read from the virtual file
// system and decoded by the browser (WAV, MP3, Ogg: whatever it knows) the
// first time they are needed; a play asked for before its decode finished
// starts when it is ready, unless it was stopped in between. The browser
// keeps the context suspended until the first tap or key (unlock()).
#pragma once

#include "engine/audio/audio_backend.h"

class WebAudioBackend : public eng::AudioBackend {
public:
    WebAudioBackend();
    ~WebAudioBackend() override;

    // From a user gesture: lets the browser start the sound.
    static void unlock();

    void playMusic(const eng::SoundFile& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;

    void playEffect(eng::EffectId id, const eng::SoundFile& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(eng::EffectId id) override;
    void pauseEffect(eng::EffectId id) override;
    void resumeEffect(eng::EffectId id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;

    void preloadMusic(const eng::SoundFile& file) override;
    void preloadEffect(const eng::SoundFile& file) override;
    void unloadEffect(const eng::SoundFile& file) override;
};
