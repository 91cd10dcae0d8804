// The headless tour: plays the game as a new player would, on the virtual
// clock, and writes one screenshot per house.
//
//   lumora --headless --tour DIR [--size WxH]
//
// Title, play, the home intro with dialogue 0, the family tree (a portrait
// opened and closed), the menu column (sound off and on, folded), the home
// chain through the spa, the makeup table and the wardrobe with their
// closing dialogues, the shop's six sales (one a wrong item) with a photo
// saved after the first (what the host received is DIR/photo-8.png), the
// street, every neighbour room (the street's draw for the first door, then
// each room in turn), and the back key from
// the street to the family tree and from there to the title. Each house
// leaves DIR/house-<houseType>.png.
//
// It aims at the nodes it means (at what shows of them) rather than at
// fixed points of the portrait canvas, and every touch must land inside
// the window (one outside is a failed step).
//
// Output: one line per step, then every missing asset, then as the last
// line "missing assets: N". The exit code is 0 only when every step
// succeeded and N is 0.
#pragma once

#include <string>

#include "engine/core/geometry.h"

// `window`: the window in points (768 x 1024 unless the caller says).
int runTour(const std::string& dir, const eng::Size& window = {768, 1024});
