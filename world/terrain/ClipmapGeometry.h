#pragma once
// The clipmap's device side: one float height texture per level, the few
// small meshes every level is assembled from (a block of m x m vertices
// placed twelve times as a ring, four fix-up pieces, an L-shaped trim in four
// orientations, zero-area triangles along the perimeter) and the instance
// buffer that places them. Vertices hold only integer grid positions; the
// vertex shader reads the heights from the level textures. A level texture
// is addressed toroidally: a move rewrites only the rows and columns that
// entered the window. Everything lives in the default pool and goes with the
// geometry before a device reset.

#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class Effect;
class Parameter;

// One mesh as integer grid positions and 16-bit triangle indices.
struct ClipmapMesh {
    std::vector<int16_t> xz; // x, z per vertex
    std::vector<uint16_t> indices;
    uint32_t vertexCount() const { return uint32_t(xz.size() / 2); }
    uint32_t triangleCount() const { return uint32_t(indices.size() / 3); }
};

// The meshes as they are built for a level of n vertices a side, m = (n + 1) / 4.
ClipmapMesh clipmapBlockMesh(uint32_t m);
ClipmapMesh clipmapFixupMesh(uint32_t m, uint32_t n);
// The trim's vertices in one orientation (0 to 3) and the index list all four share.
ClipmapMesh clipmapTrimMesh(uint32_t m, uint32_t orientation);
ClipmapMesh clipmapDegenerateMesh(uint32_t n);

// A terrain coordinate as a border mode samples it: false when the mode puts
// no ground there (height 0); else the coordinate brought into 0..1 and the
// factor the height fades by.
bool clipmapBorderSample(uint32_t borderMode, double& u, double& v, float& fade);

struct ClipmapLevel {
    IDirect3DTexture9* texture = nullptr;
    int32_t originX = 0, originZ = 0;
    int32_t positionX = 0, positionZ = 0;
    int32_t previousX = 0, previousZ = 0;
    int32_t blockCount = 0;
};

class ClipmapGeometry {
public:
    // Bytes of one instance record: two float4.
    static constexpr uint32_t kRecordSize = 32;

    ClipmapGeometry() = default;
    ~ClipmapGeometry();
    ClipmapGeometry(const ClipmapGeometry&) = delete;
    ClipmapGeometry& operator=(const ClipmapGeometry&) = delete;

    // Builds levels, textures, meshes and the instance buffer; false (with a
    // log line) when a size is out of bounds or a device resource cannot be
    // made, and then the geometry draws nothing.
    bool build(Effect* effect, Parameter* heights, uint32_t borderMode, uint16_t levelCount, uint16_t n, uint16_t s);
    // Rewrites a region of one level texture (level units); dx, dz > 0 shift
    // the sampled rows or columns one window further (rows and columns that
    // entered on the far side).
    void fillLevel(uint32_t level, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t dx, int32_t dz);

    // Re-centring (per frame, before the passes).
    void update(const D3DXVECTOR3& viewer, const D3DXMATRIX& worldViewProjection);
    void moveLevels(int32_t directionX, int32_t directionZ);
    // Every level texture written again where the levels stand.
    void refreshLevels();
    void extractFrustumPlanes(const D3DXMATRIX& m);
    float* writeBlockInstance(uint32_t block, uint32_t level, float* record);
    float* writeCenterInstance(uint32_t block, float* record);
    // One instance record of a block at a level's origin (block offset `o`).
    float* writeInstance(uint32_t level, const D3DXVECTOR2& o, float* record) const;
    void draw();

    void setEffect(Effect* effect) { m_effect = effect; }
    void setHeightParameter(Parameter* heights) { m_heights = heights; }

