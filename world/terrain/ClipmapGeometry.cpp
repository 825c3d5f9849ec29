// The clipmap's levels: the meshes, the level textures and how they are
// filled, re-centred on the viewer and drawn.

#include "world/terrain/ClipmapGeometry.h"

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/d3dx9/D3DXMesh.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/d3dx9/Effect.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/terrain/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Ostrel {

namespace {

// Level spacing 2^L times a texture of S texels must stay within 32-bit grid
// units: past that the level positions would overflow.
constexpr int32_t kMaxClipmapGridExponent = 30;

// Narrows grid coordinates to the two 16-bit values a vertex is made of. The check in build that m
// * m stays below 65537 caps m at 256 and so n at 1026, which keeps every coordinate within
// int16_t.
void push(ClipmapMesh& mesh, int32_t x, int32_t z) {
    mesh.xz.push_back(int16_t(x));
    mesh.xz.push_back(int16_t(z));
}

// Indices are 16 bits wide. The largest block has 256 * 256 vertices, so its last index, 65535,
// still just fits.
void triangle(ClipmapMesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
    mesh.indices.push_back(uint16_t(a));
    mesh.indices.push_back(uint16_t(b));
    mesh.indices.push_back(uint16_t(c));
}

// Brings a coordinate into 0..1 the way the modes' last step does: whole
// widths added while it is negative, the fraction taken above 1 (1 stays 1).
double intoUnit(double u) {
    // For example -0.25 has the floor -1 and becomes 0.75, and 1.25 becomes 0.25 in the next step.
    if (u < 0.0)
        u -= std::floor(u);
    if (u > 1.0)
        u -= std::floor(u);
    return u;
}

int32_t signOf(int32_t v) { return (v > 0) - (v < 0); }

// Takes the pointer by reference and clears it, so that releasing the same member twice does
// nothing the second time.
template <typename T>
void releaseResource(T*& resource) {
    if (resource)
        resource->Release();
    resource = nullptr;
}

} // namespace

// The meshes.

ClipmapMesh clipmapBlockMesh(uint32_t m) {
    // Vertices are laid out column by column: the vertex at x = i, z = j has the index m * i + j.
    // A block of m * m vertices has (m - 1) * (m - 1) cells.
    ClipmapMesh mesh;
    for (uint32_t i = 0; i < m; ++i)
        for (uint32_t j = 0; j < m; ++j)
            push(mesh, int32_t(i), int32_t(j));
    for (uint32_t i = 0; i + 1 < m; ++i)
        for (uint32_t j = 0; j + 1 < m; ++j) {
            // Both triangles of a cell share the diagonal from its low corner to its high corner.
            // fillLevel averages the middle texel of a 2 x 2 cell along the same diagonal, so
            // changing the split here would make the two disagree.
            triangle(mesh, m * i + j, m * i + j + 1, m * (i + 1) + j + 1);
            triangle(mesh, m * (i + 1) + j, m * i + j, m * (i + 1) + j + 1);
        }
    return mesh;
}

// Builds the four strips, two cells wide, that close the cross-shaped gap between the ring's
// blocks. With m = 64 and n = 255 the blocks along a side cover 0..63, 63..126, 128..191 and
// 191..254, which leaves 126..128 open in the middle of each side.
ClipmapMesh clipmapFixupMesh(uint32_t m, uint32_t n) {
    ClipmapMesh mesh;
    const int32_t mi = int32_t(m), ni = int32_t(n);
    for (int32_t p = 0; p < 4; ++p)
        for (int32_t r = 0; r < mi; ++r)
            for (int32_t c = 0; c < 3; ++c) {
                switch (p) {
                case 0: push(mesh, r, 2 * mi - 2 + c); break;
                // Here and in the default case the column runs towards lower x, which mirrors the
                // patch against cases 0 and 2. The index loop below makes up for that with another
                // vertex order.
                case 1: push(mesh, 2 * mi - c, r); break;
                case 2: push(mesh, ni - mi + r, 2 * mi - 2 + c); break;
                default: push(mesh, 2 * mi - c, ni - mi + r); break;
                }
            }
    for (uint32_t p = 0; p < 4; ++p) {
        // Each patch owns 3 * m consecutive vertices, three to a row, so row r and column c of
        // patch p lie at 3 * m * p + 3 * r + c.
        auto v = [&](uint32_t r, uint32_t c) { return 3 * m * p + 3 * r + c; };
        for (uint32_t k = 0; k < 2; ++k)
            for (uint32_t r = 0; r + 1 < m; ++r) {
                if (p == 0 || p == 2) {
                    triangle(mesh, v(r, k), v(r, k + 1), v(r + 1, k + 1));
                    triangle(mesh, v(r + 1, k), v(r, k), v(r + 1, k + 1));
                } else {
                    // The mirrored patches need this order to keep the winding and the diagonal
                    // direction of the blocks; with the order of the other branch they would face
                    // the other way.
                    triangle(mesh, v(r + 1, k), v(r, k + 1), v(r + 1, k + 1));
                    triangle(mesh, v(r + 1, k), v(r, k), v(r, k + 1));
                }
            }
    }
    return mesh;
}

// Builds the L-shaped strip, one cell wide, between a level and the finer level inside it. With n
// = 255 the hole in the ring is 2m = 128 cells wide, but the finer level covers only 254 / 2 = 127
// of them, so one column and one row stay open. Orientation 0 lies at low x and high z, 1 at high
// x and high z, 2 at high x and low z, 3 at low x and low z.
ClipmapMesh clipmapTrimMesh(uint32_t m, uint32_t orientation) {
    ClipmapMesh mesh;
    const int32_t mi = int32_t(m);
    const uint32_t o = orientation & 3;
    // The long strip: 2m + 1 pairs along z.
    if (o == 0 || o == 3) {
        for (int32_t a = mi - 1; a <= 3 * mi - 1; ++a) {
            push(mesh, mi, a);
            push(mesh, mi - 1, a);
        }
    } else {
        // The strips at the high side run backwards, and the order within each pair is chosen to
        // match, so that one index list gives the same winding in all four orientations.
        for (int32_t a = 3 * mi - 1; a >= mi - 1; --a) {
            push(mesh, 3 * mi - 2, a);
            push(mesh, 3 * mi - 1, a);
        }
    }
    // The short strip: 2m pairs along x.
    switch (o) {
    case 0:
        for (int32_t a = mi; a <= 3 * mi - 1; ++a) {
            push(mesh, a, 3 * mi - 2);
            push(mesh, a, 3 * mi - 1);
        }
        break;
    case 1:
        for (int32_t a = 3 * mi - 2; a >= mi - 1; --a) {
            push(mesh, a, 3 * mi - 1);
            push(mesh, a, 3 * mi - 2);
        }
        break;
    case 2:
        for (int32_t a = 3 * mi - 2; a >= mi - 1; --a) {
            push(mesh, a, mi);
            push(mesh, a, mi - 1);
        }
        break;
    default:
        for (int32_t a = 3 * mi - 1; a >= mi; --a) {
            push(mesh, a, mi);
            push(mesh, a, mi - 1);
        }
        break;
    }
    // The long strip has the vertices 0 .. 4m + 1 and makes 2m cells. The indices depend on m
    // alone, not on the orientation, which is what lets build make a single index buffer for the
    // four trims.
    for (uint32_t i = 1; i <= 4 * m - 1; i += 2) {
        triangle(mesh, i - 1, i, i + 1);
        triangle(mesh, i, i + 2, i + 1);
    }
    // The short strip starts at vertex 4m + 2 and is not joined to the long one. Its 2m pairs make
    // 2m - 1 cells, the last of which uses vertex 8m + 1.
    for (uint32_t u = 4 * m + 2; u <= 8 * m - 2; u += 2) {
        triangle(mesh, u, u + 1, u + 3);
        triangle(mesh, u, u + 3, u + 2);
    }
    return mesh;
}

// Walks the outline of the n x n grid, each corner once, for 4n - 4 vertices, and strings
// triangles over three neighbouring outline points. With an odd n the corners fall on even
// indices, so the three points lie on one straight line: the triangles have no area in the x-z
// plane and only open where the heights lift the middle point off the line between the outer two.
ClipmapMesh clipmapDegenerateMesh(uint32_t n) {
    ClipmapMesh mesh;
    const int32_t ni = int32_t(n);
    for (int32_t i = 0; i <= ni - 1; ++i)
        push(mesh, 0, i);
    for (int32_t i = 1; i <= ni - 2; ++i)
        push(mesh, i, ni - 1);
    for (int32_t i = ni - 1; i >= 0; --i)
        push(mesh, ni - 1, i);
    for (int32_t i = ni - 2; i >= 1; --i)
        push(mesh, i, 0);
    for (uint32_t u = 0; u + 10 <= 4 * n; u += 2)
        triangle(mesh, u, u + 2, u + 1);
    return mesh;
}

// Maps a sample position to the part of the map it reads, by the border mode, and changes u and v
// in place. False means that there is no height at this position. Modes without a case of their
// own repeat the map, through intoUnit at the end.
bool clipmapBorderSample(uint32_t borderMode, double& u, double& v, float& fade) {
    fade = 1.0f;
    // Rejected before the modes, since taking the floor off an infinite value gives NaN, which
    // would pass through to the height lookup.
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    switch (borderMode) {
    case 0:
        if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0)
            return false;
        break;
    case 1:
        u = std::clamp(u, 0.0, 1.0);
        v = std::clamp(v, 0.0, 1.0);
        break;
    case 2:
        // Mirrors each axis at every whole number, together with intoUnit below. 1.25 has an odd
        // whole part and becomes -0.25, then 0.75; 2.25 stays and becomes 0.25; -0.25 becomes
        // 1.25, then 0.25.
        for (double* c : {&u, &v}) {
            const double whole = std::trunc(*c);
            const bool odd = std::fmod(std::fabs(whole), 2.0) == 1.0;
            if ((*c > 0.0 && odd) || (*c < 0.0 && !odd))
                *c = 1.0 - *c;
        }
        break;
    case 3:
        // Below the low borders the ground fades to nothing over eight map
        // widths; past the high borders the edge's height goes on.
        for (double* c : {&u, &v}) {
            if (*c < 0.0) {
                // The two axes multiply: at u = -4 and v = -4 each gives 0.5, so a quarter of the
                // edge's height is left.
                fade *= 1.0f - std::clamp(float(-*c * 0.125), 0.0f, 1.0f);
                *c = 0.0;
            } else if (*c > 1.0) {
                *c = 1.0;
            }
        }
        break;
    default:
        break;
    }
    u = intoUnit(u);
    v = intoUnit(v);
    return true;
}

