/*
 * Builds indexed triangle meshes on Direct3D 9 buffers and converts, clones, draws, optimises and
 * ray-tests them. Vertex formats are worked on as declaration elements, and FVF codes are
 * translated to and from these, so both kinds of creation meet in D3DXCreateMesh, which allocates
 * the object and lets create fill it. A per-face array holds attribute ids. A non-empty attribute
 * table takes precedence over that array in drawing and subset tests, so whatever changes the ids
 * or the face order has to rebuild or clear the table.
 */
#include "platform/d3dx9/D3DXMesh.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <unordered_map>

namespace {

// Marks an edge without a neighbour, and serves below as "not set yet" for vertex numbers and
// groups. Counts are DWORDs, so no index below a count can reach this value.
constexpr DWORD kNoNeighbour = 0xFFFFFFFFu;

// Size in bytes of one element. Zero means a type that is not listed, which create uses to refuse
// a declaration.
UINT declTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    default:
        return 0;
    }
}

// Relies on FLOAT1 to FLOAT4 being the lowest type values, 0 to 3.
bool isFloatType(BYTE type) {
    return type <= D3DDECLTYPE_FLOAT4;
}

D3DVERTEXELEMENT9 element(WORD offset, BYTE type, BYTE usage, BYTE index) {
    return D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

// Method is not compared; all the other fields must match.
bool sameElement(const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type && a.Usage == b.Usage &&
           a.UsageIndex == b.UsageIndex;
}

// The elements of an FVF code in D3DX's order; false for codes that name
// more than a declaration can hold.
bool fvfElements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out) {
    // Elements are packed without gaps, each one starting where the previous one ended. After a
    // false return the list may be partly filled, so check the result before using it.
    out.clear();
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        out.push_back(element(offset, type, usage, index));
        offset = WORD(offset + declTypeSize(type));
    };
    const DWORD pos = fvf & D3DFVF_POSITION_MASK;
    switch (pos) {
    case 0:
        break;
    case D3DFVF_XYZRHW:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
        break;
    case D3DFVF_XYZW:
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
        break;
    case D3DFVF_XYZ:
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // The position codes step by two from XYZRHW, so XYZB4 gives 4 betas. With a last-beta
        // flag one of them holds the indices: XYZB4 then becomes FLOAT3 weights at offset 12 and a
        // four-byte index element at offset 24.
        const DWORD betas = pos == D3DFVF_XYZ ? 0 : (pos - D3DFVF_XYZRHW) / 2; // XYZB1 carries one
        const bool indices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        const DWORD weights = indices && betas > 0 ? betas - 1 : betas;
        // Reached by XYZB5 without a last-beta flag: five weights do not fit in one FLOAT1 to
        // FLOAT4 element.
        if (weights > 4)
            return false;
        if (weights > 0)
            add(BYTE(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (indices && betas > 0)
            add((fvf & D3DFVF_LASTBETA_D3DCOLOR) ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4,
                D3DDECLUSAGE_BLENDINDICES, 0);
        break;
    }
    default:
        return false;
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // The field is four bits wide and can say up to 15, while an FVF has size bits for eight sets.
    const DWORD count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (count > 8)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        // Each set has two bits from bit 16 up, set 0 lowest. The value that matches none of the
        // three tested formats is the two-float default, so a code that sets no size bits gets
        // FLOAT2 throughout.
        const DWORD format = (fvf >> (16 + i * 2)) & 3u;
        const BYTE type = format == D3DFVF_TEXTUREFORMAT1   ? D3DDECLTYPE_FLOAT1
                          : format == D3DFVF_TEXTUREFORMAT3 ? D3DDECLTYPE_FLOAT3
                          : format == D3DFVF_TEXTUREFORMAT4 ? D3DDECLTYPE_FLOAT4
                                                            : D3DDECLTYPE_FLOAT2;
        add(type, D3DDECLUSAGE_TEXCOORD, BYTE(i));
    }
    return true;
}

// Copies the elements without the end marker. A null declaration gives an empty list, and the
// length limit bounds the read when no marker is found.
std::vector<D3DVERTEXELEMENT9> declElements(const D3DVERTEXELEMENT9* declaration) {
    std::vector<D3DVERTEXELEMENT9> out;
    for (UINT i = 0; declaration && i < MAXD3DDECLLENGTH && declaration[i].Stream != 0xFF; ++i)
        out.push_back(declaration[i]);
    return out;
}

// Vertex positions and face corners of a mesh, read through its locked buffers.
class MeshReader {
public:
    // Takes both locks or neither. m_vertices doubles as the success flag, so it is reset when the
    // index lock fails and the destructor then has nothing to undo.
    explicit MeshReader(ID3DXBaseMesh* mesh) : m_mesh(mesh) {
        if (mesh->positionOffset() < 0)
            return;
        if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &m_vertices)))
            return;
        if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &m_indices))) {
            mesh->UnlockVertexBuffer();
            m_vertices = nullptr;
            return;
        }
        m_wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
        m_stride = mesh->GetNumBytesPerVertex();
        m_position = size_t(mesh->positionOffset());
        m_count = mesh->GetNumVertices();
    }
    // Unlocking here covers every return path of a function that holds a reader, early failures
    // included.
    ~MeshReader() {
        if (m_vertices) {
            m_mesh->UnlockIndexBuffer();
            m_mesh->UnlockVertexBuffer();
        }
    }
    MeshReader(const MeshReader&) = delete;
    MeshReader& operator=(const MeshReader&) = delete;

    bool ok() const { return m_vertices != nullptr; }
    // The face number is not checked here; callers must keep it below the mesh's face count.
    DWORD index(DWORD face, DWORD corner) const {
        const size_t i = size_t(face) * 3 + corner;
        return m_wide ? static_cast<const uint32_t*>(m_indices)[i] : static_cast<const uint16_t*>(m_indices)[i];
    }
    // False for a face whose indices lie outside the vertices.
    bool corners(DWORD face, D3DXVECTOR3 p[3]) const {
        for (DWORD k = 0; k < 3; ++k) {
            const DWORD i = index(face, k);
            if (i >= m_count)
                return false;
            // Twelve bytes are x, y and z, so a four-float position is read without its w. The
            // copy also avoids assuming that the address is aligned for floats.
            std::memcpy(&p[k].x, static_cast<const uint8_t*>(m_vertices) + size_t(i) * m_stride + m_position, 12);
        }
        return true;
    }

