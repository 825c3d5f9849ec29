#pragma once
// The heightmap terrain, "TYPE" "HEIGHTMAP": a square grid of SIZE x SIZE
// vertices (SIZE = 2^k + 1) in world space, built from noise, a height image
// and a terrain parameter, smoothed and flattened at construction, queried
// and edited through the HeightMap interface, reduced per camera by its
// patch tree and drawn in one call with four texture layers mixed by its
// blend map. Its vertex and index buffers live in the default pool: they go
// before a device reset and are built again after it.

#include "core/FlagSet.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/terrain/HeightMap.h"
#include "world/terrain/TerrainPatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class LayerParameter;
class Parameter;
class Spline;

// SIZE as the grid takes it: 2^k + 1 with k the whole part of log2(SIZE) in
// single precision; 0 (no terrain) below 1 or past 2^12 + 1.
uint32_t roundedTerrainSize(int32_t size);

class HeightMapObjekt : public WorldObjekt, public HeightMap {
public:
    // Change flags.
    enum Dirty { CHANGED = 0, HEIGHTS = 1, REBUILD = 2, BUFFERS = 3 };

    HeightMapObjekt(XMLNode& node, ObjektManager* manager);
    ~HeightMapObjekt() override;
    HeightMapObjekt(const HeightMapObjekt&) = delete;
    HeightMapObjekt& operator=(const HeightMapObjekt&) = delete;

    // A terrain is never copied.
    WorldObjekt* clone() override { return nullptr; }
    // Stage 0: normals, the blend map from the layer parameters, its
    // normalisation and the commit.
    void create(const int32_t& stage) override;
    void render(Camera* camera) override;
    const BoundingBox& getVisibleBoundingBox(Camera& camera) override;
    // The terrain sets its bounds at every commit.
    void calcBoundingBox() override {}
    void calcBoundingSphere() override {}
    void calcCameraParams(Camera& camera, const D3DXVECTOR3* position) override;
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

    // Creation (run by the constructor).
    bool buildTerrain(XMLNode& node);
    void releaseTerrain();
    void smoothTerrain(int32_t radius, double factor, Parameter* weight);
    void smoothPass(int32_t radius, double factor, Parameter* weight, bool alongZ, std::vector<float>& heights);
    void flattenAlongSpline(double radius, Spline* spline, float factorX, float factorZ, const bool& setOnTerrain,
                            const double& falloff);
    void computeNormals();
    void uploadVertices();
    // Blend map: one texel per cell, red, green, blue, alpha = layers 0 to 3.
    void fillBlendMap(LayerParameter* layers, bool clear);
    void setBlendWeight(uint32_t x, uint32_t y, uint32_t layer, const float& weight);
    void normalizeBlendMap();
    void setTexScale(int32_t layer, const float& nearScale, const float& farScale);

    // Device.
    void onBeforeReset();
    void onAfterReset();

    // Per-frame level of detail: the selection for a camera and the indices it
    // draws, written into memory or into the index buffer (locked with discard
    // over the indices written only); the count of indices.
    void selectPatches(Camera& camera, const D3DXVECTOR3& eye);
    uint32_t writeIndices(uint32_t* out);
    uint32_t rewriteIndexBuffer();

