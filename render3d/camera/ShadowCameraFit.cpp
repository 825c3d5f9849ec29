/*
 * Fits a light's perspective to the part of space a viewer sees, and computes split distances for
 * slabs of a depth range. fitToCamera takes the viewer's enlarged frustum corners from
 * computeFrustumCorners and hands them to fitLightProjection, which writes straight into the
 * light's local view and projection. The split computation stands apart and shares no state with
 * the fit.
 */
#include "render3d/camera/ShadowCameraFit.h"

#include "render3d/camera/LookAtCamera.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {
namespace {
constexpr float kFitDegToRad = 0.017453292f;
constexpr float kFloatMax = 3.4028235e38f;
} // namespace

void computeFrustumCorners(D3DXVECTOR3 corners[8], const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt,
                           const D3DXVECTOR3& up, float zNear, float zFar, float fov, float aspect,
                           float scale) {
    D3DXVECTOR3 d, r, u, cross;
    const D3DXVECTOR3 ahead = lookAt - eye;
    D3DXVec3Normalize(&d, &ahead);
    // Up cross forward gives right in the left-handed system: up (0,1,0) and forward (0,0,1) give
    // (1,0,0). The second cross product makes an exact up, so the given up need not be
    // perpendicular, only not parallel to the view.
    D3DXVec3Cross(&cross, &up, &d);
    D3DXVec3Normalize(&r, &cross);
    D3DXVec3Cross(&u, &d, &r);

    const float t = std::tan(fov * kFitDegToRad * 0.5f);
    const float hN = t * zNear, wN = hN * aspect;
    const float hF = t * zFar, wF = hF * aspect;
    const D3DXVECTOR3 cN = eye + d * zNear;
    const D3DXVECTOR3 cF = eye + d * zFar;
    // The near corners come first, then the far ones, each group ordered top left, top right,
    // bottom left, bottom right. A field of view of 90, near plane 1 and aspect 2 give a half
    // height of 1 and a half width of 2.
    corners[0] = cN + u * hN - r * wN;
    corners[1] = cN + u * hN + r * wN;
    corners[2] = cN - u * hN - r * wN;
    corners[3] = cN - u * hN + r * wN;
    corners[4] = cF + u * hF - r * wF;
    corners[5] = cF + u * hF + r * wF;
    corners[6] = cF - u * hF - r * wF;
    corners[7] = cF - u * hF + r * wF;

    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 8; ++i)
        sum += corners[i];
    const D3DXVECTOR3 c = sum * 0.125f;
    // Scale 1.1 moves a corner 10 units from the centroid out to 11. Near corners can end up
    // behind the eye: with planes at 1 and 101 the centroid lies at depth 51 and the near corners
    // move from 1 to -4.
    for (int i = 0; i < 8; ++i)
        corners[i] = corners[i] + (corners[i] - c) * (scale - 1.0f);
}

