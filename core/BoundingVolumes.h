#pragma once
// Plain geometry records: an axis-aligned box and a sphere.

#include "platform/math/D3DXMath.h"

namespace Ostrel {

class BoundingBox {
public:
    BoundingBox() = default;
    // The corners are kept as given, not reordered.
    BoundingBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) : m_min(min), m_max(max) {}

    D3DXVECTOR3 m_min;
    D3DXVECTOR3 m_max;
};

class BoundingSphere {
public:
    BoundingSphere(const D3DXVECTOR3& center, const float& radius)
        : m_center(center), m_radius(radius), m_radiusSq(radius * radius) {}

    D3DXVECTOR3 m_center;
    float m_radius;
    float m_radiusSq;
};

} // namespace Ostrel