private:
    ID3DXBaseMesh* m_mesh;
    void* m_vertices = nullptr;
    void* m_indices = nullptr;
    bool m_wide = false;
    size_t m_stride = 0;
    size_t m_position = 0;
    DWORD m_count = 0;
};

// The faces of one attribute id: the table's ranges, or every face with the id.
template <class Fn> void forEachFaceOf(ID3DXBaseMesh* mesh, DWORD attribId, Fn fn) {
    // When a table exists the attribute array is not consulted at all. A range that runs past the
    // last face is cut off there.
    const auto& table = mesh->attributeTable();
    if (!table.empty()) {
        for (const D3DXATTRIBUTERANGE& r : table)
            if (r.AttribId == attribId)
                for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount && f < mesh->GetNumFaces(); ++f)
                    fn(f);
        return;
    }
    const auto& attributes = mesh->attributes();
    for (DWORD f = 0; f < attributes.size(); ++f)
        if (attributes[f] == attribId)
            fn(f);
}

// Shared body of both ray tests. The faces argument is a callable that is handed a visitor and
// calls it with each face number to test, so the whole-mesh and subset versions differ just in
// that walk. One pass finds the nearest hit, the count and, when asked for, the full list.
template <class Faces>
HRESULT intersectFaces(ID3DXBaseMesh* mesh, Faces faces, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir,
                       BOOL* hit, DWORD* faceIndex, FLOAT* u, FLOAT* v, FLOAT* dist, ID3DXBuffer** allHits,
                       DWORD* countOfHits) {
    if (!mesh || !rayPos || !rayDir)
        return D3DERR_INVALIDCALL;
    // Cleared before anything can fail, so the caller does not find a stale pointer after an error
    // or a miss.
    if (allHits)
        *allHits = nullptr;
    // Holds both buffers locked until this function returns.
    MeshReader reader(mesh);
    if (!reader.ok())
        return D3DERR_INVALIDCALL;
    std::vector<D3DXINTERSECTINFO> hits;
    DWORD count = 0;
    bool found = false;
    D3DXINTERSECTINFO best;
    faces([&](DWORD f) {
        D3DXVECTOR3 p[3];
        float uu, vv, d;
        // A face with indices outside the vertices is treated as a miss and does not fail the
        // whole test.
        if (!reader.corners(f, p) || !D3DXIntersectTri(&p[0], &p[1], &p[2], rayPos, rayDir, &uu, &vv, &d))
            return;
        const D3DXINTERSECTINFO info{f, uu, vv, d};
        // The found flag guards the first comparison, as best has no value before it. The strict
        // comparison keeps the face visited first when two are equally near.
        if (!found || d < best.Dist) {
            best = info;
            found = true;
        }
        ++count;
        if (allHits)
            hits.push_back(info);
    });
    if (hit)
        *hit = found ? TRUE : FALSE;
    // On a miss the face, barycentric and distance outputs are left untouched, so callers must
    // look at the hit flag or the count first.
    if (found) {
        if (faceIndex)
            *faceIndex = best.FaceIndex;
        if (u)
            *u = best.U;
        if (v)
            *v = best.V;
        if (dist)
            *dist = best.Dist;
    }
    if (countOfHits)
        *countOfHits = count;
    // The list is in visiting order, not sorted by distance. Without hits no buffer is made and
    // the pointer stays null.
    if (allHits && !hits.empty()) {
        const HRESULT hr = D3DXCreateBuffer(DWORD(hits.size() * sizeof(D3DXINTERSECTINFO)), allHits);
        if (FAILED(hr))
            return hr;
        std::memcpy((*allHits)->GetBufferPointer(), hits.data(), hits.size() * sizeof(D3DXINTERSECTINFO));
    }
    return D3D_OK;
}

// Groups vertices whose positions lie within epsilon: each vertex's
// representative is the lowest index of its group.
std::vector<DWORD> pointReps(const std::vector<D3DXVECTOR3>& positions, float epsilon) {
    // Sweeps the points in order of x and joins close pairs with union-find. Joining is
    // transitive: with epsilon 1, points at x 0, 0.8 and 1.6 end in one group although the outer
    // two are 1.6 apart.
    const DWORD n = DWORD(positions.size());
    std::vector<DWORD> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](DWORD a, DWORD b) {
        if (positions[a].x != positions[b].x)
            return positions[a].x < positions[b].x;
        return a < b;
    });
    std::vector<DWORD> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](DWORD i) {
        // Points nodes at their grandparents on the way up, which keeps later searches short.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    const float eps2 = epsilon * epsilon;
    for (DWORD a = 0; a < n; ++a) {
        const D3DXVECTOR3& pa = positions[order[a]];
        // The x order lets the inner loop stop at the first point too far away in x, since those
        // after it are no nearer. This avoids comparing all pairs when the points are spread out.
        for (DWORD b = a + 1; b < n && positions[order[b]].x - pa.x <= epsilon; ++b) {
            const D3DXVECTOR3 d = positions[order[b]] - pa;
            // Compares squares to save a root. With epsilon 0 identical positions still pass,
            // because 0 is not greater than 0.
            if (D3DXVec3LengthSq(&d) > eps2)
                continue;
            const DWORD ra = find(order[a]), rb = find(order[b]);
            // The smaller root becomes the parent, which is what makes each root the lowest index
            // of its group.
            if (ra != rb)
                parent[std::max(ra, rb)] = std::min(ra, rb);
        }
    }
    std::vector<DWORD> reps(n);
    // Resolved after all joins, since a root found earlier may since have been linked under a
    // lower one.
    for (DWORD i = 0; i < n; ++i)
        reps[i] = find(i);
    return reps;
}

} // namespace

