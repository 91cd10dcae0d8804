// The desktop's side of the phone stand-in: the microphone and the blow key
// (MicrophoneCapture), pictures under the user's pictures folder
// ("Pictures/Lumora") and the cards' text in DejaVu.
#pragma once

#include <string>

#include "microphone_capture.h"
#include "phone/phone_standin.h"

class DesktopPhoneDevices : public PhoneDevices {
public:
    bool startMicrophone() override;
    void stopMicrophone() override;
    void tick() override;
    std::string newPicturePath() override;
    eng::Sprite* textSprite(const std::string& text, double size, double width, bool bold) override;

    // The folder pictures go to: $XDG_PICTURES_DIR, else the pictures folder
    // of the user's user-dirs.dirs, else $HOME/Pictures; plus "Lumora".
    static std::string picturesFolder();

private:
    MicrophoneCapture microphone_;
};
