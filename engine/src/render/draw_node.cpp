/*
 * Records filled polygons and paints them on every draw. Lines, frames, rings and circles are all
 * turned into a single closed outline and stored through addShape, so the renderer needs only
 * fillPolygon. Points stay in the node's own space until draw maps them to the target, in the
 * order in which they were added, so later shapes cover earlier ones.
 */
#include "engine/render/draw_node.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

int segmentsFor(float radius, int requested) {
    // A request of 3 or more is honoured up to 1024. Otherwise the count follows the radius: 40
    // gives 30, while 10 would give 7 and is raised to 16.
    if (requested >= 3) return std::min(requested, 1024);
    return std::clamp(int(radius * 0.75f), 16, 128);
}

void appendArc(std::vector<Vec2>& out, Vec2 center, float radius, float fromRadians, float toRadians, int steps) {
    // Both ends are included, so this adds steps + 1 points. An end angle below the start angle
    // walks the arc backwards.
    for (int i = 0; i <= steps; ++i) {
        float a = fromRadians + (toRadians - fromRadians) * float(i) / float(steps);
        out.push_back(Vec2(center.x + radius * std::cos(a), center.y + radius * std::sin(a)));
    }
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new DrawNode();
    node->init();
    node->autorelease();
    return node;
}

void DrawNode::addShape(std::vector<Vec2> points, const Color4F& color) {
    // Shapes that could not show are dropped here, so a polygon with a transparent fill can still
    // get its border.
    if (points.size() < 3 || color.a <= 0) return;
    shapes_.push_back({std::move(points), color});
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                           const Color4F& border) {
    ENG_FAIL_IF(!points || count < 3, , "a polygon needs at least three points (got %d)", count);
    addShape(std::vector<Vec2>(points, points + count), fill);
    // Each side is a separate round-ended segment, and the modulo closes the outline from the last
    // point to the first. drawSegment takes a radius, hence half the width.
    if (borderWidth > 0)
        for (int i = 0; i < count; ++i) drawSegment(points[i], points[(i + 1) % count], borderWidth * 0.5f, border);
}

void DrawNode::drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color) {
    addShape({a, b, c}, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    addShape({origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)}, color);
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color, float lineWidth) {
    // Sorting the coordinates lets the caller pass the two opposite corners in either order.
    const float x0 = std::min(origin.x, destination.x), x1 = std::max(origin.x, destination.x);
    const float y0 = std::min(origin.y, destination.y), y1 = std::max(origin.y, destination.y);
    // The line grows inwards, so it is capped at half the shorter side: a 10 x 4 rectangle with
    // line width 3 gets 2, which just closes the hole.
    const float w = std::min({lineWidth, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
    if (w <= 0) return;
    // One contour around the frame and back around the hole: the seam has no
    // area, so nothing is blended twice.
    addShape({Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1), Vec2(x0, y0), Vec2(x0 + w, y0 + w),
              Vec2(x0 + w, y1 - w), Vec2(x1 - w, y1 - w), Vec2(x1 - w, y0 + w), Vec2(x0 + w, y0 + w)},
             color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, const Color4F& color, int segments) {
    if (radius <= 0) return;
    const int n = segmentsFor(radius, segments);
    std::vector<Vec2> points;
    points.reserve(size_t(n) + 1);
    appendArc(points, center, radius, 0, 2 * kPi, n);
    points.pop_back();  // the arc ends where it began
    addShape(std::move(points), color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, const Color4F& color, float lineWidth, int segments) {
    if (radius <= 0 || lineWidth <= 0) return;
    const float inner = std::max(radius - lineWidth, 0.0f);
    const int n = segmentsFor(radius, segments);
    std::vector<Vec2> points;
    points.reserve(size_t(n) * 2 + 2);
    appendArc(points, center, radius, 0, 2 * kPi, n);
    // The inner arc runs the opposite way to cut the hole, joined by a seam as in drawRect. When
    // the line is as wide as the radius there is no hole, and the outer arc alone gives a full
    // disc.
    if (inner > 0) appendArc(points, center, inner, 2 * kPi, 0, n);
    addShape(std::move(points), color);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (radius <= 0) return;
    const float angle = (from == to) ? 0 : std::atan2(to.y - from.y, to.x - from.x);
    const int half = std::max(segmentsFor(radius, 0) / 2, 8);
    std::vector<Vec2> points;
    points.reserve(size_t(half) * 2 + 2);
    // Two half circles make the outline, and the jumps between them form the straight sides. From
    // (0,0) to (10,0) with radius 2, the first arc goes from (10,-2) round to (10,2) and the
    // second from (0,2) round to (0,-2). Equal end points give a round dot.
    appendArc(points, to, radius, angle - kPi / 2, angle + kPi / 2, half);
    appendArc(points, from, radius, angle + kPi / 2, angle + 3 * kPi / 2, half);
    addShape(std::move(points), color);
}

void DrawNode::draw(Renderer& renderer, const Affine& transform) {
    const float opacity = getDisplayedOpacity() / 255.0f;
    if (opacity <= 0) return;
    for (const Shape& shape : shapes_) {
        // The buffer is kept between shapes and draws to save allocations; the stored points stay
        // untouched.
        scratch_.resize(shape.points.size());
        for (size_t i = 0; i < shape.points.size(); ++i) scratch_[i] = transform.apply(shape.points[i]);
        Color4F color = shape.color;
        // Opacity is applied to a copy, so fading does not build up from one draw to the next.
        color.a *= opacity;
        renderer.fillPolygon(scratch_.data(), int(scratch_.size()), color);
    }
}

}  // namespace eng