    // Read-outs.
    bool isBuilt() const { return m_built; }
    uint32_t getN() const { return m_n; }
    uint32_t getM() const { return m_m; }
    uint32_t getTextureSize() const { return m_s; }
    uint32_t getLevelCount() const { return m_levelCount; }
    int32_t getWindowOffset() const { return m_windowOffset; }
    const ClipmapLevel& getLevel(uint32_t level) const { return m_levels[level]; }
    const D3DXVECTOR2& getBlockOrigin(uint32_t block) const { return m_blockOrigins[block]; }
    float getViewerCellX() const { return m_viewerCellX; }
    float getViewerCellZ() const { return m_viewerCellZ; }
    int32_t getPositionX() const { return m_positionX; }
    int32_t getPositionZ() const { return m_positionZ; }
    uint32_t getCenterBlockCount() const { return m_centerBlockCount; }
    const D3DXPLANE& getFrustumPlane(uint32_t i) const { return m_frustum[i]; }
    Parameter* getHeightParameter() const { return m_heights; }
    uint32_t getInstanceRecordCount() const { return m_levelCount * 13u + 4u; }
    const ClipmapMesh& getBlockMesh() const { return m_block; }
    const ClipmapMesh& getFixupMesh() const { return m_fixup; }
    const ClipmapMesh& getTrimMesh(uint32_t orientation) const { return m_trims[orientation & 3]; }
    const ClipmapMesh& getDegenerateMesh() const { return m_degenerate; }
    IDirect3DVertexBuffer9* getInstanceBuffer() const { return m_instances; }
    // The height a sample of this geometry gives at a terrain coordinate (the
    // border mode applied).
    float sampleHeight(double u, double v) const;
    // Texels written since the geometry was built (a count for the tests and
    // the benchmarks of toroidal updates).
    uint64_t getTexelsWritten() const { return m_texelsWritten; }

private:
    void release();
    void initLevels();
    bool createInstanceBuffer();
    bool uploadMesh(ClipmapMesh& mesh, bool optimise, IDirect3DVertexBuffer9*& vertices,
                    IDirect3DIndexBuffer9** indices);
    void drawMesh(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices, const ClipmapMesh& mesh);
    void setRecord(uint32_t record);
    // Where the trim of a level sits, from the next finer level's position.
    uint32_t trimOrientation(uint32_t level) const;

    IDirect3DDevice9* m_device = nullptr;
    IDirect3DVertexDeclaration9* m_declaration = nullptr;
    ClipmapMesh m_block, m_fixup, m_trims[4], m_degenerate;
    IDirect3DVertexBuffer9* m_blockVertices = nullptr;
    IDirect3DIndexBuffer9* m_blockIndices = nullptr;
    IDirect3DVertexBuffer9* m_fixupVertices = nullptr;
    IDirect3DIndexBuffer9* m_fixupIndices = nullptr;
    IDirect3DVertexBuffer9* m_trimVertices[4] = {};
    IDirect3DIndexBuffer9* m_trimIndices = nullptr;
    IDirect3DVertexBuffer9* m_degenerateVertices = nullptr;
    IDirect3DIndexBuffer9* m_degenerateIndices = nullptr;
    IDirect3DVertexBuffer9* m_instances = nullptr;
    Effect* m_effect = nullptr;
    Parameter* m_heights = nullptr;
    uint32_t m_borderMode = 0;
    uint32_t m_n = 0, m_m = 0, m_s = 0;
    uint32_t m_firstLevel = 0;
    int32_t m_windowOffset = 0;
    std::vector<ClipmapLevel> m_levels;
    uint32_t m_levelCount = 0;
    float m_texelStep = 0.0f;
    float m_blockHalfHeight = 30.0f;
    float m_viewerCellX = 0.0f, m_viewerCellZ = 0.0f;
    int32_t m_positionX = 0, m_positionZ = 0;
    uint32_t m_centerBlockCount = 0;
    D3DXVECTOR2 m_blockOrigins[16];
    D3DXPLANE m_frustum[6];
    bool m_built = false;
    uint64_t m_texelsWritten = 0;
    // Heights of the region being filled, reused from fill to fill.
    std::vector<float> m_fillScratch;
};

} // namespace Ostrel
