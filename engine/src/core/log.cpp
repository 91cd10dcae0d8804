/*
 * Formats printf-style messages and hands them to the installed sink, or to stderr when there is
 * none. Level filtering and the warning count use atomics and come before formatting; the mutex
 * guards just the sink and the output.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace eng {
namespace {

std::atomic<bool> gDebugEnabled{false};
std::atomic<int> gWarnings{0};
std::mutex gSinkMutex;  // logging may happen on host threads

LogSink& sink() {
    static LogSink* s = new LogSink();
    return *s;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    // The measuring pass consumes its argument list, so it works on a copy and leaves args for the
    // second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // An empty result and a formatting error both give an empty string.
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

}  // namespace

void logMessage(LogLevel level, const char* tag, const char* fmt, ...) {
    if (level == LogLevel::Debug && !gDebugEnabled.load(std::memory_order_relaxed)) return;
    // Counted whether or not a sink is installed; relies on the order of the LogLevel values.
    if (level >= LogLevel::Warning) gWarnings.fetch_add(1, std::memory_order_relaxed);
    va_list args;
    va_start(args, fmt);
    std::string message = vformat(fmt, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(gSinkMutex);
    if (sink()) {
        // Runs with gSinkMutex held, so calls to the sink never overlap, and a sink must not call
        // setLogSink or log a message itself.
        sink()(level, tag ? tag : "", message);
        return;
    }
    std::fprintf(stderr, "[%s] %s: %s\n", levelName(level), tag ? tag : "", message.c_str());
}

void setDebugLogEnabled(bool on) { gDebugEnabled.store(on); }
bool isDebugLogEnabled() { return gDebugEnabled.load(std::memory_order_relaxed); }

void setLogSink(LogSink s) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    sink() = std::move(s);
}

int warningCount() { return gWarnings.load(); }

namespace detail {
std::string formatMessage(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vformat(fmt, args);
    va_end(args);
    return s;
}
std::string vformatMessage(const char* fmt, va_list args) { return vformat(fmt, args); }
}  // namespace detail

}  // namespace eng
