/*
 * Creates layers as large as the window, whose position places the lower-left corner while
 * rotation and scale pivot on the centre.
 */
#include "engine/scene/layer.h"

#include "engine/scene/director.h"

namespace eng {

Layer::Layer() {
    anchor_ = {0.5f, 0.5f};
    ignoreAnchorForPosition_ = true;
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer* Layer::create() {
    Layer* l = new Layer();
    l->init();
    l->autorelease();
    return l;
}

}  // namespace eng
