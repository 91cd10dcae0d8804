// Short labels in generated pictures, drawn with FreeType from the DejaVu
// fonts that the build machine has (fonts-dejavu-core).
#pragma once

#include <string>

#include "canvas.h"

namespace cg {

struct TextStyle {
    double size = 20;  // pixel height of the em square
    Rgba color{0, 0, 0, 1};
    bool bold = false;
    int align = 0;          // -1 left, 0 centre, 1 right (about the anchor x)
    double wrapWidth = 0;   // > 0: break lines at spaces to fit this width
    Rgba outline{0, 0, 0, 0};
    double outlineWidth = 0;
};

// Draws `text` (lines split at '\n') centred vertically on (x, y), y up.
// Returns false and sets `why` when no font can be loaded.
bool drawText(Canvas& c, const std::string& text, double x, double y, const TextStyle& style, std::string& why);

// Width and height the text would take.
bool measureText(const std::string& text, const TextStyle& style, double& w, double& h, std::string& why);

// The font files used; overridable for machines with fonts elsewhere
// (LUMORA_FONT / LUMORA_FONT_BOLD).
std::string fontPath(bool bold);

}  // namespace cg