// The geometry.

ClipmapGeometry::~ClipmapGeometry() { release(); }

// Gives back every device object and empties the level list. It copes with a half-built geometry,
// as members never created are null, and build relies on that when a step fails. The effect and
// the height parameter are not released here. Clearing m_built turns update and draw into no-ops.
void ClipmapGeometry::release() {
    for (ClipmapLevel& level : m_levels)
        releaseResource(level.texture);
    releaseResource(m_instances);
    releaseResource(m_blockVertices);
    releaseResource(m_blockIndices);
    releaseResource(m_fixupVertices);
    releaseResource(m_fixupIndices);
    for (IDirect3DVertexBuffer9*& trim : m_trimVertices)
        releaseResource(trim);
    releaseResource(m_trimIndices);
    releaseResource(m_degenerateVertices);
    releaseResource(m_degenerateIndices);
    releaseResource(m_declaration);
    m_levels.clear();
    m_built = false;
}

// Builds everything anew for the given sizes. The sizes are checked before any allocation, then
// the levels are filled around the grid origin and the meshes uploaded. On any failure the result
// is false and m_built stays false.
bool ClipmapGeometry::build(Effect* effect, Parameter* heights, uint32_t borderMode, uint16_t levelCount, uint16_t n,
                            uint16_t s) {
    release();
    D3DInterface* d3d = D3DInterface::getInstance();
    m_device = d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
    m_borderMode = borderMode;
    m_levelCount = levelCount;
    m_heights = heights;
    m_effect = effect;
    m_n = n;
    // The side of a block in vertices. With n = 4m - 1, as in n = 255 and m = 64, the four blocks
    // and the two-cell gap along a side add up to exactly n - 1 cells.
    m_m = (uint32_t(n) + 1) / 4;
    m_s = s;
    const char* failed = nullptr;
    if (!(m_n > 6))
        failed = "_n > 6";
    else if (!(m_m * m_m < 65537))
        failed = "_m * _m < 65537";
    else if (!(levelCount > 0))
        failed = "levelCount > 0";
    else if (m_s < 2 || (m_s & (m_s - 1)) != 0)
        failed = "the texture size is a power of two";
    else if (int32_t(levelCount) - 1 + int32_t(std::log2(double(m_s))) + 1 > kMaxClipmapGridExponent)
        failed = "the coarsest level fits the grid";
    if (failed) {
        logWarning(L"clipmap terrain not built: the check \"" + std::wstring(failed, failed + std::strlen(failed)) +
                   L"\" failed (n " + std::to_wstring(m_n) + L", levels " + std::to_wstring(levelCount) +
                   L", texture size " + std::to_wstring(m_s) + L")");
        return false;
    }
    if (!m_device) {
        logWarning(L"clipmap terrain not built: no device");
        return false;
    }
    try {
        m_levels.assign(m_levelCount, ClipmapLevel());
    } catch (const std::bad_alloc&) {
        logWarning(L"clipmap terrain not built: no memory for its levels");
        return false;
    }
    // The levels are filled for a viewer in cell 0, 0. The first update then sees the viewer's
    // whole distance from there as one move and re-centres them.
    m_viewerCellX = m_viewerCellZ = 0.0f;
    m_positionX = m_positionZ = 0;
    m_firstLevel = 0;
    m_blockHalfHeight = 30.0f;
    // The margin of texels in front of the grid's first vertex. With 256 texels and n = 127 it is
    // 64, so the window runs from -64 to 191 around the vertices 0..126.
    m_windowOffset = (int32_t(m_s) - int32_t(m_n) - 1) / 2;
    m_texelStep = 1.0f / float(m_s);
    const float m = float(m_m);
    const D3DXVECTOR2 origins[16] = {{0, 0},
                                     {m - 1, 0},
                                     {2 * m, 0},
                                     {3 * m - 1, 0},
                                     {3 * m - 1, m - 1},
                                     {3 * m - 1, 2 * m},
                                     {3 * m - 1, 3 * m - 1},
                                     {2 * m, 3 * m - 1},
                                     {m - 1, 3 * m - 1},
                                     {0, 3 * m - 1},
                                     {0, 2 * m},
                                     {0, m - 1},
                                     {m, m},
                                     {2 * m - 1, m},
                                     {m, 2 * m - 1},
                                     {2 * m - 1, 2 * m - 1}};
    // The first twelve origins, in vertices of the level, go round the ring; the last four fill
    // the hole of the finest level. writeCenterInstance counts on them starting at index 12.
    std::copy(std::begin(origins), std::end(origins), m_blockOrigins);
    m_centerBlockCount = 0;

    // Stream 0 carries the mesh's x and z as shorts, stream 1 the eight floats of a record made by
    // writeInstance. The two layouts have to change together.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_SHORT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {1, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END()};
    // In the steps below the call stands to the left of "&& ok", so each one runs even after an
    // earlier failure, and a single check at the end decides.
    bool ok = SUCCEEDED(m_device->CreateVertexDeclaration(elements, &m_declaration));
    initLevels();
    ok = createInstanceBuffer() && ok;
    m_block = clipmapBlockMesh(m_m);
    ok = uploadMesh(m_block, true, m_blockVertices, &m_blockIndices) && ok;
    m_fixup = clipmapFixupMesh(m_m, m_n);
    ok = uploadMesh(m_fixup, true, m_fixupVertices, &m_fixupIndices) && ok;
    for (uint32_t o = 0; o < 4; ++o) {
        m_trims[o] = clipmapTrimMesh(m_m, o);
        // The trims go up in their original vertex order because they share the index buffer of
        // orientation 0. Reordering each one for the cache would give each an index list of its
        // own.
        ok = uploadMesh(m_trims[o], false, m_trimVertices[o], o == 0 ? &m_trimIndices : nullptr) && ok;
    }
    m_degenerate = clipmapDegenerateMesh(m_n);
    ok = uploadMesh(m_degenerate, false, m_degenerateVertices, &m_degenerateIndices) && ok;
    for (ClipmapLevel& level : m_levels) {
        level.blockCount = 0;
        // initLevels reports nothing itself; a level without a texture is noticed here.
        ok = ok && level.texture;
    }
    if (!ok) {
        logWarning(L"clipmap terrain not built: a device resource could not be made");
        release();
        return false;
    }
    m_built = true;
    return true;
}

