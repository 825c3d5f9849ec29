#pragma once
// D3DX meshes: a vertex buffer, an index buffer (16 or 32-bit), one attribute
// id per face and an attribute table of face and vertex ranges per id, over
// the device's buffers in the pool the creation options ask for. Subsets are
// drawn as indexed triangle lists; rays are tested against the triangles on
// the CPU copies. The shape functions build spheres, boxes and cylinders as
// D3DX documents them (centred on the origin, cylinder and sphere axes along
// z, positions and normals, managed pool).
//
// The frame hierarchy types (D3DXFRAME, D3DXMESHCONTAINER) are here for the
// animated mesh resources; the animation controller and skin information are
// in D3DXAnimation.h.

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "platform/math/D3DXMath.h"

#include <vector>

// Creation options (D3DXMESH).
constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_DONOTCLIP = 0x002;
constexpr DWORD D3DXMESH_POINTS = 0x004;
constexpr DWORD D3DXMESH_RTPATCHES = 0x008;
constexpr DWORD D3DXMESH_NPATCHES = 0x4000;
constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
constexpr DWORD D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000;
constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
constexpr DWORD D3DXMESH_IB_WRITEONLY = 0x400;
constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
constexpr DWORD D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000;
constexpr DWORD D3DXMESH_VB_SHARE = 0x1000;
constexpr DWORD D3DXMESH_USEHWONLY = 0x2000;
constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
constexpr DWORD D3DXMESH_MANAGED = 0x220;
constexpr DWORD D3DXMESH_WRITEONLY = 0x440;
constexpr DWORD D3DXMESH_DYNAMIC = 0x880;
constexpr DWORD D3DXMESH_SOFTWAREPROCESSING = 0x18000;

// Optimisation flags (D3DXMESHOPT).
constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000;
constexpr DWORD D3DXMESHOPT_ATTRSORT = 0x02000000;
constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x04000000;
constexpr DWORD D3DXMESHOPT_STRIPREORDER = 0x08000000;
constexpr DWORD D3DXMESHOPT_IGNOREVERTS = 0x10000000;
constexpr DWORD D3DXMESHOPT_DONOTSPLIT = 0x20000000;
constexpr DWORD D3DXMESHOPT_DEVICEINDEPENDENT = 0x40000000;

// Room for a declaration of every element an FVF code can name, and its end.
constexpr UINT MAX_FVF_DECL_SIZE = MAXD3DDECLLENGTH + 1;

struct D3DXATTRIBUTERANGE {
    DWORD AttribId = 0;
    DWORD FaceStart = 0;
    DWORD FaceCount = 0;
    DWORD VertexStart = 0;
    DWORD VertexCount = 0;
};

// One hit of a ray test: the face, the barycentric weights of its second and
// third corner, and the ray parameter.
struct D3DXINTERSECTINFO {
    DWORD FaceIndex = 0;
    FLOAT U = 0;
    FLOAT V = 0;
    FLOAT Dist = 0;
};

class ID3DXMesh;

class ID3DXBaseMesh : public IUnknown {
public:
    // Draws the faces of one attribute id: each range of the attribute
    // table with that id, or without a table each run of consecutive faces
    // with that id. Sets stream 0, the indices and the FVF (or the
    // declaration) on the device. An id no face has draws nothing.
    HRESULT DrawSubset(DWORD attribId);

