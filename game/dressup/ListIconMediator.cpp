/*
 * Creates the plain list icon, whose touch operations do nothing.
 */
#include "dressup/ListIconMediator.h"

ListIconMediator* ListIconMediator::create() {
    auto* icon = new ListIconMediator();
    icon->init();
    icon->autorelease();
    return icon;
}