// Places each level around the grid origin, makes its texture and fills all of it.
void ClipmapGeometry::initLevels() {
    for (uint32_t l = 0; l < m_levelCount; ++l) {
        ClipmapLevel& level = m_levels[l];
        level.positionX = level.positionZ = level.previousX = level.previousZ = 0;
        const int32_t d = int32_t(1) << l;
        // The origin lets the levels nest. With n = 255 level 0 starts at -127 and level 1 at 1 -
        // 254 = -253; 63 cells of 2 further on, at -127, begins the hole of level 1, which is
        // where level 0 starts.
        level.originX = level.originZ = d - 1 - int32_t(m_n >> 1) * d;
    }
    const int32_t w = m_windowOffset;
    for (uint32_t l = m_levelCount; l-- > 0;) {
        if (FAILED(D3DXCreateTexture(m_device, m_s, m_s, 1, D3DUSAGE_DYNAMIC, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT,
                                     &m_levels[l].texture))) {
            m_levels[l].texture = nullptr;
            continue;
        }
        // A region as high as the window makes the first part of fillLevel cover all the rows and
        // leaves its second part empty.
        fillLevel(l, -w, -w, -w + int32_t(m_s), -w + int32_t(m_s), 0, 0);
    }
}

bool ClipmapGeometry::createInstanceBuffer() {
    // A record is 8 floats, 32 bytes. Each level has 12 block records and one of its own, 13 * 32
    // = 416 bytes, and the four centre blocks add 128.
    const UINT bytes = m_levelCount * 416u + 128u;
    if (FAILED(m_device->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                            &m_instances, nullptr))) {
        m_instances = nullptr;
        return false;
    }
    void* data = nullptr;
    if (FAILED(m_instances->Lock(0, bytes, &data, 0)) || !data)
        return false;
    std::memset(data, 0, bytes);
    m_instances->Unlock();
    return true;
}

