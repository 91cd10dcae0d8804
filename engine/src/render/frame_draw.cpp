#include "frame_draw.h"

namespace eng {

void drawTextureRegion(Renderer& renderer, Texture2D* texture, const Rect& rect, bool rotated, const Rect& part,
                       const Affine& toTarget, const DrawStyle& style) {
    if (!texture || part.size.width <= 0 || part.size.height <= 0) return;
    const float pictureHeight = rect.size.height;
    const float sx = part.origin.x, sy = part.origin.y, sw = part.size.width, sh = part.size.height;
    if (!rotated) {
        Rect src(rect.origin.x + sx, rect.origin.y + (pictureHeight - sy - sh), sw, sh);
        renderer.drawTexturedQuad(texture, src, part.size, toTarget * Affine::translation(sx, sy), style);
        return;
    }
    // Stored a quarter turn clockwise: picture point (u, v up) sits at stored
    // quad point (v, sw - u). Draw the stored block upright as a (sh x sw)
    // quad and turn it back a quarter turn counter-clockwise.
    Rect src(rect.origin.x + sy, rect.origin.y + sx, sh, sw);
    Affine unturn;
    unturn.a = 0, unturn.b = 1, unturn.c = -1, unturn.d = 0, unturn.tx = sw, unturn.ty = 0;
    renderer.drawTexturedQuad(texture, src, Size(sh, sw), toTarget * Affine::translation(sx, sy) * unturn, style);
}

}  // namespace eng
