#pragma once
// A forest, "TYPE" "TREE": hundreds of billboard trees of a few tree types
// planted on a terrain object found by name. Creation places the trees (on a
// grid or at random, optionally where a terrain parameter is above one half),
// gives each a type by share, a rotation, a size and wind values drawn from
// the deal generator, and sorts them into at most 16 x 16 groups of the
// forest's box. All trees share one static piece of geometry: 75 slots of
// crossed, double-sided unit billboards; each draw hands the effect up to 75
// trees' values ("g_Positionen", "g_Scales", "g_Wind") and draws that many
// slots. Trees live in the terrain's coordinates: the object's own transform
// does not move them.

#include "core/data/XMLNode.h"
#include "platform/d3d9/d3d9.h"
#include "world/OstrelObjekt/BaseObjekt.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class Texture2D;

struct BaumTyp {
    D3DXVECTOR3 minSize{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 maxSize{1.0f, 1.0f, 1.0f};
    float minRotation = 0.0f;
    float maxRotation = 360.0f;
    Texture2D* texture = nullptr;
    D3DXVECTOR4 minWind{1.0f, 1.0f, 0.0f, 0.1f};
    D3DXVECTOR4 maxWind{1.0f, 1.0f, 0.0f, 0.1f};
    // The share read; after the placement's set-up the cumulative share.
    float share = 1.0f;
    int32_t index = 0;
};

// One planted tree, in the three groups of four floats the effect receives.
struct BaumInstanz {
    D3DXVECTOR4 positionRotation{0.0f, 0.0f, 0.0f, 0.0f}; // x, y, z, rotation in degrees
    D3DXVECTOR4 sizeType{1.0f, 1.0f, 1.0f, 0.0f};         // width, height, depth, type index
    D3DXVECTOR4 wind{1.0f, 1.0f, 0.0f, 0.1f};             // x, y, phase, amplitude

    D3DXVECTOR3 position() const { return {positionRotation.x, positionRotation.y, positionRotation.z}; }
    D3DXVECTOR3 size() const { return {sizeType.x, sizeType.y, sizeType.z}; }
};

struct BaumGruppe {
    BoundingBox box;
    std::vector<BaumInstanz> trees;
    bool inRange = true;
};

// Where a forest's draw goes: the effect's values and the device's calls.
// Tests put a recorder in its place.
class BaumDrawTarget {
public:
    virtual ~BaumDrawTarget() = default;
    virtual void setMatrix(const char* name, const D3DXMATRIX& m, bool transpose) = 0;
    virtual void setValue(const char* name, const void* data, uint32_t bytes) = 0;
    virtual void setVectorArray(const char* name, const D3DXVECTOR4* vectors, uint32_t count) = 0;
    virtual void setFloat(const char* name, float value) = 0;
    virtual void setBool(const char* name, bool value) = 0;
    virtual void setTexture(const char* name, Texture2D* texture) = 0;
    virtual void commit() = 0;
    virtual void bindGeometry(IDirect3DVertexDeclaration9* declaration, IDirect3DVertexBuffer9* vertices,
                              uint32_t stride, IDirect3DIndexBuffer9* indices) = 0;
    virtual void drawList(uint32_t vertexCount, uint32_t primitives) = 0;
};

// Position, normal, texture coordinates (u, v, slot): 36 bytes.
struct BaumVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DXVECTOR3 uvSlot;
};
static_assert(sizeof(BaumVertex) == 36);

class BaumObjekt : public WorldObjekt {
public:
    static constexpr uint32_t kSlots = 75;
    static constexpr uint32_t kCells = 16;
    // A random search that has found fewer than a quarter of its trees gives
    // up after this many rejections; one that has found more gives up after
    // kMaxRejections x kRejectionRounds, so no parameter can hold it for ever.
    static constexpr uint32_t kMaxRejections = 100000;
    static constexpr uint32_t kRejectionRounds = 100;
    // Trees one forest may hold: a count of thousands of millions in a file
    // would otherwise exhaust the memory.
    static constexpr uint32_t kMaxTrees = 1000000;

    BaumObjekt(XMLNode& node, ObjektManager* manager);
    ~BaumObjekt() override;
    BaumObjekt(const BaumObjekt&) = delete;
    BaumObjekt& operator=(const BaumObjekt&) = delete;

    WorldObjekt* clone() override { return nullptr; }
    // The common part, then the type and the forest's entry as it was read.
    void save(XMLNode& node) override;
    void create(const int32_t& stage) override;
    void update(Camera& camera, const double& timeStep) override;
    void render(Camera* camera) override;
    void drawBoundingBox(const uint32_t& colour, const bool& solid) override;
    const BoundingBox& getVisibleBoundingBox(Camera& camera) override;
    void calcBoundingBox() override {}
    void calcBoundingSphere() override {}
    void calcCameraParams(Camera& camera, const D3DXVECTOR3* position) override;

    // Replaces every tree by a new placement from the node.
    void placeTrees(const XMLNode& node);
    // A random type by share, or null.
    const BaumTyp* pickTreeType();
    // Every tree, group by group, each group in its order.
    std::vector<BaumInstanz> collectTrees() const;
    void createGeometry();
    // Draws through the given target (the effect and device when null); false when nothing may be drawn.
    bool renderTo(Camera& camera, BaumDrawTarget& target);
    void onBeforeReset();
    void onAfterReset();

    const std::vector<BaumGruppe*>& getGroups() const { return m_groups; }
    const std::vector<BaumTyp>& getTypes() const { return m_types; }
    uint32_t getTreeCount() const { return m_treeCount; }
    uint32_t getDrawCount() const { return m_drawCount; }
    uint32_t getSlices() const { return m_slices; }
    bool getFadeBlend() const { return m_fadeBlend; }
    bool getFadeScale() const { return m_fadeScale; }
    float getShadow() const { return m_shadow; }
    float getTime() const { return m_time; }
    bool isCreated() const { return m_created; }
    bool isGeometryValid() const { return m_geometryValid; }
    // The rejections of the last random search with a parameter.
    uint32_t getRejections() const { return m_rejections; }
    // The geometry's vertices and indices as the buffers receive them.
    static void buildGeometry(uint32_t slices, std::vector<BaumVertex>& vertices, std::vector<uint32_t>& indices);

private:
    void clearTrees();
    void releaseGeometry();

    std::vector<BaumGruppe*> m_groups;
    std::vector<BaumTyp> m_types;
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
    std::vector<D3DXVECTOR4> m_positions, m_scales, m_winds;
    uint32_t m_drawCount = 0;
    uint32_t m_batchSize = kSlots;
    float m_shadow = 0.0f;
    float m_time = 0.0f;
    BoundingBox m_visibleBox;
    uint32_t m_slices = 2;
    XMLNode m_treeData;
    bool m_created = false;
    bool m_geometryValid = false;
    bool m_onlyPhysxTrunk = true;
    IDirect3DVertexDeclaration9* m_vertexDeclaration = nullptr;
    bool m_fadeBlend = true;
    bool m_fadeScale = false;
    uint32_t m_treeCount = 0;
    uint32_t m_rejections = 0;
};

} // namespace Ostrel
