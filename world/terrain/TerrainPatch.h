#pragma once
// The grid vertex of a heightmap terrain and the level-of-detail patch tree
// over the grid: square patches drawn as triangle fans around their centre
// vertex, chosen per camera by distance over roughness, culled against the
// frustum, joined without cracks through the flags of their neighbours and,
// with morphing, slid between levels.

#include "core/BoundingVolumes.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class Camera;

// 36 bytes, flexible vertex format XYZ | NORMAL | DIFFUSE | TEX1.
struct TerrainVertex {
    static constexpr uint32_t kFvf = 0x152;

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 1.0f, nz = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float u = 0.0f, v = 0.0f;

    void setPosition(float px, float py, float pz) {
        x = px;
        y = py;
        z = pz;
    }
    void setNormal(float px, float py, float pz) {
        nx = px;
        ny = py;
        nz = pz;
    }
    void setTexCoord(float pu, float pv) {
        u = pu;
        v = pv;
    }
    D3DXVECTOR3 position() const { return D3DXVECTOR3(x, y, z); }
    D3DXVECTOR3 normal() const { return D3DXVECTOR3(nx, ny, nz); }
};
static_assert(sizeof(TerrainVertex) == 36, "the terrain's vertex buffer stride");

class TerrainPatch {
public:
    // Children and fan corners in the order north-west, north-east,
    // south-east, south-west; sides west, north, east, south. North is the
    // smaller row (world z), west the smaller column (world x).
    enum Fan { W = 0, NW, N, NE, E, SE, S, SW, CENTRE };

    // Builds the patch and its whole subtree. Without both position arrays
    // the tree does not morph.
    TerrainPatch(uint32_t row, uint32_t column, uint32_t gridSize, int32_t half, uint8_t* subdivided,
                 TerrainVertex* vertices, D3DXVECTOR3* basePositions, D3DXVECTOR3* coarsePositions,
                 bool orientation);
    ~TerrainPatch();
    TerrainPatch(const TerrainPatch&) = delete;
    TerrainPatch& operator=(const TerrainPatch&) = delete;

    void destroyChildren();
    // The patches a selection refined, by level (half 1 first).
    using Refined = std::vector<std::vector<TerrainPatch*>>;

    // Chooses the patches drawn for the eye; detail is "C", roughness "c".
    // With `refined` every refined patch is listed there by its level.
    void select(Camera& camera, const D3DXVECTOR3& eye, const double& detail, const double& roughness, bool cull,
                Refined* refined = nullptr);
    void updateChildFlags();
    void updateNeighbourFlags();
    // Appends the selection's triangles (clockwise seen from above) at out + count.
    void appendIndices(uint32_t* out, uint32_t& count);
    // Grows box by the visible patches for the eye.
    void computeVisibleBox(Camera& camera, const D3DXVECTOR3& eye, const double& detail, const double& roughness,
                           BoundingBox& box);

    // Every patch of the tree by the vertex index of its centre.
    void index(std::vector<TerrainPatch*>& byCentre);
    // Mends a selection so that no patch meets a drawn neighbour more than one
    // level finer: each refined patch refines its parent and the parents of its
    // same-size neighbours, level by level from the smallest, so every shared
    // edge carries the same vertices on both sides.
    static void restrict(const std::vector<TerrainPatch*>& byCentre, Refined& refined);
    int32_t getLevel() const { return m_level; }

    double getError() const { return m_error; }
    int32_t getHalf() const { return m_half; }
    uint32_t getRow() const { return m_row; }
    uint32_t getColumn() const { return m_column; }
    bool isSelected() const { return m_selected; }
    TerrainPatch* getChild(int32_t i) const { return m_children[i]; }
    const D3DXVECTOR3& getBoxMin() const { return m_boxMin; }
    const D3DXVECTOR3& getBoxMax() const { return m_boxMax; }

private:
    double selectionFactor(const D3DXVECTOR3& eye, const double& detail, const double& roughness) const;
    void morphTowards(uint32_t vertex, uint32_t cornerA, uint32_t cornerB, double f);
    bool touchesBorder() const;
    // Refines a patch the selection left whole, placed as the coarser level shows it.
    void forceSubdivided();

    double m_error = 0.0;
    int32_t m_half = 0;
    int32_t m_level = 0;
    uint32_t m_row = 0;
    uint32_t m_column = 0;
    uint32_t m_gridSize = 0;
    uint8_t* m_subdivided = nullptr;
    TerrainVertex* m_vertices = nullptr;
    D3DXVECTOR3* m_basePositions = nullptr;
    D3DXVECTOR3* m_coarsePositions = nullptr;
    bool m_childSubdivided[4] = {};
    bool m_neighbourSubdivided[4] = {};
    uint32_t m_fan[9] = {};
    TerrainPatch* m_children[4] = {};
    TerrainPatch* m_parent = nullptr;
    D3DXVECTOR3 m_boxMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_boxMax{0.0f, 0.0f, 0.0f};
    bool m_selected = false;
    bool m_orientation = false;
    bool m_morphing = false;
};

} // namespace Ostrel