// ---------------------------------------------------------------------------
// Vertex formats

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!declaration || !fvfElements(fvf, elements))
        return D3DERR_INVALIDCALL;
    // The caller's array needs room for the elements and the end marker.
    std::copy(elements.begin(), elements.end(), declaration);
    declaration[elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    return D3D_OK;
}

// Builds the nearest code the elements suggest, then expands it and compares. The switch can
// therefore ignore what it does not understand: a wrong offset, order, stream or type shows up as
// a mismatch at the end.
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf) {
    if (!declaration || !fvf)
        return D3DERR_INVALIDCALL;
    const std::vector<D3DVERTEXELEMENT9> elements = declElements(declaration);
    DWORD code = 0;
    DWORD texCount = 0;
    for (const D3DVERTEXELEMENT9& e : elements) {
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            code |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
            break;
        case D3DDECLUSAGE_POSITIONT:
            code |= D3DFVF_XYZRHW;
            break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            // FLOAT1 to FLOAT4 are 0 to 3, so three weights give XYZRHW + 2 * 3, which is XYZB3.
            // The position must already have been seen as plain XYZ.
            if ((code & D3DFVF_POSITION_MASK) == D3DFVF_XYZ && e.Type <= D3DDECLTYPE_FLOAT4)
                code = (code & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZRHW + 2 * (e.Type + 1u));
            break;
        case D3DDECLUSAGE_BLENDINDICES: {
            const DWORD pos = code & D3DFVF_POSITION_MASK;
            // Indices take up one more beta: plain XYZ becomes XYZB1 and XYZB3 becomes XYZB4.
            // XYZB5 is excluded because there is no code above it.
            if (pos == D3DFVF_XYZ || (pos >= D3DFVF_XYZB1 && pos < D3DFVF_XYZB5))
                code = (code & ~D3DFVF_POSITION_MASK) | (pos == D3DFVF_XYZ ? D3DFVF_XYZB1 : pos + 2);
            code |= e.Type == D3DDECLTYPE_D3DCOLOR ? D3DFVF_LASTBETA_D3DCOLOR : D3DFVF_LASTBETA_UBYTE4;
            break;
        }
        case D3DDECLUSAGE_NORMAL:
            code |= D3DFVF_NORMAL;
            break;
        case D3DDECLUSAGE_PSIZE:
            code |= D3DFVF_PSIZE;
            break;
        case D3DDECLUSAGE_COLOR:
            // Any index other than 0 is taken as specular here; an index above 1 then fails the
            // comparison below, which expects 1.
            code |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            // Sets must come as 0, 1, 2 and so on. One out of turn is not counted, so the expanded
            // list comes out shorter and the declaration is refused.
            if (e.UsageIndex == texCount && e.Type <= D3DDECLTYPE_FLOAT4) {
                const DWORD format = e.Type == D3DDECLTYPE_FLOAT1   ? D3DFVF_TEXTUREFORMAT1
                                     : e.Type == D3DDECLTYPE_FLOAT3 ? D3DFVF_TEXTUREFORMAT3
                                     : e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_TEXTUREFORMAT4
                                                                    : D3DFVF_TEXTUREFORMAT2;
                code |= format << (16 + texCount * 2);
                ++texCount;
            }
            break;
        default:
            break;
        }
    }
    code |= texCount << D3DFVF_TEXCOUNT_SHIFT;
    // The code must give back exactly these elements.
    std::vector<D3DVERTEXELEMENT9> again;
    // For example, a FLOAT3 position at 0 followed by a normal at 16 fails, because the expansion
    // puts the normal at 12. An FVF cannot describe padding.
    if (!fvfElements(code, again) || again.size() != elements.size() ||
        !std::equal(again.begin(), again.end(), elements.begin(), sameElement)) {
        *fvf = 0;
        return D3DERR_INVALIDCALL;
    }
    *fvf = code;
    return D3D_OK;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!fvfElements(fvf, elements) || elements.empty())
        return 0;
    // The elements are packed in order, so the end of the last one is the size: position, normal
    // and one two-float set give 24 + 8 = 32.
    return elements.back().Offset + declTypeSize(elements.back().Type);
}

// Takes the furthest end over the stream's elements, since a declaration may list them in any
// order and leave gaps. Gaps between elements count, and a stream without elements gives 0.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream) {
    UINT size = 0;
    for (const D3DVERTEXELEMENT9& e : declElements(declaration))
        if (e.Stream == stream)
            size = std::max<UINT>(size, e.Offset + declTypeSize(e.Type));
    return size;
}

UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration) {
    // The end marker is not counted.
    return UINT(declElements(declaration).size());
}

// ---------------------------------------------------------------------------
// Meshes

ID3DXBaseMesh::~ID3DXBaseMesh() {
    // Each pointer is tested because create may have stopped before making that object. The device
    // goes last, after the objects made from it.
    if (m_declaration)
        m_declaration->Release();
    if (m_ib)
        m_ib->Release();
    if (m_vb)
        m_vb->Release();
    if (m_device)
        m_device->Release();
}

