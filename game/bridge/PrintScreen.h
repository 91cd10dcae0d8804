// The photo overlay (tag 11115 on the scene, above the room host): a framed
// picture of the room as it was when the HUD's photo item was pressed, with
// three buttons: close, save to the gallery, send by e-mail. It takes every
// touch and the back key while it is open, so nothing reaches the room
// below; the back key closes only the overlay. The banner hides while it is
// open; closing it shows the banner again and asks for an interstitial.
//
// Because the overlay is not a child of the room host it is never part of
// its own picture.
#pragma once

#include "engine/core/ref.h"
#include "engine/input/event_listener.h"
#include "framework/GameMediator.h"

namespace eng {
class Sprite;
}

class PrintScreen : public GameMediator {
public:
    static constexpr int kTag = 11115;
    static constexpr float kCaptureScale = 0.85f;
    static constexpr const char* kShutterSound = "takephotos.mp3";

    static PrintScreen* create();
    // The HUD's photo item: the shutter sound, then a new overlay on the room
    // host's scene. Null (with a warning) without a room host, or when an
    // overlay is already open.
    static PrintScreen* open();

    // Builds the overlay (on entering the stage).
    void onRun();
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onEnter() override;
    void onExit() override;

    eng::Sprite* getCloseButton() const { return closeButton_.get(); }
    eng::Sprite* getSaveButton() const { return saveButton_.get(); }
    eng::Sprite* getEmailButton() const { return emailButton_.get(); }
    // The capture shown on the card (the manager's render target).
    eng::Node* getPicture() const { return picture_.get(); }

protected:
    PrintScreen() = default;

private:
    void close();

    eng::WeakRef<eng::Sprite> closeButton_;
    eng::WeakRef<eng::Sprite> saveButton_;
    eng::WeakRef<eng::Sprite> emailButton_;
    eng::WeakRef<eng::Node> picture_;
    eng::Ref<eng::EventListenerKeyboard> keys_;
};
