// What the room host builds for each house: the activity, its page count,
// how the overlay's main layout is handed to it, the music and the ads.
// Later rooms replace their stand-in by changing their row's factory.
#pragma once

class GameMediator;

enum class OverlayHandOver { None, PlayerNode, LayoutNode };

struct HouseDef {
    int house;
    const char* activityName;  // for warnings and the tour
    GameMediator* (*createActivity)();
    int pages;                 // 0: the activity has no pages
    OverlayHandOver overlay;
    const char* music;         // null keeps the music that plays
    bool banner;               // banner at once
    float cbAfter;             // second network's interstitial after this many s; < 0 none
    bool admob;                // AdMob interstitial at once
    float bannerAndAdmobAfter; // banner and AdMob together after this many s; < 0 none
};

// The row of `house`, or null for a house no switch uses.
const HouseDef* findHouseDef(int house);

// Every house in walking order of the tour (home chain, street, neighbours).
extern const int kAllHouses[];
extern const int kAllHouseCount;
