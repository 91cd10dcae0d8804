// Drawing part of a (possibly rotated) texture region, shared by Sprite and
// LoadingBar.
#pragma once

#include "engine/core/geometry.h"
#include "engine/render/renderer.h"

namespace eng {

class Texture2D;

// Draws the part `part` (points, y up, inside (0, 0)-(rect.size)) of the
// picture stored at `rect` of `texture` (texels, y down; see SpriteFrame for
// `rotated`). `toTarget` maps picture-local points (origin at the picture's
// bottom-left corner) to the target.
void drawTextureRegion(Renderer& renderer, Texture2D* texture, const Rect& rect, bool rotated, const Rect& part,
                       const Affine& toTarget, const DrawStyle& style);

}  // namespace eng
