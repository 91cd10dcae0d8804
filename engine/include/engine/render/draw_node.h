// A node that draws solid shapes given in its own space: polygons,
// rectangles, circles, segments and dots. Shapes stay until clear(). Colours
// are straight alpha; the node's displayed opacity scales their alpha (its
// colour does not tint them). Used for fills and as clipping stencils.
#pragma once

#include <vector>

#include "engine/core/color.h"
#include "engine/scene/node.h"

namespace eng {

class DrawNode : public Node {
public:
    // Autoreleased.
    static DrawNode* create();

    // A filled polygon (any shape, non-zero winding) with an optional border
    // of `borderWidth` points centred on its edges.
    void drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth = 0,
                     const Color4F& border = Color4F(0, 0, 0, 0));
    void drawSolidPoly(const Vec2* points, int count, const Color4F& color) { drawPolygon(points, count, color); }
    void drawTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Color4F& color);
    // The axis-aligned rectangle between two corners.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Its outline, `lineWidth` points wide, inside the rectangle.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color, float lineWidth = 1);
    // `segments` 0 picks a count that looks round at the radius.
    void drawSolidCircle(const Vec2& center, float radius, const Color4F& color, int segments = 0);
    // A ring `lineWidth` wide inside the radius.
    void drawCircle(const Vec2& center, float radius, const Color4F& color, float lineWidth = 1, int segments = 0);
    // A segment with round ends, `radius` points either side of the line.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color) { drawSegment(from, to, 0.5f, color); }
    void drawDot(const Vec2& center, float radius, const Color4F& color) { drawSolidCircle(center, radius, color); }

    void clear() { shapes_.clear(); }
    size_t getShapeCount() const { return shapes_.size(); }

    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    DrawNode() = default;

    struct Shape {
        std::vector<Vec2> points;  // one contour in node space
        Color4F color;
    };
    void addShape(std::vector<Vec2> points, const Color4F& color);

    std::vector<Shape> shapes_;
    std::vector<Vec2> scratch_;  // transformed points, reused every draw
};

}  // namespace eng
