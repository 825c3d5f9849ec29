#pragma once
// A dome drawn with the sky's effect in one of three roles: the sun (0), a
// cloud layer (1) or the background (2), "TYPE" "SUN". It binds the shared
// sky map as its cube map, the shared background map in the background role,
// and in the cloud role its cloud cube texture, rotated by an angle that
// grows with the game clock. The sun light system's cloud records may drive
// its cloud colour, density and speed. Picking never hits it. It is a
// static mesh in everything else.

#include "world/OstrelObjekt/MeshObjekt.h"

namespace Ostrel {

class TextureCube;

class SunObjekt : public MeshObjekt {
public:
    enum Role { SUN = 0, CLOUDS = 1, BACKGROUND = 2 };

    SunObjekt(XMLNode& node, ObjektManager* manager);
    // The copy holds a reference of its own on the cloud texture.
    SunObjekt(const SunObjekt& source);
    ~SunObjekt() override;
    SunObjekt& operator=(const SunObjekt&) = delete;

    WorldObjekt* clone() override { return new SunObjekt(*this); }
    // The mesh's part, then "TYPE" "SUN" and "SUN_DATA" with the role and the
    // cloud values as they stand.
    void save(XMLNode& node) override;
    // The base update, then the cloud rotation grows by frame time x speed.
    void update(Camera& camera, const double& timeStep) override;
    void render(Camera* camera) override;
    // A sky is never picked: the world object's answer, whatever the mesh.
    bool intersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const float& maxDistance,
                      float& distance) override {
        return WorldObjekt::intersectRay(origin, direction, maxDistance, distance);
    }

    void setCloudColor(const D3DXCOLOR& colour) { m_cloudColor = colour; }
    void setCloudDensity(const float density[2]) { m_cloudDensityOffset = D3DXVECTOR2(density[0], density[1]); }
    void setCloudSpeed(const float& speed) { m_cloudSpeed = speed; }

    float getSunStrength() const { return m_sunStrength; }
    int32_t getRole() const { return m_type; }
    TextureCube* getCloudTexture() const { return m_cloudTexture; }
    float getCloudRotation() const { return m_cloudRotation; }
    float getCloudSpeed() const { return m_cloudSpeed; }
    const D3DXVECTOR2& getCloudDensityOffset() const { return m_cloudDensityOffset; }
    const D3DXCOLOR& getCloudColor() const { return m_cloudColor; }

private:
    float m_sunStrength = 100.0f;
    int32_t m_type = SUN;
    TextureCube* m_cloudTexture = nullptr; // one reference
    float m_cloudRotation = 0.0f;
    float m_cloudSpeed = 0.1f;
    D3DXVECTOR2 m_cloudDensityOffset{1.0f, 0.0f};
    D3DXCOLOR m_cloudColor{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Ostrel
