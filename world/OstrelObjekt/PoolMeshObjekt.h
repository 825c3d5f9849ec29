#pragma once
// The static-mesh part that the water, ice, reflection and sun objects draw
// with: a mesh resource taken by name ("MESH_DATA" "NAME") from the meshes
// of the device interface's pool (one reference held), the material settings
// those objects use (bump, specular, reflection, shadow, a diffuse map), the
// bounds of the mesh under the object's transform and the drawing of every
// subset with its material. It keeps the member names and drawing rules of
// the static mesh object so that those objects can stand on it instead.

#include "platform/d3dx9/D3DXMesh.h"
#include "world/OstrelObjekt/BaseObjekt.h"

class ID3DXEffect;

namespace Ostrel {

class MeshResource;
class Texture2D;


// "g_fardist": the object's four distances, or (0, 0, FLT_MAX, FLT_MAX) when switched off.
void setFarDistValue(ID3DXEffect& fx, bool enabled, const FarDistance& distance);
// The box around a local box's eight corners placed by a world matrix.
void placeBox(const BoundingBox& local, const D3DXMATRIX& world, BoundingBox& out);
// The material amounts a mesh entry's data node gives ("REFLECTION_AMOUNT",
// "BUMP_AMOUNT", "SPECULAR_AMOUNT", "SPECULAR_POWER", "SHADOW_RECEIVE" as one
// minus the shadow); absent keys leave the values.
struct MeshAmounts {
    float reflection = 0.0f;
    float bump = 0.0f;
    float specular = 0.0f;
    float specularPower = 55.0f;
    float shadow = 0.0f;
    void read(const XMLNode& data);
};
// A texture the entry's "TEXTURES" names under the key, looked up in the
// device interface's texture manager (null when it holds none); the flag is
// set whenever the key is there.
void readOwnTexture(const XMLNode* textures, const wchar_t* key, Texture2D*& texture, bool& given);
// A local sphere with its centre scaled component-wise and moved by a position.
void placeSphere(const BoundingSphere& local, const D3DXVECTOR3& scale, const D3DXVECTOR3& position,
                 BoundingSphere& out);
// Sets the vertex declaration when it is not the one bound last, commits the
// effect's changes and draws one range of an indexed triangle list.
void drawMeshRange(IDirect3DDevice9& device, ID3DXEffect& fx, IDirect3DVertexDeclaration9* declaration,
                   const D3DXATTRIBUTERANGE& range);

class PoolMeshObjekt : public WorldObjekt {
public:
    PoolMeshObjekt(XMLNode& node, ObjektManager* manager);
    PoolMeshObjekt(const PoolMeshObjekt& source);
    ~PoolMeshObjekt() override;
    PoolMeshObjekt& operator=(const PoolMeshObjekt&) = delete;

    // The common part, then the entry's type word with its mesh and class
    // data and own texture keys as they were read.
    void save(XMLNode& node) override;
    // Draws every subset of the mesh with its material for the current pass.
    void render(Camera* camera) override;
    // The mesh's local box turned into the world, and its sphere moved there.
    void calcBoundingBox() override;
    void calcBoundingSphere() override;

    MeshResource* getMesh() const { return m_mesh; }
    float getSpecularPower() const { return m_specularPower; }
    float getSpecularAmount() const { return m_specularAmount; }
    float getBumpAmount() const { return m_bumpAmount; }
    Texture2D* getBumpTexture() const { return m_bumpTexture; }

protected:
    // The technique kinds that light an object and that may bump it.
    static bool isLitKind(int32_t kind);
    static bool isBumpKind(int32_t kind);
    // Binds the mesh's buffers, then for each range of the attribute table
    // (subset-list order) sets the declaration when it changed, commits and
    // draws it. With materials, each range first sets its material's colour
    // and diffuse map.
    void drawRanges(ID3DXEffect& fx, bool materials);

    MeshResource* m_mesh = nullptr;
    float m_bumpAmount = 0.0f;
    Texture2D* m_bumpTexture = nullptr;
    float m_reflectionAmount = 0.0f;
    float m_specularAmount = 0.0f;
    float m_specularPower = 55.0f;
    float m_shadow = 0.0f;
    Texture2D* m_diffuseTexture = nullptr;
    bool m_overrideDiffuse = false;
    bool m_ownBump = false;
    std::wstring m_savedType;
};

} // namespace Ostrel