// Copies a mesh into a vertex buffer and, if asked for, an index buffer. With optimise set, the
// caller's mesh is replaced by the reordered one, so that the counts drawMesh takes from it match
// the buffers. Buffers made before a failure stay in the members until build calls release.
bool ClipmapGeometry::uploadMesh(ClipmapMesh& mesh, bool optimise, IDirect3DVertexBuffer9*& vertices,
                                 IDirect3DIndexBuffer9** indices) {
    if (optimise) {
        // Through a D3DX mesh, reordered for the vertex cache and compacted.
        ID3DXMesh* d3dx = nullptr;
        // Only a block with m = 256, which has 65536 vertices, needs 32-bit indices in the D3DX
        // mesh. Its highest index is 65535, so narrowing them again below loses nothing.
        const DWORD options = D3DXMESH_SYSTEMMEM | (mesh.vertexCount() > 65535 ? D3DXMESH_32BIT : 0);
        if (FAILED(D3DXCreateMeshFVF(mesh.triangleCount(), mesh.vertexCount(), options, D3DFVF_XYZ, m_device,
                                     &d3dx)))
            return false;
        bool ok = false;
        float* v = nullptr;
        void* idx = nullptr;
        if (SUCCEEDED(d3dx->LockVertexBuffer(0, reinterpret_cast<void**>(&v)))) {
            for (uint32_t i = 0; i < mesh.vertexCount(); ++i) {
                v[3 * i] = mesh.xz[2 * i];
                v[3 * i + 1] = 0.0f;
                v[3 * i + 2] = mesh.xz[2 * i + 1];
            }
            d3dx->UnlockVertexBuffer();
            if (SUCCEEDED(d3dx->LockIndexBuffer(0, &idx))) {
                for (size_t i = 0; i < mesh.indices.size(); ++i) {
                    if (options & D3DXMESH_32BIT)
                        static_cast<uint32_t*>(idx)[i] = mesh.indices[i];
                    else
                        static_cast<uint16_t*>(idx)[i] = mesh.indices[i];
                }
                d3dx->UnlockIndexBuffer();
                // D3DX expects three neighbour entries per triangle.
                std::vector<DWORD> adjacency(size_t(mesh.triangleCount()) * 3);
                d3dx->GenerateAdjacency(0.0f, adjacency.data());
                ok = SUCCEEDED(d3dx->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_COMPACT,
                                                     adjacency.data(), nullptr, nullptr, nullptr));
            }
        }
        if (ok) {
            // The counts are read again because compacting may drop vertices that no triangle
            // uses.
            const uint32_t vertexCount = d3dx->GetNumVertices(), triangles = d3dx->GetNumFaces();
            ClipmapMesh optimised;
            ok = SUCCEEDED(d3dx->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)));
            if (ok) {
                for (uint32_t i = 0; i < vertexCount; ++i)
                    push(optimised, int32_t(v[3 * i]), int32_t(v[3 * i + 2]));
                d3dx->UnlockVertexBuffer();
            }
            ok = ok && SUCCEEDED(d3dx->LockIndexBuffer(D3DLOCK_READONLY, &idx));
            if (ok) {
                for (uint32_t i = 0; i < triangles * 3; ++i)
                    optimised.indices.push_back(uint16_t((options & D3DXMESH_32BIT)
                                                             ? static_cast<const uint32_t*>(idx)[i]
                                                             : static_cast<const uint16_t*>(idx)[i]));
                d3dx->UnlockIndexBuffer();
                mesh = std::move(optimised);
            }
        }
        d3dx->Release();
        if (!ok)
            return false;
    }
    if (FAILED(m_device->CreateVertexBuffer(UINT(mesh.xz.size() * sizeof(int16_t)), D3DUSAGE_WRITEONLY, 0,
                                            D3DPOOL_DEFAULT, &vertices, nullptr))) {
        vertices = nullptr;
        return false;
    }
    void* data = nullptr;
    if (FAILED(vertices->Lock(0, 0, &data, 0)) || !data)
        return false;
    std::memcpy(data, mesh.xz.data(), mesh.xz.size() * sizeof(int16_t));
    vertices->Unlock();
    if (!indices)
        return true;
    if (FAILED(m_device->CreateIndexBuffer(UINT(mesh.indices.size() * sizeof(uint16_t)), D3DUSAGE_WRITEONLY,
                                           D3DFMT_INDEX16, D3DPOOL_DEFAULT, indices, nullptr))) {
        *indices = nullptr;
        return false;
    }
    if (FAILED((*indices)->Lock(0, 0, &data, 0)) || !data)
        return false;
    std::memcpy(data, mesh.indices.data(), mesh.indices.size() * sizeof(uint16_t));
    (*indices)->Unlock();
    return true;
}

