// D3DX meshes: vertex formats, the shapes' geometry, the attribute sort and
// its table, subsets drawn against a frame ray-cast on the CPU, ray tests
// against analytic boxes and spheres, and meshes of the default pool through
// a device reset.

#include "platform/d3dx9/D3DXMesh.h"
#include "tests/support/Device.h"
#include "tests/support/RayCast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// The two vectors lie back to back, 24 bytes in all, matching a position-and-normal vertex byte
// for byte. copyMesh copies a whole vertex buffer over an array of these, so an added or reordered
// member would misread the data.
struct PosNormal {
    D3DXVECTOR3 p, n;
};

// The positions and normals of a mesh made with D3DFVF_XYZ | D3DFVF_NORMAL,
// and its faces' corners.
struct MeshCopy {
    std::vector<PosNormal> vertices;
    std::vector<DWORD> indices;
};

// Takes a snapshot through read-only locks, so the result stays usable after the mesh is sorted or
// released. The mesh must have 24-byte vertices; a buffer that cannot be locked leaves its vector
// empty.
MeshCopy copyMesh(ID3DXMesh* mesh) {
    MeshCopy out;
    void* data = nullptr;
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), sizeof(PosNormal));
    if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
        out.vertices.resize(mesh->GetNumVertices());
        std::memcpy(out.vertices.data(), data, out.vertices.size() * sizeof(PosNormal));
        mesh->UnlockVertexBuffer();
    }
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) {
        // The mesh's options decide how wide an index is in the buffer; either width is widened to
        // DWORD, so callers need not care.
        for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
            out.indices.push_back((mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<uint32_t*>(data)[i]
                                                                        : static_cast<uint16_t*>(data)[i]);
        mesh->UnlockIndexBuffer();
    }
    return out;
}

// Crosses the two edges leaving the first corner, without normalising, so the length is twice the
// triangle's area and a degenerate face gives about zero. For a clockwise face in left-handed
// space the result points at the viewer: (0,0,0), (0,1,0), (1,0,0) gives (0,0,-1), towards a
// camera on the -z side.
D3DXVECTOR3 faceNormal(const MeshCopy& m, DWORD f) {
    const D3DXVECTOR3& a = m.vertices[m.indices[f * 3]].p;
    const D3DXVECTOR3& b = m.vertices[m.indices[f * 3 + 1]].p;
    const D3DXVECTOR3& c = m.vertices[m.indices[f * 3 + 2]].p;
    const D3DXVECTOR3 e1 = b - a, e2 = c - a;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    return n;
}

// DrawSubset leaves the mesh's buffers bound, and the device holds what is
// bound, as Direct3D does: each test lets them go at its end.
class D3DXMeshTest : public testsupport::HeadlessDeviceTest<160, 120> {
protected:
    // Setting null drops the device's references to the last drawn mesh's buffers. A test that
    // counts live resources calls this itself before its last check, as TearDown would come too
    // late for it.
    void unbind() {
        device()->SetStreamSource(0, nullptr, 0, 0);
        device()->SetIndices(nullptr);
    }
    void TearDown() override { unbind(); }
};

TEST(D3DXVertexFormats, FvfCodesAndDeclarationsMatch) {
    struct Case {
        DWORD fvf;
        UINT size;
        UINT elements;
    };
    // Sizes add up by component. The fourth is 16 bytes of transformed position, 4 of diffuse and
    // two coordinate pairs of 8, making 36. In the last, three betas with the last one as UBYTE4
    // become two float weights (8) and packed indices (4) between position (12) and normal (12):
    // 36 bytes in four elements.
    const Case cases[] = {
        {D3DFVF_XYZ, 12, 1},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24, 2},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 3},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2, 36, 4},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 32, 4},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL, 32, 3},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 36, 4},
    };
    for (const Case& c : cases) {
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(c.fvf, decl), D3D_OK) << c.fvf;
        EXPECT_EQ(D3DXGetDeclLength(decl), c.elements) << c.fvf;
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << c.fvf;
        EXPECT_EQ(D3DXGetDeclVertexSize(decl, 0), c.size) << c.fvf;
        DWORD back = 0;
        // The way back must give the very same code, so no flag may be lost or added on the trip
        // through the declaration.
        ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), D3D_OK) << c.fvf;
        EXPECT_EQ(back, c.fvf);
    }
    // The position comes first, then normal, colours and coordinates in order.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    // The flags are written here with the normal before the diffuse colour, but they are only
    // bits; the layout comes from the FVF's fixed order. Position takes 12 bytes, normal 12 and
    // colour 4, which puts the coordinates at offset 28.
    D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, decl);
    EXPECT_EQ(decl[1].Usage, D3DDECLUSAGE_NORMAL);
    EXPECT_EQ(decl[1].Offset, 12);
    EXPECT_EQ(decl[2].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(decl[2].Type, D3DDECLTYPE_D3DCOLOR);
    EXPECT_EQ(decl[3].Offset, 28);
    // A declaration out of the FVF order has no code.
    const D3DVERTEXELEMENT9 swapped[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                         {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         D3DDECL_END()};
    // Starts at 1 so that the zero expected below can only come from the failing call writing it.
    DWORD none = 1;
    EXPECT_EQ(D3DXFVFFromDeclarator(swapped, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, 0u);
}

TEST_F(D3DXMeshTest, CreationChecksItsArguments) {
    ID3DXMesh* mesh = nullptr;
    const DWORD fvf = D3DFVF_XYZ;
    EXPECT_EQ(D3DXCreateMeshFVF(0, 3, D3DXMESH_MANAGED, fvf, device(), &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 0, D3DXMESH_MANAGED, fvf, device(), &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, fvf, nullptr, &mesh), D3DERR_INVALIDCALL);
    // 16-bit indices reach 65535 vertices.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 65536, D3DXMESH_MANAGED, fvf, device(), &mesh), D3DERR_INVALIDCALL);
    // The pointer was null from the start, so this shows that none of the four refused calls left
    // a mesh behind.
    EXPECT_EQ(mesh, nullptr);
    // The same vertex count that was just refused passes once the 32-bit option widens the
    // indices.
    ASSERT_EQ(D3DXCreateMeshFVF(1, 65536, D3DXMESH_MANAGED | D3DXMESH_32BIT, fvf, device(), &mesh), D3D_OK);
    D3DINDEXBUFFER_DESC id;
    IDirect3DIndexBuffer9* ib = nullptr;
    // GetIndexBuffer hands out a reference of its own, which has to be released besides the
    // mesh's.
    mesh->GetIndexBuffer(&ib);
    ib->GetDesc(&id);
    EXPECT_EQ(id.Format, D3DFMT_INDEX32);
    EXPECT_EQ(id.Pool, D3DPOOL_MANAGED);
    ib->Release();
    mesh->Release();
    // A declaration beyond stream 0 is refused.
    const D3DVERTEXELEMENT9 twoStreams[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                            D3DDECL_END()};
    EXPECT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, twoStreams, device(), &mesh), D3DERR_INVALIDCALL);
    // Pools and usages as the options say.
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_WRITEONLY, fvf, device(), &mesh), D3D_OK);
    IDirect3DVertexBuffer9* vb = nullptr;
    mesh->GetVertexBuffer(&vb);
    D3DVERTEXBUFFER_DESC vd;
    vb->GetDesc(&vd);
    // The system memory option names the vertex buffer alone; the index buffer of this same mesh
    // is checked below to be in another pool.
    EXPECT_EQ(vd.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(vd.Size, 4u * 12u);
    EXPECT_EQ(vd.FVF, fvf);
    mesh->GetIndexBuffer(&ib);
    ib->GetDesc(&id);
    // No pool was asked for the indices, only write-only usage, so they fall to the default pool.
    EXPECT_EQ(id.Pool, D3DPOOL_DEFAULT);
    // Masked so that other usage bits, if set, do not matter.
    EXPECT_EQ(id.Usage & D3DUSAGE_WRITEONLY, D3DUSAGE_WRITEONLY);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    // Two faces of three corners at 2 bytes each, 12 bytes.
    EXPECT_EQ(id.Size, 2u * 3u * 2u);
    ib->Release();
    vb->Release();
    mesh->Release();
}