// Meant for a new object. On failure it leaves whatever it has made in the members, and the
// destructor releases it, so the error returns need no cleanup of their own.
HRESULT ID3DXBaseMesh::create(DWORD numFaces, DWORD numVertices, DWORD options,
                              const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device) {
    m_elements = declElements(declaration);
    if (!device || numFaces == 0 || numVertices == 0 || m_elements.empty())
        return D3DERR_INVALIDCALL;
    // With at most 65535 vertices the highest index is 65534, so 16-bit indices can name each
    // vertex.
    if (!(options & D3DXMESH_32BIT) && numVertices > 0xFFFFu)
        return D3DERR_INVALIDCALL;
    for (const D3DVERTEXELEMENT9& e : m_elements) {
        // Everything here uses one vertex buffer, so elements of other streams are refused, as are
        // types whose size is unknown.
        if (e.Stream != 0 || declTypeSize(e.Type) == 0)
            return D3DERR_INVALIDCALL;
        // Untransformed positions of three or four floats set the offset. Ray tests and
        // GenerateAdjacency refuse a mesh whose offset is negative.
        if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0 &&
            (e.Type == D3DDECLTYPE_FLOAT3 || e.Type == D3DDECLTYPE_FLOAT4))
            m_positionOffset = e.Offset;
    }
    m_stride = D3DXGetDeclVertexSize(declaration, 0);
    // Zero records that no FVF describes this layout, and DrawSubset then sets the declaration.
    if (FAILED(D3DXFVFFromDeclarator(declaration, &m_fvf)))
        m_fvf = 0;
    m_device = device;
    // Taken before the steps that can fail below, so the destructor's release is matched whichever
    // of them stops.
    m_device->AddRef();
    m_options = options;
    m_numFaces = numFaces;
    m_numVertices = numVertices;

    // Computed in 64 bits because the product can pass 32: 400 million faces with 32-bit indices
    // need 4.8 billion bytes. Without this the size would wrap and a buffer far too small would be
    // created.
    const uint64_t vbBytes = uint64_t(numVertices) * m_stride;
    const uint64_t ibBytes = uint64_t(numFaces) * 3u * ((options & D3DXMESH_32BIT) ? 4u : 2u);
    if (vbBytes > 0xFFFFFFFFu || ibBytes > 0xFFFFFFFFu)
        return E_OUTOFMEMORY;
    // The three parameters are the option bits that exist separately for vertex and index buffers;
    // the remaining options apply to both.
    auto usageOf = [&](DWORD writeOnly, DWORD dynamic, DWORD software) {
        DWORD usage = 0;
        if (options & writeOnly)
            usage |= D3DUSAGE_WRITEONLY;
        if (options & dynamic)
            usage |= D3DUSAGE_DYNAMIC;
        if (options & software)
            usage |= D3DUSAGE_SOFTWAREPROCESSING;
        if (options & D3DXMESH_DONOTCLIP)
            usage |= D3DUSAGE_DONOTCLIP;
        if (options & D3DXMESH_POINTS)
            usage |= D3DUSAGE_POINTS;
        if (options & D3DXMESH_RTPATCHES)
            usage |= D3DUSAGE_RTPATCHES;
        if (options & D3DXMESH_NPATCHES)
            usage |= D3DUSAGE_NPATCHES;
        return usage;
    };
    auto poolOf = [&](DWORD systemMem, DWORD managed) {
        // System memory wins when both bits are given, and the default pool is used when neither
        // is.
        return (options & systemMem) ? D3DPOOL_SYSTEMMEM : (options & managed) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    };
    HRESULT hr = device->CreateVertexBuffer(
        UINT(vbBytes), usageOf(D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), m_fvf,
        poolOf(D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &m_vb, nullptr);
    if (FAILED(hr))
        return hr;
    hr = device->CreateIndexBuffer(
        UINT(ibBytes), usageOf(D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
        (options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
        poolOf(D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &m_ib, nullptr);
    if (FAILED(hr))
        return hr;
    std::vector<D3DVERTEXELEMENT9> full = m_elements;
    // m_elements is stored without the marker, but the device needs it to find the end.
    full.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    hr = device->CreateVertexDeclaration(full.data(), &m_declaration);
    if (FAILED(hr))
        return hr;
    try {
        // Every face starts with id 0, so a new mesh draws completely as subset 0. An allocation
        // failure is turned into a result code to keep exceptions from leaving this call.
        m_attributes.assign(numFaces, 0u);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

HRESULT ID3DXBaseMesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) const {
    if (!declaration)
        return D3DERR_INVALIDCALL;
    // declElements kept at most MAXD3DDECLLENGTH elements, so the array has room for the marker as
    // well.
    std::copy(m_elements.begin(), m_elements.end(), declaration);
    declaration[m_elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    return D3D_OK;
}

HRESULT ID3DXBaseMesh::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = m_device;
    // The caller receives its own reference and must release it; the buffer getters below do the
    // same.
    m_device->AddRef();
    return D3D_OK;
}

HRESULT ID3DXBaseMesh::GetVertexBuffer(IDirect3DVertexBuffer9** buffer) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = m_vb;
    m_vb->AddRef();
    return D3D_OK;
}

HRESULT ID3DXBaseMesh::GetIndexBuffer(IDirect3DIndexBuffer9** buffer) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = m_ib;
    m_ib->AddRef();
    return D3D_OK;
}

HRESULT ID3DXBaseMesh::LockVertexBuffer(DWORD flags, void** data) {
    // Offset and size of zero lock the whole buffer.
    return m_vb->Lock(0, 0, data, flags);
}
HRESULT ID3DXBaseMesh::UnlockVertexBuffer() {
    return m_vb->Unlock();
}
HRESULT ID3DXBaseMesh::LockIndexBuffer(DWORD flags, void** data) {
    return m_ib->Lock(0, 0, data, flags);
}
HRESULT ID3DXBaseMesh::UnlockIndexBuffer() {
    return m_ib->Unlock();
}

HRESULT ID3DXBaseMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const {
    if (!size)
        return D3DERR_INVALIDCALL;
    // A null table is allowed, so callers can ask for the size first and then call again with an
    // array that is large enough.
    if (table)
        std::copy(m_attributeTable.begin(), m_attributeTable.end(), table);
    *size = DWORD(m_attributeTable.size());
    return D3D_OK;
}

// Widens either index format to DWORD, so the code that works on faces has one case to handle. The
// lock is released before returning.
bool ID3DXBaseMesh::readIndices(std::vector<DWORD>& out) {
    void* data = nullptr;
    if (FAILED(LockIndexBuffer(D3DLOCK_READONLY, &data)))
        return false;
    out.resize(size_t(m_numFaces) * 3);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (m_options & D3DXMESH_32BIT) ? static_cast<const uint32_t*>(data)[i]
                                              : static_cast<const uint16_t*>(data)[i];
    UnlockIndexBuffer();
    return true;
}

bool ID3DXBaseMesh::writeIndices(const std::vector<DWORD>& in) {
    void* data = nullptr;
    // The length is checked before locking, so a list of the wrong size touches nothing.
    if (in.size() != size_t(m_numFaces) * 3 || FAILED(LockIndexBuffer(0, &data)))
        return false;
    for (size_t i = 0; i < in.size(); ++i) {
        // Indices below the vertex count survive the narrowing, because create limits 16-bit
        // meshes to 65535 vertices.
        if (m_options & D3DXMESH_32BIT)
            static_cast<uint32_t*>(data)[i] = in[i];
        else
            static_cast<uint16_t*>(data)[i] = uint16_t(in[i]);
    }
    UnlockIndexBuffer();
    return true;
}

// Leaves its stream, indices and vertex format set on the device. An id that no face has draws
// nothing and still succeeds.
HRESULT ID3DXBaseMesh::DrawSubset(DWORD attribId) {
    m_device->SetStreamSource(0, m_vb, 0, m_stride);
    m_device->SetIndices(m_ib);
    if (m_fvf)
        m_device->SetFVF(m_fvf);
    else
        m_device->SetVertexDeclaration(m_declaration);
    if (!m_attributeTable.empty()) {
        // Several ranges may carry the same id, so the search goes on after a match.
        for (const D3DXATTRIBUTERANGE& r : m_attributeTable) {
            if (r.AttribId != attribId || r.FaceCount == 0)
                continue;
            const HRESULT hr = m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount,
                                                              r.FaceStart * 3, r.FaceCount);
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }
    // Without a table, neighbouring faces of the same id are merged into one call. For ids 0, 0,
    // 1, 0 and a request for 0, that is two calls: two faces from index 0 and one face from index
    // 9. No vertex span is known here, so the whole vertex range is passed.
    for (DWORD f = 0; f < m_numFaces;) {
        if (m_attributes[f] != attribId) {
            ++f;
            continue;
        }
        DWORD end = f + 1;
        while (end < m_numFaces && m_attributes[end] == attribId)
            ++end;
        const HRESULT hr =
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_numVertices, f * 3, end - f);
        if (FAILED(hr))
            return hr;
        f = end;
    }
    return D3D_OK;
}

HRESULT ID3DXBaseMesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) {
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, declaration)))
        return D3DERR_INVALIDCALL;
    return CloneMesh(options, declaration, device, clone);
}

