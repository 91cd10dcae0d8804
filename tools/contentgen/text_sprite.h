// Text for the hosts' own cards and banners: the generator's text drawing
// (DejaVu through FreeType) as an engine sprite.
#pragma once

#include <string>

#include "text.h"

namespace eng {
class Sprite;
}

namespace cg {

// `text` drawn with `style` (wrapped at style.wrapWidth when set) into a
// sprite of its own texture, scaled down to `maxWidth` points when a word
// is longer than the line. Null, with `why`, when no font can be loaded.
eng::Sprite* textSprite(const std::string& text, const TextStyle& style, double maxWidth, std::string& why);

}  // namespace cg