// Each shape: counts, positions on the surface D3DX describes, unit normals
// pointing out, faces wound clockwise seen from outside, a closed surface
// (every edge has a neighbour) and one attribute range over everything.
TEST_F(D3DXMeshTest, ShapesHaveTheDocumentedGeometry) {
    // One row for each shape: the expected counts, the objects made, which the loop below
    // releases, and two functions that describe the ideal surface without using the mesh.
    struct Case {
        const char* name;
        DWORD faces, vertices;
        ID3DXMesh* mesh;
        ID3DXBuffer* adjacency;
        // Distance of a point from the surface, and the outward normal there.
        std::function<float(const D3DXVECTOR3&)> offSurface;
        std::function<D3DXVECTOR3(const D3DXVECTOR3&)> outward;
    };
    std::vector<Case> cases;
    // An ASSERT inside a lambda returns from the lambda only, so a shape that could not be made is
    // left out of the cases and the others are still checked.
    auto add = [&](const char* name, DWORD faces, DWORD vertices, HRESULT hr, ID3DXMesh* m, ID3DXBuffer* adj,
                   std::function<float(const D3DXVECTOR3&)> off, std::function<D3DXVECTOR3(const D3DXVECTOR3&)> out) {
        ASSERT_EQ(hr, D3D_OK) << name;
        cases.push_back({name, faces, vertices, m, adj, std::move(off), std::move(out)});
    };
    ID3DXMesh* m = nullptr;
    ID3DXBuffer* adj = nullptr;
    HRESULT hr = D3DXCreateSphere(device(), 1.5f, 12, 7, &m, &adj);
    // With 12 slices and 7 stacks there are 6 inner rings of 12 vertices and two poles: 74
    // vertices. The 5 bands between rings have 24 faces each and the two pole fans 12 each: 144
    // faces.
    add("sphere", 2 * 12 * 6, 12 * 6 + 2, hr, m, adj,
        [](const D3DXVECTOR3& p) { return std::fabs(D3DXVec3Length(&p) - 1.5f); },
        [](const D3DXVECTOR3& p) { return p; });
    // A cone-like cylinder: radius 1 at -z, 0.5 at +z, length 2.
    hr = D3DXCreateCylinder(device(), 1.0f, 0.5f, 2.0f, 10, 3, &m, &adj);
    // The side has 4 rings of 10 vertices and 60 faces; each cap has its own 10 rim vertices, a
    // centre and 10 faces, so that its normals can differ from the side's. The outward direction
    // is nearly radial: the small share of z is enough to give the sign on a cap, whose normal has
    // no x or y, and hardly counts on the side.
    add("cylinder", 10 * 3 * 2 + 2 * 10, 10 * 4 + 2 * 11, hr, m, adj,
        [](const D3DXVECTOR3& p) {
            // The radius runs linearly along z: 1 at z = -1, 0.75 at z = 0 and 0.5 at z = 1.
            const float r = 1.0f + (0.5f - 1.0f) * (p.z + 1.0f) / 2.0f;
            const float rho = std::sqrt(p.x * p.x + p.y * p.y);
            const float onSide = std::fabs(rho - r);
            // A point on a cap's plane but beyond its rim is off by the excess radius. A cap's
            // centre is far from the side but gives 0 here, and the smaller of the two distances
            // counts.
            const float onCap = std::fabs(std::fabs(p.z) - 1.0f) + std::max(0.0f, rho - r);
            return std::min(onSide, onCap);
        },
        [](const D3DXVECTOR3& p) { return D3DXVECTOR3(p.x, p.y, p.z * 0.001f); });
    hr = D3DXCreateBox(device(), 2.0f, 1.0f, 3.0f, &m, &adj);
    // Four vertices for each of the six sides, not eight shared corners, because a corner needs a
    // different normal on each side it belongs to.
    add("box", 12, 24, hr, m, adj,
        [](const D3DXVECTOR3& p) {
            // The distance to the nearer plane of each opposite pair, at half the box's size; a
            // corner gives 0 for all three.
            const float d[3] = {std::fabs(std::fabs(p.x) - 1.0f), std::fabs(std::fabs(p.y) - 0.5f),
                                std::fabs(std::fabs(p.z) - 1.5f)};
            return std::min({d[0], d[1], d[2]});
        },
        [](const D3DXVECTOR3& p) { return p; });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh->GetNumFaces(), c.faces);
        EXPECT_EQ(c.mesh->GetNumVertices(), c.vertices);
        EXPECT_EQ(c.mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
        EXPECT_EQ(c.mesh->GetOptions(), D3DXMESH_MANAGED);
        DWORD entries = 0;
        // A null table asks for the number of entries alone, so the single range below is known to
        // be big enough before it is filled.
        c.mesh->GetAttributeTable(nullptr, &entries);
        ASSERT_EQ(entries, 1u);
        D3DXATTRIBUTERANGE range;
        c.mesh->GetAttributeTable(&range, &entries);
        EXPECT_EQ(range.FaceCount, c.faces);
        EXPECT_EQ(range.VertexCount, c.vertices);
        const MeshCopy copy = copyMesh(c.mesh);
        for (const PosNormal& v : copy.vertices) {
            EXPECT_LT(c.offSurface(v.p), 1e-5f) << v.p.x << " " << v.p.y << " " << v.p.z;
            EXPECT_NEAR(D3DXVec3Length(&v.n), 1.0f, 1e-5f);
        }
        for (DWORD f = 0; f < c.faces; ++f) {
            const D3DXVECTOR3 n = faceNormal(copy, f);
            if (D3DXVec3Length(&n) < 1e-6f)
                continue; // a cap of radius 0 would be empty
            D3DXVECTOR3 centre = (copy.vertices[copy.indices[f * 3]].p + copy.vertices[copy.indices[f * 3 + 1]].p +
                                  copy.vertices[copy.indices[f * 3 + 2]].p) /
                                 3.0f;
            // The shapes are convex and centred on the origin, so a direction taken from the
            // face's own centre is enough to tell outside from inside.
            const D3DXVECTOR3 out = c.outward(centre);
            // The sign alone is tested, as neither vector has unit length.
            EXPECT_GT(D3DXVec3Dot(&n, &out), 0.0f) << "face " << f << " is wound inwards";
            // The vertex normals agree with the face.
            for (DWORD k = 0; k < 3; ++k)
                EXPECT_GT(D3DXVec3Dot(&n, &copy.vertices[copy.indices[f * 3 + k]].n), 0.0f) << "face " << f;
        }
        const DWORD* adjacency = static_cast<const DWORD*>(c.adjacency->GetBufferPointer());
        // The size is checked before the entries are read, three to a face.
        ASSERT_EQ(c.adjacency->GetBufferSize(), c.faces * 3 * sizeof(DWORD));
        for (DWORD f = 0; f < c.faces; ++f)
            for (DWORD k = 0; k < 3; ++k) {
                // Entry k of a face names the face across its edge k. D3DX marks an edge without a
                // neighbour with 0xFFFFFFFF, which fails the bound below; the bound also keeps the
                // lookup after it inside the array.
                const DWORD n = adjacency[f * 3 + k];
                ASSERT_LT(n, c.faces) << "face " << f << " has an open edge";
                EXPECT_NE(std::find(adjacency + n * 3, adjacency + n * 3 + 3, f), adjacency + n * 3 + 3)
                    << "neighbours go both ways";
            }
        c.adjacency->Release();
        c.mesh->Release();
    }

    EXPECT_EQ(D3DXCreateSphere(device(), 1.0f, 1, 5, &m, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSphere(device(), -1.0f, 8, 5, &m, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateCylinder(device(), 1.0f, 1.0f, 1.0f, 8, 0, &m, nullptr), D3DERR_INVALIDCALL);
    // NaN compares false with everything, so a plain test for a negative size would let it
    // through; it needs to be refused on its own.
    EXPECT_EQ(D3DXCreateBox(device(), 1.0f, NAN, 1.0f, &m, nullptr), D3DERR_INVALIDCALL);
    // The variable still held the released box's address before these calls, so null here shows
    // that a refused shape call clears the output.
    EXPECT_EQ(m, nullptr);
}

// The bounds of a mesh's vertices through its locked vertex buffer.
TEST_F(D3DXMeshTest, BoundsOverTheVerticesOfAMesh) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device(), 2.0f, 4.0f, 6.0f, &box, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(box->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    D3DXVECTOR3 lo, hi, centre;
    float radius = 0;
    // The stride makes the function step over the normals that sit between the positions; with
    // tightly packed vectors assumed, normals would be taken for points.
    EXPECT_EQ(D3DXComputeBoundingBox(static_cast<D3DXVECTOR3*>(data), box->GetNumVertices(),
                                     box->GetNumBytesPerVertex(), &lo, &hi),
              D3D_OK);
    EXPECT_EQ(D3DXComputeBoundingSphere(static_cast<D3DXVECTOR3*>(data), box->GetNumVertices(),
                                        box->GetNumBytesPerVertex(), &centre, &radius),
              D3D_OK);
    box->UnlockVertexBuffer();
    EXPECT_EQ(lo, D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(hi, D3DXVECTOR3(1, 2, 3));
    EXPECT_NEAR(D3DXVec3Length(&centre), 0.0f, 1e-6f);
    // The sphere reaches the corners, at sqrt(1 + 4 + 9), about 3.742 from the centre.
    EXPECT_NEAR(radius, std::sqrt(1.0f + 4.0f + 9.0f), 1e-5f);
    box->Release();
}

// Faces in three attribute ids, mixed: the sort puts them in order of id,
// keeping their order within an id, and gives one range per id whose
// vertices are its own.
TEST_F(D3DXMeshTest, TheAttributeSortMakesTheTable) {
    // Six triangles over a strip of 8 vertices sharing edges.
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(6, 8, D3DXMESH_MANAGED, D3DFVF_XYZ, device(), &mesh), D3D_OK);
    D3DXVECTOR3* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // Vertices go up in pairs along x, so the index tells the position: vertex 5 is (2, 1, 0). The
    // check after the sort relies on this to rebuild the old positions.
    for (int i = 0; i < 8; ++i)
        v[i] = D3DXVECTOR3(float(i / 2), float(i % 2), 0.0f);
    mesh->UnlockVertexBuffer();
    uint16_t* idx = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
    // Two triangles for each square of the strip, with neighbouring faces sharing an edge and
    // therefore vertices across different attribute ids.
    const uint16_t faces[18] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
    std::memcpy(idx, faces, sizeof(faces));
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    // Face 0 is in id 2, face 1 in id 0 and so on, two faces to an id. Sorted with ties in their
    // old order, id 0 takes faces 1 and 3, id 1 takes 2 and 5, and id 2 takes 0 and 4.
    const DWORD ids[6] = {2, 0, 1, 0, 2, 1};
    std::memcpy(attributes, ids, sizeof(ids));
    EXPECT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL)
        << "not while the attributes are locked";
    mesh->UnlockAttributeBuffer();

    std::vector<DWORD> adjacencyIn(18), adjacencyOut(18), faceRemap(6);
    // An epsilon of 0 joins only vertices at exactly equal positions, which is enough here as the
    // faces share their vertices by index.
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacencyIn.data()), D3D_OK);
    EXPECT_EQ(adjacencyIn[1 * 3 + 0], 0u) << "face 1 shares the edge 2-1 with face 0";
    ID3DXBuffer* vertexRemap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacencyIn.data(), adjacencyOut.data(), faceRemap.data(),
                                    &vertexRemap),
              D3D_OK);
    // Indexed by the new face and holding the old one: the face now first was face 1.
    EXPECT_EQ(faceRemap, (std::vector<DWORD>{1, 3, 2, 5, 0, 4}));
    DWORD entries = 0;
    mesh->GetAttributeTable(nullptr, &entries);
    ASSERT_EQ(entries, 3u);
    D3DXATTRIBUTERANGE table[3];
    mesh->GetAttributeTable(table, &entries);
    // Copied by hand because these vertices are bare positions of 12 bytes, which copyMesh does
    // not take. The indices are 16-bit as the mesh was made without the 32-bit option.
    const MeshCopy after = [&] {
        MeshCopy c;
        D3DXVECTOR3* p = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&p));
        for (DWORD i = 0; i < mesh->GetNumVertices(); ++i)
            c.vertices.push_back({p[i], D3DXVECTOR3()});
        mesh->UnlockVertexBuffer();
        uint16_t* ix = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&ix));
        c.indices.assign(ix, ix + 18);
        mesh->UnlockIndexBuffer();
        return c;
    }();
    const DWORD* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
    for (DWORD id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(table[id].AttribId, id);
        // Every id has two faces, so the ranges start at faces 0, 2 and 4.
        EXPECT_EQ(table[id].FaceStart, id * 2);
        EXPECT_EQ(table[id].FaceCount, 2u);
        // The range's faces use exactly its vertices (shared ones were copied).
        std::set<DWORD> used;
        for (DWORD f = table[id].FaceStart; f < table[id].FaceStart + 2; ++f)
            for (DWORD k = 0; k < 3; ++k)
                used.insert(after.indices[f * 3 + k]);
        // The set is ordered, so its ends are the lowest and highest vertex used. With the count
        // in between equal to the range's, these three checks together prove that the vertices run
        // on without a gap.
        EXPECT_EQ(*used.begin(), table[id].VertexStart);
        EXPECT_EQ(used.size(), table[id].VertexCount);
        EXPECT_EQ(*used.rbegin(), table[id].VertexStart + table[id].VertexCount - 1);
    }
    // Every face still has its old corners' positions.
    EXPECT_EQ(vertexRemap->GetBufferSize(), mesh->GetNumVertices() * sizeof(DWORD));
    for (DWORD f = 0; f < 6; ++f)
        for (DWORD k = 0; k < 3; ++k) {
            // Two maps lead back to the old mesh: faceRemap from the new face to the old one, and
            // the vertex remap from the new vertex to the old one. New face 0 was face 1, whose
            // first corner was vertex 2, so that corner must lie at (1, 0, 0) and its remap entry
            // must be 2.
            const DWORD now = after.indices[f * 3 + k];
            EXPECT_EQ(after.vertices[now].p, D3DXVECTOR3(float(faces[faceRemap[f] * 3 + k] / 2),
                                                         float(faces[faceRemap[f] * 3 + k] % 2), 0));
            EXPECT_EQ(remap[now], faces[faceRemap[f] * 3 + k]);
        }
    // Adjacency follows the faces: old face 1 (now 0) and old face 0 (now 4) stay neighbours.
    EXPECT_EQ(adjacencyOut[0 * 3 + 0], 4u);
    // Id 0 uses old vertices 1 to 5, id 1 uses 2 to 7, and id 2 uses 0, 1, 2, 4, 5 and 6.
    EXPECT_EQ(mesh->GetNumVertices(), 17u) << "5 + 6 + 6 vertices: the shared ones were copied per id";
    vertexRemap->Release();

    // Without splitting or with the vertices left alone the count stays.
    ID3DXMesh* kept = nullptr;
    // Optimize leaves its source alone and returns a new mesh, which has to be released
    // separately. The new mesh's pool goes into the same flags as the optimisation.
    ASSERT_EQ(mesh->Optimize(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS | D3DXMESH_MANAGED, nullptr, nullptr,
                             nullptr, nullptr, &kept),
              D3D_OK);
    EXPECT_EQ(kept->GetNumVertices(), 17u);
    kept->Release();

    // Writing the attributes drops the table until the next sort.
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
    mesh->UnlockAttributeBuffer();
    mesh->GetAttributeTable(nullptr, &entries);
    EXPECT_EQ(entries, 3u) << "a read-only lock keeps it";
    // Nothing is written through the pointer: a lock that allows writing is enough to drop the
    // table, since the mesh cannot tell what the caller did with it.
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
    mesh->UnlockAttributeBuffer();
    mesh->GetAttributeTable(nullptr, &entries);
    EXPECT_EQ(entries, 0u);
    mesh->Release();
}

