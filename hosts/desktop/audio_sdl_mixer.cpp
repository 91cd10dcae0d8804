/*
 * Plays music and effects through SDL2_mixer, with one music stream and a pool of mixer channels.
 * Play and preload calls share two caches keyed by path, so a file is decoded once and stays in
 * memory until it is unloaded or the backend is destroyed. channels_ mirrors the mixer's channels
 * by number and records which effect took each one and at what gain; lookups by effect id and
 * volume changes depend on it. When the device could not be opened, open_ stays false and the
 * playback calls return early.
 */
#include "audio_sdl_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/core/log.h"

namespace eng {
namespace {

constexpr int kFrequency = 44100;
constexpr int kChunkBytes = 1024;  // ~23 ms latency at 44.1 kHz stereo
constexpr int kChannels = 32;

// Adding 0.5 rounds to the nearest step: with a maximum of 128, 0.5 gives 64 and 0.3 gives 38.
// Values outside 0 to 1 are clamped first.
int toMixVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

SdlMixerAudioBackend::SdlMixerAudioBackend() {
    // SDL counts subsystem inits, so the microphone's own init and ours
    // do not undo each other.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        lastError_ = std::string("SDL audio init failed: ") + SDL_GetError();
        ENG_WARN("audio", "%s; sound is off", lastError_.c_str());
        return;
    }
    ownsAudioSubsystem_ = true;
    // The result is not checked here; a format without a decoder shows up later, as a warning when
    // such a file is loaded.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkBytes) != 0) {
        lastError_ = std::string("Mix_OpenAudio failed: ") + Mix_GetError();
        ENG_WARN("audio", "%s; sound is off", lastError_.c_str());
        // Undone here because the destructor returns at once when open_ is false.
        Mix_Quit();
        if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsAudioSubsystem_ = false;
        return;
    }
    // Sized by the number the mixer actually granted, so a channel number can be used directly as
    // an index.
    channels_.resize(static_cast<size_t>(Mix_AllocateChannels(kChannels)));
    open_ = true;
}

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
    if (!open_) return;
    // Playback stops before anything is freed, and the decoded data is freed before the device
    // closes; the mixer must not read a chunk that has gone.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    for (auto& [path, music] : music_)
        if (music) Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Music* SdlMixerAudioBackend::loadMusic(const eng::SoundFile& file) {
    auto it = music_.find(file.path);
    // This may be a remembered null: a file that failed is not tried again until unloadMusic
    // erases its entry.
    if (it != music_.end()) return it->second;
    // The _RW loader detects the format from the bytes, never the name.
    SDL_RWops* rw = SDL_RWFromFile(file.path.c_str(), "rb");
    // The 1 hands the stream to the loader, which closes it on success and on failure alike.
    Mix_Music* music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (!music) ENG_WARN("audio", "music \"%s\" could not be decoded: %s", file.name.c_str(), Mix_GetError());
    music_[file.path] = music;
    return music;
}

// Same caching as loadMusic, but decoded into a chunk that several channels can play at once.
Mix_Chunk* SdlMixerAudioBackend::loadChunk(const eng::SoundFile& file) {
    auto it = chunks_.find(file.path);
    if (it != chunks_.end()) return it->second;
    SDL_RWops* rw = SDL_RWFromFile(file.path.c_str(), "rb");
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) ENG_WARN("audio", "effect \"%s\" could not be decoded: %s", file.name.c_str(), Mix_GetError());
    chunks_[file.path] = chunk;
    return chunk;
}

void SdlMixerAudioBackend::playMusic(const eng::SoundFile& file, bool loop) {
    if (!open_) return;
    // The old track stops before the new one loads, so a file that fails to load leaves silence
    // rather than the previous music.
    Mix_HaltMusic();
    playingMusic_ = loadMusic(file);
    // For music the count is the number of plays, so 1 means once; for channels in playEffect it
    // is the number of repeats, so 0 means once.
    if (playingMusic_ && Mix_PlayMusic(playingMusic_, loop ? -1 : 1) != 0) {
        ENG_WARN("audio", "music \"%s\" could not start: %s", file.name.c_str(), Mix_GetError());
        playingMusic_ = nullptr;
    }
}

void SdlMixerAudioBackend::stopMusic() {
    if (!open_) return;
    Mix_HaltMusic();
    playingMusic_ = nullptr;
}

void SdlMixerAudioBackend::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void SdlMixerAudioBackend::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

