// The root of a scene graph. The Director runs one scene at a time.
#pragma once

#include "engine/scene/node.h"

namespace eng {

class Scene : public Node {
public:
    // Autoreleased; content size = the window size.
    static Scene* create();
    // A scene that carries a physics world. The engine has no physics
    // simulation; the flag is kept so code can ask for it.
    static Scene* createWithPhysics();

    bool init() override;
    bool hasPhysicsWorld() const { return physics_; }

protected:
    Scene();
    bool physics_ = false;
};

}  // namespace eng
