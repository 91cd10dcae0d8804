/*
 * Creates scenes as large as the window, pivoting on their centre but positioned by their
 * lower-left corner; the physics variant only sets a flag on top.
 */
#include "engine/scene/scene.h"

#include "engine/scene/director.h"

namespace eng {

Scene::Scene() {
    anchor_ = {0.5f, 0.5f};
    ignoreAnchorForPosition_ = true;
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Scene* Scene::create() {
    Scene* s = new Scene();
    s->init();
    s->autorelease();
    return s;
}

Scene* Scene::createWithPhysics() {
    Scene* s = create();
    s->physics_ = true;
    return s;
}

}  // namespace eng
