/*
 * Turns each primitive into a signed distance function in the pen's local frame and passes it,
 * with its local bounds, to one shared routine. That routine maps the bounds to a canvas box, then
 * maps pixels back to local space to ask how far they lie from the edge. Polylines are made of
 * capsules, and arcs become polylines. The frame is fixed when the pen is made, so a nested part
 * needs a new pen on a child frame.
 */
#include "pen.h"

#include <algorithm>
#include <cmath>

namespace cg {

// Mirrors, turns, scales and then shifts; toLocal undoes these in reverse order, so the two must
// change together. With rot = 90 the local point (0, 1) lands at (1, 0) from the origin: up
// becomes right.
void Xform::toCanvas(double lx, double ly, double& cx, double& cy) const {
    if (flipX) lx = -lx;
    double a = -rot * M_PI / 180.0;  // clockwise in a y-up frame
    double x = (lx * std::cos(a) - ly * std::sin(a)) * scale;
    double y = (lx * std::sin(a) + ly * std::cos(a)) * scale;
    cx = ox + x;
    cy = oy + y;
}

// Divides by scale, so scale must not be zero.
void Xform::toLocal(double cx, double cy, double& lx, double& ly) const {
    double x = (cx - ox) / scale, y = (cy - oy) / scale;
    double a = rot * M_PI / 180.0;
    lx = x * std::cos(a) - y * std::sin(a);
    ly = x * std::sin(a) + y * std::cos(a);
    if (flipX) lx = -lx;
}

Xform Xform::child(double x, double y, double rotDeg) const {
    Xform c = *this;
    toCanvas(x, y, c.ox, c.oy);
    // A mirrored frame reverses the sense of turning, so the child's angle changes sign. Scale and
    // flip are inherited through the copy.
    c.rot = rot + (flipX ? -rotDeg : rotDeg);
    return c;
}

void Pen::shape(double lx0, double ly0, double lx1, double ly1, const std::function<double(double, double)>& sdfLocal,
                const Style& s) {
    double pad = s.strokeWidth;
    double xs[4], ys[4];
    // In a turned frame any corner can be the outermost one, so all four are mapped before taking
    // the extremes.
    x_.toCanvas(lx0 - pad, ly0 - pad, xs[0], ys[0]);
    x_.toCanvas(lx1 + pad, ly0 - pad, xs[1], ys[1]);
    x_.toCanvas(lx0 - pad, ly1 + pad, xs[2], ys[2]);
    x_.toCanvas(lx1 + pad, ly1 + pad, xs[3], ys[3]);
    Box b{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
          *std::max_element(ys, ys + 4)};
    const Xform x = x_;
    // Paint coordinates are local, so a gradient turns with the shape.
    Style st = s;
    Paint localPaint = s.fill;
    auto sdf = [&](double cx, double cy) {
        double lx, ly;
        x.toLocal(cx, cy, lx, ly);
        // Local distance times scale gives canvas pixels, the unit in which the edge is softened.
        return sdfLocal(lx, ly) * x.scale;
    };
    if (!s.fill.gradient) {
        c_.fillSdf(b, sdf, s.hasFill ? &st.fill : nullptr, &st.stroke, s.strokeWidth * x.scale);
        return;
    }
    // Gradient: evaluate the paint per pixel in local space.
    int x0 = std::max(0, static_cast<int>(std::floor(b.x0 - 2))), y0 = std::max(0, static_cast<int>(std::floor(b.y0 - 2)));
    int x1 = std::min(c_.width() - 1, static_cast<int>(std::ceil(b.x1 + 2)));
    int y1 = std::min(c_.height() - 1, static_cast<int>(std::ceil(b.y1 + 2)));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            double cx = px + 0.5, cy = py + 0.5, lx, ly;
            x.toLocal(cx, cy, lx, ly);
            double d = sdfLocal(lx, ly) * x.scale;
            if (s.hasFill) {
                // Coverage falls from 1 to 0 across one pixel: d = -0.5 gives 1, d = 0 gives 0.5
                // and d = 0.5 gives 0.
                double cov = std::clamp(0.5 - d, 0.0, 1.0);
                if (cov > 0) c_.blend(px, py, localPaint.at(lx, ly), static_cast<float>(cov));
            }
            if (s.strokeWidth > 0 && s.stroke.a > 0) {
                // The stroke is centred on the edge, half inside and half outside. With a 4 pixel
                // stroke, coverage is 0.5 at a distance of 2.
                double cov = std::clamp(0.5 - (std::fabs(d) - s.strokeWidth * x.scale * 0.5), 0.0, 1.0);
                if (cov > 0) c_.blend(px, py, s.stroke, static_cast<float>(cov));
            }
        }
}

