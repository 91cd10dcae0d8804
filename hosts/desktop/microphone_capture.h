// The microphone for the swing on the desktop: while the game has asked
// the host to record, the default capture device is sampled through SDL2
// and each block's loudness goes to the game's level entry point from the
// capture thread, as the phone's recording thread does. Holding B or the
// space bar blows too, for machines without a microphone (and beside one).
//
// The desktop's PhoneDevices drive it for the phone app's stand-in; the
// page's (hosts/web/web_devices.h) keep the same shape and level scale.
#pragma once

#include <atomic>
#include <cstdint>

#include "phone/phone_standin.h"

class MicrophoneCapture {
public:
    // What holding the key reports: above every swing threshold.
    static constexpr int kBlowLevel = PhoneStandIn::kBlowLevel;

    MicrophoneCapture() = default;
    ~MicrophoneCapture();
    MicrophoneCapture(const MicrophoneCapture&) = delete;
    MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

    // startAudioRecord / stopAudioRecord. Stopping reports a last level 0.
    void start();
    void stop();
    bool isRecording() const { return recording_; }
    bool hasDevice() const { return device_ != 0; }
    // Once a frame on the main thread: reads the blow key.
    void tick();

    // Loudness (RMS of samples in -1..1) on the phone app's level scale
    // (PhoneStandIn::levelForLoudness, which the page uses too).
    static int levelForLoudness(double rms);

private:
    static void onSamples(void* self, uint8_t* stream, int len);

    bool recording_ = false;
    uint32_t device_ = 0;
    bool audioInitialised_ = false;
    std::atomic<bool> keyHeld_{false};
};
