/*
 * Turns UTF-8 strings into blended pixels on a Canvas. Measuring and drawing follow the same path:
 * fetch a cached face, set its pixel size, decode and wrap the text into lines of code points,
 * then go through the glyphs. The pixel size and the current glyph live on the shared face, so a
 * size must be set before any width is taken, and calls must not overlap across threads.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace cg {

namespace {

// The faces are released before the library, because FT_Done_FreeType destroys the faces that
// still belong to it.
struct Fonts {
    FT_Library lib = nullptr;
    std::map<bool, FT_Face> faces;
    ~Fonts() {
        for (auto& [b, f] : faces) FT_Done_Face(f);
        if (lib) FT_Done_FreeType(lib);
    }
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

FT_Face face(bool bold, std::string& why) {
    Fonts& f = fonts();
    if (!f.lib && FT_Init_FreeType(&f.lib) != 0) {
        why = "FreeType failed to start";
        return nullptr;
    }
    auto it = f.faces.find(bold);
    if (it != f.faces.end()) return it->second;
    FT_Face fc = nullptr;
    std::string path = fontPath(bold);
    if (FT_New_Face(f.lib, path.c_str(), 0, &fc) != 0) {
        why = "cannot load the font " + path + " (install fonts-dejavu-core or set LUMORA_FONT)";
        return nullptr;
    }
    // Reached only after a successful load, so a failed one is tried again, with the path looked
    // up afresh, on the next call.
    f.faces[bold] = fc;
    return fc;
}

// Decodes UTF-8 into code points (bad bytes become '?').
std::vector<uint32_t> decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x82 matches no pattern and gives 0.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Skipping a single byte lets decoding pick up again at the next one. A string ending in
        // E2 82, cut short of its third byte, gives two question marks.
        if (n == 0 || i + n > s.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, leaving 3, and the
        // loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// FreeType gives advances in 1/64 pixel, so 640 means 10 pixels. A glyph that fails to load has no
// width here and does not move the pen in drawRun, which keeps the two in step.
double advance(FT_Face f, uint32_t cp) {
    if (FT_Load_Char(f, cp, FT_LOAD_DEFAULT) != 0) return 0;
    return f->glyph->advance.x / 64.0;
}

double lineWidth(FT_Face f, const std::vector<uint32_t>& line) {
    double w = 0;
    for (uint32_t cp : line) w += advance(f, cp);
    return w;
}

std::vector<std::vector<uint32_t>> layoutLines(FT_Face f, const std::string& text, double wrap) {
    std::vector<std::vector<uint32_t>> lines;
    std::vector<uint32_t> all = decode(text);
    std::vector<uint32_t> cur;
    auto flushParagraph = [&](std::vector<uint32_t>& para) {
        // An empty paragraph passes this test and keeps its own line, so blank lines take up
        // height.
        if (wrap <= 0 || lineWidth(f, para) <= wrap) {
            lines.push_back(para);
            return;
        }
        std::vector<uint32_t> line, word;
        auto place = [&]() {
            std::vector<uint32_t> test = line;
            if (!test.empty()) test.push_back(' ');
            test.insert(test.end(), word.begin(), word.end());
            // Greedy wrap: the line is closed when the next word would overflow it. A word that is
            // too wide by itself still gets a whole line, so a line can be wider than `wrap`.
            if (!line.empty() && lineWidth(f, test) > wrap) {
                lines.push_back(line);
                line = word;
            } else {
                line = test;
            }
            word.clear();
        };
        for (uint32_t cp : para) {
            if (cp == ' ') place();
            else word.push_back(cp);
        }
        // The last word has no space after it to trigger this.
        place();
        if (!line.empty()) lines.push_back(line);
    };
    for (uint32_t cp : all) {
        if (cp == '\n') {
            flushParagraph(cur);
            cur.clear();
        } else {
            cur.push_back(cp);
        }
    }
    flushParagraph(cur);
    return lines;
}

void drawRun(Canvas& c, FT_Face f, const std::vector<uint32_t>& line, double penX, double baseline, const Rgba& col,
             double dx, double dy) {
    for (uint32_t cp : line) {
        if (FT_Load_Char(f, cp, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // Rounds for this glyph alone while penX keeps its fraction, so rounding errors do not add
        // up along the line.
        int left = static_cast<int>(std::lround(penX + dx)) + g->bitmap_left;
        int top = static_cast<int>(std::lround(baseline + dy)) + g->bitmap_top;  // y up
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col2 = 0; col2 < bm.width; ++col2) {
                unsigned char v = bm.buffer[row * bm.pitch + col2];
                // Bitmap rows run downwards and the canvas upwards. With the baseline at 10 and
                // bitmap_top 7, row 0 lands on y = 16 and row 1 on 15.
                if (v) c.blend(left + static_cast<int>(col2), top - 1 - static_cast<int>(row), col, v / 255.f);
            }
        penX += g->advance.x / 64.0;
    }
}

}  // namespace

std::string fontPath(bool bold) {
    const char* env = std::getenv(bold ? "LUMORA_FONT_BOLD" : "LUMORA_FONT");
    // A variable that is set but empty counts as unset.
    if (env && *env) return env;
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

bool measureText(const std::string& text, const TextStyle& style, double& w, double& h, std::string& why) {
    FT_Face f = face(style.bold, why);
    if (!f) return false;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(std::max(1.0, std::round(style.size))));
    auto lines = layoutLines(f, text, style.wrapWidth);
    double lh = f->size->metrics.height / 64.0;
    w = 0;
    for (auto& l : lines) w = std::max(w, lineWidth(f, l));
    h = lh * static_cast<double>(lines.size());
    return true;
}

bool drawText(Canvas& c, const std::string& text, double x, double y, const TextStyle& style, std::string& why) {
    FT_Face f = face(style.bold, why);
    if (!f) return false;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(std::max(1.0, std::round(style.size))));
    auto lines = layoutLines(f, text, style.wrapWidth);
    double lh = f->size->metrics.height / 64.0;
    double asc = f->size->metrics.ascender / 64.0, desc = -f->size->metrics.descender / 64.0;
    // Centres the block from the top of the first line to the bottom of the last. With asc 19,
    // desc 5, lh 24 and two lines, blockH is 48, the baselines are y + 5 and y - 19, and the ink
    // box spans y + 24 to y - 24.
    double blockH = lh * static_cast<double>(lines.size() - 1) + asc + desc;
    double firstBaseline = y + blockH / 2 - asc;
    // The outline pass covers all the lines before any fill is drawn, so one line's outline cannot
    // paint over its neighbour's letters.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && (style.outlineWidth <= 0 || style.outline.a <= 0)) continue;
        for (size_t i = 0; i < lines.size(); ++i) {
            double w = lineWidth(f, lines[i]);
            double penX = style.align < 0 ? x : (style.align > 0 ? x - w : x - w / 2);
            double base = firstBaseline - lh * static_cast<double>(i);
            if (pass == 0) {
                double r = style.outlineWidth;
                // Sixteen copies, 22.5 degrees apart on a circle of radius r, merge into an
                // outline.
                for (int k = 0; k < 16; ++k) {
                    double a = k * M_PI / 8;
                    drawRun(c, f, lines[i], penX, base, style.outline, r * std::cos(a), r * std::sin(a));
                }
            } else {
                drawRun(c, f, lines[i], penX, base, style.color, 0, 0);
            }
        }
    }
    return true;
}

}  // namespace cg
