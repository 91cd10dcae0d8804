// The page's side of the phone stand-in: the microphone through
// getUserMedia where the person allows it (else B or the space bar blows),
// and pictures handed to the browser as a download.
#pragma once

#include "phone/phone_standin.h"

class WebPhoneDevices : public PhoneDevices {
public:
    bool startMicrophone() override;
    void stopMicrophone() override;
    bool blowKeyHeld() const override { return blowKey_; }
    std::string newPicturePath() override;
    std::string pictureHandedOver(const std::string& method, const std::string& path) override;

    // From the page: the blow key went down or up; a microphone sample
    // (RMS of samples in -1..1); the person refused the microphone.
    void setBlowKey(bool held);
    void microphoneSample(double rms);
    void microphoneRefused();

private:
    bool blowKey_ = false;
    bool listening_ = false;  // the microphone was asked for and not stopped
    bool refused_ = false;    // the blow key feeds the level instead
    int pictures_ = 0;
};