bool SdlMixerAudioBackend::isMusicPlaying() const {
    // Mix_PlayingMusic also reports paused music as playing, hence the separate pause check.
    // playingMusic_ stays set after a track ends by itself, so it is not enough alone.
    return open_ && playingMusic_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void SdlMixerAudioBackend::setMusicVolume(float volume) {
    if (open_) Mix_VolumeMusic(toMixVolume(volume));
}

// A slot keeps its id after the sound ends, so the id counts only while the channel is active.
// Paused channels still count as playing, which is how resumeEffect finds them. If an id plays on
// several channels, the lowest one is returned.
int SdlMixerAudioBackend::channelOf(eng::EffectId id) const {
    for (size_t c = 0; c < channels_.size(); ++c)
        if (channels_[c].id == id && Mix_Playing(static_cast<int>(c))) return static_cast<int>(c);
    return -1;
}

void SdlMixerAudioBackend::applyChannelVolume(int channel) {
    // Gain 0.5 with effects volume 0.5 gives 0.25, which is mixer volume 32.
    Mix_Volume(channel, toMixVolume(channels_[static_cast<size_t>(channel)].gain * effectsVolume_));
}

void SdlMixerAudioBackend::playEffect(eng::EffectId id, const eng::SoundFile& file, bool loop, float /*pitch*/,
                                      float pan, float gain) {
    if (!open_) return;
    Mix_Chunk* chunk = loadChunk(file);
    if (!chunk) return;
    // Passing -1 takes the first free channel; the result is -1 when all are busy, and the effect
    // is then dropped.
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || static_cast<size_t>(channel) >= channels_.size()) {
        ENG_DEBUG("audio", "no free channel for \"%s\"", file.name.c_str());
        return;
    }
    // Recorded before the volume is applied, because applyChannelVolume reads the gain from this
    // slot.
    channels_[static_cast<size_t>(channel)] = {id, gain};
    applyChannelVolume(channel);
    // Panning sticks to the channel, so every play sets it (centre = 255/255).
    const auto left = static_cast<Uint8>(255 * std::min(1.0f, 1.0f - pan));
    const auto right = static_cast<Uint8>(255 * std::min(1.0f, 1.0f + pan));
    Mix_SetPanning(channel, left, right);
}

void SdlMixerAudioBackend::stopEffect(eng::EffectId id) {
    if (!open_) return;
    if (int c = channelOf(id); c >= 0) Mix_HaltChannel(c);
}

void SdlMixerAudioBackend::pauseEffect(eng::EffectId id) {
    if (!open_) return;
    if (int c = channelOf(id); c >= 0) Mix_Pause(c);
}

void SdlMixerAudioBackend::resumeEffect(eng::EffectId id) {
    if (!open_) return;
    if (int c = channelOf(id); c >= 0) Mix_Resume(c);
}

void SdlMixerAudioBackend::stopAllEffects() {
    // Channel -1 addresses all channels; music is a separate stream and goes on playing.
    if (open_) Mix_HaltChannel(-1);
}

void SdlMixerAudioBackend::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlMixerAudioBackend::resumeAllEffects() {
    if (open_) Mix_Resume(-1);
}

void SdlMixerAudioBackend::setEffectsVolume(float volume) {
    // Stored apart from the gains, so sounds return to their own balance after the volume has been
    // at 0.
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) return;
    for (size_t c = 0; c < channels_.size(); ++c) applyChannelVolume(static_cast<int>(c));
}

void SdlMixerAudioBackend::preloadMusic(const eng::SoundFile& file) {
    if (open_) loadMusic(file);
}

void SdlMixerAudioBackend::preloadEffect(const eng::SoundFile& file) {
    if (open_) loadChunk(file);
}

void SdlMixerAudioBackend::unloadEffect(const eng::SoundFile& file) {
    if (!open_) return;
    auto it = chunks_.find(file.path);
    if (it == chunks_.end()) return;
    // A null entry is a remembered failure with nothing to free; erasing it below lets the next
    // play try the file again.
    if (it->second) {
        // A chunk must not be freed while a channel plays it.
        for (size_t c = 0; c < channels_.size(); ++c)
            if (Mix_Playing(static_cast<int>(c)) && Mix_GetChunk(static_cast<int>(c)) == it->second)
                Mix_HaltChannel(static_cast<int>(c));
        Mix_FreeChunk(it->second);
    }
    chunks_.erase(it);
}

void SdlMixerAudioBackend::unloadMusic(const eng::SoundFile& file) {
    if (!open_) return;
    auto it = music_.find(file.path);
    if (it == music_.end()) return;
    if (it->second) {
        // Halts only if this very track is current, and clears the pointer so that isMusicPlaying
        // does not go on referring to freed music.
        if (playingMusic_ == it->second) {
            Mix_HaltMusic();
            playingMusic_ = nullptr;
        }
        Mix_FreeMusic(it->second);
    }
    music_.erase(it);
}

}  // namespace eng
