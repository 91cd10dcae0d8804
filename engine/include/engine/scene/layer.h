// A full-window node that groups the content of one screen part. Its
// position places its bottom-left corner; rotation and scale pivot on its
// centre.
#pragma once

#include "engine/scene/node.h"

namespace eng {

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

protected:
    Layer();
};

}  // namespace eng
