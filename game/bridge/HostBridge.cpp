#include "bridge/HostBridge.h"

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
    out.clear();
    if (!gHost) return false;
    if (!gHost->callStaticStringMethod(method.className, method.name, method.signature, out)) {
        out.clear();
        return false;
    }
    return true;
}
