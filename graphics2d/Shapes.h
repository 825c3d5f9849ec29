#pragma once
// 2D shapes for point tests against rotated outlines (a rotated sprite's
// corners become a PlanoQuad) and their axis-aligned bounds.

#include "core/FRect.h"
#include "platform/math/D3DXMath.h"

namespace Ostrel {

class PlanoGeom {
public:
    virtual ~PlanoGeom() = default;
    virtual bool contains(const D3DXVECTOR2& point) const = 0;
    virtual float getArea() const = 0;
    virtual float getPerimeter() const = 0;
};

class PlanoTriangle : public PlanoGeom {
public:
    // All corners at the origin: degenerate, contains nothing.
    PlanoTriangle() = default;
    PlanoTriangle(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, const D3DXVECTOR2& p2);

    // Points on an edge or a corner are inside; a triangle with two equal
    // corners contains nothing (collinear distinct corners do not count as equal).
    bool contains(const D3DXVECTOR2& point) const override;
    float getArea() const override;
    float getPerimeter() const override;

    const D3DXVECTOR2& corner(unsigned i) const { return i == 0 ? m_p0 : (i == 1 ? m_p1 : m_p2); }
    bool isDegenerate() const { return m_degenerate; }

private:
    D3DXVECTOR2 m_p0, m_p1, m_p2;
    bool m_degenerate = true;
};

// Two triangles sharing the diagonal q0-q2: A = (q0, q1, q2), B = (q0, q2, q3).
class PlanoQuad : public PlanoGeom {
public:
    explicit PlanoQuad(const D3DXVECTOR2* corners);

    // Index 0 to 3 gives that corner; any other index the centre.
    D3DXVECTOR2 getCorner(const unsigned& index) const;
    FRECT getBoundingRect() const;
    bool contains(const D3DXVECTOR2& point) const override;
    float getArea() const override;
    float getPerimeter() const override;

private:
    PlanoTriangle m_a;
    PlanoTriangle m_b;
};

} // namespace Ostrel