// ---------------------------------------------------------------------------
// Subsets drawn

// A box of 1.6 x 1.0 x 1.2 turned by 20 degrees about y and moved, each side
// in one of three attribute ids so that the three sides the camera sees
// differ: +x and -y in 0, +y and +z in 1, -z and -x in 2.
constexpr uint32_t kSubsetColours[3] = {0xFFD2553C, 0xFF4169D2, 0xFFE6BE46};
// Used both to clear the target and as the ray caster's miss colour, so the two frames agree
// outside the box.
constexpr uint32_t kBackground = 0xFF203040;
// This and the constants below feed both the device's matrices and the CPU rays, so that the two
// pictures show one scene.
const testsupport::Vec kBoxPosition{0.1, -0.1, 0.2};
// Half of the 1.6 x 1.0 x 1.2 that SetUp passes to D3DXCreateBox; the two must change together.
const testsupport::Vec kBoxHalf{0.8, 0.5, 0.6};
// Lies on the +x, +y and -z side of the box, so the visible sides carry ids 0, 1 and 2, one each.
const testsupport::Vec kEye{2.2, 1.8, -3.0};
// SetUp writes the same point out as zeroes for the view matrix, so moving the target means
// changing both.
const testsupport::Vec kAt{0, 0, 0};
constexpr double kFov = 45.0;

