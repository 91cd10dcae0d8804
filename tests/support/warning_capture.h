// Collects the warnings logged while it lives (and keeps them off stderr),
// so a test can assert that bad input was reported and what was named.
#pragma once

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace eng::test {

class WarningCapture {
public:
    WarningCapture() {
        eng::setLogSink([this](eng::LogLevel level, const char*, const std::string& message) {
            if (level >= eng::LogLevel::Warning) messages.push_back(message);
        });
    }
    ~WarningCapture() { eng::setLogSink(nullptr); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // True when some warning holds every one of the given texts.
    bool saw(std::initializer_list<const char*> texts) const {
        for (const std::string& m : messages) {
            bool all = true;
            for (const char* t : texts) all = all && m.find(t) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    std::string all() const {
        std::string s;
        for (const std::string& m : messages) s += m + "\n";
        return s;
    }

    std::vector<std::string> messages;
};

}  // namespace eng::test
