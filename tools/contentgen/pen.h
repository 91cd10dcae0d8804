// Drawing primitives in a local frame (translated, rotated, scaled) on a
// canvas. Figures draw each body part in its own frame, so the same code
// makes a flat picture (parts posed on one canvas) and the separate
// pictures of a skeleton's parts.
#pragma once

#include <vector>

#include "canvas.h"

namespace cg {

struct Xform {
    double ox = 0, oy = 0;  // where the local origin lands on the canvas
    double rot = 0;         // degrees, clockwise
    double scale = 1;
    bool flipX = false;

    void toCanvas(double lx, double ly, double& cx, double& cy) const;
    void toLocal(double cx, double cy, double& lx, double& ly) const;
    // The frame of a child placed at (x, y) turned by rot inside this one.
    Xform child(double x, double y, double rotDeg) const;
};

struct Style {
    Paint fill;
    bool hasFill = true;
    Rgba stroke{0, 0, 0, 0};
    double strokeWidth = 0;  // local units

    static Style solid(const Rgba& c) {
        Style s;
        s.fill.a = c;
        return s;
    }
    static Style outlined(const Rgba& c, const Rgba& line, double w) {
        Style s = solid(c);
        s.stroke = line;
        s.strokeWidth = w;
        return s;
    }
};

class Pen {
public:
    Pen(Canvas& c, const Xform& x = {}) : c_(c), x_(x) {}

    const Xform& frame() const { return x_; }
    Canvas& canvas() { return c_; }

    void rect(double cx, double cy, double w, double h, double radius, const Style& s, double rotDeg = 0);
    void ellipse(double cx, double cy, double rx, double ry, const Style& s, double rotDeg = 0);
    void capsule(double ax, double ay, double bx, double by, double radius, const Style& s);
    void polygon(const std::vector<double>& xy, const Style& s);
    // A thick open line through the points, round joints.
    void polyline(const std::vector<double>& xy, double width, const Rgba& c);
    // An arc of a circle drawn as a thick line (degrees, 0 = +x, counter-clockwise).
    void arc(double cx, double cy, double r, double fromDeg, double toDeg, double width, const Rgba& c);

private:
    void shape(double lx0, double ly0, double lx1, double ly1, const std::function<double(double, double)>& sdfLocal,
               const Style& s);

    Canvas& c_;
    Xform x_;
};

}  // namespace cg
