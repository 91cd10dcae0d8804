// Random play: seeded taps, drags, swipes, long presses, back presses,
// two-finger touches, trips to the background and host callbacks at random
// moments, across every house, watching for stuck states.
#pragma once

#include <cstdint>

namespace monkey {

struct MonkeyOptions {
    uint64_t seed = 1;
    long events = 1000;
    bool verbose = false;  // print every event
};

// Plays and prints, as its last line,
// "events: M, crashes: C, stuck: S, missing assets: N". Returns 0 only when
// C, S and N are all 0 (a crash ends the run with that line and code 1).
int runMonkey(const MonkeyOptions& options);

}  // namespace monkey
