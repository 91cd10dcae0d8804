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

    // The two fitting steps, for roots built otherwise.
    static void applyScaleMode(eng::Node* root, int scaleMode);
    static void applyAnchor(eng::Node* root, const std::string& anchor);
};
