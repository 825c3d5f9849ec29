#pragma once
// Plain geometry records: an axis-aligned box and a sphere.

#include "platform/math/D3DXMath.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

class BoundingBox {
public:
    BoundingBox() = default;
    // The corners are kept as given, not reordered.
    BoundingBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) : m_min(min), m_max(max) {}

    // Bounds included.
    bool contains(const D3DXVECTOR3& p) const {
        return m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y && m_min.z <= p.z &&
               p.z <= m_max.z;
    }
    bool contains(const BoundingBox& b) const { return contains(b.m_min) && contains(b.m_max); }
    // Corner i takes x from the maximum with bit 2, y with bit 1, z with bit 0.
    void getCorners(D3DXVECTOR3 out[8]) const {
        for (int i = 0; i < 8; ++i)
            out[i] = D3DXVECTOR3((i & 4) ? m_max.x : m_min.x, (i & 2) ? m_max.y : m_min.y,
                                 (i & 1) ? m_max.z : m_min.z);
    }
    D3DXVECTOR3 lerp(const D3DXVECTOR3& t) const {
        return D3DXVECTOR3(m_min.x + (m_max.x - m_min.x) * t.x, m_min.y + (m_max.y - m_min.y) * t.y,
                           m_min.z + (m_max.z - m_min.z) * t.z);
    }
    void merge(const BoundingBox& b) {
        m_min = D3DXVECTOR3(std::min(m_min.x, b.m_min.x), std::min(m_min.y, b.m_min.y), std::min(m_min.z, b.m_min.z));
        m_max = D3DXVECTOR3(std::max(m_max.x, b.m_max.x), std::max(m_max.y, b.m_max.y), std::max(m_max.z, b.m_max.z));
    }
    void extend(const D3DXVECTOR3& p) { merge(BoundingBox(p, p)); }

    D3DXVECTOR3 m_min;
    D3DXVECTOR3 m_max;
};

class BoundingSphere {
public:
    BoundingSphere() : m_center(0.0f, 0.0f, 0.0f), m_radius(0.0f), m_radiusSq(0.0f) {}
    BoundingSphere(const D3DXVECTOR3& center, const float& radius)
        : m_center(center), m_radius(radius), m_radiusSq(radius * radius) {}

    // Keeps the centre and grows the radius to reach around s.
    void merge(const BoundingSphere& s) {
        const D3DXVECTOR3 d = s.m_center - m_center;
        const float reach = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + s.m_radius;
        m_radius = std::max(m_radius, reach);
        m_radiusSq = m_radius * m_radius;
    }

    D3DXVECTOR3 m_center;
    float m_radius;
    float m_radiusSq;
};

} // namespace Ostrel
