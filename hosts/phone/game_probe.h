// What a player would say is on screen, for replays and browser tests:
// the title, or a house with or without an open dialogue, and the affection
// meter. The same words come from every host, so a script checked against
// the headless host means the same in the page.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"

struct GameProbe {
    bool title = false;
    int house = 0;           // 0: not in the rooms
    bool switching = false;  // the room host is changing houses
    bool dialogue = false;   // a dialogue is open in the room
    bool ready = false;      // the room answers touches (its intro is over)
    int affection = 0;
    int coins = 0;
    bool photo = false;      // the photo overlay is open
    // Where a player taps (window points, y up, rounded), by button name,
    // for the buttons on screen: "play" (the title), "next", "menu" and
    // "camera" (the HUD and its column), "skip" (a dialogue), "save" and
    // "close" (the photo overlay).
    std::vector<std::pair<std::string, eng::Vec2>> buttons;
};

GameProbe probeGame();
// {"title":false,"house":16,...,"affection":2,"next":[700,940]} (absent
// buttons are left out)
std::string probeJson(const GameProbe& probe);

// The point of a named button; false when it is not on screen.
bool probeTapPoint(const GameProbe& probe, const std::string& button, eng::Vec2& out);

// True when the probe's `key` ("title", "house", "switching", "dialogue",
// "ready", "affection", or a button's name for whether it shows) reads `value` ("true"/"false" or a number). An unknown key
// never matches.
bool probeMatches(const GameProbe& probe, const std::string& key, const std::string& value);
