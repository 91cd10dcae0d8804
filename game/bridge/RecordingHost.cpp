/*
 * Plays the host's part for the module's static calls: a call is checked by method name and
 * signature, added to the record and answered from preset strings. Both call methods go through
 * accept, which alone writes the call list. The three photo calls also read the file at the preset
 * getSDPictures path, so that path must be set before they are made.
 */
#include "bridge/RecordingHost.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

// A false return looks to the caller like a method the host lacks, and such a call leaves no trace
// in the record.
bool RecordingHost::accept(const std::string& className, const std::string& method, const std::string& signature) {
    if (missing_.count(method)) return false;
    calls_.push_back({className, method, signature});
    if (echo_) ENG_INFO("host", "%s.%s %s", className.c_str(), method.c_str(), signature.c_str());
    return true;
}

bool RecordingHost::callStaticVoidMethod(const std::string& className, const std::string& method,
                                         const std::string& signature) {
    if (signature != "()V") return false;  // no such overload on the host
    if (!accept(className, method, signature)) return false;
    if (method == HostMethods::savePrintScreen.name || method == HostMethods::sharePrintScreen.name ||
        method == HostMethods::sendEmailPrintScreen.name)
        takePicture(method);
    return true;
}

void RecordingHost::takePicture(const std::string& method) {
    Picture picture{method, {}, {}};
    auto it = strings_.find(HostMethods::getSDPictures.name);
    if (it != strings_.end()) picture.path = it->second;
    // With no path set, the empty path fails to open; the entry is still added, after a warning.
    std::ifstream in(picture.path, std::ios::binary);
    if (in)
        picture.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    else
        ENG_WARN("host", "%s: there is no picture at \"%s\"", method.c_str(), picture.path.c_str());
    pictures_.push_back(std::move(picture));
}

bool RecordingHost::callStaticStringMethod(const std::string& className, const std::string& method,
                                           const std::string& signature, std::string& out) {
    // Cleared before the checks, so a failed call cannot leave the caller's earlier text in place.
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
