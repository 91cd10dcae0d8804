// Which host the module is talking to, and the two call helpers the game uses.
//
// The host installs itself at start and removes itself before it goes away;
// the module never owns it. With no host installed every call is skipped, as
// a host that lacks the method would be.
#pragma once

#include <string>

#include "bridge/HostContract.h"

class HostBridge {
public:
    // Installs `host` (may be null) and returns the one installed before.
    static HostContract* setHost(HostContract* host);
    static HostContract* getHost();

    // Calls a "()V" host method. Returns false, silently, when there is no
    // host or the host lacks the method.
    static bool callVoid(const HostMethod& method);
    // Calls a string-returning host method. Returns false when there is no
    // host or it lacks the method; `out` is then empty.
    static bool callString(const HostMethod& method, std::string& out);

    // The absolute path the host wants the photo picture written to
    // (`getSDPictures`). Empty, with one warning, when the host lacks the
    // method or gives no path: the caller then writes nothing.
    static std::string getSDPictures();
};

// Installs a host for the lifetime of a scope (tests, the program's main).
class ScopedHost {
public:
    explicit ScopedHost(HostContract* host) : previous_(HostBridge::setHost(host)) {}
    ~ScopedHost() { HostBridge::setHost(previous_); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    HostContract* previous_;
};