// Returns 0 where there is no height parameter or the border mode gives no height. u and v are
// copies, as clipmapBorderSample rewrites them.
float ClipmapGeometry::sampleHeight(double u, double v) const {
    float fade = 1.0f;
    if (!m_heights || !clipmapBorderSample(m_borderMode, u, v, fade))
        return 0.0f;
    return m_heights->evaluate(D3DXVECTOR2(float(u), float(v))) * fade;
}

// Rewrites only the texels that came into view when the window's corner moved between (x0, z0) and
// (x1, z1), in texels of the level. dx and dz tell the direction of the move and so the side on
// which new ground appears. The texture is a torus: a texel leaving on one side is reused for the
// one entering opposite, and the rest stay where they are.
void ClipmapGeometry::fillLevel(uint32_t level, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t dx,
                                int32_t dz) {
    if (level >= m_levels.size() || !m_levels[level].texture)
        return;
    ClipmapLevel& lv = m_levels[level];
    const int64_t d = int64_t(1) << level;
    const int32_t mask = int32_t(m_s) - 1;
    const int32_t s = int32_t(m_s);
    D3DLOCKED_RECT locked{};
    // The lock does not discard, since the texels outside the new strips must survive. It takes
    // the whole texture because a wrapped strip can touch both of its edges.
    if (FAILED(lv.texture->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE)) ||
        !locked.pBits) {
        logWarning(L"clipmap terrain: level " + std::to_wstring(level) + L" could not be written");
        return;
    }
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    const double size = double(m_s);
    auto texel = [&](int32_t tx, int32_t tz, float red, float green) {
        // The mask also wraps negative coordinates: with 256 texels, -64 lands on 192. Only the
        // first two of the four channels are written.
        auto* p = reinterpret_cast<float*>(bits + size_t(tz & mask) * size_t(locked.Pitch)) + size_t(tx & mask) * 4;
        p[0] = red;
        p[1] = green;
    };
    // The 2 x 2 texels of every block start (X, Z) of the region, X from xs
    // and Z from zs in steps of 2 below xe and ze: each block reads the
    // heights at X .. X + 2 and Z .. Z + 2, so neighbouring blocks share
    // their edges and every height of the region is sampled once.
    auto fillRegion = [&](int32_t xs, int32_t xe, int32_t zs, int32_t ze, int64_t shiftU, int64_t shiftV) {
        if (xs >= xe || zs >= ze)
            return;
        // One more column and row than texels, as the last 2 x 2 block reads the heights at X + 2
        // and Z + 2. The extents must be even; they are, because level positions are multiples of
        // two texels and the texture size is even.
        const size_t columns = size_t(xe - xs) + 1, rows = size_t(ze - zs) + 1;
        m_fillScratch.resize(columns * rows);
        for (size_t r = 0; r < rows; ++r) {
            // One unit of u or v spans m_s grid units on every level, so the levels agree on the
            // height at a shared position. The sum is made in 64 bits to stay clear of overflow on
            // coarse levels.
            const double v = double((int64_t(zs) + int64_t(r)) * d + lv.originZ + shiftV) / size;
            for (size_t c = 0; c < columns; ++c) {
                const double u = double((int64_t(xs) + int64_t(c)) * d + lv.originX + shiftU) / size;
                m_fillScratch[r * columns + c] = sampleHeight(u, v);
            }
        }
        for (int32_t z = zs; z < ze; z += 2)
            for (int32_t x = xs; x < xe; x += 2) {
                const float* h0 = &m_fillScratch[size_t(z - zs) * columns + size_t(x - xs)];
                const float* h1 = h0 + columns;
                const float* h2 = h1 + columns;
                // Red is the level's own height, green the height that a grid with twice the
                // spacing has at the same place. On the block's corner the two are equal.
                texel(x, z, h0[0], h0[0]);
                texel(x, z + 1, h1[0], (h0[0] + h2[0]) * 0.5f);
                // With the heights 10, 17 and 20 at X, X + 1 and X + 2, red gets 17 and green 15.
                texel(x + 1, z, h0[1], (h0[0] + h0[2]) * 0.5f);
                texel(x + 1, z + 1, h1[1], (h0[0] + h2[2]) * 0.5f);
                m_texelsWritten += 4;
            }
    };
    // Added to the sample position when the move was towards higher coordinates: the texel
    // addresses are those of the ground left behind, while the new ground lies one full window
    // further on. With 256 texels, an offset of 64 and a move from 0 to 2 on level 0, the columns
    // -64 and -63 take the heights of 192 and 193.
    const int64_t window = int64_t(s) * d;
    // New rows, across the whole new window.
    const int32_t x = dx > 0 ? x1 : x0;
    fillRegion(x, x + s, z0, z1, 0, dz > 0 ? window : 0);
    // New columns of the remaining rows.
    fillRegion(x0, x1, z1, z0 + s, dx > 0 ? window : 0, 0);
    lv.texture->UnlockRect(0);
}

