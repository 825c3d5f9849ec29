#pragma once
// Fitting a light camera to a viewer: the viewer's frustum corners, slightly
// enlarged, are seen through the light's perspective; the far plane moves in
// behind the deepest corner and a crop stretches the corners over the map.

#include "platform/math/D3DXMath.h"

namespace Ostrel {

// The eight corners of a perspective frustum (fov in degrees), moved away
// from their centroid by scale.
void computeFrustumCorners(D3DXVECTOR3 corners[8], const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt,
                           const D3DXVECTOR3& up, float zNear, float zFar, float fov, float aspect,
                           float scale);

// The light's view (up is the world y axis) and its projection cropped to
// the corners, with the fitted far plane. The light's aspect is 1.
void fitLightProjection(D3DXMATRIX& view, D3DXMATRIX& projection, float& fittedFar, D3DXVECTOR3 eye,
                        D3DXVECTOR3 target, float fov, float zNear, float zFar, const D3DXVECTOR3 corners[8]);

// Split distances of n slabs between near and far (the practical split
// scheme): lambda 0 spaces them evenly, 1 logarithmically; lambda is clamped
// to [0, 1]. Writes n + 1 values, near first and far last; a negative n
// counts as 0, which writes the single value far.
void computeSplitDistances(float* out, const int& n, float lambda, const float& zNear, const float& zFar);

} // namespace Ostrel
