// One headless run of the game for the monkey and the soak: the content
// pack on the search path, silent sound, a recording host in place of the
// phone app, the virtual clock, and the launch up to the title.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bridge/HostBridge.h"
#include "bridge/RecordingHost.h"
#include "engine/core/geometry.h"
#include "headless/headless_host.h"

class GameApplication;

namespace monkey {

class Session {
public:
    explicit Session(uint64_t seed);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    eng::HeadlessHost& headless() { return headless_; }
    GameApplication& app() { return *app_; }
    RecordingHost& host() { return host_; }

    // Virtual seconds, counted in whole frames.
    double now() const { return headless_.getTime(); }
    void frames(int n) { headless_.advanceFrames(n); }
    // Steps frames until `done` or `timeout` virtual seconds; true when done.
    bool waitFor(const std::function<bool()>& done, double timeout);

    // Taps the title's play button once it is tappable; true when the rooms
    // are on stage within a few seconds.
    bool playFromTitle();

private:
    RecordingHost host_;
    ScopedHost installed_{&host_};
    eng::HeadlessHost headless_;
    std::unique_ptr<GameApplication> app_;
    std::string photo_;
};

}  // namespace monkey