// Faces and vertices keep their numbers, while the layout and options may change. Elements are
// matched by usage and usage index, not by position in the declaration.
HRESULT ID3DXBaseMesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                                 ID3DXMesh** clone) {
    if (!clone)
        return D3DERR_INVALIDCALL;
    *clone = nullptr;
    ID3DXMesh* copy = nullptr;
    HRESULT hr = D3DXCreateMesh(m_numFaces, m_numVertices, options, declaration, device, &copy);
    if (FAILED(hr))
        return hr;
    std::vector<DWORD> indices;
    void* from = nullptr;
    void* to = nullptr;
    // readIndices and writeIndices each finish with their own lock, so no index lock is held while
    // the vertices are copied.
    if (!readIndices(indices) || !copy->writeIndices(indices) || FAILED(LockVertexBuffer(D3DLOCK_READONLY, &from))) {
        copy->Release();
        return D3DERR_INVALIDCALL;
    }
    if (FAILED(copy->LockVertexBuffer(0, &to))) {
        UnlockVertexBuffer();
        copy->Release();
        return D3DERR_INVALIDCALL;
    }
    for (const D3DVERTEXELEMENT9& d : copy->m_elements) {
        const D3DVERTEXELEMENT9* s = nullptr;
        for (const D3DVERTEXELEMENT9& e : m_elements)
            if (e.Usage == d.Usage && e.UsageIndex == d.UsageIndex)
                s = &e;
        // Equal types are copied whole. Between float types the leading components they share are
        // copied: FLOAT2 to FLOAT3 moves 8 bytes and the third value stays 0, while FLOAT4 to
        // FLOAT3 drops the last. Other type changes are not converted and give zeros.
        const UINT dSize = declTypeSize(d.Type);
        UINT bytes = 0;
        if (s && s->Type == d.Type)
            bytes = dSize;
        else if (s && isFloatType(s->Type) && isFloatType(d.Type))
            bytes = std::min(dSize, declTypeSize(s->Type));
        for (DWORD v = 0; v < m_numVertices; ++v) {
            uint8_t* dst = static_cast<uint8_t*>(to) + size_t(v) * copy->m_stride + d.Offset;
            // Clears first, so elements without a source and components beyond it have a defined
            // value.
            std::memset(dst, 0, dSize);
            if (bytes)
                std::memcpy(dst, static_cast<const uint8_t*>(from) + size_t(v) * m_stride + s->Offset, bytes);
        }
    }
    copy->UnlockVertexBuffer();
    UnlockVertexBuffer();
    // The table can be taken over as it is because its face and vertex ranges still mean the same
    // faces and vertices.
    copy->m_attributes = m_attributes;
    copy->m_attributeTable = m_attributeTable;
    *clone = copy;
    return D3D_OK;
}