    DWORD GetNumFaces() const { return m_numFaces; }
    DWORD GetNumVertices() const { return m_numVertices; }
    // 0 when the declaration has no FVF code.
    DWORD GetFVF() const { return m_fvf; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const;
    DWORD GetNumBytesPerVertex() const { return m_stride; }
    DWORD GetOptions() const { return m_options; }
    HRESULT GetDevice(IDirect3DDevice9** device);

    // A copy in other options and vertex format: elements of the same usage,
    // index and type are copied, new ones start zeroed. Faces, indices,
    // attributes and the attribute table are kept.
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone);
    HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                      ID3DXMesh** clone);

    // The buffers, with a reference for the caller.
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer);
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer);
    HRESULT LockVertexBuffer(DWORD flags, void** data);
    HRESULT UnlockVertexBuffer();
    HRESULT LockIndexBuffer(DWORD flags, void** data);
    HRESULT UnlockIndexBuffer();

    // With a null table only the entry count is written.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const;
    // Three neighbours per face (0xFFFFFFFF for an open edge), across edges
    // whose corners lie within epsilon of each other.
    HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* adjacency);

    // Not D3DX: what the ray tests, the copies and the mesh resources read
    // (no references are added).
    const std::vector<DWORD>& attributes() const { return m_attributes; }
    const std::vector<D3DXATTRIBUTERANGE>& attributeTable() const { return m_attributeTable; }
    IDirect3DVertexBuffer9* vertexBuffer() const { return m_vb; }
    IDirect3DIndexBuffer9* indexBuffer() const { return m_ib; }
    IDirect3DVertexDeclaration9* vertexDeclaration() const { return m_declaration; }
    // Byte offset of the float3 position in a vertex, or -1 when there is none.
    int positionOffset() const { return m_positionOffset; }

protected:
    ID3DXBaseMesh() = default;
    ~ID3DXBaseMesh() override;
    HRESULT create(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                   IDirect3DDevice9* device);
    // Every index of the faces, widened to 32 bits.
    bool readIndices(std::vector<DWORD>& out);
    bool writeIndices(const std::vector<DWORD>& in);

    IDirect3DDevice9* m_device = nullptr;
    IDirect3DVertexBuffer9* m_vb = nullptr;
    IDirect3DIndexBuffer9* m_ib = nullptr;
    IDirect3DVertexDeclaration9* m_declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> m_elements; // without the end marker
    DWORD m_options = 0;
    DWORD m_fvf = 0;
    DWORD m_stride = 0;
    DWORD m_numFaces = 0;
    DWORD m_numVertices = 0;
    int m_positionOffset = -1;
    std::vector<DWORD> m_attributes;
    std::vector<D3DXATTRIBUTERANGE> m_attributeTable;

    friend HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                                  const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                                  ID3DXMesh** mesh);
};
using LPD3DXBASEMESH = ID3DXBaseMesh*;

class ID3DXMesh : public ID3DXBaseMesh {
public:
    // The attribute ids, one per face, in system memory. Unlocking after a
    // lock without D3DLOCK_READONLY drops the attribute table: the faces may
    // no longer be sorted by id, until the next attribute sort.
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data);
    HRESULT UnlockAttributeBuffer();
    // Sets the table as given (its ranges are trusted, as D3DX does).
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size);

    // Reorders faces and vertices. COMPACT drops vertices no face uses;
    // ATTRSORT (implied by VERTEXCACHE and STRIPREORDER) sorts the faces by
    // attribute id, keeping their order within an id, and builds the
    // attribute table. Unless IGNOREVERTS, vertices are renumbered in the
    // order the faces first use them, and with ATTRSORT a vertex used by
    // faces of several ids is copied for each further id (unless DONOTSPLIT),
    // so that every range's vertices are contiguous. The remaps give, per new
    // face and vertex, the old one.
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap);
    // The same on a copy made with the D3DXMESH options among the flags.
    HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     ID3DXBuffer** vertexRemap, ID3DXMesh** optimized);

private:
    friend class ID3DXBaseMesh;
    friend HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                                  const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                                  ID3DXMesh** mesh);
    ID3DXMesh() = default;
    ~ID3DXMesh() override = default;
    bool m_attributesLocked = false;
    bool m_attributesWritable = false;
};
using LPD3DXMESH = ID3DXMesh*;

// Fails with D3DERR_INVALIDCALL for no faces or vertices, a declaration with
// elements outside stream 0, or more than 65535 vertices without 32-bit
// indices. Buffers: SYSTEMMEM or MANAGED pool as the options say, else DEFAULT.
HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh);

// Vertex formats.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]);
// D3DERR_INVALIDCALL when the declaration has no FVF equivalent.
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf);
UINT D3DXGetFVFVertexSize(DWORD fvf);
// The size of the vertex of one stream.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream);
// Elements before the end marker.
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration);