// Side as axis * 2 + (1 on the positive side) -> attribute id.
int subsetOfSide(int side) {
    // For example, -z is side 2 * 2 + 0 = 4 and has id 2, and +x is side 1 and has id 0.
    const int ids[6] = {2, 0, 0, 1, 2, 1};
    return ids[side];
}

// Picks the axis with the largest component, so the normal need not have unit length: (0, 0, -3)
// gives axis 2 on the negative side, 4. The numbering has to agree with the face that hitBox
// reports, as the tests compare the two directly.
int sideOfNormal(const D3DXVECTOR3& n) {
    const float c[3] = {n.x, n.y, n.z};
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(c[k]) > std::fabs(c[axis]))
            axis = k;
    return axis * 2 + (c[axis] > 0 ? 1 : 0);
}

// The frame the subsets in `drawn` give, ray-cast on the CPU.
testsupport::Expected subsetFrame(const std::set<int>& drawn) {
    const testsupport::CameraRays rays(kEye, kAt, kFov, 160, 120);
    // The same 20 degrees about y that SetUp puts into the world matrix.
    const testsupport::Rotation turn = testsupport::yawPitchRoll(20, 0, 0);
    return testsupport::Expected(
        [&](double x, double y) {
            const auto hit = testsupport::hitBox(kBoxPosition, kBoxHalf, turn, rays.eye(), rays.direction(x, y));
            // Sides of subsets not drawn are absent: the far sides are culled.
            if (!hit || !drawn.count(subsetOfSide(hit->face)))
                return testsupport::Sample{kBackground, 0};
            // The second value differs for each side and is 0 for the background, so two sides
            // stay distinct even where they share a colour.
            return testsupport::Sample{kSubsetColours[subsetOfSide(hit->face)], 1 + hit->face};
        },
        160, 120);
}

