/*
 * Rasterises shapes into an 8-bit RGBA buffer and moves that buffer to and from PNG files through
 * libpng. A shape arrives as a signed distance function: fillSdf evaluates it at pixel centres,
 * turns the distance into edge coverage, takes the colour from Paint::at and hands both to blend,
 * which does the compositing. paste resamples another canvas and ends in blend too. Callers count
 * y upward while rows are stored top first, so code that addresses a pixel by y flips it with
 * height - 1 - y; the PNG functions use the stored order directly.
 */
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace cg {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

float clamp01(double v) { return static_cast<float>(v < 0 ? 0 : (v > 1 ? 1 : v)); }

}  // namespace

bool parseColor(const std::string& s, Rgba& out) {
    static const std::map<std::string, Rgba> kNames = {
        {"none", {0, 0, 0, 0}},     {"transparent", {0, 0, 0, 0}}, {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},    {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"red", {0.9f, 0.2f, 0.2f, 1}},
        {"green", {0.3f, 0.7f, 0.3f, 1}}, {"blue", {0.25f, 0.45f, 0.9f, 1}}, {"yellow", {1, 0.85f, 0.2f, 1}},
    };
    // Names match exactly, including case, and are tried before the '#' forms. On failure out is
    // left untouched, so a caller can preset a default.
    auto it = kNames.find(s);
    if (it != kNames.end()) {
        out = it->second;
        return true;
    }
    if (s.size() < 2 || s[0] != '#') return false;
    std::string h = s.substr(1);
    // Doubles each digit, so "#abc" reads as "#aabbcc". The braces copy the characters before h is
    // overwritten.
    if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
    if (h.size() != 6 && h.size() != 8) return false;
    // The fourth value stays 255, fully opaque, when only six digits are given.
    int v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < h.size() / 2; ++i) {
        int hi = hexDigit(h[i * 2]), lo = hexDigit(h[i * 2 + 1]);
        if (hi < 0 || lo < 0) return false;
        v[i] = hi * 16 + lo;
    }
    out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}

