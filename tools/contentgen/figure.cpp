/*
 * Reads character entries into a table of looks and paints a look onto a canvas as a stack of nine
 * parts. readCharacters() fills the table; drawFigure() walks the parts from back to front, asks
 * partInfo() for each joint, turns the joint by the given pose, which poseFor() can supply, and
 * hands drawPart() a pen in that joint's frame. The painters share one convention: the origin is
 * the joint, y points up, and positions and sizes are fractions of the figure height h.
 */
#include "figure.h"

#include <algorithm>
#include <cmath>

#include "text.h"

namespace cg {

namespace {

const Rgba kInk{0.16f, 0.11f, 0.12f, 1};
const Rgba kWhite{1, 1, 1, 1};

Style outlined(const Rgba& c) { return Style::outlined(c, shade(c, 0.62f), 0.006); }

}  // namespace

// Problems go to diag and reading carries on, so one pass reports on many entries. An entry with
// bad keys still lands in the table, so callers must judge success by diag and not by what is in
// out.
void readCharacters(const std::vector<Entry>& entries, CharacterTable& out, Diag& diag) {
    for (const Entry& e : entries) {
        if (e.kind != "character") continue;
        Reader r(e, diag);
        r.allow({"label", "skin", "hair", "hairstyle", "outfit", "top", "bottom", "accent", "eyes", "shoes", "crown", "beard",
                 "lashes", "build"});
        Character c;
        c.id = e.name();
        if (c.id.empty()) {
            r.error("character needs an id");
            continue;
        }
        c.label = r.str("label", c.id);
        auto col = [&](const char* key, Rgba& dst) {
            if (!e.has(key)) return;
            if (!parseColor(r.str(key), dst)) r.error(std::string(key) + "=" + r.str(key) + " is not a colour");
        };
        col("skin", c.skin);
        col("hair", c.hair);
        col("top", c.top);
        // Has to stand between the skin and bottom keys: an entry with only skin= gets a matching
        // bottom, and an explicit bottom= still wins.
        c.bottom = c.skin;
        col("bottom", c.bottom);
        col("accent", c.accent);
        col("eyes", c.eyes);
        col("shoes", c.shoes);
        c.hairstyle = r.str("hairstyle", c.hairstyle);
        c.outfit = r.str("outfit", c.outfit);
        static const char* kStyles[] = {"long", "bob", "bun", "ponytail", "short", "bald"};
        static const char* kOutfits[] = {"dress", "suit", "robe", "gown"};
        if (std::none_of(std::begin(kStyles), std::end(kStyles), [&](const char* s) { return c.hairstyle == s; }))
            r.error("hairstyle=" + c.hairstyle + " is not long, bob, bun, ponytail, short or bald");
        if (std::none_of(std::begin(kOutfits), std::end(kOutfits), [&](const char* s) { return c.outfit == s; }))
            r.error("outfit=" + c.outfit + " is not dress, suit, robe or gown");
        c.crown = r.flag("crown", false);
        c.beard = r.flag("beard", false);
        // The default depends on the outfit, so outfit must be read first: a gown gets lashes, a
        // suit gets none unless lashes= asks for them.
        c.lashes = r.flag("lashes", c.outfit == "dress" || c.outfit == "gown");
        c.build = r.num("build", 1.0);
        // A repeated id replaces the earlier entry as a whole; their keys are not merged.
        out[c.id] = c;
    }
}

// Matching is exact and case-sensitive. On a miss out stays untouched, so a caller can preset a
// fallback.
bool parseExpression(const std::string& s, Expression& out) {
    static const std::pair<const char*, Expression> kTable[] = {
        {"smile", Expression::Smile}, {"happy", Expression::Happy}, {"sad", Expression::Sad},
        {"talk", Expression::Talk},   {"blink", Expression::Blink}, {"surprised", Expression::Surprised},
    };
    for (auto& [n, e] : kTable)
        if (s == n) {
            out = e;
            return true;
        }
    return false;
}

const char* partName(Part p) {
    // Indexed by the enum value, so the names must keep the order of Part. Part::Count has no name
    // and must not be passed.
    static const char* kNames[] = {"hair_back", "leg_l", "leg_r", "body", "arm_l", "arm_r", "head", "face", "hair"};
    return kNames[static_cast<int>(p)];
}

// The numbers are fractions of the height, to be multiplied by h. Only sideways measures of limbs
// and body follow the build, so characters of different build stay equally tall.
const PartInfo& partInfo(Part p, const Character& c) {
    // Joint x positions scale with the build, so the table is rebuilt per
    // character; the cache keeps the returned references stable.
    static std::map<std::pair<int, double>, PartInfo> cache;
    // Build is compared exactly, so each distinct value gets its own entries. Nothing is erased
    // and a std::map does not move its nodes on insertion, so a returned reference survives later
    // calls.
    auto key = std::make_pair(static_cast<int>(p), c.build);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    double k = c.build;
    PartInfo info{};
    switch (p) {
        case Part::HairBack: info = {p, "head", 0, 0.73, -0.17, -0.22, 0.17, 0.34}; break;
        // With build 1.2 the joint is at -0.054, so a figure 500 high has this leg 27 left of the
        // middle.
        case Part::LegL: info = {p, "leg_l", -0.045 * k, 0.45, -0.06, -0.465, 0.075, 0.04}; break;
        case Part::LegR: info = {p, "leg_r", 0.045 * k, 0.45, -0.06, -0.465, 0.075, 0.04}; break;
        case Part::Body: info = {p, "body", 0, 0.45, -0.24 * k, -0.45, 0.24 * k, 0.33}; break;
        case Part::ArmL: info = {p, "arm_l", -0.115 * k, 0.715, -0.05, -0.32, 0.05, 0.045}; break;
        case Part::ArmR: info = {p, "arm_r", 0.115 * k, 0.715, -0.05, -0.32, 0.05, 0.045}; break;
        case Part::Head: info = {p, "head", 0, 0.73, -0.125, -0.03, 0.125, 0.25}; break;
        case Part::Face: info = {p, "head", 0, 0.73, -0.085, 0.02, 0.085, 0.185}; break;
        case Part::Hair: info = {p, "head", 0, 0.73, -0.135, -0.24, 0.135, 0.34}; break;
        default: break;
    }
    return cache.emplace(key, info).first->second;
}

namespace {

void drawHairBack(Pen& pen, const Character& c, double h) {
    Style s = outlined(c.hair);
    if (c.hairstyle == "long") {
        pen.rect(0, 0.06 * h, 0.27 * h, 0.40 * h, 0.12 * h, s);
    } else if (c.hairstyle == "bob") {
        pen.rect(0, 0.115 * h, 0.25 * h, 0.22 * h, 0.09 * h, s);
    } else if (c.hairstyle == "ponytail") {
        pen.ellipse(0.115 * h, 0.05 * h, 0.045 * h, 0.12 * h, s, -15);
    } else if (c.hairstyle == "bun") {
        pen.ellipse(0, 0.245 * h, 0.055 * h, 0.05 * h, s);
    }
}

void drawLeg(Pen& pen, const Character& c, double h) {
    bool trousers = c.outfit == "suit";
    Rgba legCol = trousers ? c.bottom : c.skin;
    pen.capsule(0, 0, 0, -0.40 * h, (trousers ? 0.034 : 0.026) * h, outlined(legCol));
    // The sole lands on the ground line: -0.428 - 0.022 is -0.45, which cancels the hip joint's
    // height of 0.45.
    pen.ellipse(0.014 * h, -0.428 * h, 0.043 * h, 0.022 * h, outlined(c.shoes));
}

void drawBody(Pen& pen, const Character& c, double h) {
    double k = c.build;
    Style top = outlined(c.top);
    top.fill.gradient = true;
    top.fill.a = shade(c.top, 1.12f);
    top.fill.b = shade(c.top, 0.86f);
    top.fill.x0 = 0, top.fill.y0 = 0.3 * h, top.fill.x1 = 0, top.fill.y1 = -0.4 * h;
    if (c.outfit == "suit") {
        pen.polygon({-0.115 * k * h, 0.285 * h, 0.115 * k * h, 0.285 * h, 0.1 * k * h, 0.03 * h, 0.105 * k * h, -0.03 * h,
                     -0.105 * k * h, -0.03 * h, -0.1 * k * h, 0.03 * h},
                    top);
        // Shirt front and tie.
        pen.polygon({-0.04 * h, 0.285 * h, 0.04 * h, 0.285 * h, 0, 0.13 * h}, Style::solid(kWhite));
        pen.polygon({-0.012 * h, 0.265 * h, 0.012 * h, 0.265 * h, 0.016 * h, 0.16 * h, 0, 0.14 * h, -0.016 * h, 0.16 * h},
                    Style::solid(c.accent));
        pen.rect(0, 0.275 * h, 0.05 * h, 0.018 * h, 0.008 * h, Style::solid(c.accent));
    } else {
        // Measured from the hip at 0.45, so a dress ends 0.23 of the height above the ground, a
        // robe or gown 0.035.
        double hem = c.outfit == "dress" ? -0.22 : -0.415;
        double flare = c.outfit == "dress" ? 0.17 : 0.2;
        pen.polygon({-0.1 * k * h, 0.285 * h, 0.1 * k * h, 0.285 * h, 0.068 * k * h, 0.11 * h, flare * k * h, hem * h,
                     -flare * k * h, hem * h, -0.068 * k * h, 0.11 * h},
                    top);
        pen.rect(0, 0.11 * h, 0.15 * k * h, 0.022 * h, 0.01 * h, Style::solid(c.accent));
        if (c.outfit == "robe" || c.outfit == "gown") {
            // Trim along the hem and the collar.
            pen.rect(0, (hem + 0.015) * h, 2 * flare * k * h, 0.03 * h, 0.012 * h, Style::solid(c.accent));
            pen.polygon({-0.05 * h, 0.285 * h, 0.05 * h, 0.285 * h, 0, 0.2 * h}, Style::solid(c.accent));
        } else {
            pen.polygon({-0.035 * h, 0.285 * h, 0.035 * h, 0.285 * h, 0, 0.24 * h}, Style::solid(shade(c.skin, 0.95f)));
        }
    }
    if (!c.label.empty()) {
        TextStyle ts;
        // Text goes to the canvas directly and not through the pen, so the frame's scale must be
        // applied by hand. At scale 1 a height of 500 gives size 17; 200 would give 6.8 and is
        // raised to 9.
        ts.size = std::max(9.0, 0.034 * h * pen.frame().scale);
        ts.bold = true;
        ts.color = kWhite;
        ts.outline = shade(c.top, 0.45f);
        ts.outlineWidth = std::max(1.0, ts.size / 10);
        double lx = 0, ly = c.outfit == "suit" ? 0.06 * h : -0.05 * h;
        double cx, cy;
        // Only the anchor point is transformed. No rotation or mirroring is passed on to the
        // lettering, so a flipped figure keeps a readable label.
        pen.frame().toCanvas(lx, ly, cx, cy);
        std::string why;
        drawText(pen.canvas(), c.label, cx, cy, ts, why);
    }
}

void drawArm(Pen& pen, const Character& c, double h) {
    bool longSleeves = c.outfit != "dress";
    pen.capsule(0, 0, 0, -0.13 * h, 0.03 * h, outlined(c.top));
    // Starts 0.005 above the end of the upper arm so that the two overlap at the elbow. A dress
    // has short sleeves, hence skin from here down.
    pen.capsule(0, -0.125 * h, 0, -0.255 * h, 0.024 * h, outlined(longSleeves ? c.top : c.skin));
    pen.ellipse(0, -0.275 * h, 0.027 * h, 0.029 * h, outlined(c.skin));
}

void drawHead(Pen& pen, const Character& c, double h) {
    pen.rect(0, 0.02 * h, 0.05 * h, 0.07 * h, 0.01 * h, Style::solid(shade(c.skin, 0.9f)));
    pen.ellipse(-0.09 * h, 0.115 * h, 0.02 * h, 0.026 * h, outlined(c.skin));
    pen.ellipse(0.09 * h, 0.115 * h, 0.02 * h, 0.026 * h, outlined(c.skin));
    pen.ellipse(0, 0.125 * h, 0.092 * h, 0.105 * h, outlined(c.skin));
}

void drawEye(Pen& pen, const Character& c, double x, double y, double h, Expression e) {
    if (e == Expression::Blink || e == Expression::Happy) {
        // Closed or laughing eyes: an arc.
        double from = e == Expression::Happy ? 20 : 200, to = e == Expression::Happy ? 160 : 340;
        // Happy bows upwards (20 to 160 degrees), blink downwards (200 to 340); the y shift brings
        // either arc back towards the eye's centre line.
        pen.arc(x, y + (e == Expression::Happy ? -0.008 : 0.006) * h, 0.017 * h, from, to, 0.006 * h, kInk);
        return;
    }
    double ry = e == Expression::Surprised ? 0.024 : 0.02;
    pen.ellipse(x, y, 0.018 * h, ry * h, Style::outlined(kWhite, kInk, 0.004 * h));
    pen.ellipse(x, y - 0.002 * h, 0.012 * h, 0.013 * h, Style::solid(c.eyes));
    pen.ellipse(x, y - 0.002 * h, 0.006 * h, 0.007 * h, Style::solid(kInk));
    pen.ellipse(x + 0.005 * h, y + 0.005 * h, 0.0035 * h, 0.0035 * h, Style::solid(kWhite));
    if (c.lashes) pen.arc(x, y, 0.02 * h, 30, 150, 0.005 * h, kInk);
}

void drawFace(Pen& pen, const Character& c, double h, Expression e) {
    double ey = 0.125 * h;
    drawEye(pen, c, -0.036 * h, ey, h, e);
    drawEye(pen, c, 0.036 * h, ey, h, e);
    Rgba brow = shade(c.hair, 0.8f);
    // Added to the inner ends of the brows and taken from the outer ones: sad gives 0.168 inside
    // and 0.148 outside, surprised slants slightly the other way.
    double tilt = e == Expression::Sad ? 0.008 : (e == Expression::Surprised ? -0.004 : 0);
    pen.polyline({-0.052 * h, 0.156 * h - tilt * h, -0.022 * h, 0.16 * h + tilt * h}, 0.006 * h, brow);
    pen.polyline({0.022 * h, 0.16 * h + tilt * h, 0.052 * h, 0.156 * h - tilt * h}, 0.006 * h, brow);
    Rgba blush{1, 0.55f, 0.6f, 0.45f};
    pen.ellipse(-0.06 * h, 0.092 * h, 0.017 * h, 0.01 * h, Style::solid(blush));
    pen.ellipse(0.06 * h, 0.092 * h, 0.017 * h, 0.01 * h, Style::solid(blush));
    Rgba lip{0.78f, 0.25f, 0.3f, 1};
    double my = 0.072 * h;
    // There is no default, so a new Expression needs a case here or its face has no mouth.
    switch (e) {
        // The arc's centre lies above the mouth line, so its lower part forms the smile, lowest at
        // 0.072 + 0.018 - 0.024 = 0.066.
        case Expression::Smile:
        case Expression::Blink: pen.arc(0, my + 0.018 * h, 0.024 * h, 215, 325, 0.006 * h, lip); break;
        case Expression::Happy:
            pen.polygon({-0.03 * h, my + 0.006 * h, 0.03 * h, my + 0.006 * h, 0.018 * h, my - 0.016 * h, 0, my - 0.022 * h,
                         -0.018 * h, my - 0.016 * h},
                        Style::outlined({0.6f, 0.12f, 0.18f, 1}, lip, 0.004 * h));
            break;
        case Expression::Sad: pen.arc(0, my - 0.022 * h, 0.022 * h, 40, 140, 0.006 * h, lip); break;
        case Expression::Talk: pen.ellipse(0, my, 0.014 * h, 0.011 * h, Style::outlined({0.6f, 0.12f, 0.18f, 1}, lip, 0.004 * h)); break;
        case Expression::Surprised: pen.ellipse(0, my, 0.011 * h, 0.015 * h, Style::outlined({0.6f, 0.12f, 0.18f, 1}, lip, 0.004 * h)); break;
    }
}

void drawHair(Pen& pen, const Character& c, double h) {
    Style s = outlined(c.hair);
    if (c.hairstyle != "bald") {
        // A cap over the top of the head with a flat lower edge at the brow.
        double cut = (c.hairstyle == "short" ? 0.17 : 0.165) * h;
        std::vector<double> cap;
        // Half an ellipse, right to left, in steps of 7.5 degrees. Points below the cut are lifted
        // onto it, namely the first and last three: at 15 degrees y is only 0.164, at 22.5 already
        // 0.178.
        for (int i = 0; i <= 24; ++i) {
            double a = M_PI * i / 24.0;
            double x = 0.1 * h * std::cos(a), y = 0.135 * h + 0.112 * h * std::sin(a);
            cap.push_back(x);
            cap.push_back(std::max(y, cut));
        }
        pen.polygon(cap, s);
        // Fringe: three locks along the brow.
        for (int i = -1; i <= 1; ++i) pen.ellipse(i * 0.05 * h, cut + 0.004 * h, 0.034 * h, 0.022 * h, s, i * 20.0);
        if (c.hairstyle == "long" || c.hairstyle == "bob")
            for (int side : {-1, 1}) pen.rect(side * 0.092 * h, (c.hairstyle == "long" ? 0.07 : 0.1) * h, 0.035 * h,
                                              (c.hairstyle == "long" ? 0.19 : 0.13) * h, 0.016 * h, s);
    } else {
        for (int side : {-1, 1}) pen.ellipse(side * 0.085 * h, 0.15 * h, 0.022 * h, 0.04 * h, s);
    }
    // Belongs to the hair layer so that it covers the face's edge. Its upper side dips to 0.058 in
    // the middle, below the 0.066 of a smile, which stays visible.
    if (c.beard) {
        pen.polygon({-0.085 * h, 0.085 * h, -0.05 * h, 0.045 * h, -0.025 * h, 0.058 * h, 0.025 * h, 0.058 * h, 0.05 * h, 0.045 * h,
                     0.085 * h, 0.085 * h, 0.05 * h, -0.02 * h, 0, -0.045 * h, -0.05 * h, -0.02 * h},
                    s);
    }
    // Comes last so that it sits on the hair. With the head joint's 0.73 added, the tips at 0.3
    // reach 1.03, so a crowned figure stands taller than h.
    if (c.crown) {
        Style gold = Style::outlined({1, 0.8f, 0.2f, 1}, {0.7f, 0.5f, 0.05f, 1}, 0.005 * h);
        double b = 0.22 * h, t = 0.3 * h, w = 0.075 * h;
        pen.polygon({-w, b, w, b, w, t, w * 0.5, b + 0.045 * h, 0, t, -w * 0.5, b + 0.045 * h, -w, t}, gold);
        pen.ellipse(0, b + 0.02 * h, 0.011 * h, 0.011 * h, Style::solid({0.85f, 0.1f, 0.25f, 1}));
    }
}

}  // namespace

void drawPart(Pen& pen, Part part, const Character& c, Expression e, double h) {
    switch (part) {
        case Part::HairBack: drawHairBack(pen, c, h); break;
        case Part::LegL:
        case Part::LegR: drawLeg(pen, c, h); break;
        case Part::Body: drawBody(pen, c, h); break;
        case Part::ArmL:
        case Part::ArmR: drawArm(pen, c, h); break;
        case Part::Head: drawHead(pen, c, h); break;
        case Part::Face: drawFace(pen, c, h, e); break;
        case Part::Hair: drawHair(pen, c, h); break;
        default: break;
    }
}

// A name wins over the expression, which counts only when the name is empty. Unknown names are not
// reported and give the default pose.
Pose poseFor(const std::string& name, Expression e) {
    Pose p;
    if (name == "rest") return p;
    if (name == "wave") p.armR = -140;
    else if (name == "cheer" || (name.empty() && e == Expression::Happy)) p.armL = 150, p.armR = -150;
    else if (name == "sad" || (name.empty() && e == Expression::Sad)) p.armL = -4, p.armR = 4, p.head = 8;
    else if (name == "point") p.armR = -75;
    else if (name == "hips") p.armL = 28, p.armR = -28;
    return p;
}

void drawFigure(Canvas& canvas, const Character& ch, Expression e, const Pose& pose, double x, double y, double h,
                bool flipX) {
    Xform base;
    base.ox = x, base.oy = y, base.rot = pose.lean, base.flipX = flipX;
    for (int i = 0; i < static_cast<int>(Part::Count); ++i) {
        Part p = static_cast<Part>(i);
        const PartInfo& info = partInfo(p, ch);
        double rot = 0;
        if (p == Part::ArmL) rot = pose.armL;
        if (p == Part::ArmR) rot = pose.armR;
        if (p == Part::Head || p == Part::Face || p == Part::Hair || p == Part::HairBack) rot = pose.head;
        // Joints hang on the base frame, so lean and flip carry over to the parts. With h 500 and
        // build 1 the left arm joint is at -57.5, 357.5 from the feet.
        Xform f = base.child(info.jointX * h, info.jointY * h, rot);
        Pen pen(canvas, f);
        drawPart(pen, p, ch, e, h);
    }
}

}  // namespace cg