class D3DXSubsetDrawing : public D3DXMeshTest {
protected:
    void SetUp() override {
        D3DXMeshTest::SetUp();
        ASSERT_EQ(D3DXCreateBox(device(), 1.6f, 1.0f, 1.2f, &m_box, nullptr), D3D_OK);
        const MeshCopy copy = copyMesh(m_box);
        DWORD* attributes = nullptr;
        ASSERT_EQ(m_box->LockAttributeBuffer(0, &attributes), D3D_OK);
        // The id comes from where the face points, not from its index, so the test does not depend
        // on the order in which D3DXCreateBox lays out its faces.
        for (DWORD f = 0; f < m_box->GetNumFaces(); ++f)
            attributes[f] = DWORD(subsetOfSide(sideOfNormal(faceNormal(copy, f))));
        m_box->UnlockAttributeBuffer();

        D3DXMATRIX turn, move, view, projection;
        D3DXMatrixRotationY(&turn, D3DXToRadian(20.0f));
        D3DXMatrixTranslation(&move, float(kBoxPosition[0]), float(kBoxPosition[1]), float(kBoxPosition[2]));
        // Vectors are rows in D3DX, so the left matrix acts first: the box turns about its own
        // centre and is then moved. The other order would swing its position round the y axis.
        D3DXMatrixMultiply(&m_world, &turn, &move);
        const D3DXVECTOR3 eye{float(kEye[0]), float(kEye[1]), float(kEye[2])}, at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The eye is about 4.1 from the origin, so near 0.5 and far 20 cut nothing off the box,
        // and the aspect is that of the 160 x 120 target.
        D3DXMatrixPerspectiveFovLH(&projection, D3DXToRadian(float(kFov)), 160.0f / 120.0f, 0.5f, 20.0f);
        device()->SetTransform(D3DTS_WORLD, &m_world);
        device()->SetTransform(D3DTS_VIEW, &view);
        device()->SetTransform(D3DTS_PROJECTION, &projection);
        // Lit with no lights and no ambient: each face shows its material's emissive colour.
        device()->SetRenderState(D3DRS_LIGHTING, TRUE);
        device()->SetRenderState(D3DRS_AMBIENT, 0);
    }
    void TearDown() override {
        // Unbinds first, so that the device no longer holds the box's buffers when the box is
        // released.
        D3DXMeshTest::TearDown();
        // TearDown also runs when SetUp stopped early, and the box may then never have been made.
        if (m_box)
            m_box->Release();
    }

    // Clears, draws the given ids in ascending order and reads the frame back. No depth is
    // cleared: with back faces culled, no side of a convex box hides another, so the order does
    // not show.
    testsupport::Image draw(const std::set<int>& subsets) {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        device()->BeginScene();
        for (int id : subsets) {
            D3DMATERIAL9 material{};
            const D3DXCOLOR c(kSubsetColours[id]);
            material.Emissive = {c.r, c.g, c.b, 1.0f};
            material.Diffuse = {0, 0, 0, 1.0f};
            // DrawSubset draws with whatever material the device has, so the material must be set
            // before each call.
            device()->SetMaterial(&material);
            EXPECT_EQ(m_box->DrawSubset(DWORD(id)), D3D_OK);
        }
        device()->EndScene();
        return readBackBuffer();
    }