// Interpolates straight, not premultiplied, channels. t is not clamped here; Paint::at clamps it
// beforehand.
Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Up to 1, f scales the channels toward black; above 1, the excess is the share of the way to
// white. With f = 1.5 a channel of 0.2 becomes 0.2 + 0.8 * 0.5 = 0.6, and from f = 2 on the result
// is white. Alpha is kept.
Rgba shade(const Rgba& c, float f) {
    if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
    float t = std::min(1.f, f - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Rgba Paint::at(double x, double y) const {
    if (!gradient) return a;
    double dx = x1 - x0, dy = y1 - y0;
    double len2 = dx * dx + dy * dy;
    // Projects the point onto the gradient axis: for an axis from x = 0 to 10, x = 2.5 gives t =
    // 0.25. Points beyond either end take that end's colour, and an axis of zero length gives
    // colour a everywhere.
    double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
    return mix(a, b, clamp01(t));
}

// Negative sizes become 0. Pixels start fully transparent, and the cast to size_t keeps the
// product from overflowing int.
Canvas::Canvas(int w, int h) : w_(std::max(0, w)), h_(std::max(0, h)), px_(static_cast<size_t>(w_) * h_ * 4, 0) {}

void Canvas::clear(const Rgba& c) {
    uint8_t v[4] = {static_cast<uint8_t>(std::lround(c.r * 255)), static_cast<uint8_t>(std::lround(c.g * 255)),
                    static_cast<uint8_t>(std::lround(c.b * 255)), static_cast<uint8_t>(std::lround(c.a * 255))};
    for (size_t i = 0; i < px_.size(); i += 4) std::memcpy(&px_[i], v, 4);
}

// Source-over compositing on straight alpha. Positions off the canvas are ignored, so callers need
// not clip.
void Canvas::blend(int x, int yUp, const Rgba& c, float coverage) {
    if (x < 0 || yUp < 0 || x >= w_ || yUp >= h_ || coverage <= 0) return;
    uint8_t* p = &px_[(static_cast<size_t>(h_ - 1 - yUp) * w_ + x) * 4];
    float sa = c.a * std::min(coverage, 1.f);
    if (sa <= 0) return;
    if (sa >= 1) {
        p[0] = static_cast<uint8_t>(c.r * 255 + 0.5f);
        p[1] = static_cast<uint8_t>(c.g * 255 + 0.5f);
        p[2] = static_cast<uint8_t>(c.b * 255 + 0.5f);
        p[3] = 255;
        return;
    }
    float da = p[3] / 255.f;
    float oa = sa + da * (1 - sa);
    auto ch = [&](float s, uint8_t d) {
        float dv = d / 255.f;
        // Dividing by the combined alpha brings the colour back to straight form; oa cannot be 0
        // because sa is above 0 here. Half-covered red on a transparent pixel stays full red, with
        // alpha 128.
        float o = (s * sa + dv * da * (1 - sa)) / oa;
        return static_cast<uint8_t>(std::lround(std::clamp(o, 0.f, 1.f) * 255));
    };
    p[0] = ch(c.r, p[0]);
    p[1] = ch(c.g, p[1]);
    p[2] = ch(c.b, p[2]);
    p[3] = static_cast<uint8_t>(std::lround(std::clamp(oa, 0.f, 1.f) * 255));
}

// The distance must be in pixels, because coverage falls from 1 to 0 across a one-pixel band
// centred on the edge. The stroke is drawn after the fill and so lies over it.
void Canvas::fillSdf(const Box& bounds, const std::function<double(double, double)>& sdf, const Paint* fill,
                     const Rgba* stroke, double strokeWidth) {
    double pad = 1.5 + std::max(0.0, strokeWidth);
    // Shapes far off (or not on) the canvas must not overflow the int casts.
    auto pixel = [](double v, int last) {
        // The limits lie just outside the canvas, so a shape wholly off one side yields an empty
        // loop: on a canvas 100 wide, a left edge at 1e12 becomes 101, past the last column 99. A
        // NaN upper bound becomes -1 and also draws nothing.
        return std::isnan(v) ? -1 : static_cast<int>(std::clamp(v, -1.0, static_cast<double>(last) + 1));
    };
    int x0 = std::max(0, pixel(std::floor(bounds.x0 - pad), w_));
    int y0 = std::max(0, pixel(std::floor(bounds.y0 - pad), h_));
    int x1 = std::min(w_ - 1, pixel(std::ceil(bounds.x1 + pad), w_));
    int y1 = std::min(h_ - 1, pixel(std::ceil(bounds.y1 + pad), h_));
    bool doStroke = stroke && strokeWidth > 0 && stroke->a > 0;
    // A gradient counts as visible if either end has some alpha.
    bool doFill = fill && (fill->a.a > 0 || (fill->gradient && fill->b.a > 0));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double cx = x + 0.5, cy = y + 0.5;
            double d = sdf(cx, cy);
            if (doFill) {
                // A pixel centre exactly on the edge gets 0.5, one half a pixel inside gets 1, and
                // one half a pixel outside gets 0.
                float cov = clamp01(0.5 - d);
                if (cov > 0) blend(x, y, fill->at(cx, cy), cov);
            }
            if (doStroke) {
                // The stroke is centred on the edge. A width of 4 is solid up to 1.5 pixels on
                // either side and fades out at 2.5.
                float cov = clamp01(0.5 - (std::fabs(d) - strokeWidth * 0.5));
                if (cov > 0) blend(x, y, *stroke, cov);
            }
        }
    }
}

