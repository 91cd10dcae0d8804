// An RGBA drawing surface for generated pictures, with anti-aliased shapes.
//
// Coordinates are in pixels with y growing upward and the origin at the
// bottom-left corner, as in the engine, so a source file uses one convention
// for layouts and for the pictures in them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cg {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1, straight alpha
};

// "#rrggbb", "#rrggbbaa", "#rgb" or one of a few names ("white", "none").
bool parseColor(const std::string& s, Rgba& out);
Rgba mix(const Rgba& a, const Rgba& b, float t);
Rgba shade(const Rgba& c, float f);  // f < 1 darker, > 1 lighter

// What fills a shape: one colour, or a linear gradient from `from` (colour
// a) to `to` (colour b) in canvas coordinates.
struct Paint {
    Rgba a;
    Rgba b;
    bool gradient = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Rgba at(double x, double y) const;
};

struct Box {
    double x0, y0, x1, y1;
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h);

    int width() const { return w_; }
    int height() const { return h_; }
    bool empty() const { return w_ <= 0 || h_ <= 0; }

    // Row-major RGBA8, top row first (the PNG order).
    const std::vector<uint8_t>& pixels() const { return px_; }
    std::vector<uint8_t>& pixels() { return px_; }

    void clear(const Rgba& c);
    // Composites `c` over the pixel (x, y up) with coverage 0..1.
    void blend(int x, int yUp, const Rgba& c, float coverage);

    // Fills the shape given by a signed distance function (negative inside,
    // in pixels) over `bounds`; with strokeWidth > 0 also strokes its edge.
    void fillSdf(const Box& bounds, const std::function<double(double, double)>& sdf, const Paint* fill,
                 const Rgba* stroke, double strokeWidth);

    // Draws `src` with its bottom-left corner at (x, y), scaled by `scale`
    // and multiplied by `opacity` (nearest-pixel for scale 1, bilinear else).
    void paste(const Canvas& src, double x, double y, double scale = 1.0, float opacity = 1.0f, bool flipX = false);

    // A w x h copy of the region whose bottom-left corner is (x, y).
    Canvas crop(int x, int y, int w, int h) const;
    // The smallest box holding every pixel with alpha > 0 (empty: all zero).
    void opaqueBounds(int& x0, int& y0, int& x1, int& y1) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> px_;
};

// Signed distance functions (negative inside). Rotation in degrees,
// clockwise, about the shape's centre.
double sdRoundRect(double px, double py, double cx, double cy, double hw, double hh, double radius, double rotation);
double sdEllipse(double px, double py, double cx, double cy, double rx, double ry, double rotation);
double sdCapsule(double px, double py, double ax, double ay, double bx, double by, double radius);
double sdPolygon(double px, double py, const std::vector<double>& xy);  // x0,y0,x1,y1,...

// Writes an 8-bit RGBA PNG. Returns false and sets `why` on failure.
bool writePng(const std::string& path, const Canvas& c, std::string& why);
bool readPng(const std::string& path, Canvas& out, std::string& why);

}  // namespace cg
