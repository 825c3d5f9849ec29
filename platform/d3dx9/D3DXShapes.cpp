// The D3DX shape meshes: spheres, cylinders and boxes with positions and
// normals, wound so that the faces seen from outside are clockwise.

#include "platform/d3dx9/D3DXMesh.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The fields are copied byte for byte into the vertex buffer by finish(), so their order, position
// then normal, has to match D3DFVF_XYZ | D3DFVF_NORMAL. A new or moved field needs another vertex
// format there.
struct ShapeVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};

// Geometry gathered on the CPU before a mesh exists; three successive entries of indices make one
// face.
struct Shape {
    std::vector<ShapeVertex> vertices;
    std::vector<uint16_t> indices;

    // Narrows to 16 bits without a check, so the creators bound the vertex count before adding
    // faces.
    void face(size_t a, size_t b, size_t c) {
        indices.push_back(uint16_t(a));
        indices.push_back(uint16_t(b));
        indices.push_back(uint16_t(c));
    }
    // Two faces of a quad whose corners a, b lie above c, d (a over c, b over
    // d, b after a going round the axis).
    void quad(size_t a, size_t b, size_t c, size_t d) {
        face(a, c, b);
        face(b, c, d);
    }
};

// Zero passes, giving a collapsed shape. NaN is refused because its comparison with zero is false,
// infinity by isfinite.
bool validSize(float v) {
    return v >= 0.0f && std::isfinite(v);
}

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// Last step of all three creators: copies the shape into a new managed mesh and hands the caller
// its reference. *mesh is written only on success, so after a failure it keeps the null the
// creator stored.
HRESULT finish(IDirect3DDevice9* device, const Shape& shape, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (shape.vertices.size() > 0xFFFFu)
        return D3DERR_INVALIDCALL;
    const DWORD faces = DWORD(shape.indices.size() / 3);
    const DWORD count = DWORD(shape.vertices.size());
    ID3DXMesh* m = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(faces, count, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &m);
    if (FAILED(hr))
        return hr;
    void* data = nullptr;
    if (SUCCEEDED(m->LockVertexBuffer(0, &data))) {
        std::memcpy(data, shape.vertices.data(), shape.vertices.size() * sizeof(ShapeVertex));
        m->UnlockVertexBuffer();
    }
    if (SUCCEEDED(m->LockIndexBuffer(0, &data))) {
        std::memcpy(data, shape.indices.data(), shape.indices.size() * sizeof(uint16_t));
        m->UnlockIndexBuffer();
    }
    // The id and both starts keep their default 0, so this single range spans the whole mesh.
    D3DXATTRIBUTERANGE range;
    range.FaceCount = faces;
    range.VertexCount = count;
    m->SetAttributeTable(&range, 1);
    // Runs after the buffers are filled, since neighbours are found from the mesh's own indices
    // and positions. Three DWORDs are needed per face: 12 faces take 144 bytes.
    if (adjacency) {
        hr = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), adjacency);
        if (SUCCEEDED(hr))
            hr = m->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
        // Without the requested adjacency the call fails as a whole, so both the buffer and the
        // new mesh are released.
        if (FAILED(hr)) {
            if (*adjacency)
                (*adjacency)->Release();
            *adjacency = nullptr;
            m->Release();
            return hr;
        }
    }
    *mesh = m;
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateSphere(IDirect3DDevice9* device, FLOAT radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency) {
    // Outputs are cleared before the arguments are checked, so a rejected call leaves null in
    // them.
    if (adjacency)
        *adjacency = nullptr;
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // One vertex per slice on each of the stacks - 1 inner rings, plus two poles: 4 slices and 3
    // stacks give 4 * 2 + 2 = 10. The product is taken in 64 bits so that large arguments cannot
    // wrap below the limit.
    if (!device || !validSize(radius) || slices < 2 || stacks < 2 || uint64_t(slices) * (stacks - 1) + 2 > 0xFFFFu)
        return D3DERR_INVALIDCALL;
    Shape s;
    s.vertices.push_back({D3DXVECTOR3(0, 0, radius), D3DXVECTOR3(0, 0, 1)});
    for (UINT i = 1; i < stacks; ++i) {
        const float phi = kPi * float(i) / float(stacks);
        for (UINT j = 0; j < slices; ++j) {
            const float theta = kTwoPi * float(j) / float(slices);
            // Already of unit length, so it serves as the normal and, scaled by the radius, as the
            // position; the normal stays valid at radius 0.
            const D3DXVECTOR3 n(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
            s.vertices.push_back({n * radius, n});
        }
    }
    s.vertices.push_back({D3DXVECTOR3(0, 0, -radius), D3DXVECTOR3(0, 0, -1)});
    const size_t bottom = s.vertices.size() - 1;
    // Rings count from 1 because index 0 is the top pole. The modulo joins the last slice to the
    // first without duplicate seam vertices: with 4 slices, ring(2, 4) is 1 + 4 + 0 = 5, the same
    // as ring(2, 0).
    auto ring = [&](UINT i, UINT j) { return 1 + size_t(i - 1) * slices + (j % slices); };
    for (UINT j = 0; j < slices; ++j)
        s.face(0, ring(1, j), ring(1, j + 1));
    // With 2 stacks there is one ring, so this adds nothing and the two pole fans meet directly.
    for (UINT i = 1; i + 1 < stacks; ++i)
        for (UINT j = 0; j < slices; ++j)
            s.quad(ring(i, j), ring(i, j + 1), ring(i + 1, j), ring(i + 1, j + 1));
    // The ring corners are swapped compared with the top fan, because this one is seen from below.
    for (UINT j = 0; j < slices; ++j)
        s.face(bottom, ring(stacks - 1, j + 1), ring(stacks - 1, j));
    return finish(device, s, mesh, adjacency);
}

HRESULT D3DXCreateCylinder(IDirect3DDevice9* device, FLOAT radius1, FLOAT radius2, FLOAT length, UINT slices,
                           UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (adjacency)
        *adjacency = nullptr;
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // The side has stacks + 1 rings and each cap one more, plus two centres: 4 slices and 1 stack
    // give 4 * 4 + 2 = 18 vertices.
    if (!device || !validSize(radius1) || !validSize(radius2) || !validSize(length) || slices < 2 || stacks < 1 ||
        uint64_t(slices) * (stacks + 3) + 2 > 0xFFFFu)
        return D3DERR_INVALIDCALL;
    Shape s;
    // The side leans by the change of radius along the length.
    const float lean = length > 0.0f ? (radius1 - radius2) / length : 0.0f;
    for (UINT i = 0; i <= stacks; ++i) {
        const float t = float(i) / float(stacks);
        const float z = -length * 0.5f + length * t;
        const float r = radius1 + (radius2 - radius1) * t;
        for (UINT j = 0; j < slices; ++j) {
            const float theta = kTwoPi * float(j) / float(slices);
            // Perpendicular to the slanted side: radii 2 and 1 over length 1 give lean 1, so at
            // theta 0 the normal is (1, 0, 1) before normalising. It does not use r, so it also
            // holds where the side narrows to a point.
            D3DXVECTOR3 n(std::cos(theta), std::sin(theta), lean);
            D3DXVec3Normalize(&n, &n);
            s.vertices.push_back({D3DXVECTOR3(r * std::cos(theta), r * std::sin(theta), z), n});
        }
    }
    auto side = [&](UINT i, UINT j) { return size_t(i) * slices + (j % slices); };
    // Ring i + 1 is passed first because z grows with i and quad() expects the upper corners
    // first.
    for (UINT i = 0; i < stacks; ++i)
        for (UINT j = 0; j < slices; ++j)
            s.quad(side(i + 1, j), side(i + 1, j + 1), side(i, j), side(i, j + 1));
    // Caps: a centre and a ring of their own, facing along the axis.
    for (int end = 0; end < 2; ++end) {
        const float z = end ? length * 0.5f : -length * 0.5f;
        const float r = end ? radius2 : radius1;
        const D3DXVECTOR3 n(0, 0, end ? 1.0f : -1.0f);
        // Taken before the push, so it is the index of the centre; the cap's ring follows from
        // centre + 1.
        const size_t centre = s.vertices.size();
        s.vertices.push_back({D3DXVECTOR3(0, 0, z), n});
        for (UINT j = 0; j < slices; ++j) {
            const float theta = kTwoPi * float(j) / float(slices);
            s.vertices.push_back({D3DXVECTOR3(r * std::cos(theta), r * std::sin(theta), z), n});
        }
        for (UINT j = 0; j < slices; ++j) {
            // The last slice wraps to the first ring vertex, not to the centre. The two ends then
            // use opposite corner orders, as they face opposite ways.
            const size_t a = centre + 1 + j, b = centre + 1 + (j + 1) % slices;
            if (end)
                s.face(centre, a, b);
            else
                s.face(centre, b, a);
        }
    }
    return finish(device, s, mesh, adjacency);
}

HRESULT D3DXCreateBox(IDirect3DDevice9* device, FLOAT width, FLOAT height, FLOAT depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency) {
    if (adjacency)
        *adjacency = nullptr;
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (!device || !validSize(width) || !validSize(height) || !validSize(depth))
        return D3DERR_INVALIDCALL;
    const D3DXVECTOR3 half(width * 0.5f, height * 0.5f, depth * 0.5f);
    // Per side: the outward normal and two axes u, v with u x v = normal.
    struct Side {
        D3DXVECTOR3 n, u, v;
    };
    // The order of u and v matters: swapping them on a side would turn its faces inside out.
    const Side sides[6] = {
        {D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0)},
        {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1)},
        {D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1)},
        {D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(1, 0, 0)},
        {D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 0, 0)},
        {D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0)},
    };
    // Works on corners of a cube reaching from -1 to 1. For a 2 by 4 by 6 box, half is (1, 2, 3),
    // so the +z side's corner (-1, -1, 1) becomes (-1, -2, 3).
    auto scaled = [&](const D3DXVECTOR3& a) { return D3DXVECTOR3(a.x * half.x, a.y * half.y, a.z * half.z); };
    Shape s;
    for (const Side& side : sides) {
        const size_t first = s.vertices.size();
        // Goes round the side in the (u, v) plane, so corners 0 and 2 are opposite and both faces
        // share that diagonal. Corners are not shared between sides, since each needs its own
        // normal: 24 vertices and 12 faces.
        const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corner)
            s.vertices.push_back({scaled(side.n + side.u * c[0] + side.v * c[1]), side.n});
        s.face(first, first + 2, first + 1);
        s.face(first, first + 3, first + 2);
    }
    return finish(device, s, mesh, adjacency);
}
