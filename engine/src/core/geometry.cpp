/*
 * Rectangle union and the affine operations that need more than one step: inversion and the bounds
 * of a transformed rectangle.
 */
#include "engine/core/geometry.h"

namespace eng {

Rect Rect::unionWith(const Rect& r) const {
    // Empty means both sides are zero or less. A 10 by 0 line still counts and widens the result.
    if (size.width <= 0 && size.height <= 0) return r;
    if (r.size.width <= 0 && r.size.height <= 0) return *this;
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

Affine Affine::inverted() const {
    float det = determinant();
    if (det == 0) return {0, 0, 0, 0, 0, 0};  // degenerate (scale 0): maps everything to the origin
    float inv = 1.0f / det;
    Affine r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // Undoes the translation through the inverted matrix: scale 2 with tx 10 gives (0 - 2 * 10) *
    // 0.25 = -5, so 20 maps back to 5.
    r.tx = (c * ty - d * tx) * inv;
    r.ty = (b * tx - a * ty) * inv;
    return r;
}

Rect Affine::applyRect(const Rect& r) const {
    // Rotation or a negative scale can make any corner the extreme one, so all four are needed.
    Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                 apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace eng
