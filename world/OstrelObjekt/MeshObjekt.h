#pragma once
// A static mesh, "TYPE" "MESH" (also "IMESH" and any type no other class
// claims): a shared mesh of the device interface's pool, drawn with the
// object's transform and material settings (bump and parallax, specular,
// emissive, reflection, shadow receiving, a diffuse override). The object
// loads no geometry: a mesh name the pool does not hold leaves it without one,
// and it then draws nothing.

#include "world/OstrelObjekt/BaseObjekt.h"

#include <cstdint>

namespace Ostrel {

class MeshResource;
class Texture2D;

class MeshObjekt : public WorldObjekt {
public:
    MeshObjekt(XMLNode& node, ObjektManager* manager);
    MeshObjekt(const MeshObjekt& other);
    ~MeshObjekt() override;
    MeshObjekt& operator=(const MeshObjekt&) = delete;

    void save(XMLNode& node) override;
    WorldObjekt* clone() override { return new MeshObjekt(*this); }
    void render(Camera* camera) override;
    bool canInstance() override;
    void switchLightsOn() override;
    void switchLightsOff() override;
    void updateLightsByTime(const double& timeOfDay) override;
    bool intersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const float& maxDistance,
                      float& distance) override;
    void calcBoundingBox() override;
    void calcBoundingSphere() override;

    MeshResource* getMesh() const { return m_mesh; }
    float getEmissive() const { return m_emissive; }
    float getEmissiveAmount() const { return m_emissiveAmount; }
    float getShadow() const { return m_shadow; }
    bool getOverrideDiffuse() const { return m_overrideDiffuse; }
    bool getOwnBump() const { return m_ownBump; }
    bool getOwnReflection() const { return m_ownReflection; }
    const float* getParallaxAmount() const { return m_parallaxAmount; }
    const int32_t* getParallaxSamples() const { return m_parallaxSamples; }
    const float* getDamageParams() const { return m_damageParams; }

protected:
    // The kinds of pass that light the object, and those that draw its bumps.
    static bool isLitPass(int32_t kind);
    static bool isBumpPass(int32_t kind);

    MeshResource* m_mesh = nullptr;
    float m_bumpAmount = 0.0f;
    float m_parallaxAmount[2] = {0.0f, 0.0f};
    int32_t m_parallaxSamples[2] = {5, 50};
    int32_t m_parallaxLod = 1;
    Texture2D* m_bumpTexture = nullptr;
    float m_reflectionAmount = 0.0f;
    Texture2D* m_reflectionTexture = nullptr;
    float m_specularAmount = 0.0f;
    float m_specularPower = 55.0f;
    float m_emissive = 0.0f;
    float m_emissiveAmount = 0.0f;
    float m_shadow = 0.0f;
    Texture2D* m_diffuseTexture = nullptr;
    bool m_overrideDiffuse = false;
    bool m_ownBump = false;
    bool m_ownReflection = false;
    bool m_takeEmissiveParams = false;
    bool m_takeSpecularParams = false;
    bool m_switchEmissiveOff = false;
    float m_damageParams[3] = {1.0f, 0.5f, 0.5f};
};

} // namespace Ostrel
