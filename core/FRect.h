#pragma once
// FRECT: a rectangle of four floats stored as the x range, then the y range
// (left, right, top, bottom), unlike the Win32 RECT (left, top, right, bottom).
// The constructor still takes its arguments in left, top, right, bottom order.

#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

struct FRECT {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    FRECT() = default;
    FRECT(const float& l, const float& t, const float& r, const float& b)
        : left(l), right(r), top(t), bottom(b) {}
    FRECT(const D3DXVECTOR2& pos, const D3DXVECTOR2& size)
        : left(pos.x), right(pos.x + size.x), top(pos.y), bottom(pos.y + size.y) {}
    FRECT(const RECT& r)
        : left(static_cast<float>(r.left)), right(static_cast<float>(r.right)),
          top(static_cast<float>(r.top)), bottom(static_cast<float>(r.bottom)) {}

    // Four floats in left, top, right, bottom order and this layout differ by
    // the two middle values; the exchange converts either way.
    static FRECT fromLTRB(const float* block) {
        FRECT r;
        r.left = block[0];
        r.right = block[2];
        r.top = block[1];
        r.bottom = block[3];
        return r;
    }
    static FRECT fromLTRB(const FRECT& block) { return fromLTRB(&block.left); }

    void unite(const FRECT& other);
    void inflate(const D3DXVECTOR2& amount);
    // Shifts without resizing so the rectangle lies inside the bounds; a
    // rectangle longer than the bounds ends on their end edge.
    void moveInside(const FRECT& bounds);
    // Touching counts; each range may be given in either order.
    bool intersects(const FRECT& other) const;

    bool operator==(const FRECT& o) const {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
    bool operator!=(const FRECT& o) const { return !(*this == o); }
};
static_assert(sizeof(FRECT) == 4 * sizeof(float));
