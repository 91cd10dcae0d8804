// Which room of a neighbour's house a tap on the street leads into: the
// hall, the middle room or the top room, by a draw of 0..99 whose bands move
// from the hall towards the rooms as the affection meter grows.
#pragma once

enum class StreetBand { Hall, Middle, Top };

// The band for draw `r` (0..99) at affection `affection`.
StreetBand streetBandOf(int r, int affection);
// The house of `band` in neighbour `neighbour`'s house (1..3); 0 for an
// unknown neighbour.
int streetHouseOf(int neighbour, StreetBand band);
