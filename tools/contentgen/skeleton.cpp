// Skeleton sources: bones, slots, parts (pictures drawn like images),
// skins and keyframed animations, plus a figure rig that builds a person
// from a character. Writes <name>.json, <name>.atlas and the page <name>.png.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "draw_ops.h"
#include "pack.h"
#include "generator.h"
#include "pen.h"

namespace cg {

namespace {

using Json = nlohmann::ordered_json;

// A bone's position is an offset within its parent. The parent is empty for the root bone that
// generateSkeleton adds itself.
struct BoneDef {
    std::string name, parent;
    double x = 0, y = 0, angle = 0, sx = 1, sy = 1, length = 0;
};

// The attachment is the name of the part shown at first; some part with that name must also list
// this slot.
struct SlotDef {
    std::string name, bone, attachment;
    Rgba color{1, 1, 1, 1};
    bool hasColor = false;
};

// The name is what slots and timelines refer to and may repeat in several skins, while the region
// names the picture in the atlas and must be unique in the skeleton.
struct PartDef {
    std::string name, skin = "default", region;
    std::vector<std::string> slots;  // one picture may dress several slots
    double x = 0, y = 0, angle = 0;
    Canvas picture;
};

// One animated property of one bone or slot. Each key is an array that starts with its time, such
// as [0.5, 30] for a rotation or [0.5, 0, 12] for a translation.
struct Timeline {
    std::string target;  // bone or slot
    bool isSlot = false;
    std::string type;    // rotation, translation, scale, attachment, color
    Json keys = Json::array();
};

struct AnimDef {
    std::string name;
    // A negative value means no duration was given, and the field is then left out of the JSON.
    double duration = -1;
    std::vector<Timeline> timelines;
};

// Collects everything read from the entry before any output is made. Bones are kept with parents
// ahead of their children.
struct SkeletonDef {
    std::vector<BoneDef> bones;
    std::vector<SlotDef> slots;
    std::vector<PartDef> parts;
    std::vector<AnimDef> anims;
    // The figure rig, when the skeleton has one (its motions need it).
    bool hasFigure = false;
    // The built-in motions scale their offsets by this height, so a small figure hops less far
    // than a tall one.
    double figureH = 0;
};

// Rounds every real to 1/1000 so the files stay readable (0.07 * h
// otherwise prints as 30.800000000000001).
void roundReals(Json& j) {
    if (j.is_number_float()) {
        double v = std::round(j.get<double>() * 1000) / 1000;
        // Whole values become integers, so 30.0 prints as 30. The bound of 1e9 keeps the
        // conversion within a 32-bit long.
        j = v == std::floor(v) && std::fabs(v) < 1e9 ? Json(static_cast<long>(v)) : Json(v);
    } else if (j.is_array() || j.is_object()) {
        for (auto& c : j) roundReals(c);
    }
}

Json colorJson(const Rgba& c) {
    // Channels run from 0 to 1 and are rounded, not cut off: 0.5 becomes 128 and 1 becomes 255.
    return {std::lround(c.r * 255), std::lround(c.g * 255), std::lround(c.b * 255), std::lround(c.a * 255)};
}

// [SECTION] figure rig

const char* kFaces[] = {"face", "face_happy", "face_sad", "face_blink", "face_talk"};
// Runs parallel to kFaces, entry by entry. A new face needs a line in both arrays and a higher
// variant count in addFigure.
const Expression kFaceExpr[] = {Expression::Smile, Expression::Happy, Expression::Sad, Expression::Blink, Expression::Talk};

// Adds the whole rig: seven bones, one slot for each Part value, and a picture drawn in the frame
// of the bone that carries it. The bone names are fixed, because partInfo and the motions refer to
// them.
void addFigure(SkeletonDef& s, const Character& c, double h, double fx, double fy, Expression face) {
    double k = c.build;
    s.hasFigure = true;
    s.figureH = h;
    // The hip sits 0.45 h above the given point, so (fx, fy) is near the feet. With h = 400 and a
    // build of 1, the hip is 180 up and the legs are 18 to each side of it. Build widens the
    // sideways offsets but not the heights.
    s.bones.push_back({"hip", "root", fx, fy + 0.45 * h, 0, 1, 1, 0});
    s.bones.push_back({"leg_l", "hip", -0.045 * k * h, 0, 0, 1, 1, 0.4 * h});
    s.bones.push_back({"leg_r", "hip", 0.045 * k * h, 0, 0, 1, 1, 0.4 * h});
    s.bones.push_back({"body", "hip", 0, 0, 0, 1, 1, 0.28 * h});
    s.bones.push_back({"arm_l", "body", -0.115 * k * h, 0.265 * h, 0, 1, 1, 0.27 * h});
    s.bones.push_back({"arm_r", "body", 0.115 * k * h, 0.265 * h, 0, 1, 1, 0.27 * h});
    s.bones.push_back({"head", "body", 0, 0.28 * h, 0, 1, 1, 0.25 * h});
    for (int i = 0; i < static_cast<int>(Part::Count); ++i) {
        Part p = static_cast<Part>(i);
        const PartInfo& info = partInfo(p, c);
        std::string slot = partName(p);
        s.slots.push_back({slot, info.bone, p == Part::Face ? "face" : slot, {1, 1, 1, 1}, false});
        // The face slot gets five pictures under different names, and the attachment timelines
        // switch between them. Every other part has one picture, named like its slot.
        int variants = p == Part::Face ? 5 : 1;
        for (int v = 0; v < variants; ++v) {
            const double margin = 3;
            // The margin is in pixels, not a share of h, and leaves room for what reaches past the
            // nominal box.
            double bx0 = info.x0 * h - margin, by0 = info.y0 * h - margin;
            double bx1 = info.x1 * h + margin, by1 = info.y1 * h + margin;
            PartDef part;
            part.name = p == Part::Face ? kFaces[v] : slot;
            part.slots = {slot};
            part.region = part.name;
            part.picture = Canvas(static_cast<int>(std::ceil(bx1 - bx0)), static_cast<int>(std::ceil(by1 - by0)));
            Xform x;
            // Shifts the frame so the box's lower left corner falls on the canvas corner. The
            // bone's own origin then lies at (-bx0, -by0).
            x.ox = -bx0, x.oy = -by0;
            Pen pen(part.picture, x);
            drawPart(pen, p, c, p == Part::Face ? kFaceExpr[v] : face, h);
            // The attachment is placed by its centre, measured with the rounded-up size. A box
            // from -23 to 23.4 gives a picture 47 wide and a centre at 0.5; using the box's own
            // centre, 0.2, would shift the drawing against its bone.
            part.x = bx0 + part.picture.width() / 2.0;
            part.y = by0 + part.picture.height() / 2.0;
            s.parts.push_back(std::move(part));
        }
    }
}

void key1(Timeline& t, double time, double v) { t.keys.push_back({time, v}); }
void key2(Timeline& t, double time, double a, double b) { t.keys.push_back({time, a, b}); }

Timeline boneTl(const std::string& bone, const char* type) {
    Timeline t;
    t.target = bone;
    t.type = type;
    return t;
}

// Builds the timeline that swaps face pictures. The names must come from kFaces, and the target
// must equal partName(Part::Face), or the slot check in generateSkeleton fails.
Timeline faceTl(std::initializer_list<std::pair<double, const char*>> keys) {
    Timeline t;
    t.target = "face";
    t.isSlot = true;
    t.type = "attachment";
    for (auto& [time, name] : keys) t.keys.push_back({time, name});
    return t;
}

// Built-in motions of the figure rig; `speed` stretches time (2 = twice as fast).
bool addMotion(AnimDef& a, const std::string& motion, double h, double speed, const Reader& r) {
    // Key times and the duration both go through T, so a motion keeps its shape at any speed: at
    // speed 2 the key at 2.4 moves to 1.2. The speed must be above zero, which readAnimation
    // ensures.
    auto T = [speed](double t) { return t / speed; };
    std::vector<Timeline>& tl = a.timelines;
    if (motion == "idle") {
        Timeline hip = boneTl("hip", "translation");
        // Each idle timeline ends with the value it began with, so the motion can repeat without a
        // jump.
        key2(hip, T(0), 0, 0), key2(hip, T(1.2), 0, -0.008 * h), key2(hip, T(2.4), 0, 0);
        Timeline body = boneTl("body", "scale");
        key2(body, T(0), 1, 1), key2(body, T(1.2), 1.01, 1.012), key2(body, T(2.4), 1, 1);
        Timeline head = boneTl("head", "rotation");
        key1(head, T(0), 0), key1(head, T(0.6), 3), key1(head, T(1.8), -3), key1(head, T(2.4), 0);
        Timeline al = boneTl("arm_l", "rotation"), ar = boneTl("arm_r", "rotation");
        key1(al, T(0), 0), key1(al, T(1.2), -4), key1(al, T(2.4), 0);
        key1(ar, T(0), 0), key1(ar, T(1.2), 4), key1(ar, T(2.4), 0);
        tl.insert(tl.end(), {hip, body, head, al, ar, faceTl({{T(0), "face"}, {T(1.9), "face_blink"}, {T(2.05), "face"}})});
        // A later motion in the same animation replaces this duration, while the timelines of both
        // are kept.
        a.duration = T(2.4);
    } else if (motion == "happy") {
        Timeline root = boneTl("root", "translation");
        // Moving the root lifts the whole figure. With h = 400 the two hops are 28 and 16 high.
        key2(root, T(0), 0, 0), key2(root, T(0.3), 0, 0.07 * h), key2(root, T(0.6), 0, 0), key2(root, T(0.85), 0, 0.04 * h),
            key2(root, T(1.2), 0, 0);
        Timeline al = boneTl("arm_l", "rotation"), ar = boneTl("arm_r", "rotation");
        // The arms take opposite signs so that they swing as mirror images.
        key1(al, T(0), 0), key1(al, T(0.25), -150), key1(al, T(0.95), -150), key1(al, T(1.2), 0);
        key1(ar, T(0), 0), key1(ar, T(0.25), 150), key1(ar, T(0.95), 150), key1(ar, T(1.2), 0);
        Timeline head = boneTl("head", "rotation");
        key1(head, T(0), 0), key1(head, T(0.4), 6), key1(head, T(0.8), -6), key1(head, T(1.2), 0);
        // The plain face returns shortly before the end, so the figure is not left with the happy
        // one.
        tl.insert(tl.end(), {root, al, ar, head, faceTl({{T(0), "face_happy"}, {T(1.15), "face"}})});
        a.duration = T(1.2);
    } else if (motion == "sad") {
        Timeline head = boneTl("head", "rotation");
        key1(head, T(0), 0), key1(head, T(0.4), -9), key1(head, T(1.2), -9), key1(head, T(1.6), 0);
        Timeline hip = boneTl("hip", "translation");
        // The hip sinks by 0.015 h, which is 6 at h = 400, and stays down from 0.4 to 1.2, in step
        // with the head and arms.
        key2(hip, T(0), 0, 0), key2(hip, T(0.4), 0, -0.015 * h), key2(hip, T(1.2), 0, -0.015 * h), key2(hip, T(1.6), 0, 0);
        Timeline al = boneTl("arm_l", "rotation"), ar = boneTl("arm_r", "rotation");
        key1(al, T(0), 0), key1(al, T(0.4), 8), key1(al, T(1.2), 8), key1(al, T(1.6), 0);
        key1(ar, T(0), 0), key1(ar, T(0.4), -8), key1(ar, T(1.2), -8), key1(ar, T(1.6), 0);
        tl.insert(tl.end(), {head, hip, al, ar, faceTl({{T(0), "face_sad"}, {T(1.55), "face"}})});
        a.duration = T(1.6);
    } else if (motion == "wave") {
        Timeline ar = boneTl("arm_r", "rotation");
        // The arm goes up once, swings between about 115 and 145 degrees while raised, and comes
        // down only in the last 0.3.
        key1(ar, T(0), 0), key1(ar, T(0.3), 140), key1(ar, T(0.55), 115), key1(ar, T(0.8), 145), key1(ar, T(1.05), 115),
            key1(ar, T(1.3), 140), key1(ar, T(1.6), 0);
        Timeline head = boneTl("head", "rotation");
        key1(head, T(0), 0), key1(head, T(0.5), -5), key1(head, T(1.6), 0);
        tl.insert(tl.end(), {ar, head, faceTl({{T(0), "face_happy"}, {T(1.5), "face"}})});
        a.duration = T(1.6);
    } else if (motion == "talk") {
        // The mouth changes every 0.2 and ends on the plain face.
        tl.push_back(faceTl({{T(0), "face_talk"}, {T(0.2), "face"}, {T(0.4), "face_talk"}, {T(0.6), "face"}, {T(0.8), "face_talk"},
                             {T(1.0), "face"}}));
        Timeline head = boneTl("head", "rotation");
        key1(head, T(0), 0), key1(head, T(0.5), 3), key1(head, T(1.0), 0);
        tl.push_back(head);
        a.duration = T(1.0);
    } else if (motion == "twirl") {
        Timeline root = boneTl("root", "scale");
        // Going from 1 to -1 in width mirrors the flat figure, which reads as a half turn. Four
        // such changes make two full turns.
        key2(root, T(0), 1, 1), key2(root, T(0.3), -1, 1), key2(root, T(0.6), 1, 1), key2(root, T(0.9), -1, 1),
            key2(root, T(1.2), 1, 1);
        Timeline al = boneTl("arm_l", "rotation"), ar = boneTl("arm_r", "rotation");
        key1(al, T(0), 0), key1(al, T(0.3), -70), key1(al, T(0.9), -70), key1(al, T(1.2), 0);
        key1(ar, T(0), 0), key1(ar, T(0.3), 70), key1(ar, T(0.9), 70), key1(ar, T(1.2), 0);
        tl.insert(tl.end(), {root, al, ar, faceTl({{T(0), "face_happy"}, {T(1.15), "face"}})});
        a.duration = T(1.2);
    } else if (motion == "enter") {
        // Rises into view and settles: the title's first appearance.
        Timeline root = boneTl("root", "translation");
        // Overshoots and settles: with h = 400 the root starts 100 below, rises to 12 above and
        // comes to rest at 0. The scale timeline uses the same times, so both settle together at
        // 0.8.
        key2(root, T(0), 0, -0.25 * h), key2(root, T(0.6), 0, 0.03 * h), key2(root, T(0.8), 0, 0);
        Timeline sc = boneTl("root", "scale");
        key2(sc, T(0), 0.7, 0.7), key2(sc, T(0.6), 1.04, 1.04), key2(sc, T(0.8), 1, 1);
        Timeline ar = boneTl("arm_r", "rotation");
        // The wave starts at 0.8, once the root has come to rest.
        key1(ar, T(0.8), 0), key1(ar, T(1.1), 140), key1(ar, T(1.4), 115), key1(ar, T(1.7), 140), key1(ar, T(2.0), 0);
        tl.insert(tl.end(), {root, sc, ar, faceTl({{T(0), "face_happy"}, {T(1.95), "face"}})});
        a.duration = T(2.0);
    } else {
        // The animation is left as it was; the recorded error is what stops the skeleton from
        // being written.
        r.error("unknown motion '" + motion + "' (idle, happy, sad, wave, talk, twirl, enter)");
        return false;
    }
    return true;
}

// [SECTION] reading

// The keys of a timeline line: the words after the target, one key a word
// ("time,value[,value]"), e.g. `rotate arm 0,0 0.5,30 1,0`.
std::vector<std::string> keyWords(const Entry& e) {
    // The first word is the target. An entry without words gives an empty list, not a range that
    // starts past its end.
    return std::vector<std::string>(e.words.begin() + (e.words.empty() ? 0 : 1), e.words.end());
}

// Key words into rows of numbers (n numbers after the time).
bool readKeys(const Reader& r, size_t n, std::vector<std::vector<double>>& rows) {
    // A rotation (n = 1) takes words such as 0.5,30, while a move or scale (n = 2) takes
    // 0.5,10,20. The first bad word ends the reading.
    for (const auto& grp : keyWords(r.entry())) {
        auto parts = splitList(grp, ',');
        std::vector<double> row;
        for (auto& p : parts) {
            std::string t = p;
            t.erase(0, t.find_first_not_of(' '));
            // For a piece that is all spaces, the first erase empties it, and here npos + 1 wraps
            // to 0, so the call stays in range.
            t.erase(t.find_last_not_of(' ') + 1);
            double d;
            if (!parseNumber(t, d)) {
                r.error("keys: '" + grp + "' is not " + std::to_string(n + 1) + " numbers");
                return false;
            }
            row.push_back(d);
        }
        if (row.size() != n + 1) {
            r.error("keys: '" + grp + "' needs a time and " + std::to_string(n) + " value(s)");
            return false;
        }
        // Equal times are allowed, so a value can change at once; only a step back is refused.
        if (!rows.empty() && row[0] < rows.back()[0]) {
            r.error("keys: times must not go back ('" + grp + "')");
            return false;
        }
        rows.push_back(row);
    }
    if (rows.empty()) r.error("a timeline needs keys: time,value words after the target");
    return !rows.empty();
}

// Turns the child lines into timelines. Bad lines are reported and skipped and the result is still
// true, so the caller must look at the error count to learn of a failure.
bool readAnimation(const Entry& e, SkeletonDef& s, Diag& diag, AnimDef& a) {
    Reader r(e, diag);
    r.allow({"duration"});
    a.name = e.name();
    if (a.name.empty()) r.error("animation needs a name");
    for (const Entry& c : e.children) {
        Reader cr(c, diag);
        if (c.kind == "motion") {
            cr.allow({"speed"});
            // Children are read in source order, so the figure line must come before an animation
            // that uses its motions.
            if (!s.hasFigure) {
                cr.error("motion needs a figure in the skeleton");
                continue;
            }
            // The lower limit keeps the time division in addMotion away from zero and negative
            // speeds. The result can be ignored because a failure is already in the diag.
            addMotion(a, c.name(), s.figureH, std::max(0.05, cr.num("speed", 1)), cr);
            continue;
        }
        cr.allow({});
        Timeline t;
        // Whether this bone or slot exists is checked by generateSkeleton after all lines are
        // read, so a slot may be defined further down.
        t.target = c.name();
        std::vector<std::vector<double>> rows;
        if (c.kind == "rotate" || c.kind == "move" || c.kind == "scale") {
            t.type = c.kind == "rotate" ? "rotation" : c.kind == "move" ? "translation" : "scale";
            if (!readKeys(cr, c.kind == "rotate" ? 1 : 2, rows)) continue;
            for (auto& row : rows) {
                Json k = Json::array();
                for (double v : row) k.push_back(v);
                t.keys.push_back(k);
            }
        } else if (c.kind == "show" || c.kind == "color") {
            t.isSlot = true;
            t.type = c.kind == "show" ? "attachment" : "color";
            double last = -1;
            for (const auto& grp : keyWords(c)) {
                auto parts = splitList(grp, ',');
                double time;
                std::string v = parts.size() == 2 ? parts[1] : "";
                v.erase(0, v.find_first_not_of(' '));
                v.erase(v.find_last_not_of(' ') + 1);
                std::string ts = parts[0];
                ts.erase(0, ts.find_first_not_of(' '));
                // The order of these tests matters: time is filled by parseNumber and may be
                // compared only after that has succeeded.
                if (parts.size() != 2 || !parseNumber(ts.substr(0, ts.find_last_not_of(' ') + 1), time) || time < last) {
                    cr.error("keys: '" + grp + "' is not 'time,value' in time order");
                    continue;
                }
                last = time;
                if (c.kind == "show") {
                    // The words 0,hat 0.5,none become [0, "hat"] and [0.5, null]; null stands for
                    // showing no picture.
                    t.keys.push_back(v == "none" ? Json{time, nullptr} : Json{time, v});
                } else {
                    Rgba col;
                    if (!parseColor(v, col)) cr.error("keys: '" + v + "' is not a colour");
                    // The colour is nested, so a key has the form [time, [r, g, b, a]] with
                    // channels from 0 to 255.
                    t.keys.push_back({time, colorJson(col)});
                }
            }
        } else {
            cr.error("an animation holds rotate, move, scale, show, color or motion lines, not '" + c.kind + "'");
            continue;
        }
        a.timelines.push_back(std::move(t));
    }
    // Read after the children, so a written duration wins over one set by a motion.
    if (e.has("duration")) a.duration = r.num("duration");
    return true;
}

}  // namespace

// Works in three stages: read the children into a SkeletonDef, check the references between them,
// then pack the pictures and build the atlas and JSON. Errors in the first two stages are
// collected, and the last stage runs only if this entry added none.
bool generateSkeleton(Generator& g, const Entry& e) {
    Diag& diag = g.diag();
    Reader r(e, diag);
    r.allow({});
    std::string name = e.name();
    if (name.empty() || name.find('.') != std::string::npos) {
        r.error("skeleton needs a bare name (the files become NAME.json, NAME.atlas, NAME.png)");
        return false;
    }
    int before = diag.errorCount();
    SkeletonDef s;
    // The root comes first so that it can be the default parent. A source bone called root is
    // therefore reported as defined twice.
    s.bones.push_back({"root", "", 0, 0, 0, 1, 1, 0});
    std::map<std::string, Canvas> earlier;
    for (const Entry& c : e.children) {
        Reader cr(c, diag);
        if (c.kind == "bone") {
            cr.allow({"parent", "at", "angle", "scale", "length"});
            BoneDef b;
            b.name = c.name();
            b.parent = cr.str("parent", "root");
            cr.pair("at", b.x, b.y);
            b.angle = cr.num("angle", 0);
            if (c.has("scale")) cr.pair("scale", b.sx, b.sy);
            b.length = cr.num("length", 0);
            // The bone is not in the list yet, so it cannot name itself as parent. Together with
            // the rule that parents come earlier, this rules out cycles.
            bool parentKnown = std::any_of(s.bones.begin(), s.bones.end(), [&](const BoneDef& o) { return o.name == b.parent; });
            if (!parentKnown) cr.error("bone " + b.name + ": parent " + b.parent + " is not an earlier bone");
            if (std::any_of(s.bones.begin(), s.bones.end(), [&](const BoneDef& o) { return o.name == b.name; }))
                cr.error("bone " + b.name + " is defined twice");
            s.bones.push_back(b);
        } else if (c.kind == "slot") {
            cr.allow({"bone", "attachment", "color"});
            SlotDef sl;
            sl.name = c.name();
            sl.bone = cr.str("bone", "root");
            // By default a slot shows the part with its own name, and a part without slot= dresses
            // the slot with its own name, so a matching pair needs neither attribute.
            sl.attachment = cr.str("attachment", sl.name);
            if (c.has("color")) {
                sl.hasColor = parseColor(cr.str("color"), sl.color);
                if (!sl.hasColor) cr.error("color=" + cr.str("color") + " is not a colour");
            }
            s.slots.push_back(sl);
        } else if (c.kind == "part") {
            cr.allow({"slot", "skin", "size", "at", "angle", "region"});
            PartDef p;
            p.name = c.name();
            p.slots = c.has("slot") ? cr.list("slot") : std::vector<std::string>{p.name};
            p.skin = cr.str("skin", "default");
            // The skin goes into the region name so that the same part in two skins gets two
            // pictures: hat in the skin winter becomes winter_hat, in the default skin just hat.
            p.region = cr.str("region", p.skin == "default" ? p.name : p.skin + "_" + p.name);
            cr.pair("at", p.x, p.y);
            p.angle = cr.num("angle", 0);
            // A part is drawn like an image entry: "image NAME WxH" + commands.
            Entry img = c;
            // The copy keeps the part's drawing commands and its place in the source for error
            // messages. Its attributes are dropped because they describe the part, not an image.
            img.kind = "image";
            img.attrs.clear();
            img.words = {p.region, cr.str("size")};
            if (!drawImageEntry(img, g.characters(), earlier, p.picture, diag)) continue;
            // The picture must be copied here, before the next line moves the part away. Later
            // parts can refer to it by region name.
            earlier[p.region] = p.picture;
            s.parts.push_back(std::move(p));
        } else if (c.kind == "figure") {
            cr.allow({"height", "at", "expr"});
            auto it = g.characters().find(c.name());
            if (it == g.characters().end()) {
                cr.error("figure needs a character of characters.lc (got '" + c.name() + "')");
                continue;
            }
            // A second figure would repeat the fixed bone and slot names of the rig.
            if (s.hasFigure) {
                cr.error("one figure per skeleton");
                continue;
            }
            double fx = 0, fy = 0;
            cr.pair("at", fx, fy);
            Expression ex = Expression::Smile;
            if (c.has("expr") && !parseExpression(cr.str("expr"), ex)) cr.error("bad expr=" + cr.str("expr"));
            addFigure(s, it->second, cr.num("height", 400), fx, fy, ex);
        } else if (c.kind == "animation") {
            AnimDef a;
            if (readAnimation(c, s, diag, a)) s.anims.push_back(std::move(a));
        } else {
            cr.error("a skeleton holds bone, slot, part, figure and animation lines, not '" + c.kind + "'");
        }
    }

    // Cross-checks: every reference names something that exists.
    std::set<std::string> bones, slots, regions;
    // These checks wait until all children are read, so a slot may name a bone, and a part a slot,
    // that comes later in the source.
    for (auto& b : s.bones) bones.insert(b.name);
    for (auto& sl : s.slots) {
        if (!bones.count(sl.bone)) diag.error(e.file, e.line, "slot " + sl.name + ": no bone " + sl.bone);
        if (!slots.insert(sl.name).second) diag.error(e.file, e.line, "slot " + sl.name + " is defined twice");
    }
    for (auto& p : s.parts) {
        for (const auto& sl : p.slots)
            if (!slots.count(sl)) diag.error(e.file, e.line, "part " + p.name + ": no slot " + sl);
        // The atlas finds a picture by its region name, so two pictures cannot share one.
        if (!regions.insert(p.region).second) diag.error(e.file, e.line, "region " + p.region + " is made twice");
    }
    for (auto& sl : s.slots) {
        // The name alone is not enough: the part must also list this slot. The skin does not
        // matter here, so a part of any skin will do.
        bool found = std::any_of(s.parts.begin(), s.parts.end(),
                                 [&](const PartDef& p) {
                                     return p.name == sl.attachment &&
                                            std::find(p.slots.begin(), p.slots.end(), sl.name) != p.slots.end();
                                 });
        if (!found) diag.error(e.file, e.line, "slot " + sl.name + " shows '" + sl.attachment + "', which no part provides");
    }
    for (auto& a : s.anims)
        for (auto& t : a.timelines) {
            // Slot and bone names are separate sets, so a bone and a slot may share a name; the
            // timeline's kind decides which set is searched.
            if (t.isSlot ? !slots.count(t.target) : !bones.count(t.target))
                diag.error(e.file, e.line, "animation " + a.name + ": no " + (t.isSlot ? "slot " : "bone ") + t.target);
        }
    if (s.parts.empty()) diag.error(e.file, e.line, "skeleton " + name + " has no parts");
    if (diag.errorCount() != before) return false;

    // Atlas page.
    std::vector<const Canvas*> pictures;
    // The parts list no longer grows from here on, so pointers into it stay valid.
    for (auto& p : s.parts) pictures.push_back(&p.picture);
    PackedPage packed = packPictures(pictures);
    const Canvas& page = packed.page;
    std::string atlas = "lumora-atlas 1\n# made by lumora-contentgen from " + e.file + "\npage " + name + ".png\n";
    // The packer keeps the input order, so index i means the same part in both lists. A 64x32
    // picture called hat at the page's corner gives "region hat 1 1 64 32".
    for (size_t i = 0; i < s.parts.size(); ++i) {
        const Canvas& c = s.parts[i].picture;
        atlas += "region " + s.parts[i].region + " " + std::to_string(packed.at[i].first) + " " +
                 std::to_string(packed.at[i].second) + " " + std::to_string(c.width()) + " " + std::to_string(c.height()) + "\n";
    }

    Json doc = Json::object();
    doc["format"] = "lumora-skeleton";
    doc["version"] = 1;
    Json jb = Json::array();
    for (auto& b : s.bones) {
        // The JSON library reads a list of name and value pairs as an object. Fields at their
        // default are left out below, so a plain bone has just a name and a parent; for scale the
        // default is 1, not 0.
        Json o = {{"name", b.name}};
        if (!b.parent.empty()) o["parent"] = b.parent;
        if (b.length) o["length"] = b.length;
        if (b.x) o["x"] = b.x;
        if (b.y) o["y"] = b.y;
        if (b.angle) o["rotation"] = b.angle;
        if (b.sx != 1) o["scaleX"] = b.sx;
        if (b.sy != 1) o["scaleY"] = b.sy;
        jb.push_back(o);
    }
    doc["bones"] = jb;
    Json js = Json::array();
    for (auto& sl : s.slots) {
        Json o = {{"name", sl.name}, {"bone", sl.bone}, {"attachment", sl.attachment}};
        if (sl.hasColor) o["color"] = colorJson(sl.color);
        js.push_back(o);
    }
    doc["slots"] = js;
    // Skins are listed in the order in which the parts first use them, which keeps the output the
    // same from run to run.
    std::vector<std::string> skinOrder;
    for (auto& p : s.parts)
        if (std::find(skinOrder.begin(), skinOrder.end(), p.skin) == skinOrder.end()) skinOrder.push_back(p.skin);
    Json jskins = Json::array();
    for (auto& sk : skinOrder) {
        Json atts = Json::array();
        for (auto& p : s.parts) {
            if (p.skin != sk) continue;
            // A part that dresses two slots gives two attachments with the same region, so its
            // picture is on the page once.
            for (const auto& sl : p.slots) {
                Json o = {{"slot", sl}, {"name", p.name}, {"region", p.region}, {"x", p.x}, {"y", p.y}};
                if (p.angle) o["rotation"] = p.angle;
                o["width"] = p.picture.width();
                o["height"] = p.picture.height();
                atts.push_back(o);
            }
        }
        jskins.push_back({{"name", sk}, {"attachments", atts}});
    }
    doc["skins"] = jskins;
    Json janims = Json::array();
    for (auto& a : s.anims) {
        Json tls = Json::array();
        for (auto& t : a.timelines) {
            Json o = Json::object();
            o[t.isSlot ? "slot" : "bone"] = t.target;
            o["type"] = t.type;
            o["keys"] = t.keys;
            tls.push_back(o);
        }
        Json o = {{"name", a.name}};
        // Zero counts as a given duration; only the negative default is left out.
        if (a.duration >= 0) o["duration"] = a.duration;
        o["timelines"] = tls;
        janims.push_back(o);
    }
    doc["animations"] = janims;

    // Done once on the finished document, so it reaches positions, sizes and keys alike, at any
    // depth.
    roundReals(doc);
    std::string json = doc.dump(1) + "\n";
    // The first failure stops the chain, so the files after it are not queued.
    return g.writePicture(name + ".png", page, e) && g.writeOutput(name + ".atlas", atlas.data(), atlas.size(), e) &&
           g.writeOutput(name + ".json", json.data(), json.size(), e);
}

}  // namespace cg