// Ray against every face (both sides; hits behind the origin do not count).
// The closest hit gives the face, u, v (weights of the face's second and
// third corner) and the distance in units of the direction; with allHits,
// every hit in face order (no buffer when there is none).
HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, FLOAT* u, FLOAT* v, FLOAT* dist, ID3DXBuffer** allHits,
                      DWORD* countOfHits);
// The same over the faces of one attribute id (the face index stays the mesh's).
HRESULT D3DXIntersectSubset(ID3DXBaseMesh* mesh, DWORD attribId, const D3DXVECTOR3* rayPos,
                            const D3DXVECTOR3* rayDir, BOOL* hit, DWORD* faceIndex, FLOAT* u, FLOAT* v,
                            FLOAT* dist, ID3DXBuffer** allHits, DWORD* countOfHits);

// Shapes: positions and normals (D3DFVF_XYZ | D3DFVF_NORMAL), managed pool,
// 16-bit indices, one attribute id (0) with its table entry; front faces
// clockwise seen from outside. Adjacency, when asked, as GenerateAdjacency(0).
// Sphere: slices >= 2 about the z axis, stacks >= 2 along it, a vertex at
// each pole. Cylinder: radius1 at z = -length/2, radius2 at +length/2,
// slices >= 2, stacks >= 1, closed by a cap at each end. Box: width along x,
// height along y, depth along z, four vertices per side.
HRESULT D3DXCreateSphere(IDirect3DDevice9* device, FLOAT radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency);
HRESULT D3DXCreateCylinder(IDirect3DDevice9* device, FLOAT radius1, FLOAT radius2, FLOAT length, UINT slices,
                           UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency);
HRESULT D3DXCreateBox(IDirect3DDevice9* device, FLOAT width, FLOAT height, FLOAT depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency);

// ---------------------------------------------------------------------------
// Frame hierarchies

class ID3DXSkinInfo;
class ID3DXAnimationController;
class ID3DXPMesh;
class ID3DXPatchMesh;

enum D3DXMESHDATATYPE : DWORD {
    D3DXMESHTYPE_MESH = 0x001,
    D3DXMESHTYPE_PMESH = 0x002,
    D3DXMESHTYPE_PATCHMESH = 0x003,
};

struct D3DXMESHDATA {
    D3DXMESHDATATYPE Type = D3DXMESHTYPE_MESH;
    union {
        ID3DXMesh* pMesh;
        ID3DXPMesh* pPMesh;
        ID3DXPatchMesh* pPatchMesh;
    };
    D3DXMESHDATA() : pMesh(nullptr) {}
};

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    char* pTextureFilename = nullptr;
};

enum D3DXEFFECTDEFAULTTYPE : DWORD {
    D3DXEDT_STRING = 0x1,
    D3DXEDT_FLOATS = 0x2,
    D3DXEDT_DWORD = 0x3,
};

struct D3DXEFFECTDEFAULT {
    char* pParamName = nullptr;
    D3DXEFFECTDEFAULTTYPE Type = D3DXEDT_STRING;
    DWORD NumBytes = 0;
    void* pValue = nullptr;
};

struct D3DXEFFECTINSTANCE {
    char* pEffectFilename = nullptr;
    DWORD NumDefaults = 0;
    D3DXEFFECTDEFAULT* pDefaults = nullptr;
};

struct D3DXMESHCONTAINER {
    char* Name = nullptr;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials = nullptr;
    D3DXEFFECTINSTANCE* pEffects = nullptr;
    DWORD NumMaterials = 0;
    DWORD* pAdjacency = nullptr;
    ID3DXSkinInfo* pSkinInfo = nullptr;
    D3DXMESHCONTAINER* pNextMeshContainer = nullptr;
};

struct D3DXFRAME {
    char* Name = nullptr;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer = nullptr;
    D3DXFRAME* pFrameSibling = nullptr;
    D3DXFRAME* pFrameFirstChild = nullptr;
};
using LPD3DXFRAME = D3DXFRAME*;
