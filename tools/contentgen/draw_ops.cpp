/*
 * Executes a list of parsed drawing entries on a canvas. drawOps runs them in order, so later
 * entries paint over earlier ones; drawOne picks a branch by the entry's kind, checks its keys,
 * reads the geometry and passes it on to Pen, drawText, drawFigure or the canvas itself. Filled
 * shapes get their look from readStyle, which needs the shape's box to place a gradient. Problems
 * are reported through Reader, and a branch that reaches the end of drawOne succeeds only if the
 * error count has not risen, so an entry can be drawn and still count as failed.
 */
#include "draw_ops.h"

#include <algorithm>
#include <cmath>

#include "pen.h"
#include "text.h"

namespace cg {

namespace {

// False means either that the key is absent, which is silent, or that its value is bad, which is
// reported. In both cases out keeps its value, so callers set their default first and often ignore
// the result.
bool readColor(const Reader& r, const char* key, Rgba& out) {
    if (!r.entry().has(key)) return false;
    if (!parseColor(r.str(key), out)) {
        r.error(std::string(key) + "=" + r.str(key) + " is not a colour (#rrggbb, #rrggbbaa or a name)");
        return false;
    }
    return true;
}

// Fill and stroke of a shape whose box is (x0, y0)-(x1, y1).
Style readStyle(const Reader& r, double x0, double y0, double x1, double y1) {
    Style s;
    s.fill.a = {1, 1, 1, 1};
    readColor(r, "fill", s.fill.a);
    // "none" already parses as a transparent colour; this also switches the fill off in the style.
    if (r.str("fill") == "none") s.hasFill = false;
    Rgba b;
    if (readColor(r, "fill2", b)) {
        s.fill.gradient = true;
        s.fill.b = b;
        std::string g = r.str("grad", "v");
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        if (g == "v") {
            // Starts at the top edge, since y grows upward: fill is the colour at the top and
            // fill2 at the bottom.
            s.fill.x0 = cx, s.fill.y0 = y1, s.fill.x1 = cx, s.fill.y1 = y0;
        } else if (g == "h") {
            s.fill.x0 = x0, s.fill.y0 = cy, s.fill.x1 = x1, s.fill.y1 = cy;
        } else {
            double a;
            if (!parseNumber(g, a)) r.error("grad=" + g + " is not v, h or an angle");
            // The angle is in degrees, counter-clockwise from the right, so 90 runs from fill at
            // the bottom to fill2 at the top, the reverse of "v". The axis reaches half the longer
            // side from the centre: in a 200 x 100 box it is 200 long in any direction.
            double rad = a * M_PI / 180, len = std::max(x1 - x0, y1 - y0) / 2;
            s.fill.x0 = cx - std::cos(rad) * len, s.fill.y0 = cy - std::sin(rad) * len;
            s.fill.x1 = cx + std::cos(rad) * len, s.fill.y1 = cy + std::sin(rad) * len;
        }
    }
    // sw only matters together with a valid stroke colour.
    if (readColor(r, "stroke", s.stroke)) s.strokeWidth = r.num("sw", 2);
    return s;
}

// Accepts either form of placement, and box wins if both are present. box=10,20,110,60 gives the
// centre (60, 40) and the size 100 x 40; its corners may come in any order, as the size is taken
// without sign.
bool centerSize(const Reader& r, double& cx, double& cy, double& w, double& h) {
    double x0, y0, x1, y1;
    if (r.entry().has("box")) {
        auto v = r.numbers("box");
        if (v.size() != 4) {
            r.error("box= takes x0,y0,x1,y1");
            return false;
        }
        x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3];
        cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
        return true;
    }
    if (!r.pair("at", cx, cy)) {
        r.error(r.entry().kind + " needs at=cx,cy or box=x0,y0,x1,y1");
        return false;
    }
    if (!r.pair("size", w, h)) {
        r.error(r.entry().kind + " needs size=w,h");
        return false;
    }
    return true;
}

const char* kShapeKeys[] = {"fill", "fill2", "grad", "stroke", "sw"};

// Accepts the shared style keys plus the shape's own. Each unknown key is reported but drawing
// goes on, so one run shows all of them.
void allowShape(const Reader& r, std::initializer_list<const char*> extra) {
    for (const auto& attr : r.entry().attrs) {
        const std::string& k = attr.first;
        bool ok = std::find_if(std::begin(kShapeKeys), std::end(kShapeKeys), [&](const char* n) { return k == n; }) !=
                  std::end(kShapeKeys);
        for (const char* e : extra) ok = ok || k == e;
        if (!ok) r.error("unknown key '" + k + "' for " + r.entry().kind);
    }
}

// Paints in layers: tail and body with a border-coloured outline, then both again in the fill
// colour. The second pass hides the border where the tail enters the body, so the order of the
// four calls matters.
bool drawBubble(Canvas& c, const Reader& r) {
    r.allow({"at", "size", "tail", "border", "fill", "text", "textsize", "color"});
    double cx, cy, w, h;
    if (!centerSize(r, cx, cy, w, h)) return false;
    Rgba fill{1, 1, 1, 1}, border{0.4f, 0.4f, 0.45f, 1}, ink{0.15f, 0.12f, 0.15f, 1};
    readColor(r, "fill", fill);
    readColor(r, "border", border);
    readColor(r, "color", ink);
    Pen pen(c);
    std::string tail = r.str("tail", "down-left");
    // Width of the tail at its base. A 200 x 100 bubble gets 22, and a downward tail then ends 22
    // * 1.3 = 28.6 below the body.
    double bw = std::min(w, h) * 0.22;
    // Three corners, two at the base and then the tip. It stays empty for "none" and also for an
    // unknown value, which is reported while the body is still drawn.
    std::vector<double> t;
    double bottom = cy - h / 2, left = cx - w / 2, right = cx + w / 2;
    // The tail's base sits inside the body so that the union has one outline.
    if (tail == "down-left") t = {cx - w * 0.3, bottom + 12, cx - w * 0.3 + bw, bottom + 12, cx - w * 0.42, bottom - bw * 1.3};
    else if (tail == "down-right") t = {cx + w * 0.3 - bw, bottom + 12, cx + w * 0.3, bottom + 12, cx + w * 0.42, bottom - bw * 1.3};
    else if (tail == "left") t = {left + 12, cy + bw / 2, left + 12, cy - bw / 2, left - bw * 1.2, cy - bw * 0.8};
    else if (tail == "right") t = {right - 12, cy + bw / 2, right - 12, cy - bw / 2, right + bw * 1.2, cy - bw * 0.8};
    else if (tail != "none") r.error("tail=" + tail + " is not left, right, down-left, down-right or none");
    const double lineW = 4, radius = std::min(w, h) * 0.3;
    // With a stroke centred on the edge, as fillSdf draws it, the inner half is covered by the
    // later fill. Doubling the width leaves lineW visible outside.
    Style edge = Style::outlined(border, border, lineW * 2);
    if (!t.empty()) pen.polygon(t, edge);
    pen.rect(cx, cy, w, h, radius, edge);
    if (!t.empty()) pen.polygon(t, Style::solid(fill));
    pen.rect(cx, cy, w, h, radius, Style::solid(fill));
    std::string text = r.str("text");
    if (!text.empty()) {
        TextStyle ts;
        ts.size = r.num("textsize", 22);
        ts.color = ink;
        // Leaves 18 pixels free on each side of the centred text.
        ts.wrapWidth = w - 36;
        std::string why;
        if (!drawText(c, text, cx, cy, ts, why)) {
            r.error(why);
            return false;
        }
    }
    return true;
}

bool drawOne(Canvas& c, const Entry& e, const DrawContext& ctx, Diag& diag) {
    Reader r(e, diag);
    // Compared at the end, so that errors which did not stop the drawing still make the entry
    // fail.
    int before = diag.errorCount();
    Pen pen(c);
    const std::string& k = e.kind;
    if (k == "fill") {
        r.allow({"fill2", "grad"});
        Rgba col;
        if (e.words.empty() || !parseColor(e.words[0], col)) {
            r.error("fill takes a colour");
            return false;
        }
        // The colour of a fill entry is a bare word, while readStyle looks for a fill key, so a
        // copy of the entry gets one. The keys were checked on the original, where fill= is not
        // accepted.
        Entry tmp = e;
        tmp.attrs.emplace_back("fill", e.words[0]);
        Reader rt(tmp, diag);
        Style s = readStyle(rt, 0, 0, c.width(), c.height());
        // Reaches 2 pixels past each side, which keeps the soft edge of the rectangle off the
        // canvas. The gradient above still spans the exact canvas size.
        pen.rect(c.width() / 2.0, c.height() / 2.0, c.width() + 4, c.height() + 4, 0, s);
    } else if (k == "rect") {
        allowShape(r, {"at", "size", "box", "r", "rot"});
        double cx, cy, w, h;
        if (!centerSize(r, cx, cy, w, h)) return false;
        // The style gets the box of the unrotated rectangle, so rot plays no part in where the
        // gradient is placed.
        pen.rect(cx, cy, w, h, r.num("r", 0), readStyle(r, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2), r.num("rot", 0));
    } else if (k == "circle" || k == "ellipse") {
        allowShape(r, {"at", "r", "size", "rot"});
        double cx, cy, w, h;
        if (!r.pair("at", cx, cy)) {
            r.error(k + " needs at=cx,cy");
            return false;
        }
        if (k == "circle") {
            w = h = 2 * r.num("r", 10);
        } else if (!r.pair("size", w, h)) {
            r.error("ellipse needs size=w,h");
            return false;
        }
        pen.ellipse(cx, cy, w / 2, h / 2, readStyle(r, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2), r.num("rot", 0));
    } else if (k == "poly") {
        allowShape(r, {"points"});
        auto v = r.numbers("points");
        // At least three points, and an even count so that each x has its y.
        if (v.size() < 6 || v.size() % 2) {
            r.error("poly needs points=x,y,x,y,x,y,...");
            return false;
        }
        // Grows to the bounding box of the points, which serves only to place a gradient.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (size_t i = 0; i < v.size(); i += 2)
            x0 = std::min(x0, v[i]), x1 = std::max(x1, v[i]), y0 = std::min(y0, v[i + 1]), y1 = std::max(y1, v[i + 1]);
        pen.polygon(v, readStyle(r, x0, y0, x1, y1));
    } else if (k == "star") {
        allowShape(r, {"at", "r", "inner", "n", "rot"});
        double cx, cy;
        if (!r.pair("at", cx, cy)) {
            r.error("star needs at=cx,cy");
            return false;
        }
        double ro = r.num("r", 20), ri = r.num("inner", ro * 0.45), rot = r.num("rot", 0);
        int n = std::max(3, r.integer("n", 5));
        std::vector<double> pts;
        for (int i = 0; i < n * 2; ++i) {
            // The first point is straight up, and angles decrease from there, so both the points
            // and rot go clockwise. Outer and inner corners alternate in steps of 180 / n degrees,
            // which is 36 for n = 5.
            double a = M_PI / 2 - (rot * M_PI / 180) - i * M_PI / n;
            double rr = i % 2 ? ri : ro;
            pts.push_back(cx + rr * std::cos(a));
            pts.push_back(cy + rr * std::sin(a));
        }
        pen.polygon(pts, readStyle(r, cx - ro, cy - ro, cx + ro, cy + ro));
    } else if (k == "heart") {
        allowShape(r, {"at", "size"});
        double cx, cy, w, h;
        if (!centerSize(r, cx, cy, w, h)) return false;
        std::vector<double> pts;
        for (int i = 0; i < 64; ++i) {
            double t = 2 * M_PI * i / 64;
            // Traces a closed heart curve. x runs from -16 to 16 and y from -17 to about 12, so
            // dividing by 32 and 29 scales it to w and h, and adding 2.5 centres it vertically:
            // the lowest point gives (-17 + 2.5) / 29 = -0.5.
            double x = 16 * std::pow(std::sin(t), 3);
            double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
            pts.push_back(cx + x / 32.0 * w);
            pts.push_back(cy + (y + 2.5) / 29.0 * h);
        }
        pen.polygon(pts, readStyle(r, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2));
    } else if (k == "line") {
        r.allow({"points", "w", "color"});
        auto v = r.numbers("points");
        if (v.size() < 4 || v.size() % 2) {
            r.error("line needs points=x,y,x,y,...");
            return false;
        }
        Rgba col{0, 0, 0, 1};
        readColor(r, "color", col);
        pen.polyline(v, r.num("w", 3), col);
    } else if (k == "arc") {
        r.allow({"at", "r", "from", "to", "w", "color"});
        double cx, cy;
        if (!r.pair("at", cx, cy)) {
            r.error("arc needs at=cx,cy");
            return false;
        }
        Rgba col{0, 0, 0, 1};
        readColor(r, "color", col);
        pen.arc(cx, cy, r.num("r", 10), r.num("from", 0), r.num("to", 180), r.num("w", 3), col);
    } else if (k == "text") {
        r.allow({"at", "size", "color", "bold", "align", "wrap", "outline", "ow"});
        if (e.words.empty()) {
            r.error("text needs the words, in quotes");
            return false;
        }
        double x, y;
        // Without a position the text goes to the middle of the canvas.
        if (!r.pair("at", x, y)) x = c.width() / 2.0, y = c.height() / 2.0;
        TextStyle ts;
        ts.size = r.num("size", 20);
        readColor(r, "color", ts.color);
        ts.bold = r.flag("bold", false);
        std::string al = r.str("align", "center");
        // Any value other than left or right is centred without an error.
        ts.align = al == "left" ? -1 : al == "right" ? 1 : 0;
        ts.wrapWidth = r.num("wrap", 0);
        if (readColor(r, "outline", ts.outline)) ts.outlineWidth = r.num("ow", 2);
        std::string text;
        // Words given separately are joined with single spaces.
        for (size_t i = 0; i < e.words.size(); ++i) text += (i ? " " : "") + e.words[i];
        std::string why;
        if (!drawText(c, text, x, y, ts, why)) {
            r.error(why);
            return false;
        }
    } else if (k == "stripes" || k == "grid" || k == "dots") {
        r.allow({"box", "step", "w", "color", "dir", "r"});
        auto b = r.numbers("box");
        if (b.size() != 4) {
            r.error(k + " needs box=x0,y0,x1,y1");
            return false;
        }
        Rgba col{0, 0, 0, 0.15f};
        readColor(r, "color", col);
        // The lower limit on step guarantees that the loops below advance; a step of 0 would never
        // reach the far side.
        double step = std::max(2.0, r.num("step", 40)), w = r.num("w", 2);
        Style st = Style::solid(col);
        // Sorts the corners, so the box may be given in any order.
        double x0 = std::min(b[0], b[2]), x1 = std::max(b[0], b[2]), y0 = std::min(b[1], b[3]), y1 = std::max(b[1], b[3]);
        if (k == "dots") {
            double rad = r.num("r", 3);
            // Odd rows are shifted by half a step. With step 40 the dots of even rows sit 20, 60,
            // 100 from the left edge and those of odd rows 40, 80, 120.
            int row = 0;
            for (double y = y0 + step / 2; y < y1; y += step, ++row)
                for (double x = x0 + (row % 2 ? step : step / 2); x < x1; x += step) pen.ellipse(x, y, rad, rad, st);
        } else {
            // A grid is both sets of stripes at once. The first stripe lies half a step inside the
            // box, and each one spans the box's full height or width.
            bool vertical = k == "grid" || r.str("dir", "v") == "v";
            bool horizontal = k == "grid" || r.str("dir", "v") == "h";
            if (vertical)
                for (double x = x0 + step / 2; x < x1; x += step) pen.rect(x, (y0 + y1) / 2, w, y1 - y0, 0, st);
            if (horizontal)
                for (double y = y0 + step / 2; y < y1; y += step) pen.rect((x0 + x1) / 2, y, x1 - x0, w, 0, st);
        }
    } else if (k == "keep") {
        // Keeps only what lies inside a shape (portrait ovals, window panes).
        r.allow({"at", "size", "box", "r", "shape"});
        double cx, cy, w, h;
        if (!centerSize(r, cx, cy, w, h)) return false;
        std::string shape = r.str("shape", "ellipse");
        double rad = r.num("r", 0);
        // An unknown shape is reported and then treated as a rectangle.
        if (shape != "ellipse" && shape != "rect") r.error("keep shape=" + shape + " is not ellipse or rect");
        auto& px = c.pixels();
        // Visits the whole canvas rather than just the shape's box, because everything outside the
        // shape has to be cleared. This affects what earlier entries drew; later ones are not
        // limited by it.
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                double d = shape == "ellipse" ? sdEllipse(x + 0.5, y + 0.5, cx, cy, w / 2, h / 2, 0)
                                              : sdRoundRect(x + 0.5, y + 0.5, cx, cy, w / 2, h / 2, rad, 0);
                double cov = std::clamp(0.5 - d, 0.0, 1.0);
                uint8_t& a = px[(static_cast<size_t>(c.height() - 1 - y) * c.width() + x) * 4 + 3];
                // Scales the alpha and leaves the colour bytes alone, so a pixel of alpha 200
                // centred on the edge drops to 100.
                a = static_cast<uint8_t>(std::lround(a * cov));
            }
    } else if (k == "bubble") {
        return drawBubble(c, r);
    } else if (k == "figure") {
        r.allow({"at", "height", "expr", "pose", "flip", "lean"});
        // The order of the tests matters: the table must exist and a name must be given before the
        // lookup. After this, at() below is sure to find the character.
        if (!ctx.characters || e.words.empty() || !ctx.characters->count(e.words[0])) {
            r.error("figure needs a character defined in characters.lc (got '" + e.name() + "')");
            return false;
        }
        double x, y;
        if (!r.pair("at", x, y)) {
            r.error("figure needs at=x,y (the middle of the feet)");
            return false;
        }
        Expression ex = Expression::Smile;
        if (e.has("expr") && !parseExpression(r.str("expr"), ex))
            r.error("expr=" + r.str("expr") + " is not smile, happy, sad, talk, blink or surprised");
        Pose pose = poseFor(r.str("pose"), ex);
        // Set after poseFor, so the entry's lean replaces the one in the chosen pose, with 0 as
        // the default.
        pose.lean = r.num("lean", 0);
        drawFigure(c, ctx.characters->at(e.words[0]), ex, pose, x, y, r.num("height", 400), r.flag("flip", false));
    } else if (k == "paste") {
        r.allow({"at", "scale", "opacity", "flip"});
        if (!ctx.pictures || e.words.empty() || !ctx.pictures->count(e.words[0])) {
            r.error("paste needs a picture defined earlier in this file (got '" + e.name() + "')");
            return false;
        }
        // at= is optional here: the result of pair is ignored, and the starting values put the
        // picture in the bottom-left corner.
        double x = 0, y = 0;
        r.pair("at", x, y);
        c.paste(ctx.pictures->at(e.words[0]), x, y, r.num("scale", 1), static_cast<float>(r.num("opacity", 1)),
                r.flag("flip", false));
    } else {
        r.error("unknown drawing command '" + k + "'");
        return false;
    }
    return diag.errorCount() == before;
}

}  // namespace

bool drawOps(Canvas& c, const std::vector<Entry>& ops, const DrawContext& ctx, Diag& diag) {
    bool ok = true;
    // drawOne stands before && ok so that it runs even after a failure. The remaining entries are
    // still drawn and their errors reported in the same run.
    for (const Entry& e : ops) ok = drawOne(c, e, ctx, diag) && ok;
    return ok;
}

}  // namespace cg
