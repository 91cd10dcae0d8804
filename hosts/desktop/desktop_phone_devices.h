// The desktop's side of the phone stand-in: the microphone through SDL's
// audio capture, B or the space bar as the blow key, pictures under the
// user's pictures folder ("Pictures/Lumora") and the cards' text in DejaVu.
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
    eng::Sprite* textSprite(const std::string& text, double size, double width, bool bold) override;

    // The folder pictures go to: $XDG_PICTURES_DIR, else the pictures folder
    // of the user's user-dirs.dirs, else $HOME/Pictures; plus "Lumora".
    static std::string picturesFolder();

private:
    unsigned capture_ = 0;  // SDL_AudioDeviceID
    bool audioInitialised_ = false;
};
