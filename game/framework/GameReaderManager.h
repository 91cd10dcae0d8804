// Loads the game's layout files and fits their root to the window: a scale
// mode (0 small scale, 1 big scale, 2 width, 3 height, 4 stretched) and an
// anchor keyword ("center", "bottom", "bottom_left", "bottom_right",
// "right_center", "left_center") for the 768 x 1024 design canvas.
#pragma once

#include <string>

#include "engine/scene/node.h"

namespace eng {
class Sprite;
}

class GameReaderManager {
public:
    // The layout's root, scaled and placed, not added to any parent. A
    // missing or damaged file gives an empty 768 x 1024 node (the loader has
    // named the file), so callers can always add the result.
    static eng::Node* getNodeReaderFile(const std::string& file, const std::string& anchor, int scaleMode);
    // The direct child of that name, or null.
    static eng::Node* getNodeFromParent(eng::Node* parent, const std::string& name);
    // The direct child of that name if it is a sprite, else null.
    static eng::Sprite* getSpriteFromParent(eng::Node* parent, const std::string& name);

    // A node a room needs from its layout: the direct child `name` of
    // `parent`. When it is missing the room skips its step; the miss is
    // recorded once as a missing layout node "in <room>: <parent>" (a
    // warning, and a count the content check and the tour read). A null
    // parent reports nothing: its own lookup has.
    static eng::Node* findRoomNode(eng::Node* parent, const std::string& name, const char* room);
    // As findRoomNode, for a node the room uses as a sprite (a node of
    // another kind counts as missing).
    static eng::Sprite* findRoomSprite(eng::Node* parent, const std::string& name, const char* room);

    // The two fitting steps, for roots built otherwise.
    static void applyScaleMode(eng::Node* root, int scaleMode);
    static void applyAnchor(eng::Node* root, const std::string& anchor);
};