    void expectFrame(const testsupport::Image& got, const testsupport::Expected& want, const std::string& name) {
        const testsupport::Comparison c = testsupport::compareFrame(got, want, 2);
        EXPECT_EQ(c.strictMismatches, 0) << name;
        EXPECT_EQ(c.edgeMismatches, 0) << name;
        // Caps the pixels counted as edges at a tenth of the frame, 1920, so that a pass rests
        // mostly on the strictly compared ones.
        EXPECT_LT(c.edgePixels, 160 * 120 / 10) << name;
        if (c.strictMismatches || c.edgeMismatches) {
            testsupport::saveFailedFrame(got, name + "-got");
            testsupport::saveFailedFrame(want.centres(), name + "-want");
        }
    }

    ID3DXMesh* m_box = nullptr;
    D3DXMATRIX m_world;
};

TEST_F(D3DXSubsetDrawing, EachSubsetInItsMaterialColourAsTheRaysSeeIt) {
    // SetUp's write lock on the attributes dropped the box's table; the sort makes a new one, so
    // this test draws by ranges where the next one draws without them.
    ASSERT_EQ(m_box->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DWORD entries = 0;
    m_box->GetAttributeTable(nullptr, &entries);
    ASSERT_EQ(entries, 3u);
    const testsupport::Expected all = subsetFrame({0, 1, 2});
    const testsupport::Image got = draw({0, 1, 2});
    expectFrame(got, all, "mesh-subsets");
    // Every colour shows, and a frame one pixel off or turned over fails.
    for (uint32_t colour : kSubsetColours)
        EXPECT_GT(std::count_if(got.px.begin(), got.px.end(),
                                [&](uint32_t p) { return testsupport::near(p, colour, 2); }),
                  500);
    testsupport::expectShiftsAndFlipsFail(got, all, 2, 20);

    // One subset alone draws only its sides.
    expectFrame(draw({1}), subsetFrame({1}), "mesh-subset-1");
    expectFrame(draw({0, 2}), subsetFrame({0, 2}), "mesh-subsets-0-2");
}

TEST_F(D3DXSubsetDrawing, WithoutATableTheFacesOfTheIdAreDrawn) {
    // Starts at 1 so that the 0 expected below must have been written by the call.
    DWORD entries = 1;
    m_box->GetAttributeTable(nullptr, &entries);
    ASSERT_EQ(entries, 0u) << "writing the attributes dropped the shape's table";
    expectFrame(draw({0, 1, 2}), subsetFrame({0, 1, 2}), "mesh-unsorted");
    expectFrame(draw({2}), subsetFrame({2}), "mesh-unsorted-2");
    // An id no face has draws nothing.
    const testsupport::Image none = draw({});
    // The frame was just cleared with no subset drawn, so any pixel this call touched would show
    // in the comparison. Drawing an id without faces still counts as success.
    EXPECT_EQ(m_box->DrawSubset(7), D3D_OK);
    EXPECT_EQ(readBackBuffer().px, none.px);
}

// ---------------------------------------------------------------------------
// Ray tests

// Rays against a box of the given size: the analytic slab test gives the
// distance and side; the mesh's answer must name a face of that side, its
// u, v must give back the hit point, and all hits are the entry and the exit.
TEST_F(D3DXMeshTest, RaysAgainstABoxAsTheSlabsGiveThem) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device(), 2.0f, 1.0f, 4.0f, &box, nullptr), D3D_OK);
    const MeshCopy copy = copyMesh(box);
    const testsupport::Vec half{1.0, 0.5, 2.0};
    const testsupport::Rotation none = testsupport::yawPitchRoll(0, 0, 0);
    // A fixed seed repeats the same rays on every run, so a failing index can be found again.
    std::mt19937 random(64);
    std::uniform_real_distribution<float> around(-4.0f, 4.0f), inside(-0.4f, 0.4f);
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        // Rays from outside towards points near the box, with directions of any length.
        const D3DXVECTOR3 from(around(random), around(random), around(random));
        // Leaves out origins inside the box or within 0.2 of it. From inside, a ray meets the exit
        // alone, and the check for at least two hits would not hold.
        if (std::fabs(from.x) < 1.2f && std::fabs(from.y) < 0.7f && std::fabs(from.z) < 2.2f)
            continue;
        // The targets spread over 1.6 times the box's half sizes, up to 1.6, 0.8 and 3.2, so that
        // some rays pass it by.
        const D3DXVECTOR3 towards(inside(random) * 4.0f, inside(random) * 2.0f, inside(random) * 8.0f);
        // The factor cycles through 0.5, 1.5 and 2.5. Distances count in lengths of the direction
        // vector, so a mesh test that normalised the direction would fail here.
        const D3DXVECTOR3 dir = (towards - from) * (0.5f + float(i % 3));
        const auto want =
            testsupport::hitBox({0, 0, 0}, half, none, {from.x, from.y, from.z}, {dir.x, dir.y, dir.z});
        BOOL hit = FALSE;
        DWORD face = 0, count = 0;
        float u = 0, v = 0, dist = 0;
        ID3DXBuffer* all = nullptr;
        ASSERT_EQ(D3DXIntersect(box, &from, &dir, &hit, &face, &u, &v, &dist, &all, &count), D3D_OK);
        // Stops the test on a disagreement, because the code below reads the analytic hit's
        // values.
        ASSERT_EQ(bool(hit), want.has_value()) << i;
        if (!want) {
            ++misses;
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(all, nullptr);
            continue;
        }
        ++hits;
        EXPECT_NEAR(dist, want->t, 1e-4 * (1 + want->t)) << i;
        EXPECT_EQ(sideOfNormal(faceNormal(copy, face)), want->face) << i;
        const D3DXVECTOR3& p0 = copy.vertices[copy.indices[face * 3]].p;
        const D3DXVECTOR3& p1 = copy.vertices[copy.indices[face * 3 + 1]].p;
        const D3DXVECTOR3& p2 = copy.vertices[copy.indices[face * 3 + 2]].p;
        // u weighs the second corner and v the third, leaving 1 - u - v for the first. Swapped
        // weights would give another point of the triangle, away from the one the ray reaches at
        // dist.
        const D3DXVECTOR3 onFace = p0 + (p1 - p0) * u + (p2 - p0) * v, onRay = from + dir * dist;
        const D3DXVECTOR3 gap = onFace - onRay;
        EXPECT_LT(D3DXVec3Length(&gap), 1e-4f) << i;
        // All hits: the entry and the exit (a ray through an edge may touch both triangles of a side).
        ASSERT_NE(all, nullptr);
        ASSERT_GE(count, 2u);
        EXPECT_EQ(all->GetBufferSize(), count * sizeof(D3DXINTERSECTINFO));
        const auto* info = static_cast<const D3DXINTERSECTINFO*>(all->GetBufferPointer());
        float nearest = 1e30f, farthest = 0;
        for (DWORD h = 0; h < count; ++h) {
            nearest = std::min(nearest, info[h].Dist);
            farthest = std::max(farthest, info[h].Dist);
            if (h) {
                // Strictly ascending, so no face is listed twice either.
                EXPECT_LT(info[h - 1].FaceIndex, info[h].FaceIndex) << "in face order";
            }
        }
        // Exact equality is meant: the single distance reported is the smallest in the list, not a
        // separate computation of it.
        EXPECT_EQ(nearest, dist);
        EXPECT_GT(farthest, dist);
        all->Release();
    }
    // Keeps the test from passing on rays that nearly all went one way.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 20);

    // From inside only the exit counts; behind the origin nothing.
    const D3DXVECTOR3 centre(0, 0, 0), up(0.3f, 1, 0.1f), away(0, 0, 3), ahead(0, 0, 1);
    BOOL hit = FALSE;
    float dist = 0;
    DWORD count = 0;
    ASSERT_EQ(D3DXIntersect(box, &centre, &up, &hit, nullptr, nullptr, nullptr, &dist, nullptr, &count), D3D_OK);
    EXPECT_TRUE(hit);
    // The direction's y is 1 and the side is 0.5 away, so the ray leaves at t = 0.5, at (0.15,
    // 0.5, 0.05), long before it could reach another side.
    EXPECT_FLOAT_EQ(dist, 0.5f);
    EXPECT_EQ(count, 1u);
    // Starts at z = 3, past the side at z = 2, and heads further away: the line meets the box at
    // negative distances alone, which must not count.
    ASSERT_EQ(D3DXIntersect(box, &away, &ahead, &hit, nullptr, nullptr, nullptr, &dist, nullptr, &count), D3D_OK);
    EXPECT_FALSE(hit);
    EXPECT_EQ(count, 0u);
    box->Release();
}

