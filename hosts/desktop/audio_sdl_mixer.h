// The desktop's sound: an AudioBackend on SDL2_mixer.
//
// Files are opened by content, not by name: music goes through
// Mix_LoadMUS_RW and effects through Mix_LoadWAV_RW, which look at the
// bytes, so a WAV payload in a file named ".mp3" plays as well.
// SDL2_mixer has no pitch control: pitch is accepted and ignored.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

class SdlMixerAudioBackend : public AudioBackend {
public:
    // Opens the audio device (initialising SDL's audio subsystem if needed).
    // When that fails isOpen() is false, getLastError() says why, and every
    // call does nothing.
    SdlMixerAudioBackend();
    ~SdlMixerAudioBackend() override;

    bool isOpen() const { return open_; }
    const std::string& getLastError() const { return lastError_; }

    void playMusic(const eng::SoundFile& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    void playEffect(eng::EffectId id, const eng::SoundFile& file, bool loop, float pitch, float pan,
                    float gain) override;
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
    void unloadMusic(const eng::SoundFile& file) override;

private:
    struct Channel {
        eng::EffectId id = 0;  // the effect that last took the channel
        float gain = 1;
    };

    Mix_Music* loadMusic(const eng::SoundFile& file);
    Mix_Chunk* loadChunk(const eng::SoundFile& file);
    // The channel still playing effect `id`, or -1.
    int channelOf(eng::EffectId id) const;
    void applyChannelVolume(int channel);

    bool open_ = false;
    bool ownsAudioSubsystem_ = false;
    std::string lastError_;
    // Decoded files by path. Failures are remembered (null) so a bad file
    // warns once instead of every time it is played.
    std::unordered_map<std::string, Mix_Music*> music_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    Mix_Music* playingMusic_ = nullptr;
    std::vector<Channel> channels_;
    float effectsVolume_ = 1;
};

}  // namespace eng
