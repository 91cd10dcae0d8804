// What the monkey and the soak read of the running game: where the player
// is, whether the screen answers touches, and the figures of the soak.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {
class Node;
}
class StartScene;

namespace monkey {

// The title layer when the title is the running scene, else null.
StartScene* title();
// The room host is on stage.
bool inRooms();
// A house switch was requested and has not landed yet.
bool switching();
// The current house (valid in the rooms).
int house();
// In the rooms, idle in `house` with its activity built.
bool inHouse(int house);
// The activity is one that routes touches and has them switched on (rooms
// without a touch router count as answering).
bool roomAnswersTouches();
// A dialogue is open in the activity.
bool dialogueOpen();

// Visible nodes with a size on the running scene, in no fixed order (what
// a player could aim at).
std::vector<eng::Node*> visibleNodes();
eng::Vec2 worldCentre(const eng::Node* node);

struct Figures {
    size_t heapBytes = 0;     // heap in use
    size_t liveObjects = 0;   // reference-counted engine objects
    size_t liveTextures = 0;  // textures alive (cached or not)
    size_t cachedTextures = 0;
};
Figures measure();

}  // namespace monkey
