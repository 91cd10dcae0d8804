// What a player would say is on screen, for replays and browser tests:
// the title, or a house with or without an open dialogue, and the affection
// meter. The same words come from every host, so a script checked against
// the headless host means the same in the page.
#pragma once

#include <string>

#include "engine/core/geometry.h"

struct GameProbe {
    bool title = false;
    int house = 0;           // 0: not in the rooms
    bool switching = false;  // the room host is changing houses
    bool dialogue = false;   // a dialogue is open in the room
    bool ready = false;      // the room answers touches (its intro is over)
    int affection = 0;
    int coins = 0;
    // Where a player taps (window points, y up, rounded), when on screen:
    // the title's play button, the HUD's next arrow, the dialogue's skip.
    bool hasPlay = false, hasNext = false, hasSkip = false;
    eng::Vec2 play, next, skip;
};

GameProbe probeGame();
// {"title":false,"house":16,...,"affection":2,"next":[700,940]} (absent
// buttons are left out)
std::string probeJson(const GameProbe& probe);

// The point of a button ("play", "next", "skip"); false when it is not on
// screen.
bool probeTapPoint(const GameProbe& probe, const std::string& button, eng::Vec2& out);

// True when the probe's `key` ("title", "house", "switching", "dialogue",
// "ready", "affection", or a button's name for whether it shows) reads `value` ("true"/"false" or a number). An unknown key
// never matches.
bool probeMatches(const GameProbe& probe, const std::string& key, const std::string& value);
