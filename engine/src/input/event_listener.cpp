/*
 * Creates listeners and touches already handed to autorelease, so a caller that wants to keep one
 * must hold its own reference to it.
 */
#include "engine/input/event_listener.h"

#include "engine/input/touch.h"

namespace eng {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

Touch* Touch::create(int id, const Vec2& start) {
    auto* t = new Touch(id, start);
    t->autorelease();
    return t;
}

}  // namespace eng
