#pragma once
// Focal data for depth of field: how a camera measures the distance of what
// the viewer looks at, and where the depth samples come from.

#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <functional>

namespace Ostrel {

class Camera;

enum FocalDistanceCalcType : uint32_t {
    FDCT_NONE = 0,    // no measurement, no smoothing
    FDCT_FAR = 1,     // the far plane distance
    FDCT_ZBUFFER = 2, // depth samples of the render manager's z-buffer pass
    FDCT_OTHER = 3,   // look-at cameras: eye to target
};

// The name a camera file gives the type ("FDCT_NULL", "ZBUFFER", "OTHER").
const wchar_t* focalCalcTypeName(uint32_t type);

// One depth sample: the world position seen at texture coordinate uv of the
// z-buffer pass's depth image for the camera. A request that is not negative
// renders the pass for the camera first. False when nothing was hit.
using FocalDepthProbe =
    std::function<bool(D3DXVECTOR3& out, Camera& camera, const D3DXVECTOR2& uv, const int& request)>;

// Installed by the render manager, which owns the z-buffer pass; empty until
// then, and a sample without a probe does not count.
FocalDepthProbe& focalDepthProbe();

} // namespace Ostrel