// Rays against a sphere: the analytic distance, within the tessellation's
// depth (the flat faces lie up to r (1 - cos(pi / slices)) inside).
TEST_F(D3DXMeshTest, RaysAgainstASphereAsTheQuadraticGivesThem) {
    const float radius = 2.0f;
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device(), radius, 96, 48, &sphere, nullptr), D3D_OK);
    // About 0.0086 for this radius and tessellation.
    const float depth = radius * (1.0f - std::cos(float(M_PI) / 48.0f)) * 2.0f;
    struct Case {
        D3DXVECTOR3 from, dir;
    };
    const Case cases[] = {
        {{0, 0, -10}, {0, 0, 1}},       {{-10, 0.5f, 0.3f}, {2, 0, 0}}, {{3, 3, 3}, {-1, -1, -1}},
        {{0, 5, 1}, {0, -0.25f, 0}},    {{1, 1, -6}, {0, 0, 3}},        {{0, 1.9f, -5}, {0, 0, 1}},
        {{0, 2.5f, -5}, {0, 0, 1}},     {{4, 0, 0}, {1, 0, 0}},         {{0, 0, 0}, {0.3f, 0.4f, 0}},
        {{-5, -5, 0}, {1, 0.9f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << "," << c.from.z);
        // |from + t dir|^2 = r^2
        const float a = D3DXVec3Dot(&c.dir, &c.dir), b = 2.0f * D3DXVec3Dot(&c.from, &c.dir),
                    cc = D3DXVec3Dot(&c.from, &c.from) - radius * radius;
        const float disc = b * b - 4 * a * cc;
        // A negative value stands for a miss all the way to the check below.
        float want = -1;
        if (disc >= 0) {
            const float t0 = (-b - std::sqrt(disc)) / (2 * a), t1 = (-b + std::sqrt(disc)) / (2 * a);
            // Takes the nearest root not behind the origin. From the centre along (0.3, 0.4, 0)
            // the roots are -4 and 4, so the exit at 4 is wanted; from (4, 0, 0) heading away they
            // are -6 and -2, and the negative result means a miss.
            want = t0 >= 0 ? t0 : t1;
        }
        BOOL hit = FALSE;
        float dist = 0;
        ASSERT_EQ(D3DXIntersect(sphere, &c.from, &c.dir, &hit, nullptr, nullptr, nullptr, &dist, nullptr, nullptr),
                  D3D_OK);
        if (want < 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        // The flat faces lie inside the sphere by up to `depth`, seen along
        // the ray as depth over the cosine of the incidence.
        const float length = std::sqrt(a);
        // Divided by the radius, the hit point is the sphere's unit normal there.
        const D3DXVECTOR3 at = (c.from + c.dir * want) / radius;
        const float incidence = std::fabs(D3DXVec3Dot(&at, &c.dir)) / length;
        // Multiplying by the direction's length turns both distances into world units, in which
        // the depth is given. The ray at height 1.9 meets the surface at a cosine of about 0.31,
        // which widens the tolerance to about 0.027; the floor of 0.05 keeps a grazing ray from
        // getting an unbounded one.
        EXPECT_NEAR(dist * length, want * length, depth / std::max(0.05f, incidence));
    }
    sphere->Release();
}

TEST_F(D3DXMeshTest, ASubsetRayTestSeesOnlyItsFaces) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device(), 2.0f, 2.0f, 2.0f, &box, nullptr), D3D_OK);
    const MeshCopy copy = copyMesh(box);
    DWORD* attributes = nullptr;
    box->LockAttributeBuffer(0, &attributes);
    for (DWORD f = 0; f < box->GetNumFaces(); ++f)
        attributes[f] = sideOfNormal(faceNormal(copy, f)) == 4 ? 1u : 0u; // the -z side alone in 1
    box->UnlockAttributeBuffer();
    // Passes off the diagonals of the square sides (0.2 is not 0.3 in size), so it crosses one
    // triangle of a side, not the edge between two, and the count of 1 below is exact.
    const D3DXVECTOR3 from(0.2f, 0.3f, -5), dir(0, 0, 1);
    // The order matters: the write lock above left the box without a table, and the second round
    // sorts that same box, so both ways of finding a subset's faces are tried.
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        if (sorted) {
            ASSERT_EQ(box->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        // Copied anew in each round because the sort moves faces, and the reported index refers to
        // the present order.
        const MeshCopy now = copyMesh(box);
        BOOL hit = FALSE;
        DWORD face = 0, count = 0;
        float dist = 0;
        ASSERT_EQ(D3DXIntersectSubset(box, 1, &from, &dir, &hit, &face, nullptr, nullptr, &dist, nullptr, &count),
                  D3D_OK);
        EXPECT_TRUE(hit);
        EXPECT_FLOAT_EQ(dist, 4.0f);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(sideOfNormal(faceNormal(now, face)), 4) << "the face index is the mesh's";
        ASSERT_EQ(D3DXIntersectSubset(box, 0, &from, &dir, &hit, &face, nullptr, nullptr, &dist, nullptr, &count),
                  D3D_OK);
        EXPECT_TRUE(hit);
        // The nearer side belongs to the other subset and is passed over. The side at z = 1 is hit
        // from behind, so the ray test does not cull back faces.
        EXPECT_FLOAT_EQ(dist, 6.0f) << "the far side";
        EXPECT_EQ(sideOfNormal(faceNormal(now, face)), 5);
        ASSERT_EQ(D3DXIntersectSubset(box, 9, &from, &dir, &hit, &face, nullptr, nullptr, &dist, nullptr, &count),
                  D3D_OK);
        // An id without faces is no error, and the flag, still TRUE from the call before, must be
        // cleared.
        EXPECT_FALSE(hit);
    }
    box->Release();
}