void fitLightProjection(D3DXMATRIX& view, D3DXMATRIX& projection, float& fittedFar, D3DXVECTOR3 eye,
                        D3DXVECTOR3 target, float fov, float zNear, float zFar,
                        const D3DXVECTOR3 corners[8]) {
    const D3DXVECTOR3 worldUp(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &target, &worldUp);
    D3DXMatrixPerspectiveFovLH(&projection, fov * kFitDegToRad, 1.0f, zNear, zFar);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &view, &projection);

    float maxX = -kFloatMax, maxY = -kFloatMax, minX = kFloatMax, minY = kFloatMax, maxZ = 0.0f;
    for (int i = 0; i < 8; ++i) {
        D3DXVECTOR4 q;
        D3DXVec3Transform(&q, &corners[i], &m);
        // This is z before the divide by w, so it grows with depth in world units. With light
        // planes at 1 and 101, a corner at depth 51 gives 50.5, and the far plane below becomes
        // 50.5 + 1 + 1.5 = 53.
        maxZ = std::max(maxZ, q.z);
        // A corner in the light's eye plane has no place on the map.
        if (q.w == 0.0f)
            continue;
        const float x = q.x / q.w, y = q.y / q.w;
        maxX = std::max(maxX, x);
        minX = std::min(minX, x);
        maxY = std::max(maxY, y);
        minY = std::min(minY, y);
    }
    // Clamping to the map keeps the crop from widening the light's own frustum. If no corner
    // counted, the start values clamp to a maximum of -1 and a minimum of 1, which the tests below
    // treat as no extent.
    maxX = std::clamp(maxX, -1.0f, 1.0f);
    minX = std::clamp(minX, -1.0f, 1.0f);
    maxY = std::clamp(maxY, -1.0f, 1.0f);
    minY = std::clamp(minY, -1.0f, 1.0f);

    fittedFar = maxZ + zNear + 1.5f;
    D3DXMatrixLookAtLH(&view, &eye, &target, &worldUp);
    D3DXMatrixPerspectiveFovLH(&projection, fov * kFitDegToRad, 1.0f, zNear, fittedFar);

    // An extent of no width (or none at all) cannot be stretched: that axis stays uncropped.
    D3DXMATRIX crop;
    D3DXMatrixIdentity(&crop);
    if (maxX > minX) {
        // Maps the extent onto -1 to 1: corners from 0 to 0.5 give scale 4 and offset -1, so 0
        // goes to -1 and 0.5 to 1. The offset sits in the fourth row, where it is multiplied by w
        // and survives the perspective divide.
        crop._11 = 2.0f / (maxX - minX);
        crop._41 = -0.5f * (maxX + minX) * crop._11;
    }
    if (maxY > minY) {
        crop._22 = 2.0f / (maxY - minY);
        crop._42 = -0.5f * (maxY + minY) * crop._22;
    }
    D3DXMatrixMultiply(&projection, &projection, &crop);
    if (fittedFar != 0.0f) {
        // Makes z before the divide run linearly from 0 at the near plane to 1 at the fitted far
        // plane: with planes at 1 and 53, depth 27 gives 0.5.
        projection._33 /= fittedFar;
        projection._43 /= fittedFar;
    }
}

// The array out must hold one value more than there are slabs, and zNear must be above 0 because
// the ratio divides by it. For planes 1 and 100, two slabs and lambda 0.5, the middle split mixes
// 10 and 50.5 into 30.25.
void computeSplitDistances(float* out, const int& n, float lambda, const float& zNear, const float& zFar) {
    const int slabs = std::max(n, 0);
    lambda = std::clamp(lambda, 0.0f, 1.0f);
    for (int i = 0; i < slabs; ++i) {
        const float part = static_cast<float>(i) / static_cast<float>(slabs);
        const double logarithmic =
            zNear * std::pow(static_cast<double>(zFar / zNear), static_cast<double>(part));
        const float uniform = zNear + (zFar - zNear) * part;
        out[i] = static_cast<float>(lambda * logarithmic + (1.0f - lambda) * uniform);
    }
    // The order matters for 0 slabs, where both lines write the same element and far must remain.
    out[0] = zNear;
    out[slabs] = zFar;
}

void LookAtCamera::fitToCamera(Camera& viewer) {
    D3DXVECTOR3 corners[8], eye, lookAt, up;
    double zNear = 0.0, zFar = 0.0;
    viewer.getNearFar(zNear, zFar);
    computeFrustumCorners(corners, viewer.getEyePosition(eye), viewer.getLookAt(lookAt), viewer.getUp(up),
                          static_cast<float>(zNear), static_cast<float>(zFar),
                          static_cast<float>(viewer.getEffectiveFov()), viewer.getAspect(), 1.1f);
    // The fitted far plane is not kept, so the next fit starts again from the light's own m_zFar.
    // A later calcView rebuilds the local view from m_up and leaves this crop behind, so a light
    // that moves needs a new fit.
    float fittedFar = 0.0f;
    fitLightProjection(m_localView, m_projection, fittedFar, m_eye, m_target,
                       static_cast<float>(getEffectiveFov()), static_cast<float>(m_zNear),
                       static_cast<float>(m_zFar), corners);
    m_projectionDirty = true;
    m_viewDirty = true;
    updateMatrices();
}

} // namespace Ostrel