void Canvas::paste(const Canvas& src, double x, double y, double scale, float opacity, bool flipX) {
    if (src.empty() || scale <= 0) return;
    double dw = src.width() * scale, dh = src.height() * scale;
    int x0 = std::max(0, static_cast<int>(std::floor(x))), y0 = std::max(0, static_cast<int>(std::floor(y)));
    int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(x + dw))), y1 = std::min(h_ - 1, static_cast<int>(std::ceil(y + dh)));
    // Coordinates outside the source repeat its border pixel, which the bilinear neighbours at the
    // edges rely on.
    auto sample = [&](int sx, int syUp, float out[4]) {
        sx = std::clamp(sx, 0, src.width() - 1);
        syUp = std::clamp(syUp, 0, src.height() - 1);
        const uint8_t* p = &src.px_[(static_cast<size_t>(src.height() - 1 - syUp) * src.width() + sx) * 4];
        float a = p[3] / 255.f;
        out[0] = p[0] / 255.f * a;  // premultiplied for filtering
        out[1] = p[1] / 255.f * a;
        out[2] = p[2] / 255.f * a;
        out[3] = a;
    };
    for (int py = y0; py <= y1; ++py) {
        for (int pxl = x0; pxl <= x1; ++pxl) {
            // Maps the centre of the target pixel back into the source, where whole numbers are
            // pixel centres. At scale 2 and x = 0, target columns 0 and 1 map to -0.25 and 0.25.
            double u = (pxl + 0.5 - x) / scale - 0.5, v = (py + 0.5 - y) / scale - 0.5;
            if (flipX) u = src.width() - 1 - u;
            if (u < -0.5 || v < -0.5 || u > src.width() - 0.5 || v > src.height() - 0.5) continue;
            float acc[4] = {0, 0, 0, 0};
            if (scale == 1.0) {
                sample(static_cast<int>(std::lround(u)), static_cast<int>(std::lround(v)), acc);
            } else {
                // floor rather than a plain cast, since u can be slightly negative: -0.25 must
                // give iu = -1 and fu = 0.75.
                int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
                float fu = static_cast<float>(u - iu), fv = static_cast<float>(v - iv);
                float s[4][4];
                sample(iu, iv, s[0]);
                sample(iu + 1, iv, s[1]);
                sample(iu, iv + 1, s[2]);
                sample(iu + 1, iv + 1, s[3]);
                for (int k = 0; k < 4; ++k)
                    acc[k] = (s[0][k] * (1 - fu) + s[1][k] * fu) * (1 - fv) + (s[2][k] * (1 - fu) + s[3][k] * fu) * fv;
            }
            // Skips transparent samples, which also protects the division below. That division
            // undoes the premultiplying, as blend expects straight alpha.
            if (acc[3] <= 0) continue;
            Rgba c{acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3]};
            blend(pxl, py, c, opacity);
        }
    }
}

Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int yy = 0; yy < h; ++yy) {
        int sy = y + yy;
        // Parts of the region beyond this canvas stay transparent, and the result keeps the
        // requested size.
        if (sy < 0 || sy >= h_) continue;
        for (int xx = 0; xx < w; ++xx) {
            int sx = x + xx;
            if (sx < 0 || sx >= w_) continue;
            std::memcpy(&out.px_[(static_cast<size_t>(h - 1 - yy) * w + xx) * 4],
                        &px_[(static_cast<size_t>(h_ - 1 - sy) * w_ + sx) * 4], 4);
        }
    }
    return out;
}

void Canvas::opaqueBounds(int& x0, int& y0, int& x1, int& y1) const {
    // Starts with an inverted box, so the first visible pixel sets all four sides. x1 and y1 are
    // inclusive, and x1 still at -1 means nothing was found.
    x0 = w_, y0 = h_, x1 = -1, y1 = -1;
    for (int row = 0; row < h_; ++row) {
        for (int x = 0; x < w_; ++x) {
            if (px_[(static_cast<size_t>(row) * w_ + x) * 4 + 3] == 0) continue;
            int yUp = h_ - 1 - row;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, yUp), y1 = std::max(y1, yUp);
        }
    }
    if (x1 < 0) x0 = y0 = x1 = y1 = 0;
}