// Writes three entries per face; entry k belongs to the edge from corner k to the next one, with
// corner 2 wrapping to 0. Vertices at the same place count as one, so faces are joined even across
// duplicated vertices.
HRESULT ID3DXBaseMesh::GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) {
    if (!adjacency || epsilon < 0.0f)
        return D3DERR_INVALIDCALL;
    std::vector<D3DXVECTOR3> positions(m_numVertices);
    void* data = nullptr;
    if (m_positionOffset < 0 || FAILED(LockVertexBuffer(D3DLOCK_READONLY, &data)))
        return D3DERR_INVALIDCALL;
    // Copied out so that the vertex lock can end before the indices are read.
    for (DWORD i = 0; i < m_numVertices; ++i)
        std::memcpy(&positions[i].x, static_cast<const uint8_t*>(data) + size_t(i) * m_stride + m_positionOffset,
                    12);
    UnlockVertexBuffer();
    std::vector<DWORD> indices;
    if (!readIndices(indices))
        return D3DERR_INVALIDCALL;
    const std::vector<DWORD> reps = pointReps(positions, epsilon);
    // An index outside the vertices stands for itself, which avoids reading past the table.
    auto rep = [&](DWORD i) { return i < reps.size() ? reps[i] : i; };
    // Directed edges by their corners' representatives; a face's neighbour
    // across an edge is a face with the same edge the other way round, or
    // (for faces wound against each other) the same way.
    std::unordered_map<uint64_t, std::vector<DWORD>> edges;
    // The direction is part of the key: edge 1 to 2 and edge 2 to 1 are different entries.
    auto key = [](DWORD a, DWORD b) { return (uint64_t(a) << 32) | b; };
    for (DWORD f = 0; f < m_numFaces; ++f)
        for (DWORD k = 0; k < 3; ++k) {
            const DWORD a = rep(indices[f * 3 + k]), b = rep(indices[f * 3 + (k + 1) % 3]);
            // An edge whose ends fall on the same point is left out and keeps no neighbour. The
            // stored number holds both face and edge, and dividing it by 3 gives the face back.
            if (a != b)
                edges[key(a, b)].push_back(f * 3 + k);
        }
    std::fill(adjacency, adjacency + size_t(m_numFaces) * 3, kNoNeighbour);
    // Links edges in both directions at once. For faces (0,1,2) and (2,1,3), edge 1 to 2 is slot 1
    // and its reverse is slot 3, so slot 1 receives face 1 and slot 3 receives face 0.
    auto pairUp = [&](bool sameWay) {
        for (DWORD f = 0; f < m_numFaces; ++f)
            for (DWORD k = 0; k < 3; ++k) {
                if (adjacency[f * 3 + k] != kNoNeighbour)
                    continue;
                const DWORD a = rep(indices[f * 3 + k]), b = rep(indices[f * 3 + (k + 1) % 3]);
                if (a == b)
                    continue;
                auto it = edges.find(sameWay ? key(a, b) : key(b, a));
                if (it == edges.end())
                    continue;
                for (DWORD other : it->second) {
                    // A face is not its own neighbour, and an edge already linked is not used
                    // again. When three faces share an edge, at least one of them is therefore
                    // left without a neighbour there.
                    if (other / 3 == f || adjacency[other] != kNoNeighbour)
                        continue;
                    adjacency[f * 3 + k] = other / 3;
                    adjacency[other] = f;
                    break;
                }
            }
    };
    // Opposite directions go first, so consistently wound faces find each other before the second
    // pass gives leftover edges to faces wound the other way.
    pairUp(false);
    pairUp(true);
    return D3D_OK;
}

// Hands out the array itself, not a copy. One lock may be open at a time, and the flags are
// remembered because unlocking depends on them.
HRESULT ID3DXMesh::LockAttributeBuffer(DWORD flags, DWORD** data) {
    if (!data || m_attributesLocked)
        return D3DERR_INVALIDCALL;
    m_attributesLocked = true;
    m_attributesWritable = !(flags & D3DLOCK_READONLY);
    *data = m_attributes.data();
    return D3D_OK;
}

HRESULT ID3DXMesh::UnlockAttributeBuffer() {
    if (!m_attributesLocked)
        return D3DERR_INVALIDCALL;
    m_attributesLocked = false;
    // The ids may have changed, so the ranges can no longer be relied on. With the table empty,
    // drawing and subset tests go back to the ids themselves.
    if (m_attributesWritable)
        m_attributeTable.clear();
    return D3D_OK;
}

// Copies the ranges without comparing them with the faces. A size of zero empties the table, which
// returns drawing to the per-face ids.
HRESULT ID3DXMesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
    if (!table && size)
        return D3DERR_INVALIDCALL;
    m_attributeTable.assign(table, table + size);
    return D3D_OK;
}

