// Placeholder people: a simple front-view figure drawn from a character's
// colours, either posed on one picture (dialogue figures, portraits) or as
// separate part pictures for a skeleton (room figures that move).
//
// Figure frame: origin at the middle of the feet, y up, height h from the
// soles to the top of the head.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "pen.h"
#include "source.h"

namespace cg {

struct Character {
    std::string id;       // "zidov"
    std::string label;    // "Zidov", written on the clothes
    Rgba skin{0.96f, 0.82f, 0.71f, 1};
    Rgba hair{0.35f, 0.22f, 0.13f, 1};
    std::string hairstyle = "long";  // long, bob, bun, ponytail, short, bald
    std::string outfit = "dress";    // dress, suit, robe, gown
    Rgba top{1, 0.44f, 0.64f, 1};
    Rgba bottom{0.96f, 0.82f, 0.71f, 1};  // legs or trousers
    Rgba accent{1, 1, 1, 1};
    Rgba eyes{0.25f, 0.42f, 0.65f, 1};
    Rgba shoes{0.35f, 0.2f, 0.25f, 1};
    bool crown = false;
    bool beard = false;
    bool lashes = true;
    double build = 1.0;  // width factor
};

using CharacterTable = std::map<std::string, Character>;

// Reads `character ID key=value...` entries.
void readCharacters(const std::vector<Entry>& entries, CharacterTable& out, Diag& diag);

enum class Expression { Smile, Happy, Sad, Talk, Blink, Surprised };
bool parseExpression(const std::string& s, Expression& out);

// The body parts, in drawing order (back to front).
enum class Part { HairBack, LegL, LegR, Body, ArmL, ArmR, Head, Face, Hair, Count };
const char* partName(Part p);

struct PartInfo {
    Part part;
    const char* bone;        // the bone it hangs on
    double jointX, jointY;   // setup position of that bone, figure frame (units of h)
    double x0, y0, x1, y1;   // the part's box in its bone's frame (units of h)
};
const PartInfo& partInfo(Part p, const Character& c);

// Draws one part in the frame `x` (its bone's frame, already scaled to h).
void drawPart(Pen& pen, Part part, const Character& c, Expression e, double h);

struct Pose {
    double armL = 8, armR = -8;  // degrees, clockwise; 0 hangs down
    double head = 0;
    double lean = 0;             // the whole figure
};
Pose poseFor(const std::string& name, Expression e);

// Draws the whole figure with its feet centre at (x, y) of the canvas.
void drawFigure(Canvas& c, const Character& ch, Expression e, const Pose& pose, double x, double y, double h,
                bool flipX = false);

}  // namespace cg
