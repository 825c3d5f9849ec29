#pragma once
// One control point of a spline: fifteen float components (position,
// direction, normal, binormal, user data) and up to fifteen interpolator
// slots that say, per component, how the curve runs from this point to the
// next. A plain record, copied by value.

#include "core/FlagSet.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>

namespace Ostrel {

class Spline;
class XMLNode;
struct SplineControlPoint;

// Evaluates the whole point at parameter t; param is the slot's parameter.
using SplineInterpolator = SplineControlPoint (*)(const float& t, const Spline& spline, const float& param);

struct SplineControlPoint {
    static constexpr int kSlotCount = 15;
    static constexpr int kComponentCount = 15;
    static constexpr uint32_t kAllComponents = 0x7FFF;

    // Type codes, as read from the keyword of a slot.
    enum InterpolatorType : uint32_t { NONE = 0, LINEAR = 1, LINEAR_PLUS = 2, CATMULL = 3, CATMULL_PLUS = 4 };

    // Component bits of a slot mask, in component order.
    static constexpr uint32_t POS_X = 0x1, POS_Y = 0x2, POS_Z = 0x4, POS = 0x7;
    static constexpr uint32_t DIR_X = 0x8, DIR_Y = 0x10, DIR_Z = 0x20, DIR = 0x38;
    static constexpr uint32_t NORM_X = 0x40, NORM_Y = 0x80, NORM_Z = 0x100, NORM = 0x1C0;
    static constexpr uint32_t BINORM_X = 0x200, BINORM_Y = 0x400, BINORM_Z = 0x800, BINORM = 0xE00;
    static constexpr uint32_t USERDATA_X = 0x1000, USERDATA_Y = 0x2000, USERDATA_Z = 0x4000,
                              USERDATA = 0x7000;

    // Position 0, direction (0,0,1), normal (0,1,0), binormal (1,0,0), user
    // data (1,1,1); slot 0 interpolates every component linearly.
    SplineControlPoint();

    // Applies a control-point node; keys that are missing leave their fields.
    void load(const XMLNode& node);

    // Component k (0..14) in mask-bit order.
    float getComponent(int k) const;
    void setComponent(int k, float value);

    // The interpolator of a type code; null for an unknown code.
    static SplineInterpolator interpolatorFor(uint32_t type);

    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_direction; // not normalised
    D3DXVECTOR3 m_normal;
    D3DXVECTOR3 m_binormal;
    D3DXVECTOR3 m_userData;
    FlagSet m_flags;
    // The first slot without a function ends the slot list.
    SplineInterpolator m_functions[kSlotCount];
    uint32_t m_types[kSlotCount];
    uint32_t m_masks[kSlotCount];
    float m_params[kSlotCount]; // look-ahead of LINEAR+ and CATMULL+
};

} // namespace Ostrel
