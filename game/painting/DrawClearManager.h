// The clear rule: a fixed 40 % blend of the face towards the draw image
// (the shower washing a mask off). No range test.
#pragma once

#include "painting/DrawManager.h"

class DrawClearManager : public DrawManager {
public:
    // Paints every stamp of the current batch; sets or clears `changed`.
    void drawClearData();
    // One node pixel: init = trunc(init * 0.6 + draw * 0.4) per channel.
    void onDrawClearImage(int x, int y);

protected:
    DrawClearManager() = default;
};
