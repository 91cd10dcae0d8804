// Showing a fixed-size picture (the framebuffer) in a window of any size:
// scaled to fit with its aspect kept, centred, bars on the other axis. Hosts
// use the same mapping to turn window positions into points.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/geometry.h"

namespace eng {

struct Letterbox {
    int x = 0, y = 0;          // top-left of the picture in the window, pixels
    int width = 0, height = 0;  // its size on screen, pixels
    float scale = 0;            // window pixels per picture pixel
};

// Where a picture of pictureW x pictureH lands in a window of windowW x
// windowH pixels. Empty sizes give a zero box.
inline Letterbox fitLetterbox(int pictureW, int pictureH, int windowW, int windowH) {
    Letterbox box;
    if (pictureW <= 0 || pictureH <= 0 || windowW <= 0 || windowH <= 0) return box;
    box.scale = std::min(float(windowW) / float(pictureW), float(windowH) / float(pictureH));
    box.width = std::clamp(int(std::lround(pictureW * box.scale)), 1, windowW);
    box.height = std::clamp(int(std::lround(pictureH * box.scale)), 1, windowH);
    box.x = (windowW - box.width) / 2;
    box.y = (windowH - box.height) / 2;
    return box;
}

// A window position (pixels, y down from the window's top) as a point of
// the picture (y up from its bottom-left corner, picture pixels = points).
// Returns false when the position is on a bar or outside the window; `out`
// is then the nearest point on the picture's edge.
inline bool letterboxToPoints(const Letterbox& box, float windowX, float windowY, int pictureW, int pictureH,
                              Vec2& out) {
    if (box.scale <= 0) {
        out = Vec2();
        return false;
    }
    const float px = (windowX - float(box.x)) * float(pictureW) / float(box.width);
    const float py = float(pictureH) - (windowY - float(box.y)) * float(pictureH) / float(box.height);
    out = Vec2(std::clamp(px, 0.0f, float(pictureW)), std::clamp(py, 0.0f, float(pictureH)));
    return px >= 0 && px <= float(pictureW) && py >= 0 && py <= float(pictureH);
}

}  // namespace eng
