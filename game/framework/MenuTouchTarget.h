// What the activity framework needs of the menu HUD: its one touch entry.
// The HUD implements it; the framework finds the HUD as the room host's child
// tag 11113 and never depends on its class.
#pragma once

namespace eng {
class Touch;
}

class MenuTouchTarget {
public:
    // Lets the HUD handle `touch` (null builds it). Returns true when the HUD
    // took the touch.
    virtual bool menuButton(eng::Touch* touch, bool closeOnly, bool withPrev, bool withNext) = 0;

protected:
    ~MenuTouchTarget() = default;
};