HRESULT ID3DXMesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                   ID3DXBuffer** vertexRemap) {
    if (vertexRemap)
        *vertexRemap = nullptr;
    // The three flags lead to the same step here, a stable sort of the faces by attribute id.
    const bool sort =
        (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
    // An open attribute lock is refused because the array it points into is replaced below. At
    // least one kind of work must be asked for, and the two face-ordering flags exclude each
    // other.
    if (m_attributesLocked || (!sort && !(flags & D3DXMESHOPT_COMPACT)) ||
        ((flags & D3DXMESHOPT_VERTEXCACHE) && (flags & D3DXMESHOPT_STRIPREORDER)))
        return D3DERR_INVALIDCALL;
    const bool keepVertices = (flags & D3DXMESHOPT_IGNOREVERTS) != 0;
    const bool split = sort && !(flags & D3DXMESHOPT_DONOTSPLIT);

    std::vector<DWORD> indices;
    if (!readIndices(indices))
        return D3DERR_INVALIDCALL;
    // Checked before anything is changed, since the indices are used below as positions in
    // per-vertex arrays.
    for (DWORD i : indices)
        if (i >= m_numVertices)
            return D3DERR_INVALIDCALL;

    // Faces: by attribute id, in their order within an id.
    std::vector<DWORD> faceOrder(m_numFaces);
    // Maps new face to old face. Ids 1, 0, 1, 0 give the order 1, 3, 0, 2; the stable sort keeps 1
    // before 3 and 0 before 2.
    std::iota(faceOrder.begin(), faceOrder.end(), 0u);
    if (sort)
        std::stable_sort(faceOrder.begin(), faceOrder.end(),
                         [&](DWORD a, DWORD b) { return m_attributes[a] < m_attributes[b]; });
    std::vector<DWORD> newIndices(indices.size()), newAttributes(m_numFaces);
    for (DWORD f = 0; f < m_numFaces; ++f) {
        newAttributes[f] = m_attributes[faceOrder[f]];
        for (DWORD k = 0; k < 3; ++k)
            newIndices[f * 3 + k] = indices[faceOrder[f] * 3 + k];
    }

    // Vertices: in the order of first use, per attribute id when splitting.
    std::vector<DWORD> vertexOrder; // new vertex -> old vertex
    // Keeping the vertices means an identity map, so unused ones stay and none is duplicated.
    if (keepVertices) {
        vertexOrder.resize(m_numVertices);
        std::iota(vertexOrder.begin(), vertexOrder.end(), 0u);
    } else {
        // newOf gives an old vertex its latest new number and groupOf the group that number
        // belongs to. Remembering the latest is enough, because after sorting the faces of one id
        // are adjacent and a group does not come back.
        std::vector<DWORD> newOf(m_numVertices, kNoNeighbour), groupOf(m_numVertices, kNoNeighbour);
        DWORD group = 0;
        for (DWORD f = 0; f < m_numFaces; ++f) {
            if (split && f > 0 && newAttributes[f] != newAttributes[f - 1])
                ++group;
            for (DWORD k = 0; k < 3; ++k) {
                DWORD& i = newIndices[f * 3 + k];
                // A vertex gets a new number at its first use and, when splitting, again at its
                // first use in each later group. One shared by ids 0 and 1 is thus stored twice,
                // which gives each id a vertex range of its own. Vertices no face uses get no
                // number and drop out.
                if (newOf[i] == kNoNeighbour || (split && groupOf[i] != group)) {
                    newOf[i] = DWORD(vertexOrder.size());
                    groupOf[i] = group;
                    vertexOrder.push_back(i);
                }
                // i refers to the entry in newIndices, so the old number has to be saved in
                // vertexOrder before it is overwritten here.
                i = newOf[i];
            }
        }
        // Splitting can raise the count above what 16-bit indices reach. This is found while the
        // mesh is still unchanged.
        if (!(m_options & D3DXMESH_32BIT) && vertexOrder.size() > 0xFFFFu)
            return D3DERR_INVALIDCALL;
    }

    // The vertex data in the new order, in a new buffer when the count changes.
    const DWORD newCount = DWORD(vertexOrder.size());
    void* from = nullptr;
    if (FAILED(LockVertexBuffer(D3DLOCK_READONLY, &from)))
        return D3DERR_INVALIDCALL;
    // Gathered in separate memory because the same buffer may be the target, and writing in the
    // new order would overwrite vertices still to be read.
    std::vector<uint8_t> vertices(size_t(newCount) * m_stride);
    for (DWORD v = 0; v < newCount; ++v)
        std::memcpy(&vertices[size_t(v) * m_stride], static_cast<const uint8_t*>(from) + size_t(vertexOrder[v]) * m_stride,
                    m_stride);
    UnlockVertexBuffer();
    if (newCount != m_numVertices) {
        D3DVERTEXBUFFER_DESC desc;
        m_vb->GetDesc(&desc);
        IDirect3DVertexBuffer9* vb = nullptr;
        // The new buffer takes over usage, format and pool, and is created before the old one is
        // released, so a failure here leaves the mesh as it was.
        const HRESULT hr =
            m_device->CreateVertexBuffer(newCount * m_stride, desc.Usage, desc.FVF, desc.Pool, &vb, nullptr);
        if (FAILED(hr))
            return hr;
        vb->setDebugName(m_vb->debugName());
        m_vb->Release();
        m_vb = vb;
        m_numVertices = newCount;
    }
    void* to = nullptr;
    if (FAILED(LockVertexBuffer(0, &to)))
        return D3DERR_INVALIDCALL;
    std::memcpy(to, vertices.data(), vertices.size());
    UnlockVertexBuffer();
    writeIndices(newIndices);
    m_attributes = newAttributes;

    // The table: one range per id after a sort; otherwise the old ranges'
    // vertex spans follow the renumbering.
    auto span = [&](D3DXATTRIBUTERANGE& r) {
        // Finds the lowest and highest vertex used by the range. Indices 4, 5, 6, 5, 7, 6 give
        // start 4 and count 4; a range without faces gives 0 and 0.
        DWORD lo = kNoNeighbour, hi = 0;
        for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount && f < m_numFaces; ++f)
            for (DWORD k = 0; k < 3; ++k) {
                lo = std::min(lo, newIndices[f * 3 + k]);
                hi = std::max(hi, newIndices[f * 3 + k]);
            }
        r.VertexStart = lo == kNoNeighbour ? 0 : lo;
        r.VertexCount = lo == kNoNeighbour ? 0 : hi - lo + 1;
    };
    if (sort) {
        m_attributeTable.clear();
        // Equal ids are adjacent after the sort, so each run of them is the complete subset for
        // its id.
        for (DWORD f = 0; f < m_numFaces;) {
            DWORD end = f + 1;
            while (end < m_numFaces && newAttributes[end] == newAttributes[f])
                ++end;
            D3DXATTRIBUTERANGE r;
            r.AttribId = newAttributes[f];
            r.FaceStart = f;
            r.FaceCount = end - f;
            span(r);
            m_attributeTable.push_back(r);
            f = end;
        }
    } else {
        for (D3DXATTRIBUTERANGE& r : m_attributeTable)
            span(r);
    }

    // Entry f names the old face now at place f. The array must have room for all faces.
    if (faceRemap)
        std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
    if (adjacencyOut) {
        if (adjacencyIn) {
            // The inverse of faceOrder, needed because the input is both ordered by and filled
            // with old face numbers. The order 1, 3, 0, 2 gives the inverse 2, 0, 3, 1, so old
            // neighbour 3 is written as 1. Values that name no face become "no neighbour".
            std::vector<DWORD> newFaceOf(m_numFaces);
            for (DWORD f = 0; f < m_numFaces; ++f)
                newFaceOf[faceOrder[f]] = f;
            for (DWORD f = 0; f < m_numFaces; ++f)
                for (DWORD k = 0; k < 3; ++k) {
                    const DWORD n = adjacencyIn[faceOrder[f] * 3 + k];
                    adjacencyOut[f * 3 + k] = n < m_numFaces ? newFaceOf[n] : kNoNeighbour;
                }
        } else {
            // Without input the neighbours are worked out from the reordered mesh, joining
            // vertices whose positions are exactly equal.
            GenerateAdjacency(0.0f, adjacencyOut);
        }
    }
    if (vertexRemap) {
        // Holds one DWORD per new vertex, naming the old vertex it came from; a split vertex
        // appears more than once.
        const HRESULT hr = D3DXCreateBuffer(DWORD(newCount * sizeof(DWORD)), vertexRemap);
        if (FAILED(hr))
            return hr;
        std::memcpy((*vertexRemap)->GetBufferPointer(), vertexOrder.data(), newCount * sizeof(DWORD));
    }
    return D3D_OK;
}

