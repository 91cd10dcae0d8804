// lumora-monkey: random play and the house-switch soak (docs/reliability.md).
//
//   lumora-monkey [--seed N] [--events M] [--verbose]
//   lumora-monkey --soak SWITCHES
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "monkey.h"
#include "soak.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: lumora-monkey [--seed N] [--events M] [--verbose]\n"
                 "       lumora-monkey --soak SWITCHES\n");
    return 2;
}

// Takes a whole string of decimal digits: "12" passes, while "", "12x" and "-3" are refused.
bool number(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return *text && !*end && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    monkey::MonkeyOptions options;
    // Stays -1 when no soak is asked for, so "--soak 0" still selects the soak.
    long soak = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        long value = 0;
        // Looks one argument ahead. In "--seed --verbose" the next argument is no number, so
        // "--seed" matches no branch and ends in usage().
        const bool hasValue = i + 1 < argc && number(argv[i + 1], value);
        if (a == "--seed" && hasValue) {
            options.seed = static_cast<uint64_t>(value);
            ++i;
        } else if (a == "--events" && hasValue) {
            options.events = value;
            ++i;
        } else if (a == "--soak" && hasValue) {
            soak = value;
            ++i;
        } else if (a == "--verbose") {
            options.verbose = true;
        } else {
            return usage();
        }
    }
    // The soak takes precedence; the monkey's options are then ignored.
    if (soak >= 0) return monkey::runSoak(static_cast<int>(soak));
    return monkey::runMonkey(options);
}
