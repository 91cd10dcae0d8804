// The rooms brought into the states the frame benchmarks measure, on the real
// content pack: shared by BM_HouseFrame and the per-room benchmarks.
#pragma once

#include <functional>
#include <string>

#include "engine/core/geometry.h"

namespace bench {

// A room host running one house in a given state. `eachFrame` keeps it there
// (moves the finger, starts the next ride) and runs before every measured
// frame; `finish` lifts the finger. `error` is set when the state could not be
// reached (no content pack, a missing node).
struct BusyRoom {
    std::string error;
    std::function<void()> eachFrame = [] {};
    std::function<void()> finish = [] {};
    bool ok() const { return error.empty(); }
};

// The room host in `house`, first visit, after `seconds` of play: the opening
// dialogue is showing in the rooms that have one.
BusyRoom roomAtRest(int house, float seconds = 1.5f);
BusyRoom familyTreeWindowOpen();  // a portrait's window open (house 15)
BusyRoom makeupBlushing();        // a blush brush sweeping both cheeks (house 3)
BusyRoom spaShowering();          // the shower washing a mask off (house 4)
BusyRoom stoneSpinning();         // the solved stone swiped round (house 9)
BusyRoom seesawRiding();          // the seesaw riding, pushed again after each ride (house 17)
BusyRoom swingBlowing();          // a steady breath in the top band, cycle after cycle (house 11)
BusyRoom streetScrolling();       // the street dragged to and fro, decorations running (house 1)
BusyRoom wardrobeDressing();      // a new dress every half second: pose, firework, grey fade (house 5)

// The window the rooms are built for from now on (points); the default is
// the director's own (768 x 1024).
void setWindowSize(const eng::Size& points);

// The busiest ordinary state of a house: one of the above, or the room at
// rest with its opening dialogue.
BusyRoom busiestState(int house);
const char* busiestStateName(int house);

}  // namespace bench