double sdRoundRect(double px, double py, double cx, double cy, double hw, double hh, double radius, double rotation) {
    double x = px - cx, y = py - cy;
    if (rotation != 0) {
        // Clockwise rotation of the shape = counter-clockwise of the point.
        double a = rotation * M_PI / 180.0;
        double rx = x * std::cos(a) - y * std::sin(a);
        double ry = x * std::sin(a) + y * std::cos(a);
        x = rx, y = ry;
    }
    // Caps the radius at half the shorter side: a 20 x 10 box with radius 9 uses 5.
    radius = std::min(radius, std::min(hw, hh));
    double qx = std::fabs(x) - hw + radius, qy = std::fabs(y) - hh + radius;
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    // The root measures distance outside the box shrunk by the radius, the min term the depth
    // inside it. For hw = 10, hh = 5, radius 0 and an offset of (13, 9), q is (3, 4) and the
    // distance 5; at the centre it is -5.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

double sdEllipse(double px, double py, double cx, double cy, double rx, double ry, double rotation) {
    double x = px - cx, y = py - cy;
    if (rotation != 0) {
        double a = rotation * M_PI / 180.0;
        double tx = x * std::cos(a) - y * std::sin(a);
        double ty = x * std::sin(a) + y * std::cos(a);
        x = tx, y = ty;
    }
    // A degenerate ellipse reports a huge distance, so nothing is drawn, and the divisions below
    // never see a zero radius.
    if (rx <= 0 || ry <= 0) return 1e9;
    double k0 = std::sqrt((x / rx) * (x / rx) + (y / ry) * (y / ry));
    double k1 = std::sqrt((x / (rx * rx)) * (x / (rx * rx)) + (y / (ry * ry)) * (y / (ry * ry)));
    if (k1 == 0) return -std::min(rx, ry);
    // An estimate of the distance, exact for circles: k0 is 1 on the edge, and k1 scales the
    // result to pixels. At the very centre k1 is 0, hence the separate return above.
    return k0 * (k0 - 1.0) / k1;
}

double sdCapsule(double px, double py, double ax, double ay, double bx, double by, double radius) {
    double pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    double len2 = bax * bax + bay * bay;
    // Position of the nearest point along the segment, 0 at a and 1 at b. When both ends coincide
    // the capsule is a circle.
    double h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.0, 1.0) : 0.0;
    double dx = pax - bax * h, dy = pay - bay * h;
    return std::sqrt(dx * dx + dy * dy) - radius;
}

double sdPolygon(double px, double py, const std::vector<double>& xy) {
    size_t n = xy.size() / 2;
    if (n < 3) return 1e9;
    double d = 1e18;
    bool inside = false;
    // j trails i and starts at the last vertex, so the closing edge is included without repeating
    // the first point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = xy[i * 2], yi = xy[i * 2 + 1], xj = xy[j * 2], yj = xy[j * 2 + 1];
        double ex = xj - xi, ey = yj - yi, wx = px - xi, wy = py - yi;
        double len2 = ex * ex + ey * ey;
        double h = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0, 1.0) : 0.0;
        double dx = wx - ex * h, dy = wy - ey * h;
        d = std::min(d, dx * dx + dy * dy);
        // Counts edges crossed by a ray toward +x; an odd count means inside, so doubly overlapped
        // areas count as outside. The strict comparison on yi and yj counts a shared vertex once
        // and skips horizontal edges, which would divide by zero.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return (inside ? -1.0 : 1.0) * std::sqrt(d);
}

bool writePng(const std::string& path, const Canvas& c, std::string& why) {
    // Tested before the file is opened, because "wb" would already have truncated an existing one.
    if (c.empty()) {
        why = "empty picture";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        why = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then returns nonzero and enters
    // the cleanup. It is evaluated only once both structs exist.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        why = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, f);
    // Flat placeholder art compresses well even at a fast level.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, c.width(), c.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < c.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(&c.pixels()[static_cast<size_t>(y) * c.width() * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(f) != 0) {
        why = "cannot finish " + path;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Canvas& out, std::string& why) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        why = "cannot read PNG " + path;
        return false;
    }
    // Makes libpng convert whatever the file holds to 8-bit RGBA, matching the canvas buffer. The
    // row stride of 0 passed below means tightly packed rows, top first.
    img.format = PNG_FORMAT_RGBA;
    Canvas c(static_cast<int>(img.width), static_cast<int>(img.height));
    if (!png_image_finish_read(&img, nullptr, c.pixels().data(), 0, nullptr)) {
        png_image_free(&img);
        why = "damaged PNG " + path;
        return false;
    }
    // out is replaced only after a complete read, so a failure leaves it as it was.
    out = std::move(c);
    return true;
}

}  // namespace cg
