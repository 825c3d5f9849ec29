#pragma once
// What the world asks of a terrain: heights, surface points and normals at
// terrain coordinates (u, v from 0 to 1 across the terrain, u along world x,
// v along world z) or at world positions, and height edits committed by
// endEdit. Trees, arrangements, streets and the height and slope parameters
// reach a terrain object through this interface (a dynamic cast of the
// object found by name).

#include "platform/math/D3DXMath.h"

namespace Ostrel {

class HeightMap {
public:
    virtual ~HeightMap() = default;

    // Edits, collected in memory until endEdit.
    virtual void setHeightAt(const D3DXVECTOR3& position) = 0;
    virtual void setHeight(const D3DXVECTOR2& uv, const double& height) = 0;
    // Raises or lowers the ground within a horizontal radius towards centre.y.
    virtual void pullToHeight(const D3DXVECTOR3& centre, double radius, float factor) = 0;
    virtual void addHeightArea(const D3DXVECTOR2& centre, float rimValue, float centreValue, double radius) = 0;
    virtual void addHeight(const D3DXVECTOR2& uv, const double& amount) = 0;

    // Queries; points outside the terrain give 0, the object's position and (0, 1, 0).
    virtual float getHeight(const D3DXVECTOR2& uv) = 0;
    virtual float getHeightAt(const D3DXVECTOR3& position) = 0;
    virtual float getHeightAtXZ(const D3DXVECTOR2& xz) = 0;
    virtual D3DXVECTOR3 getPosition(const D3DXVECTOR2& uv) = 0;
    virtual D3DXVECTOR2 worldToTerrain(const D3DXVECTOR3& position) = 0;
    virtual D3DXVECTOR3 getNormal(const D3DXVECTOR2& uv, bool interpolate) = 0;
    virtual D3DXVECTOR3 getNormalAt(const D3DXVECTOR3& position, bool interpolate) = 0;
    virtual D3DXVECTOR3 getNormalAtXZ(const D3DXVECTOR2& xz, bool interpolate) = 0;

    // beginEdit keeps the blend map locked across a series of edits; endEdit
    // commits everything edited since the last commit.
    virtual void beginEdit() = 0;
    virtual void endEdit() = 0;
};

} // namespace Ostrel
