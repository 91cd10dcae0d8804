// A host that records every call the module makes, in order. Tests assert on
// the record; the headless runtime uses it so that a run without a phone app
// still shows what the module asked for.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/HostContract.h"

class RecordingHost : public HostContract {
public:
    struct Call {
        std::string className;
        std::string method;
        std::string signature;
        bool operator==(const Call& o) const = default;
    };

    bool callStaticVoidMethod(const std::string& className, const std::string& method,
                              const std::string& signature) override;
    bool callStaticStringMethod(const std::string& className, const std::string& method,
                                const std::string& signature, std::string& out) override;

    // Makes the host lack `method` (by name): calls to it fail and are not
    // recorded.
    void removeMethod(const std::string& method) { missing_.insert(method); }
    // What a string method returns (default: empty string).
    void setStringResult(const std::string& method, const std::string& value) { strings_[method] = value; }

    // What the host took when the module asked it to save, share or e-mail
    // the photo: the file at the path its getSDPictures gave, read then.
    struct Picture {
        std::string method;
        std::string path;
        std::vector<uint8_t> bytes;  // empty when there was no such file
    };
    const std::vector<Picture>& pictures() const { return pictures_; }

    const std::vector<Call>& calls() const { return calls_; }
    // The method names only, in call order (the usual thing to assert).
    std::vector<std::string> methodNames() const;
    int countOf(const std::string& method) const;
    void clear() {
        calls_.clear();
        pictures_.clear();
    }

    // Print each call to the log as it happens (the headless runtime).
    void setEcho(bool on) { echo_ = on; }

private:
    bool accept(const std::string& className, const std::string& method, const std::string& signature);

    void takePicture(const std::string& method);

    std::vector<Call> calls_;
    std::vector<Picture> pictures_;
    std::set<std::string> missing_;
    std::map<std::string, std::string> strings_;
    bool echo_ = false;
};
