/*
 * Answers whether a point lies in a triangle or a quad, and measures both. A triangle compares
 * signs of cross products along its edges. A quad is two such triangles and passes point tests and
 * area on to them, while its bounds and perimeter come from its four corners.
 */
#include "graphics2d/Shapes.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {
float cross(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    const float ab = a.x * b.y;
    const float ba = a.y * b.x;
    return ab - ba;
}
float length(const D3DXVECTOR2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
} // namespace

PlanoTriangle::PlanoTriangle(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, const D3DXVECTOR2& p2)
    : m_p0(p0), m_p1(p1), m_p2(p2), m_degenerate(p0 == p1 || p1 == p2 || p0 == p2) {}

// A point is inside when, for each edge, it is not on the far side from the third corner. With
// corners (0,0), (4,0), (0,4) and the point (3,3), the edge from (4,0) to (0,4) gives 16 for the
// corner and -8 for the point; the product is negative, so the point is outside.
bool PlanoTriangle::contains(const D3DXVECTOR2& p) const {
    if (m_degenerate)
        return false;
    const D3DXVECTOR2 e12 = m_p2 - m_p1;
    if (cross(e12, m_p0 - m_p1) * cross(e12, p - m_p1) < 0.0f)
        return false;
    const D3DXVECTOR2 e02 = m_p2 - m_p0;
    if (cross(e02, m_p1 - m_p0) * cross(e02, p - m_p0) < 0.0f)
        return false;
    const D3DXVECTOR2 e01 = m_p1 - m_p0;
    return cross(e01, m_p2 - m_p0) * cross(e01, p - m_p0) >= 0.0f;
}

float PlanoTriangle::getArea() const {
    return 0.5f * std::fabs(cross(m_p1 - m_p0, m_p2 - m_p0));
}

float PlanoTriangle::getPerimeter() const {
    return length(m_p1 - m_p0) + length(m_p2 - m_p1) + length(m_p0 - m_p2);
}

PlanoQuad::PlanoQuad(const D3DXVECTOR2* q) : m_a(q[0], q[1], q[2]), m_b(q[0], q[2], q[3]) {}

// The second triangle holds q0, q2 and q3, so its corners 1 and 2 are the quad's 2 and 3.
D3DXVECTOR2 PlanoQuad::getCorner(const unsigned& index) const {
    switch (index) {
    case 0:
        return m_a.corner(0);
    case 1:
        return m_a.corner(1);
    case 2:
        return m_b.corner(1);
    case 3:
        return m_b.corner(2);
    default: {
        D3DXVECTOR2 sum = m_a.corner(0);
        sum += m_a.corner(1);
        sum += m_b.corner(1);
        sum += m_b.corner(2);
        return sum * 0.25f;
    }
    }
}

FRECT PlanoQuad::getBoundingRect() const {
    const D3DXVECTOR2 q0 = getCorner(0);
    FRECT r(q0.x, q0.y, q0.x, q0.y);
    for (unsigned i = 1; i < 4; ++i) {
        const D3DXVECTOR2 q = getCorner(i);
        r.left = std::min(r.left, q.x);
        r.top = std::min(r.top, q.y);
        r.right = std::max(r.right, q.x);
        r.bottom = std::max(r.bottom, q.y);
    }
    return r;
}

bool PlanoQuad::contains(const D3DXVECTOR2& point) const {
    return m_a.contains(point) || m_b.contains(point);
}

float PlanoQuad::getArea() const {
    return m_a.getArea() + m_b.getArea();
}

float PlanoQuad::getPerimeter() const {
    // Adding the triangles' perimeters would count the shared diagonal twice.
    const D3DXVECTOR2 q0 = getCorner(0), q1 = getCorner(1), q2 = getCorner(2), q3 = getCorner(3);
    return length(q0 - q1) + length(q1 - q2) + length(q2 - q3) + length(q3 - q0);
}

} // namespace Ostrel
