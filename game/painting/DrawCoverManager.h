// The cover rule: a soft blend towards the draw image, 20 % at the stamp
// centre falling linearly to 0 at the brush radius. Range-tested.
#pragma once

#include "painting/DrawClearManager.h"

class DrawCoverManager : public DrawClearManager {
public:
    void drawCoverData();
    // One node pixel of stamp `rect`, weighted by its distance from the centre.
    void onDrawCoverImage(const DrawRect& rect, int x, int y);

protected:
    DrawCoverManager() = default;
};