void Pen::rect(double cx, double cy, double w, double h, double radius, const Style& s, double rotDeg) {
    // A turned box needs the square around it; an upright one only itself.
    double rx = rotDeg ? std::hypot(w, h) / 2 : w / 2, ry = rotDeg ? rx : h / 2;
    shape(cx - rx, cy - ry, cx + rx, cy + ry,
          [=](double x, double y) { return sdRoundRect(x, y, cx, cy, w / 2, h / 2, radius, rotDeg); }, s);
}

void Pen::ellipse(double cx, double cy, double rx, double ry, const Style& s, double rotDeg) {
    // A turned ellipse stays inside the circle of its larger radius, whatever the angle.
    double bx = rotDeg ? std::max(rx, ry) : rx, by = rotDeg ? bx : ry;
    shape(cx - bx, cy - by, cx + bx, cy + by, [=](double x, double y) { return sdEllipse(x, y, cx, cy, rx, ry, rotDeg); }, s);
}

void Pen::capsule(double ax, double ay, double bx, double by, double radius, const Style& s) {
    shape(std::min(ax, bx) - radius, std::min(ay, by) - radius, std::max(ax, bx) + radius, std::max(ay, by) + radius,
          [=](double x, double y) { return sdCapsule(x, y, ax, ay, bx, by, radius); }, s);
}

void Pen::polygon(const std::vector<double>& xy, const Style& s) {
    // Six numbers are three points; fewer enclose no area and draw nothing.
    if (xy.size() < 6) return;
    double x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        x0 = std::min(x0, xy[i]), x1 = std::max(x1, xy[i]);
        y0 = std::min(y0, xy[i + 1]), y1 = std::max(y1, xy[i + 1]);
    }
    shape(x0, y0, x1, y1, [&xy](double x, double y) { return sdPolygon(x, y, xy); }, s);
}

void Pen::polyline(const std::vector<double>& xy, double width, const Rgba& c) {
    if (xy.size() < 4) return;
    double x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        x0 = std::min(x0, xy[i]), x1 = std::max(x1, xy[i]);
        y0 = std::min(y0, xy[i + 1]), y1 = std::max(y1, xy[i + 1]);
    }
    double r = width / 2;
    shape(x0 - r, y0 - r, x1 + r, y1 + r,
          [&xy, r](double x, double y) {
              // Taking the smallest distance joins the segments into one shape, so a
              // half-transparent line is not blended twice where they overlap at a joint.
              double d = 1e18;
              for (size_t i = 0; i + 3 < xy.size(); i += 2)
                  d = std::min(d, sdCapsule(x, y, xy[i], xy[i + 1], xy[i + 2], xy[i + 3], r));
              return d;
          },
          Style::solid(c));
}

void Pen::arc(double cx, double cy, double r, double fromDeg, double toDeg, double width, const Rgba& c) {
    std::vector<double> pts;
    // About one segment for every 6 degrees, at least 4: a 90 degree arc gets 15 segments and 16
    // points.
    int n = std::max(4, static_cast<int>(std::fabs(toDeg - fromDeg) / 6));
    for (int i = 0; i <= n; ++i) {
        double a = (fromDeg + (toDeg - fromDeg) * i / n) * M_PI / 180.0;
        pts.push_back(cx + r * std::cos(a));
        pts.push_back(cy + r * std::sin(a));
    }
    polyline(pts, width, c);
}

}  // namespace cg
