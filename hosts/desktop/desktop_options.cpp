/*
 * Picks the desktop host's own options out of a shared command line and checks their values. Each
 * value is written to `out` as it is read, so options not given keep their defaults, a repeated
 * one takes its last value, and an error leaves the earlier ones applied.
 */
#include <cstdlib>
#include <cstring>

#include "desktop/desktop_host.h"

namespace eng {
namespace {

// Largest framebuffer side accepted; bigger asks are typos, not phones.
constexpr int kMaxSide = 8192;

// Accepts 0 to 1000000000 with nothing after the digits, so "12a" fails. The empty string needs
// its own test, as strtol would read it as a valid 0. Numbers too big for long are clamped by
// strtol and then fail the range check.
bool parseInt(const char* text, int& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 0 || v > 1000000000) return false;
    out = int(v);
    return true;
}

// Splits at the first x: "720x1280" gives 720 and 1280, while "720x1280x2" fails because "1280x2"
// is no number.
bool parseSize(const char* text, int& w, int& h) {
    const char* x = text ? std::strpbrk(text, "xX") : nullptr;
    if (!x) return false;
    std::string left(text, size_t(x - text));
    return parseInt(left.c_str(), w) && parseInt(x + 1, h) && w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

}  // namespace

const char* desktopOptionsHelp() {
    return "  --size WxH          window size in points (default 720x1280)\n"
           "  --title TEXT        window title\n"
           "  --frames N          quit after N frames (0 = run until closed)\n"
           "  --window-shot PATH  at exit, write the window as shown (PNG)\n"
           "  --frame-shot PATH   at exit, write the framebuffer (PNG)\n";
}

bool parseDesktopOptions(int argc, const char* const* argv, DesktopOptions& out, std::string& error) {
    error.clear();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        std::string value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--title=a=b" sets the title "a=b".
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        const bool known = arg == "--size" || arg == "--title" || arg == "--frames" || arg == "--window-shot" ||
                           arg == "--frame-shot";
        // Only the unknown word itself is skipped; a value following it is looked at as the next
        // argument.
        if (!known) continue;
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (arg == "--size") {
            if (!parseSize(value.c_str(), out.width, out.height)) {
                error = "--size wants WIDTHxHEIGHT with sides 1.." + std::to_string(kMaxSide) + ", got \"" + value + "\"";
                return false;
            }
        } else if (arg == "--frames") {
            if (!parseInt(value.c_str(), out.maxFrames)) {
                error = "--frames wants a whole number >= 0, got \"" + value + "\"";
                return false;
            }
        } else if (arg == "--title") {
            out.title = value;
        } else if (arg == "--window-shot") {
            out.windowShot = value;
        } else {
            out.frameShot = value;
        }
    }
    return true;
}

}  // namespace eng