// ---------------------------------------------------------------------------
// Pools and resets

// A mesh of the default pool holds two default-pool buffers: the device
// refuses a reset while they live, as Direct3D does; a copy in system memory
// carries it through, and the copy back draws as before.
TEST_F(D3DXMeshTest, DefaultPoolMeshesAreLetGoBeforeAResetAndMadeAfter) {
    // The checks compare with this count and not with zero, so resources that the device or
    // fixture already holds do not matter.
    const size_t before = device()->defaultPoolResourceCount();
    ID3DXMesh* managed = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device(), 1.0f, 8, 6, &managed, nullptr), D3D_OK);
    EXPECT_EQ(device()->defaultPoolResourceCount(), before) << "the shapes are managed";
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(managed->CloneMeshFVF(D3DXMESH_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device(), &mesh),
              D3D_OK);
    // Write-only without a pool option means the default pool: one vertex buffer and one index
    // buffer.
    EXPECT_EQ(device()->defaultPoolResourceCount(), before + 2);
    // The clone keeps positions and normals and zeroes the new coordinates.
    const MeshCopy source = copyMesh(managed);
    // The clone's 32-byte vertex, position, normal and one coordinate pair, laid out so that the
    // buffer can be copied in one piece.
    struct Textured {
        D3DXVECTOR3 p, n;
        float u, v;
    };
    std::vector<Textured> vertices(mesh->GetNumVertices());
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(Textured));
    mesh->UnlockVertexBuffer();
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_EQ(vertices[i].p, source.vertices[i].p);
        EXPECT_EQ(vertices[i].n, source.vertices[i].n);
        EXPECT_EQ(vertices[i].u, 0.0f);
    }

    D3DPRESENT_PARAMETERS pp = device()->presentParameters();
    // Refused because the clone's two buffers are alive; the same parameters succeed below once
    // they are gone.
    EXPECT_EQ(device()->Reset(&pp), D3DERR_INVALIDCALL);
    ID3DXMesh* parked = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, mesh->GetFVF(), device(), &parked), D3D_OK);
    // The copy in system memory must exist before this, as the default pool's contents do not
    // outlive the release.
    mesh->Release();
    EXPECT_EQ(device()->defaultPoolResourceCount(), before);
    ASSERT_EQ(device()->Reset(&pp), D3D_OK);
    ASSERT_EQ(parked->CloneMeshFVF(D3DXMESH_WRITEONLY, parked->GetFVF(), device(), &mesh), D3D_OK);
    parked->Release();
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    // The whole contents are compared byte for byte with what was read before the reset, after two
    // clones.
    EXPECT_EQ(std::memcmp(data, vertices.data(), vertices.size() * sizeof(Textured)), 0);
    mesh->UnlockVertexBuffer();
    // It draws: the sphere covers the middle of the frame.
    D3DXMATRIX identity, view, projection;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DXToRadian(45.0f), 160.0f / 120.0f, 0.5f, 20.0f);
    // Set after the reset, which puts transforms and render states back to their defaults.
    device()->SetTransform(D3DTS_WORLD, &identity);
    device()->SetTransform(D3DTS_VIEW, &view);
    device()->SetTransform(D3DTS_PROJECTION, &projection);
    // The vertices carry no colour, and without lighting Direct3D takes a missing diffuse as
    // opaque white, which is what the middle pixel is checked for.
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device()->BeginScene();
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    device()->EndScene();
    const testsupport::Image frame = readBackBuffer();
    EXPECT_TRUE(testsupport::pixelNear(frame, 80, 60, 0xFFFFFFFF));
    // At distance 4 the sphere fills about 0.62 of the half height, so the corner keeps the clear
    // colour.
    EXPECT_TRUE(testsupport::pixelNear(frame, 2, 2, 0xFF000000));
    // Has to come before the final count: the draw left the mesh's buffers bound, and the device's
    // references would keep them alive past the release.
    unbind();
    mesh->Release();
    managed->Release();
    EXPECT_EQ(device()->defaultPoolResourceCount(), before);
}

} // namespace
