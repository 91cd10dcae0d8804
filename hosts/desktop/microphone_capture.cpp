/*
 * Turns captured sound or a held key into loudness levels for the game. While recording, SDL calls
 * onSamples() on its capture thread for each block, and tick() on the main thread passes the key
 * state over through an atomic flag; without a device, tick() reports the level itself.
 */
#include "microphone_capture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "bridge/NativeEntryPoints.h"
#include "engine/core/log.h"

namespace {

void report(int level) { Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, level); }

}  // namespace

MicrophoneCapture::~MicrophoneCapture() {
    if (device_) SDL_CloseAudioDevice(device_);
    // SDL counts subsystem inits, so ours and the mixer's stay independent.
    if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The level comes from the block's root mean square: samples of 0.5 and -0.5 give 0.5. A held key
// only raises it, so a louder blow still counts.
void MicrophoneCapture::onSamples(void* self, uint8_t* stream, int len) {
    const auto* samples = reinterpret_cast<const float*>(stream);
    const int n = len / static_cast<int>(sizeof(float));
    if (n <= 0) return;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
    int level = levelForLoudness(std::sqrt(sum / n));
    if (static_cast<MicrophoneCapture*>(self)->keyHeld_.load(std::memory_order_relaxed))
        level = std::max(level, kBlowLevel);
    report(level);  // from the capture thread, as the phone's recording thread does
}

void MicrophoneCapture::start() {
    // Set even if no device opens, since tick() needs it for the key.
    recording_ = true;
    if (device_) return;
    if (!audioInitialised_) audioInitialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioInitialised_ || SDL_GetNumAudioDevices(1) <= 0) {
        ENG_INFO("phone", "no microphone: hold B or the space bar to blow");
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 16000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    // 512 samples at 16000 Hz make one level every 32 ms.
    want.samples = 512;
    want.callback = &MicrophoneCapture::onSamples;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (!device_) {
        ENG_INFO("phone", "microphone unavailable (%s): hold B or the space bar to blow", SDL_GetError());
        return;
    }
    // SDL opens devices paused; this starts the callbacks.
    SDL_PauseAudioDevice(device_, 0);
}

void MicrophoneCapture::stop() {
    recording_ = false;
    // Closing comes before the final 0, so no late block can report a level after it.
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a callback in progress
    device_ = 0;
    report(0);
}

void MicrophoneCapture::tick() {
    if (!recording_) return;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const bool held = keys && (keys[SDL_SCANCODE_B] || keys[SDL_SCANCODE_SPACE]);
    keyHeld_.store(held, std::memory_order_relaxed);
    if (!device_) report(held ? kBlowLevel : 0);
}

int MicrophoneCapture::levelForLoudness(double rms) { return PhoneStandIn::levelForLoudness(rms); }
