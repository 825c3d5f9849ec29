#pragma once
// The clipmap terrain, "TYPE" "CLIPMAP": a terrain of unbounded extent drawn
// as nested square grids (levels) centred on the viewer, each twice as
// coarse as the one inside it. Its heights come from one terrain parameter
// sampled into one float texture per level. This file holds the object's
// settings and how its entry reads them; the levels live in its geometry,
// which goes before a device reset and is built again after it.

#include "graphics2d/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/terrain/HeightMap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ostrel {

class ClipmapGeometry;
class Parameter;

// "SIZE_TEX" as the levels take it: a power of two read as it is (also past
// 2048), any other value rounded down to a power of two from 2 to 2048.
uint32_t roundClipmapTextureSize(uint32_t value);
// "SIZE_CENTER" as the levels take it: rounded up to a power of two from 2 to
// half the texture size, less one (the vertices per side of a level).
uint32_t roundClipmapCenterSize(uint32_t value, uint32_t textureSize);

class ClipmapObjekt : public WorldObjekt, public HeightMap {
public:
    // Border modes outside the map.
    enum BorderMode : uint32_t { BORDER_NONE = 0, BORDER_CLAMP = 1, BORDER_WRAP = 2, BORDER_FADE = 3 };

    ClipmapObjekt(XMLNode& node, ObjektManager* manager);
    // The copy keeps the base part and takes the settings of the source
    // (never unset ones): sizes, border mode, parameters, textures and scales.
    ClipmapObjekt(const ClipmapObjekt& source);
    ~ClipmapObjekt() override;
    ClipmapObjekt& operator=(const ClipmapObjekt&) = delete;

    WorldObjekt* clone() override;
    // The common part, then the type and the entry's clipmap blocks and
    // textures as they were read (a raised area is not written).
    void save(XMLNode& node) override;
    void create(const int32_t& stage) override;
    void render(Camera* camera) override;
    bool intersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const float& maxDistance,
                      float& distance) override;
    const BoundingBox& getVisibleBoundingBox(Camera& camera) override;
    void calcBoundingBox() override;
    // The clipmap keeps no bounding sphere.
    void calcBoundingSphere() override {}
    void calcCameraParams(Camera& camera, const D3DXVECTOR3* position) override;
    void getTechnique(const int32_t& kind, const int32_t& quality) override;
    // The sun's values, kept for every draw of the terrain.
    void setLightParams(const D3DXVECTOR3& direction, const D3DXCOLOR& diffuse, const D3DXCOLOR& ambient) override;

    // HeightMap.
    void setHeightAt(const D3DXVECTOR3& position) override;
    void setHeight(const D3DXVECTOR2& uv, const double& height) override;
    void pullToHeight(const D3DXVECTOR3& centre, double radius, float factor) override;
    void addHeightArea(const D3DXVECTOR2& centre, float rimValue, float centreValue, double radius) override;
    void addHeight(const D3DXVECTOR2& uv, const double& amount) override;
    float getHeight(const D3DXVECTOR2& uv) override;
    float getHeightAt(const D3DXVECTOR3& position) override;
    float getHeightAtXZ(const D3DXVECTOR2& xz) override;
    D3DXVECTOR3 getPosition(const D3DXVECTOR2& uv) override;
    D3DXVECTOR2 worldToTerrain(const D3DXVECTOR3& position) override;
    D3DXVECTOR3 getNormal(const D3DXVECTOR2& uv, bool interpolate) override;
    D3DXVECTOR3 getNormalAt(const D3DXVECTOR3& position, bool interpolate) override;
    D3DXVECTOR3 getNormalAtXZ(const D3DXVECTOR2& xz, bool interpolate) override;
    void beginEdit() override;
    void endEdit() override;
    using WorldObjekt::getPosition;

    void setTexScale(int32_t layer, const float& nearScale, const float& farScale);

    // Device.
    void onBeforeReset();
    void onAfterReset();

    // Read-outs.
    ClipmapGeometry* getGeometry() const { return m_geometry.get(); }
    Parameter* getHeightParameter() const { return m_heightParameter; }
    Parameter* getNormalParameter() const { return m_normalParameter; }
    Parameter* getPhysicsParameter() const { return m_physxParameter; }
    Texture2D* getTerrainTexture(int32_t layer) const { return m_terrainTextures[layer & 3]; }
    Texture2D* getColorMap() const { return m_colorMap; }
    Texture2D* getBumpTexture(int32_t layer) const { return m_bumpTextures[layer & 3]; }
    Texture2D& getWhiteTexture() { return m_whiteTexture; }
    Texture2D& getBlendMap() { return m_blendMap; }
    float getTexScaleNear(int32_t layer) const { return m_texScaleNear[layer & 3]; }
    float getTexScaleFar(int32_t layer) const { return m_texScaleFar[layer & 3]; }
    float getStartBlend() const { return m_startBlend; }
    float getEndBlend() const { return m_endBlend; }
    float getShadow() const { return m_shadow; }
    float getBump() const { return m_bump; }
    const RECT& getBlendRect() const { return m_blendRect; }
    uint32_t getBlendSize() const { return m_blendSize; }
    uint32_t getBorderMode() const { return m_randTyp; }
    uint32_t getTextureSize() const { return m_textureSize; }
    uint32_t getCenterSize() const { return m_centerSize; }
    uint32_t getLevelCount() const { return m_levelCount; }
    const BoundingBox& getTerrainBox() const { return m_terrainBox; }
    uint32_t getPhysicsSize() const { return m_physxSize; }
    uint32_t getPhysicsStep() const { return m_physxStep; }
    bool getCreatePhysicsBorders() const { return m_createPhysxBorders; }
    const std::wstring& getPhysicsMaterial(int32_t layer) const { return m_physxMaterials[layer & 3]; }
    bool getForceField() const { return m_forceField; }
    const D3DXVECTOR3& getConstForce() const { return m_constForce; }
    const D3DXVECTOR3& getNoiseForce() const { return m_noiseForce; }
    const D3DXVECTOR3& getTargetVelocityForce() const { return m_targetVelocityForce; }
    const std::wstring& getCollisionGroup() const { return m_collGroup; }
    const D3DXMATRIX& getInverseRotation() const { return m_inverseRotation; }
    bool getHeightsChanged() const { return m_heightsChanged; }
    bool getHeightsModified() const { return m_heightsModified; }

