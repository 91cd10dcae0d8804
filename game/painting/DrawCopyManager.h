// The copy rule: the draw pixel replaces the face pixel. Range-tested.
#pragma once

#include "painting/DrawCoverManager.h"

class DrawCopyManager : public DrawCoverManager {
public:
    void drawCopyData();
    void onDrawCopyImage(int x, int y);

protected:
    DrawCopyManager() = default;
};
