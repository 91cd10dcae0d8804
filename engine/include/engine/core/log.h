// Logging and the one error idiom of the engine and the game.
//
// Game logic never throws. On bad input log one warning naming the function,
// file:line and what was wrong, then return a harmless value:
//     ENG_FAIL_IF(!node, false, "node is null");
// Debug markers (the game's short "562" / "Class::method" traces) go through
// ENG_DEBUG, which costs one branch when debug logging is off.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

// Printf-style; `tag` names the subsystem ("render", "store", a class name).
void logMessage(LogLevel level, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

void setDebugLogEnabled(bool on);
bool isDebugLogEnabled();

// Where messages go. The default sink writes to stderr. Tests install a sink
// to count or silence expected warnings; pass nullptr to restore the default.
using LogSink = std::function<void(LogLevel, const char* tag, const std::string& message)>;
void setLogSink(LogSink sink);

// Number of warnings and errors logged since start (tests use it to assert
// that bad input was reported).
int warningCount();

}  // namespace eng

#define ENG_DEBUG(tag, ...)                                                   \
    do {                                                                      \
        if (::eng::isDebugLogEnabled()) ::eng::logMessage(::eng::LogLevel::Debug, tag, __VA_ARGS__); \
    } while (0)

#define ENG_INFO(tag, ...) ::eng::logMessage(::eng::LogLevel::Info, tag, __VA_ARGS__)
#define ENG_WARN(tag, ...) ::eng::logMessage(::eng::LogLevel::Warning, tag, __VA_ARGS__)
#define ENG_ERROR(tag, ...) ::eng::logMessage(::eng::LogLevel::Error, tag, __VA_ARGS__)

// Logs "<function> (file:line): message" and returns `ret` when `cond` holds.
// For void functions pass nothing as `ret`: ENG_FAIL_IF(x, , "why").
#define ENG_FAIL_IF(cond, ret, ...)                                           \
    do {                                                                      \
        if (cond) {                                                           \
            ::eng::logMessage(::eng::LogLevel::Warning, __func__, "%s:%d: %s", __FILE__, __LINE__, \
                              ::eng::detail::formatMessage(__VA_ARGS__).c_str()); \
            return ret;                                                       \
        }                                                                     \
    } while (0)

#ifdef NDEBUG
#define ENG_ASSERT(cond) ((void)0)
#else
#include <cassert>
#define ENG_ASSERT(cond) assert(cond)
#endif

namespace eng::detail {
std::string formatMessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformatMessage(const char* fmt, va_list args);
}