private:
    void forgetViewProjection();
    void connectDevice();
    void makeWhiteTexture();
    void readClipmapData(XMLNode& data);
    void readHeightmapData(XMLNode& data);
    void readTextures(XMLNode& textures);
    // The saved terrain file, the object's name with ".data", when there is one.
    void readDataFile();
    void makeBlendMap();

    std::unique_ptr<ClipmapGeometry> m_geometry;
    Parameter* m_heightParameter = nullptr;
    Parameter* m_normalParameter = nullptr;
    Parameter* m_physxParameter = nullptr;
    Texture2D* m_terrainTextures[4] = {};
    Texture2D* m_colorMap = nullptr;
    Texture2D* m_bumpTextures[4] = {};
    Texture2D m_whiteTexture;
    float m_texScaleNear[4] = {};
    float m_texScaleFar[4] = {};
    float m_startBlend = 5.0f;
    float m_endBlend = 20.0f;
    float m_shadow = 0.0f;
    float m_bump = 0.0f;
    Texture2D m_blendMap;
    bool m_blendMapLoaded = false;
    // The image the blend map was read from, read again by copies.
    std::wstring m_blendFile;
    RECT m_blendRect{0, 0, 256, 256};
    uint32_t m_blendSize = 256;
    uint32_t m_randTyp = BORDER_NONE;
    uint32_t m_textureSize = 1024;
    uint32_t m_centerSize = 127;
    uint32_t m_levelCount = 5;
    BoundingBox m_terrainBox;
    uint32_t m_physxSize = 0;
    uint32_t m_physxStep = 1;
    bool m_createPhysxBorders = false;
    std::wstring m_physxMaterials[4] = {L"DEFAULT", L"DEFAULT", L"DEFAULT", L"DEFAULT"};
    bool m_forceField = false;
    D3DXVECTOR3 m_constForce{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_noiseForce{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_targetVelocityForce{0.0f, 0.0f, 0.0f};
    std::wstring m_collGroup;
    D3DXMATRIX m_inverseRotation;
    // Matches no matrix until the first re-centring.
    D3DXMATRIX m_lastViewProjection;
    bool m_heightsChanged = false;
    bool m_heightsModified = false;
    D3DXVECTOR3 m_lightDirection{0.0f, 1.0f, 0.0f};
    D3DXCOLOR m_lightDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXCOLOR m_lightAmbient{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Ostrel
