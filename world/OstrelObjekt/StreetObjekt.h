#pragma once
// A street, "TYPE" "STREET": a cross-section (the profile, a closed polygon of
// profile points, one material each) swept along a centre line of control
// points into one triangle strip per profile piece. Creation stage 0 reads the
// centre line, samples it, pulls a named terrain towards it and builds the
// mesh arrays; stage 1 lays the vertices on the terrain, computes normals and
// tangents and creates the device buffers. The arrays stay for device resets.

#include "core/data/XMLNode.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "world/OstrelObjekt/BaseObjekt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class HeightMap;

struct StreetSegment {
    float x = 0.0f;
    float y = 0.0f;
    Texture2D* texture = nullptr;
    Texture2D* bumpTexture = nullptr;
    Texture2D* reflectionTexture = nullptr;
    TextureCube* skyTexture = nullptr;
    D3DXCOLOR color{0.0f, 0.0f, 0.0f, 1.0f};
    float uTiling = 1.0f;
    float vTiling = 1.0f;
    bool symmetric = true;
    bool useLastTexU = false;
    bool scaleTexULength = false;
    int32_t index = -1;
    float shadow = 0.0f;
    float specularPower = 32.0f;
    float specularAmount = 1.0f;
    float reflectionAmount = 0.0f;
    float bumpAmount = 1.0f;
    bool smooth = true;
    float parallaxAmount[2] = {0.0f, 0.0f};
    int32_t parallaxSamples[2] = {5, 50};
    int32_t parallaxLod = 1;

    void load(const XMLNode& node);
};

struct StreetControlPoint {
    enum Flag : uint32_t { CATMULL_XZ = 1, CATMULL_Y = 2, TERRAIN_CREATION = 4, TERRAIN_PLACING = 8, CHANGE = 16 };
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float param[2] = {0.0f, 0.0f};
    uint32_t flags = 0;
    float interpolDistance = 1.0f;
    int32_t steps = 0;
    float scale = 1.0f;
    int32_t isParam = 0;

    bool has(Flag f) const { return (flags & f) != 0; }
    void load(const XMLNode& node);
};

struct StreetSample {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    const StreetControlPoint* span = nullptr;
    float heading = 0.0f;
    float length = 0.0f;
    float scale = 1.0f;
};

// Position, normal, texture coordinates, tangent, binormal: 56 bytes.
struct StreetVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    float u, v;
    D3DXVECTOR3 tangent;
    D3DXVECTOR3 binormal;
};
static_assert(sizeof(StreetVertex) == 56);

struct StreetChunk {
    int32_t first = 0;
    int32_t last = 0;
    BoundingBox box;
};

class StreetSpline {
public:
    // Reads the control points (appending), moves parametric points onto the
    // terrain and adds the end points that give every span two neighbours.
    void load(const XMLNode& node, ObjektManager* manager);
    // Samples the centre line; may pull the terrain and follow it.
    void createSamples(ObjektManager* manager);
    HeightMap* findTerrain(ObjektManager* manager) const;

    std::vector<StreetControlPoint> m_controlPoints;
    std::vector<StreetSample> m_samples;
    bool m_loop = false;
    std::wstring m_terrainName;
    float m_interpolDistance = 1.0f;
    float m_changeRadius = 5.0f;
    float m_changeFalloff = 0.0f;
};

// Where a street's draw goes: the effect's values and the device's calls.
// Tests put a recorder in its place.
class StreetDrawTarget {
public:
    virtual ~StreetDrawTarget() = default;
    virtual void setMatrix(const char* name, const D3DXMATRIX& m, bool transpose) = 0;
    virtual void setValue(const char* name, const void* data, uint32_t bytes) = 0;
    virtual void setFloat(const char* name, float value) = 0;
    virtual void setInt(const char* name, int32_t value) = 0;
    virtual void setBool(const char* name, bool value) = 0;
    virtual void setTexture(const char* name, IDirect3DBaseTexture9* texture) = 0;
    virtual void commit() = 0;
    virtual void bindGeometry(IDirect3DVertexDeclaration9* declaration, IDirect3DVertexBuffer9* vertices,
                              uint32_t stride, IDirect3DIndexBuffer9* indices) = 0;
    virtual void drawStrip(uint32_t vertexCount, uint32_t startIndex, uint32_t primitives) = 0;
};

class StreetObjekt : public WorldObjekt {
public:
    StreetObjekt(XMLNode& node, ObjektManager* manager);
    ~StreetObjekt() override;
    StreetObjekt(const StreetObjekt&) = delete;
    StreetObjekt& operator=(const StreetObjekt&) = delete;

    WorldObjekt* clone() override { return nullptr; }
    int32_t getCreationStageCount() override { return 2; }
    void create(const int32_t& stage) override;
    void update(Camera& /*camera*/, const double& /*timeStep*/) override {}
    void render(Camera* camera) override;
    const BoundingBox& getVisibleBoundingBox(Camera& camera) override;
    void calcBoundingBox() override {}
    void calcBoundingSphere() override {}
    void calcCameraParams(Camera& camera, const D3DXVECTOR3* position) override;

    void loadProfile(const XMLNode& node);
    void createMesh();
    void finishMesh();
    // Draws through the given target (the effect and device when null).
    void renderTo(Camera& camera, StreetDrawTarget& target);

    void onBeforeReset();
    void onAfterReset();

    const std::vector<StreetSegment>& getProfile() const { return m_profile; }
    const StreetSpline& getSpline() const { return m_spline; }
    const std::vector<StreetChunk>& getChunks() const { return m_chunks; }
    const StreetVertex* getVertices() const { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    const uint32_t* getIndices() const { return m_indices.empty() ? nullptr : m_indices.data(); }
    uint32_t getVertexCount() const { return m_vertexCount; }
    uint32_t getIndexCount() const { return m_indexCount; }
    int32_t getChunkCount() const { return m_chunkCount; }
    bool getDrawLastSegment() const { return m_drawLastSegment; }
    IDirect3DVertexBuffer9* getVertexBuffer() const { return m_vertexBuffer; }
    IDirect3DIndexBuffer9* getIndexBuffer() const { return m_indexBuffer; }

private:
    void releaseBuffers(bool declarationToo);
    void createBuffers();

    std::vector<StreetSegment> m_profile;
    StreetSpline m_spline;
    std::vector<StreetChunk> m_chunks;
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
    IDirect3DVertexDeclaration9* m_vertexDeclaration = nullptr;
    std::vector<StreetVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
    BoundingBox m_visibleBox;
    int32_t m_chunkCount = 10;
    bool m_drawLastSegment = true;
    XMLNode m_splineNode;
};

// Installs the street as the object manager's "STREET" class while the scope lives.
class StreetKindScope {
public:
    StreetKindScope();
    ~StreetKindScope();
    StreetKindScope(const StreetKindScope&) = delete;
    StreetKindScope& operator=(const StreetKindScope&) = delete;
};

} // namespace Ostrel