// Re-centring.

void ClipmapGeometry::update(const D3DXVECTOR3& viewer, const D3DXMATRIX& worldViewProjection) {
    if (!m_built)
        return;
    // With this set to 0, every level gets its records written below, which a discarding lock
    // requires.
    m_firstLevel = 0;
    const float cx = std::floor(viewer.x), cz = std::floor(viewer.z);
    // Both values are whole cells, so the difference is the number of cells the viewer crossed,
    // and moves within a cell touch no texture.
    const auto mx = int32_t(std::floor(cx - m_viewerCellX)), mz = int32_t(std::floor(cz - m_viewerCellZ));
    m_viewerCellX = cx;
    m_viewerCellZ = cz;
    if (mx != 0 || mz != 0) {
        m_positionX += mx;
        m_positionZ += mz;
        moveLevels(signOf(mx), signOf(mz));
    }
    extractFrustumPlanes(worldViewProjection);
    const UINT bytes = m_levelCount * 416u + 128u;
    void* data = nullptr;
    // A discarding lock leaves the old contents undefined, so all records are written on every
    // update, even when the viewer stood still.
    if (FAILED(m_instances->Lock(0, bytes, &data, D3DLOCK_DISCARD)) || !data)
        return;
    auto* records = static_cast<float*>(data);
    for (uint32_t l = m_firstLevel; l < m_levelCount; ++l) {
        m_levels[l].blockCount = 0;
        // The buffer holds 12 block records per level, then the 4 centre blocks, then one record
        // per level. With 3 levels these are the records 0..35, 36..39 and 40..42. draw computes
        // the same positions.
        float* record = records + size_t(12) * l * 8;
        for (uint32_t b = 0; b < 12; ++b)
            record = writeBlockInstance(b, l, record);
    }
    m_centerBlockCount = 0;
    float* centre = records + size_t(12) * m_levelCount * 8;
    for (uint32_t b = 0; b < 4; ++b)
        centre = writeCenterInstance(b, centre);
    for (uint32_t l = m_firstLevel; l < m_levelCount; ++l) {
        const ClipmapLevel& lv = m_levels[l];
        const float d = float(int64_t(1) << l);
        float* record = records + (size_t(12) * m_levelCount + 4 + l) * 8;
        // The same record as writeInstance makes, but with a block origin of zero: the trim, fixup
        // and outline meshes already have their vertices in coordinates of the whole level.
        const float values[8] = {d,
                                 d,
                                 float(lv.positionX + lv.originX),
                                 float(lv.positionZ + lv.originZ),
                                 m_texelStep,
                                 m_texelStep,
                                 float(lv.positionX >> l) / float(m_s),
                                 float(lv.positionZ >> l) / float(m_s)};
        std::memcpy(record, values, sizeof(values));
    }
    m_instances->Unlock();
}

