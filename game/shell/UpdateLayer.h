// The loading layer of the room host: it takes house switch requests, shows
// the loading cover and has the room host rebuild the house behind it. It
// lives as long as the room host and holds the timers of the switch.
#pragma once

#include "engine/core/ref.h"
#include "engine/scene/layer.h"

class UpdateLayer : public eng::Layer {
public:
    // The one loading layer (set when it is built); null once it has gone.
    static eng::WeakRef<UpdateLayer> UpdateLayerInstance;

    static UpdateLayer* create();
    bool init() override;

    // Requests a switch to `house`: after `delay` seconds (0: next frame) the
    // cover shows, 0.2 s later the room host replaces the house. Dropped,
    // silently, while another switch is in progress; with no room host or
    // loading layer on stage, dropped with a warning.
    static void setLoading(int house, float delay);
    // After `seconds`, once: the second ad network's interstitial.
    static void delayToShowCB(float seconds);

    // Accepted switch requests since start. A deferred step that must not
    // outlive a switch (a dialogue continuation) compares it.
    static unsigned getRequestSerial() { return requestSerial_; }

    static constexpr float kCoverSeconds = 0.2f;

protected:
    UpdateLayer() = default;

private:
    void showCover();
    static unsigned requestSerial_;
    unsigned cbTimers_ = 0;
};
