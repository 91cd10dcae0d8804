// The visible stand-in for the phone app around the game, drawn with the
// engine: it answers the host contract the way the app would, so every path
// of the game can be played in the desktop window and in the web page (and
// the headless host can replay what they show).
//
//  - Banner: a strip across the top while shown, where the HUD leaves room
//    for it; the banner entry point is called back half a second after it
//    appears.
//  - Interstitials (both networks): a full-screen card that closes on a tap
//    or after 3 s.
//  - Rewarded video: a 3 s countdown card. Videos become ready some seconds
//    after start (the reward entry point with a count); each one played
//    uses one up, and the next batch is ready a while later.
//  - The title's exit dialog: a yes / no card; yes ends the program.
//  - Pictures: where the machine keeps them (PhoneDevices); saving,
//    sharing or e-mailing one shows a card with the picture and its path,
//    and logs the path.
//  - Microphone: the machine's microphone, its loudness mapped to the phone
//    app's level scale; without one, holding the blow key (B or the space
//    bar) blows.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "bridge/HostContract.h"

namespace eng {
class Sprite;
}

// What the stand-in needs from the machine it runs on (the desktop's SDL,
// the browser page, nothing at all when headless).
class PhoneDevices {
public:
    virtual ~PhoneDevices() = default;
    // Starts feeding Java_org_lumora_game_RecordThread_audioValue from a
    // microphone; false when there is none (the blow key stands in).
    virtual bool startMicrophone() { return false; }
    virtual void stopMicrophone() {}
    // The blow key is held.
    virtual bool blowKeyHeld() const { return false; }
    // Once a frame on the main thread, before the stand-in's own frame.
    virtual void tick() {}
    // A fresh absolute path for a picture; "" when pictures cannot be kept.
    virtual std::string newPicturePath() { return {}; }
    // The game wrote the picture and asks the app to save, share or e-mail
    // it (`method` is the host method's name). Returns what the picture
    // card says happened ("": the stand-in's own words).
    virtual std::string pictureHandedOver(const std::string& method, const std::string& path) { return {}; }
    // A line of text as a sprite, wrapped to `width` points, for the cards;
    // null where the machine has no fonts (the card goes without).
    virtual eng::Sprite* textSprite(const std::string& text, double size, double width, bool bold) { return nullptr; }
};

class PhoneStandIn : public HostContract {
public:
    // `quit` ends the program (the exit dialog's yes). `devices` must
    // outlive the stand-in; null means none.
    PhoneStandIn(std::function<void()> quit, PhoneDevices* devices);
    ~PhoneStandIn() override;
    PhoneStandIn(const PhoneStandIn&) = delete;
    PhoneStandIn& operator=(const PhoneStandIn&) = delete;

    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override;
    bool callStaticStringMethod(const std::string& className, const std::string& method,
                                const std::string& signature, std::string& out) override;

    // Once a frame on the main thread, before the game's frame.
    void tick(double dt);

    // The level the blow key sends: above every swing threshold.
    static constexpr int kBlowLevel = 65;

    // Loudness (RMS of samples in -1..1) on the phone app's level scale:
    // about 0 for silence, 40 (the swing's first threshold) at -40 dBFS,
    // 80 at full scale.
    static int levelForLoudness(double rms);

private:
    struct State;
    std::unique_ptr<State> state_;
};
