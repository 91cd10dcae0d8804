/*
 * Holds the one installed host pointer and sends each call through it, handing over the class,
 * name and signature of a HostMethod. The pointer is not owned, so replacing it deletes nothing.
 */
#include "bridge/HostBridge.h"

#include "engine/core/log.h"

namespace {
HostContract* gHost = nullptr;  // main thread only; the host outlives its installation
}

HostContract* HostBridge::setHost(HostContract* host) {
    HostContract* previous = gHost;
    gHost = host;
    return previous;
}

HostContract* HostBridge::getHost() { return gHost; }

bool HostBridge::callVoid(const HostMethod& method) {
    if (!gHost) return false;
    return gHost->callStaticVoidMethod(method.className, method.name, method.signature);
}

bool HostBridge::callString(const HostMethod& method, std::string& out) {
    // Cleared before the host check, so a caller's old text does not survive the early return.
    out.clear();
    if (!gHost) return false;
    if (!gHost->callStaticStringMethod(method.className, method.name, method.signature, out)) {
        // A host may have written to the string before reporting failure.
        out.clear();
        return false;
    }
    return true;
}

std::string HostBridge::getSDPictures() {
    std::string path;
    if (!callString(HostMethods::getSDPictures, path)) {
        ENG_WARN("HostBridge", "the host has no getSDPictures: the picture is not written");
        return {};
    }
    if (path.empty()) ENG_WARN("HostBridge", "getSDPictures gave an empty path: the picture is not written");
    return path;
}
