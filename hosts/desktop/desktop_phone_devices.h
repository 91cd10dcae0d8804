// The desktop's side of the phone stand-in: the microphone through SDL's
// audio capture, B or the space bar as the blow key, and pictures under
// the user's pictures folder ("Pictures/Lumora").
#pragma once

#include <string>

#include "phone/phone_standin.h"

class DesktopPhoneDevices : public PhoneDevices {
public:
    DesktopPhoneDevices() = default;
    ~DesktopPhoneDevices() override;
    DesktopPhoneDevices(const DesktopPhoneDevices&) = delete;
    DesktopPhoneDevices& operator=(const DesktopPhoneDevices&) = delete;

    bool startMicrophone() override;
    void stopMicrophone() override;
    bool blowKeyHeld() const override;
    std::string newPicturePath() override;
    void pictureHandedOver(const std::string& method, const std::string& path) override;

    // The folder pictures go to: $XDG_PICTURES_DIR, else $HOME/Pictures,
    // plus "Lumora".
    static std::string picturesFolder();

private:
    unsigned capture_ = 0;  // SDL_AudioDeviceID
    bool audioInitialised_ = false;
};
