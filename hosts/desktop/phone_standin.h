// The desktop's visible stand-in for the phone app around the game: it
// answers the host contract the way the app would, so every path of the
// game can be played on the desktop.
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
//  - Pictures: written under the user's pictures folder ("Pictures/Lumora");
//    saving, sharing or e-mailing one shows a card with the picture and its
//    path, and logs the path.
//  - Microphone: MicrophoneCapture (the real microphone through SDL2's
//    capture; holding B or the space bar blows as well).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "bridge/HostContract.h"

class PhoneStandIn : public HostContract {
public:
    // `quit` ends the program (the exit dialog's yes).
    explicit PhoneStandIn(std::function<void()> quit);
    ~PhoneStandIn() override;
    PhoneStandIn(const PhoneStandIn&) = delete;
    PhoneStandIn& operator=(const PhoneStandIn&) = delete;

    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override;
    bool callStaticStringMethod(const std::string& className, const std::string& method,
                                const std::string& signature, std::string& out) override;

    // Once a frame on the main thread, before the game's frame.
    void tick(double dt);

    // The folder pictures go to: $XDG_PICTURES_DIR, else the pictures folder
    // of the user's user-dirs.dirs, else $HOME/Pictures; plus "Lumora".
    static std::string picturesFolder();

private:
    struct State;
    std::unique_ptr<State> state_;
};
