#pragma once
// The entries of the device interface's named-object pool: static meshes
// (MeshResource) and frame hierarchies of meshes (AnimatedMeshResource),
// shared by name between the world objects that draw them. Nothing in the
// game fills the pool; the developers' viewer and the tests do, from meshes
// built in code.
//
// A mesh whose buffers live in the default pool is copied to system memory
// before a device reset and back after it (the pool calls onBeforeReset and
// onAfterReset of its entries), so a resource outlives resets unchanged.

#include "core/BoundingVolumes.h"
#include "core/NamedObject.h"
#include "platform/d3dx9/D3DXAnimation.h"
#include "platform/d3dx9/D3DXMesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class Texture2D;

// What a material is drawn with: its colours and power, and the textures the
// mesh objects bind for it (each may be null; the texture manager owns them).
struct MeshMaterial {
    D3DMATERIAL9 m_material;
    Texture2D* m_diffuseTexture = nullptr;
    Texture2D* m_bumpTexture = nullptr;
    Texture2D* m_reflectionTexture = nullptr;
};

// Holds a mesh through device resets: in the default pool a copy in system
// memory stands in between the two calls.
class ResettableMesh {
public:
    ResettableMesh() = default;
    ~ResettableMesh();
    ResettableMesh(const ResettableMesh&) = delete;
    ResettableMesh& operator=(const ResettableMesh&) = delete;

    // Takes over the caller's reference (null lets the held mesh go).
    void reset(ID3DXMesh* mesh);
    ID3DXMesh* get() const { return m_mesh; }
    // True when the mesh's buffers are in the default pool.
    bool isInDefaultPool() const;
    // False when the copy could not be made (the mesh is then let go).
    bool onBeforeReset();
    bool onAfterReset();

private:
    ID3DXMesh* m_mesh = nullptr;
    DWORD m_parkedOptions = 0; // the options to return to, 0 while not parked
    bool m_parked = false;
};

class MeshResource : public NamedObject {
public:
    explicit MeshResource(const std::wstring& name);
    ~MeshResource() override;
    MeshResource(const MeshResource&) = delete;
    MeshResource& operator=(const MeshResource&) = delete;

    // Takes over the caller's reference on the mesh and one material per
    // attribute id. Reads the attribute table (an attribute sort makes one
    // when the mesh has none), the local bounds of the vertices and makes the
    // subset list: every material in turn. False (and nothing held) for a
    // mesh without positions or a table that cannot be made.
    bool setMesh(ID3DXMesh* mesh, std::vector<MeshMaterial> materials);

    ID3DXMesh* getMesh() const { return m_mesh.get(); }
    IDirect3DVertexBuffer9* getVertexBuffer() const;
    UINT getVertexStride() const;
    IDirect3DIndexBuffer9* getIndexBuffer() const;
    IDirect3DVertexDeclaration9* getVertexDeclaration() const;
    uint32_t getMaterialCount() const { return uint32_t(m_materials.size()); }
    uint32_t getSubsetCount() const { return uint32_t(m_subsets.size()); }

    // The range of the attribute table a material draws: the map's entry
    // when there is a map, else the material index itself; -1 when the
    // material is not drawn (a negative entry, or past either end).
    int32_t rangeOfMaterial(uint32_t material) const;

    void onBeforeReset();
    void onAfterReset();

    // Attribute table, subset list (material indices in draw order), the
    // optional material-to-range map, the materials and the local bounds.
    std::vector<D3DXATTRIBUTERANGE> m_attributeTable;
    std::vector<uint32_t> m_subsets;
    std::vector<int32_t> m_materialToRange;
    std::vector<MeshMaterial> m_materials;
    BoundingBox m_boundingBox;
    BoundingSphere m_boundingSphere;

private:
    ResettableMesh m_mesh;
};

// A frame of a hierarchy: its local matrix and, after
// AnimatedMeshResource::updateFrameMatrices, the combined one.
struct MeshFrame : public D3DXFRAME {
    explicit MeshFrame(const std::string& name);
    D3DXMATRIX m_combined;
    std::string m_name; // what Name points to
};

// A mesh of a frame with its materials' textures; skinned containers also
// keep the rest-pose mesh, the attribute table and, per bone, the combined
// matrix of the bone's frame and the bone's offset matrix.
struct MeshContainer : public D3DXMESHCONTAINER {
    ~MeshContainer();
    std::string m_name; // what Name points to
    std::vector<MeshMaterial> m_materials;
    ResettableMesh m_mesh;
    ResettableMesh m_sourceMesh;
    std::vector<D3DXATTRIBUTERANGE> m_attributeTable;
    std::vector<D3DXMATRIX*> m_boneCombined;
    std::vector<D3DXMATRIX> m_boneOffsets;
    std::vector<D3DXMATERIAL> m_d3dxMaterials; // what pMaterials points to
};

class AnimatedMeshResource : public NamedObject {
public:
    explicit AnimatedMeshResource(const std::wstring& name);
    ~AnimatedMeshResource() override;
    AnimatedMeshResource(const AnimatedMeshResource&) = delete;
    AnimatedMeshResource& operator=(const AnimatedMeshResource&) = delete;

    // Building the hierarchy: a frame (owned by the resource once placed as
    // the root or under a parent) and a mesh container on a frame, taking
    // over the caller's reference on the mesh. The rest-pose bounds take in
    // the container's vertices as placed by the frames' local matrices.
    MeshFrame* createFrame(const std::string& name, const D3DXMATRIX& local);
    void setRootFrame(MeshFrame* frame);
    void addChildFrame(MeshFrame* parent, MeshFrame* child);
    MeshContainer* addMeshContainer(MeshFrame* frame, const std::string& name, ID3DXMesh* mesh,
                                    std::vector<MeshMaterial> materials);
    // Makes a container skinned, taking over the caller's reference on the
    // skin information: a copy of its mesh keeps the rest pose, every bone
    // points at the combined matrix of the frame of its name and keeps its
    // offset matrix, and the bone-matrix buffer grows to the bone count.
    // False (the skin let go, the container left as it was) when the skin
    // does not fit the mesh or a bone names no frame of the hierarchy.
    bool setSkin(MeshContainer* container, ID3DXSkinInfo* skin);
    // Takes over the caller's reference on the controller (its outputs
    // should be the frames' matrices, see D3DXFrameRegisterNamedMatrices).
    void setAnimationController(ID3DXAnimationController* controller);
    // Recomputes the bounds from every container of the hierarchy in its rest pose.
    void updateBounds();

    // The combined matrices: local x parent (local alone without a parent),
    // for the frame, its siblings with the same parent and its children
    // under it. A null frame starts at the root.
    void updateFrameMatrices(MeshFrame* frame, const D3DXMATRIX* parent);

    MeshFrame* getRootFrame() const { return m_rootFrame; }
    MeshFrame* findFrame(const std::string& name) const;

    void onBeforeReset();
    void onAfterReset();

    BoundingBox m_boundingBox;
    BoundingSphere m_boundingSphere;
    // Whoever builds the resource may give it a controller (null: objects of
    // the resource stay in their rest pose); the resource holds one reference.
    ID3DXAnimationController* m_animController = nullptr;
    // 0: skinned containers are skinned on the processor (the only method drawn).
    uint32_t m_skinningMethod = 0;
    // Room for the largest bone count of any skinned container.
    std::vector<D3DXMATRIX> m_boneMatrices;

private:
    MeshFrame* m_rootFrame = nullptr;
    std::vector<MeshFrame*> m_unplaced; // made and not yet in the hierarchy
};

} // namespace Ostrel