float* ClipmapGeometry::writeBlockInstance(uint32_t block, uint32_t level, float* record) {
    ++m_levels[level].blockCount;
    return writeInstance(level, m_blockOrigins[block], record);
}

float* ClipmapGeometry::writeCenterInstance(uint32_t block, float* record) {
    ++m_centerBlockCount;
    return writeInstance(m_firstLevel, m_blockOrigins[12 + (block & 3)], record);
}

// Writes one record of 8 floats and returns the place of the next. The first four scale and move
// the vertices to grid units, the last four do so for texture coordinates. With n = 255, level 1
// at position 4 starts at 4 - 253 = -249, so a block at origin 63 goes to -249 + 126 = -123, and
// its texture coordinate starts at (2 + 63) / m_s.
float* ClipmapGeometry::writeInstance(uint32_t level, const D3DXVECTOR2& o, float* record) const {
    const ClipmapLevel& lv = m_levels[level];
    const float d = float(int64_t(1) << level);
    const float values[8] = {d,
                             d,
                             float(lv.positionX + lv.originX) + o.x * d,
                             float(lv.positionZ + lv.originZ) + o.y * d,
                             m_texelStep,
                             m_texelStep,
                             (float(lv.positionX >> level) + o.x) / float(m_s),
                             (float(lv.positionZ >> level) + o.y) / float(m_s)};
    std::memcpy(record, values, sizeof(values));
    return record + 8;
}

// Brings every level to the viewer's new position and refills what changed. Each level moves by
// the same sign as the viewer or not at all, which is why one direction serves all of them.
void ClipmapGeometry::moveLevels(int32_t directionX, int32_t directionZ) {
    const int32_t w = m_windowOffset;
    const int64_t s = m_s;
    for (uint32_t l = m_levelCount; l-- > 0;) {
        ClipmapLevel& lv = m_levels[l];
        lv.previousX = lv.positionX;
        lv.previousZ = lv.positionZ;
        // Snaps the position down to a multiple of two cells of the level, also for negative
        // values: on level 1, 7 becomes 4 and -1 becomes -4. The even texel position keeps the 2 x
        // 2 blocks of fillLevel aligned from one move to the next.
        const int32_t mask = int32_t(~0u << (l + 1));
        lv.positionX = m_positionX & mask;
        lv.positionZ = m_positionZ & mask;
        // Coarse levels often stay put while the finer ones move, and then cost nothing.
        if (lv.positionX == lv.previousX && lv.positionZ == lv.previousZ)
            continue;
        // Strips wider than the window would wrap over themselves, so a longer jump refills the
        // whole level instead. The distance is in grid units, not texels, so coarse levels refill
        // earlier than they strictly need to.
        if (std::llabs(int64_t(lv.positionX) - lv.previousX) <= s &&
            std::llabs(int64_t(lv.positionZ) - lv.previousZ) <= s) {
            const int32_t ax = (lv.previousX >> l) - w, bx = (lv.positionX >> l) - w;
            const int32_t az = (lv.previousZ >> l) - w, bz = (lv.positionZ >> l) - w;
            fillLevel(l, std::min(ax, bx), std::min(az, bz), std::max(ax, bx), std::max(az, bz), directionX,
                      directionZ);
        } else {
            const int32_t x = (lv.positionX >> l) - w, z = (lv.positionZ >> l) - w;
            fillLevel(l, x, z, x + int32_t(s), z + int32_t(s), 0, 0);
        }
    }
}

// Samples every level again over its whole window, without reusing any texel, at the position the
// geometry already holds.
void ClipmapGeometry::refreshLevels() {
    const int32_t w = m_windowOffset;
    for (uint32_t l = m_levelCount; l-- > 0;) {
        ClipmapLevel& lv = m_levels[l];
        lv.previousX = lv.positionX;
        lv.previousZ = lv.positionZ;
        const int32_t mask = int32_t(~0u << (l + 1));
        lv.positionX = m_positionX & mask;
        lv.positionZ = m_positionZ & mask;
        const int32_t x = (lv.positionX >> l) - w, z = (lv.positionZ >> l) - w;
        fillLevel(l, x, z, x + int32_t(m_s), z + int32_t(m_s), 0, 0);
    }
}

