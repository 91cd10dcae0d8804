#include "desktop_phone_devices.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "bridge/NativeEntryPoints.h"
#include "engine/core/log.h"

namespace {

void captureCallback(void*, Uint8* stream, int len) {
    const auto* samples = reinterpret_cast<const float*>(stream);
    int n = len / static_cast<int>(sizeof(float));
    if (n <= 0) return;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
    // The recording thread reports, as the phone's does.
    Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, PhoneStandIn::levelForLoudness(std::sqrt(sum / n)));
}

}  // namespace

DesktopPhoneDevices::~DesktopPhoneDevices() {
    stopMicrophone();
    if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DesktopPhoneDevices::startMicrophone() {
    if (capture_) return true;
    if (!audioInitialised_) audioInitialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioInitialised_ || SDL_GetNumAudioDevices(1) <= 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 16000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = captureCallback;
    capture_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (!capture_) {
        ENG_INFO("phone", "microphone unavailable (%s)", SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(capture_, 0);
    return true;
}

void DesktopPhoneDevices::stopMicrophone() {
    if (capture_) SDL_CloseAudioDevice(capture_);
    capture_ = 0;
}

bool DesktopPhoneDevices::blowKeyHeld() const {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys && (keys[SDL_SCANCODE_B] || keys[SDL_SCANCODE_SPACE]);
}

std::string DesktopPhoneDevices::newPicturePath() {
    std::string folder = picturesFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        ENG_WARN("phone", "cannot make the pictures folder \"%s\": %s", folder.c_str(), ec.message().c_str());
        return {};
    }
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", std::localtime(&now));
    return folder + "/lumora_" + stamp + ".png";
}

void DesktopPhoneDevices::pictureHandedOver(const std::string& method, const std::string& path) {
    ENG_INFO("phone", "%s: the picture is %s", method.c_str(), path.empty() ? "not kept" : path.c_str());
}

std::string DesktopPhoneDevices::picturesFolder() {
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return std::string(xdg) + "/Lumora";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Pictures/Lumora";
}
