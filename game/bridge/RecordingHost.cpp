#include "bridge/RecordingHost.h"

#include <algorithm>

#include "engine/core/log.h"

bool RecordingHost::accept(const std::string& className, const std::string& method, const std::string& signature) {
    if (missing_.count(method)) return false;
    calls_.push_back({className, method, signature});
    if (echo_) ENG_INFO("host", "%s.%s %s", className.c_str(), method.c_str(), signature.c_str());
    return true;
}

bool RecordingHost::callStaticVoidMethod(const std::string& className, const std::string& method,
                                         const std::string& signature) {
    if (signature != "()V") return false;  // no such overload on the host
    return accept(className, method, signature);
}

bool RecordingHost::callStaticStringMethod(const std::string& className, const std::string& method,
                                           const std::string& signature, std::string& out) {
    out.clear();
    if (signature != "()Ljava/lang/String;") return false;
    if (!accept(className, method, signature)) return false;
    auto it = strings_.find(method);
    if (it != strings_.end()) out = it->second;
    return true;
}

std::vector<std::string> RecordingHost::methodNames() const {
    std::vector<std::string> names;
    names.reserve(calls_.size());
    for (const Call& c : calls_) names.push_back(c.method);
    return names;
}

int RecordingHost::countOf(const std::string& method) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.method == method; }));
}