    // Read-outs.
    uint32_t getGridSize() const { return m_gridSize; }
    int32_t getVertexCount() const { return m_vertexCount; }
    uint32_t getIndexCount() const { return m_indexCount; }
    uint32_t getDrawIndexCount() const { return m_drawIndexCount; }
    uint32_t getPhysicsStep() const { return m_physicsStep; }
    uint32_t getBlendSize() const { return m_blendSize; }
    double getLodDetail() const { return m_lodDetail; }
    double getLodRoughness() const { return m_lodRoughness; }
    float getBorderFactor() const { return m_borderFactor; }
    float getShadow() const { return m_shadow; }
    float getBump() const { return m_bump; }
    bool getMorphing() const { return m_morphing; }
    bool getLockHeight() const { return m_lockHeight; }
    bool getLockTexture() const { return m_lockTexture; }
    const TerrainVertex* getVertices() const { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    const TerrainVertex& getVertex(uint32_t column, uint32_t row) const { return m_vertices[m_gridSize * row + column]; }
    TerrainPatch* getPatchRoot() const { return m_patchRoot.get(); }
    Texture2D& getBlendMap() { return m_blendMap; }
    Texture2D* getLayerTexture(int32_t layer) const { return m_layerTextures[layer & 3]; }
    Texture2D* getColorMap() const { return m_colorMap; }
    Texture2D* getBumpTexture(int32_t layer) const { return m_bumpTextures[layer & 3]; }
    float getTexScaleNear(int32_t layer) const { return m_texScaleNear[layer & 3]; }
    float getTexScaleFar(int32_t layer) const { return m_texScaleFar[layer & 3]; }
    const float* getNearFarBlend() const { return m_nearFarBlend; }
    const std::wstring& getPhysicsMaterial(int32_t layer) const { return m_physicsMaterials[layer & 3]; }
    LayerParameter* getLayerParameter() const { return m_layerParameter; }
    const FlagSet& getDirtyFlags() const { return m_dirty; }
    IDirect3DVertexBuffer9* getVertexBuffer() const { return m_vertexBuffer; }
    IDirect3DIndexBuffer9* getIndexBuffer() const { return m_indexBuffer; }

    sigslot::signal2<HeightMapObjekt&, const D3DXVECTOR3&> sigVertexChanged;
    sigslot::signal1<HeightMapObjekt&> sigTerrainChanged;

private:
    // Grid position of terrain coordinates; false outside 0 to 1 or without a grid.
    struct Cell {
        uint32_t x0, z0, x1, z1;
        float tx, tz;
    };
    bool cellOf(const D3DXVECTOR2& uv, Cell& cell) const;
    // The cell's corners P00, P10, P01, P11 (positions or normals) and their bilinear blend.
    void cellCorners(const Cell& c, bool normals, D3DXVECTOR3 (&out)[4]) const;
    D3DXVECTOR3 bilinear(const Cell& c, bool normals) const;
    uint32_t indexOf(uint32_t column, uint32_t row) const { return m_gridSize * row + column; }
    void setVertexHeight(uint32_t index, float y);
    bool createBuffers();
    void releaseBuffers();
    void lockBlendMap();
    void unlockBlendMap();
    void readDataFile(Texture2D*& heightTexture, bool& textureSource, bool& noiseSource, bool& parameterSource);
    void readTextures(XMLNode& node);

    std::vector<TerrainVertex> m_vertices;
    std::vector<D3DXVECTOR3> m_basePositions;
    std::vector<D3DXVECTOR3> m_coarsePositions;
    int32_t m_vertexCount = 0;
    uint32_t m_gridSize = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_physicsStep = 1;
    std::unique_ptr<TerrainPatch> m_patchRoot;
    std::vector<uint8_t> m_subdivided;
    std::vector<TerrainPatch*> m_patchByCentre;
    TerrainPatch::Refined m_refined;
    std::vector<uint32_t> m_indexScratch;
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
    uint32_t m_drawIndexCount = 0;
    double m_lodDetail = 4.0;
    double m_lodRoughness = 10.0;
    Texture2D* m_layerTextures[4] = {};
    Texture2D* m_colorMap = nullptr;
    Texture2D* m_bumpTextures[4] = {};
    Texture2D m_whiteTexture;
    std::wstring m_physicsMaterials[4] = {L"DEFAULT", L"DEFAULT", L"DEFAULT", L"DEFAULT"};
    float m_texScaleNear[4] = {};
    float m_texScaleFar[4] = {};
    float m_nearFarBlend[2] = {5.0f, 20.0f};
    BoundingBox m_visibleBox;
    float m_shadow = 0.0f;
    float m_bump = 0.0f;
    bool m_morphing = false;
    float m_borderFactor = 2.0f;
    bool m_createPhysicsBorder = false;
    FlagSet m_dirty;
    LayerParameter* m_layerParameter = nullptr;
    D3DXMATRIX m_inverseRotation;
    bool m_forceFieldCreate = false;
    float m_constForce[3] = {};
    float m_noiseForce[3] = {};
    float m_targetVelocityForce[3] = {};
    std::wstring m_collisionGroup;
    bool m_lockHeight = false;
    bool m_lockTexture = false;
    Texture2D m_blendMap;
    RECT m_blendRect{0, 0, 0, 0};
    uint32_t m_blendSize = 0;
    uint32_t m_blendLockCount = 0;
    D3DXVECTOR3 m_lightDirection{0.0f, 1.0f, 0.0f};
    D3DXCOLOR m_lightDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXCOLOR m_lightAmbient{0.0f, 0.0f, 0.0f, 1.0f};
};

// Installs the heightmap as the object manager's "HEIGHTMAP" class while the scope lives.
class HeightMapKindScope {
public:
    HeightMapKindScope();
    ~HeightMapKindScope();
    HeightMapKindScope(const HeightMapKindScope&) = delete;
    HeightMapKindScope& operator=(const HeightMapKindScope&) = delete;
};

} // namespace Ostrel