void ClipmapGeometry::extractFrustumPlanes(const D3DXMATRIX& m) {
    // Column j of the matrix, plus (sign 1) or minus (sign -1) column k.
    auto plane = [&](int j, float sign, int k) {
        return D3DXPLANE(m.m[0][j] + sign * m.m[0][k], m.m[1][j] + sign * m.m[1][k], m.m[2][j] + sign * m.m[2][k],
                         m.m[3][j] + sign * m.m[3][k]);
    };
    // With row vectors a clip coordinate is the point times a column, so x >= -w reads as column 0
    // plus column 3. The order is left, right, top, bottom, near, far; near is column 2 alone, as
    // Direct3D's depth starts at 0.
    const D3DXPLANE planes[6] = {plane(0, 1.0f, 3), plane(3, -1.0f, 0), plane(3, -1.0f, 1),
                                 plane(1, 1.0f, 3), plane(2, 0.0f, 2),  plane(3, -1.0f, 2)};
    for (int i = 0; i < 6; ++i)
        D3DXPlaneNormalize(&m_frustum[i], &planes[i]);
}

// Drawing.

uint32_t ClipmapGeometry::trimOrientation(uint32_t level) const {
    const ClipmapLevel& finer = m_levels[level - 1];
    const int32_t d = int32_t(1) << level;
    // Needs a level of at least 1. The finer level snaps to multiples of d and this one to
    // multiples of 2 * d, so the bit d tells whether the finer level sits one cell further in the
    // hole. On level 1, a finer position of 6 against 4 here leaves the low side open, and the
    // trim goes there.
    const bool x = (finer.positionX & d) != 0, z = (finer.positionZ & d) != 0;
    return !x && !z ? 1u : x && !z ? 0u : !x && z ? 2u : 3u;
}

// Points the instance stream at one record; a draw with several instances continues with the
// records after it.
void ClipmapGeometry::setRecord(uint32_t record) {
    m_device->SetStreamSource(1, m_instances, record * kRecordSize, kRecordSize);
}

// Draws as many instances as the frequency of stream 0 says at the time, so the callers set that
// first. The stride of 4 is two shorts.
void ClipmapGeometry::drawMesh(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices,
                               const ClipmapMesh& mesh) {
    m_device->SetStreamSource(0, vertices, 0, 4);
    m_device->SetIndices(indices);
    m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.vertexCount(), 0, mesh.triangleCount());
}

// Draws the levels from fine to coarse with the records of the last update. It begins no pass of
// its own: the caller must have the effect's pass open.
void ClipmapGeometry::draw() {
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    if (!fx || !m_built)
        return;
    fx->SetInt("g_textyp", m_borderMode == 2 ? 1 : 0);
    fx->SetFloat("g_texSize", float(m_s));
    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
    m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 1u);
    const uint32_t levelRecords = 12 * m_levelCount + 4;
    const float n = float(m_n);
    for (uint32_t l = m_firstLevel; l < m_levelCount; ++l) {
        const ClipmapLevel& lv = m_levels[l];
        const float d = float(int64_t(1) << l);
        // The last two values add up to one cell less than half the level's width: with n = 255
        // they are 100.5 and 25.5 cells, together 126 of 127.
        const D3DXVECTOR4 viewer(m_viewerCellX, m_viewerCellZ, ((n - 1.0f) * 0.5f - n / 10.0f - 1.0f) * d,
                                 (n / 10.0f) * d);
        fx->SetVector("Viewer", &viewer);
        fx->SetTexture("g_heightmap", lv.texture);
        // Parameters changed inside an open pass reach the device only through this call; without
        // it a level would be drawn with the values of the one before.
        fx->CommitChanges();
        setRecord(levelRecords + l);
        m_device->SetIndices(m_trimIndices);
        if (l == m_firstLevel) {
            // The first level has no finer one inside. The opposite trims 1 and 3 together close a
            // ring along the edge of the hole, and the four centre blocks fill the rest.
            for (uint32_t o : {1u, 3u}) {
                m_device->SetStreamSource(0, m_trimVertices[o], 0, 4);
                m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_trims[o].vertexCount(), 0,
                                               m_trims[o].triangleCount());
            }
            if (m_centerBlockCount != 0) {
                m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | m_centerBlockCount);
                setRecord(12 * m_levelCount);
                drawMesh(m_blockVertices, m_blockIndices, m_block);
            }
        } else {
            const uint32_t o = trimOrientation(l);
            m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 1u);
            m_device->SetStreamSource(0, m_trimVertices[o], 0, 4);
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_trims[o].vertexCount(), 0,
                                           m_trims[o].triangleCount());
        }
        if (lv.blockCount != 0) {
            m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | uint32_t(lv.blockCount));
            setRecord(12 * l);
            drawMesh(m_blockVertices, m_blockIndices, m_block);
        }
        // The blocks were drawn as several instances; the fixup and outline meshes need a single
        // one, placed by the level's own record.
        m_device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 1u);
        setRecord(levelRecords + l);
        drawMesh(m_fixupVertices, m_fixupIndices, m_fixup);
        drawMesh(m_degenerateVertices, m_degenerateIndices, m_degenerate);
    }
    // The frequencies are device state and outlast this call, so later draws without instancing
    // depend on this reset.
    m_device->SetStreamSourceFreq(0, 1);
    m_device->SetStreamSourceFreq(1, 1);
    // The streams and indices were set directly on the device, so whatever geometry was noted here
    // as bound last no longer is.
    BaseObjekt::s_lastBoundGeometry = nullptr;
}

} // namespace Ostrel