HRESULT ID3DXMesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap, ID3DXMesh** optimized) {
    if (!optimized)
        return D3DERR_INVALIDCALL;
    *optimized = nullptr;
    // The flags carry two sets: the low 24 bits are mesh options for the copy and the high 8 bits
    // say how to optimise. The index width is taken from this mesh, whatever the flags say.
    const DWORD options = (flags & 0x00FFFFFFu & ~D3DXMESH_32BIT) | (m_options & D3DXMESH_32BIT);
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    GetDeclaration(declaration);
    ID3DXMesh* copy = nullptr;
    HRESULT hr = CloneMesh(options, declaration, m_device, &copy);
    if (FAILED(hr))
        return hr;
    // Works on the copy, so this mesh keeps its order. The remaps still describe it as the old
    // side, because the clone starts with the same numbering.
    hr = copy->OptimizeInplace(flags & 0xFF000000u, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
        copy->Release();
        return hr;
    }
    *optimized = copy;
    return D3D_OK;
}

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (!mesh)
        return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    auto* m = new (std::nothrow) ID3DXMesh();
    if (!m)
        return E_OUTOFMEMORY;
    const HRESULT hr = m->create(numFaces, numVertices, options, declaration, device);
    if (FAILED(hr)) {
        // Releasing the half-built object runs the destructor, which frees whatever create had
        // made.
        m->Release();
        return hr;
    }
    *mesh = m;
    return D3D_OK;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
    // Cleared before the code is decoded, so an unusable FVF also leaves the caller with null.
    if (mesh)
        *mesh = nullptr;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, declaration)))
        return D3DERR_INVALIDCALL;
    return D3DXCreateMesh(numFaces, numVertices, options, declaration, device, mesh);
}

// ---------------------------------------------------------------------------
// Ray tests

HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, FLOAT* u, FLOAT* v, FLOAT* dist, ID3DXBuffer** allHits,
                      DWORD* countOfHits) {
    // The mesh is not touched until intersectFaces calls this, which happens after its null check.
    auto allFaces = [mesh](auto fn) {
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f)
            fn(f);
    };
    return intersectFaces(mesh, allFaces, rayPos, rayDir, hit, faceIndex, u, v, dist, allHits, countOfHits);
}

HRESULT D3DXIntersectSubset(ID3DXBaseMesh* mesh, DWORD attribId, const D3DXVECTOR3* rayPos,
                            const D3DXVECTOR3* rayDir, BOOL* hit, DWORD* faceIndex, FLOAT* u, FLOAT* v,
                            FLOAT* dist, ID3DXBuffer** allHits, DWORD* countOfHits) {
    // Face numbers in the results count from the start of the mesh, not of the subset.
    auto subsetFaces = [mesh, attribId](auto fn) { forEachFaceOf(mesh, attribId, fn); };
    return intersectFaces(mesh, subsetFaces, rayPos, rayDir, hit, faceIndex, u, v, dist, allHits, countOfHits);
}
