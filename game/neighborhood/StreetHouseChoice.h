// Which room of a neighbour's house a tap on the street leads into: the
// hall, the middle room or the top room, by a draw of 0..99 whose bands move
// from the hall towards the rooms as the affection meter grows. Also the
// neighbour houses' states by number.
#pragma once

enum class StreetBand { Hall, Middle, Top };

// The band for draw `r` (0..99) at affection `affection`.
StreetBand streetBandOf(int r, int affection);
// The house of `band` in neighbour `neighbour`'s house (1..3); 0 for an
// unknown neighbour.
int streetHouseOf(int neighbour, StreetBand band);

// Neighbour house states (GameData's IsNeighborOpen1..3).
constexpr int kNeighbourLocked = 0;
constexpr int kNeighbourUnlockedUnseen = 1;  // opened; the street has not shown it yet
constexpr int kNeighbourOpen = 2;
// The state of neighbour `k` (1..3); locked for any other number.
int neighbourState(int k);
// Sets neighbour `k`'s state; nothing for any other number.
void setNeighbourState(int k, int state);
