/*
 * Turns a draw and the affection meter into a band, and a band into a room number from a fixed
 * table; it also reads and writes the neighbour states kept in GameData. The draw itself is the
 * caller's, so the same input gives the same room.
 */
#include "neighborhood/StreetHouseChoice.h"

#include "state/GameData.h"

namespace {

struct NeighbourRooms {
    int hall;
    int middle;
    int top;
};
constexpr NeighbourRooms kRooms[] = {
    {12, 11, 7},   // neighbour 1: hall, garden swing, hairdo station
    {13, 17, 10},  // neighbour 2: hall, garden seesaw, balcony
    {14, 9, 6},    // neighbour 3: hall, toy room, colour-wheel dress-up
};

}  // namespace

StreetBand streetBandOf(int r, int affection) {
    // Above 97 the hall keeps only draw 0; the middle room gets 1..50 and the top room 51..99.
    if (affection > 97) {
        if (r == 0) return StreetBand::Hall;
        return r <= 50 ? StreetBand::Middle : StreetBand::Top;
    }
    const int half = affection / 2;
    const int t = 49 - half;
    // Both halvings round down. Affection 0 gives t 49 and u 74: 50 draws for the hall, 24 middle,
    // 26 top. Affection 50 gives t 24 and u 62: 25, 37 and 38.
    const int u = t + (51 + half) / 2;
    if (r <= t) return StreetBand::Hall;
    return r < u ? StreetBand::Middle : StreetBand::Top;
}

int streetHouseOf(int neighbour, StreetBand band) {
    if (neighbour < 1 || neighbour > 3) return 0;
    const NeighbourRooms& rooms = kRooms[neighbour - 1];
    switch (band) {
        case StreetBand::Hall: return rooms.hall;
        case StreetBand::Middle: return rooms.middle;
        case StreetBand::Top: return rooms.top;
    }
    return 0;
}

int neighbourState(int k) {
    GameData* data = GameData::getInstance();
    switch (k) {
        case 1: return data->getIsNeighborOpen1();
        case 2: return data->getIsNeighborOpen2();
        case 3: return data->getIsNeighborOpen3();
        default: return kNeighbourLocked;
    }
}

void setNeighbourState(int k, int state) {
    GameData* data = GameData::getInstance();
    switch (k) {
        case 1: data->setIsNeighborOpen1(state); break;
        case 2: data->setIsNeighborOpen2(state); break;
        case 3: data->setIsNeighborOpen3(state); break;
        default: break;
    }
}
