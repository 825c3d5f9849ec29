#pragma once
// Flat liquid and mirror surfaces drawn from a mesh: water ("TYPE" "WATER")
// with its colours, waves, flow and a water time that grows with the game
// clock, and the two planes the water and reflection passes clip at; ice
// ("ICE"), water with a surface texture and three blend factors; and a
// mirror ("REFLECTION"), water that chooses only another technique. They are
// static meshes with their mesh, keys, bounds and ray test; each draws itself
// alone. The render pipeline finds them through its WaterObjekt and
// ReflektionObjekt.

#include "world/OstrelObjekt/MeshObjekt.h"

#include <string>

namespace Ostrel {

class Texture2D;

class WorldWaterObjekt : public MeshObjekt, public virtual WaterObjekt {
public:
    WorldWaterObjekt(XMLNode& node, ObjektManager* manager);
    // Copies everything but the planes, which it computes for itself.
    WorldWaterObjekt(const WorldWaterObjekt& source);
    WorldWaterObjekt& operator=(const WorldWaterObjekt&) = delete;

    WorldObjekt* clone() override { return new WorldWaterObjekt(*this); }
    // The mesh's part, then "TYPE" "WATER" and "WATER_DATA" with every water
    // value, so that the surface reads back as it was.
    void save(XMLNode& node) override;
    // A surface draws itself alone: copies are not gathered into its draw.
    bool canInstance() override { return false; }
    // The base update, then the water time grows by the game clock's frame time.
    void update(Camera& camera, const double& timeStep) override;
    void render(Camera* camera) override;
    // "RenderWaterHIGH" (qualities 2 and 3) or "RenderWater" (quality 1) for
    // the plain diffuse kind; the base's choice otherwise.
    void getTechnique(const int32_t& kind, const int32_t& quality) override;

    // The render pipeline's view.
    D3DXPLANE getReflectionPlane() override { return m_reflectionPlane; }
    D3DXPLANE getRefractionPlane() override { return m_refractionPlane; }
    float getMaxRefractDepth() override { return m_maxRefractDepth; }

    // The planes through the object's plane y = 0, raised along its up axis
    // by the higher wave amplitude and 0.01: the reflection plane facing up,
    // the refraction plane facing down.
    void updatePlanes(WorldObjekt& self);

    double getWaterTime() const { return m_waterTime; }
    float getFresnelFactor() const { return m_fresnelFactor; }
    const D3DXCOLOR& getWaterColor() const { return m_waterColor; }
    const D3DXCOLOR& getFogColor() const { return m_fogColor; }
    const D3DXVECTOR2& getWaterSpeed() const { return m_waterSpeed; }
    const D3DXVECTOR2& getWaterTiling() const { return m_waterTiling; }
    const D3DXVECTOR2& getWaveTiling() const { return m_waveTiling; }
    const D3DXVECTOR2& getWaveHeight() const { return m_waveHeight; }

protected:
    // Selects a permutation of the object's bundle as its effect and records the kind.
    void selectTechnique(const std::wstring& permutation, int32_t kind);
    void drawWater(Camera& camera);
    // The water's part of a save under the kind's type word.
    void saveWater(XMLNode& node, const wchar_t* type);

    double m_waterTime = 0.0;
    float m_fresnelFactor = 1.33f;
    D3DXCOLOR m_waterColor{0.6f, 0.72f, 1.0f, 1.0f};
    D3DXCOLOR m_fogColor{0.71f, 0.75f, 0.85f, 0.25f};
    D3DXVECTOR2 m_waterSpeed{0.0f, 0.0f};
    D3DXVECTOR2 m_waterTiling{1.0f, 1.0f};
    D3DXVECTOR2 m_waveTiling{10.0f, 10.0f};
    D3DXVECTOR2 m_waveHeight{0.0f, 0.0f};
    float m_maxRefractDepth = 200.0f;
    D3DXPLANE m_reflectionPlane{0.0f, 1.0f, 0.0f, 0.0f};
    D3DXPLANE m_refractionPlane{0.0f, -1.0f, 0.0f, 0.0f};

private:
    void readWaterData(const XMLNode& node);
};

class WorldIceObjekt : public WorldWaterObjekt {
public:
    WorldIceObjekt(XMLNode& node, ObjektManager* manager);
    WorldIceObjekt(const WorldIceObjekt& source) = default;
    WorldIceObjekt& operator=(const WorldIceObjekt&) = delete;

    WorldObjekt* clone() override { return new WorldIceObjekt(*this); }
    // The water's part under "ICE", then "ICE_DATA".
    void save(XMLNode& node) override;
    // "g_Textur" and "g_colorlerp", then the water's drawing.
    void render(Camera* camera) override;

    Texture2D* getSurfaceTexture() const { return m_surfaceTexture; }
    const D3DXVECTOR3& getColorLerps() const { return m_colorLerps; }

private:
    Texture2D* m_surfaceTexture = nullptr; // the texture manager's
    D3DXVECTOR3 m_colorLerps{0.8f, 0.8f, 0.25f};
};

class WorldReflektionObjekt : public WorldWaterObjekt, public ReflektionObjekt {
public:
    WorldReflektionObjekt(XMLNode& node, ObjektManager* manager);
    WorldReflektionObjekt(const WorldReflektionObjekt& source) = default;
    WorldReflektionObjekt& operator=(const WorldReflektionObjekt&) = delete;

    WorldObjekt* clone() override { return new WorldReflektionObjekt(*this); }
    // The water's part under "REFLECTION".
    void save(XMLNode& node) override { saveWater(node, L"REFLECTION"); }
    // "RenderReflection" for the plain diffuse kind at qualities 1 to 3.
    void getTechnique(const int32_t& kind, const int32_t& quality) override;
    D3DXPLANE getReflectionPlane() override { return m_reflectionPlane; }
    D3DXPLANE getRefractionPlane() override { return m_refractionPlane; }
    float getMaxRefractDepth() override { return m_maxRefractDepth; }
};

} // namespace Ostrel
