/*
 * Measures a label, draws it centred on a transparent canvas slightly larger than that size, and
 * wraps the pixels in a texture and sprite.
 */
#include "text_sprite.h"

#include "canvas.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace cg {

eng::Sprite* textSprite(const std::string& text, const TextStyle& style, double maxWidth, std::string& why) {
    double w = 0, h = 0;
    if (!measureText(text, style, w, h, why)) return nullptr;
    Canvas canvas(static_cast<int>(w) + 4, static_cast<int>(h) + 4);
    canvas.clear({0, 0, 0, 0});
    if (!drawText(canvas, text, canvas.width() / 2.0, canvas.height() / 2.0, style, why)) return nullptr;
    eng::Sprite* sprite = eng::Sprite::createWithTexture(
        eng::Texture2D::createWithData(canvas.pixels().data(), canvas.width(), canvas.height()));
    // Shrinks but never enlarges: w = 300 with maxWidth = 200 gives 0.667.
    if (maxWidth > 0 && w > maxWidth) sprite->setScale(static_cast<float>(maxWidth / w));
    return sprite;
}

}  // namespace cg
