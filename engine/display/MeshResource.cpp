/*
 * Keeps meshes usable through device resets, alone or hung on a tree of frames. ResettableMesh
 * does the swapping: before a reset it trades a mesh in the default pool for a system-memory copy,
 * and afterwards it trades back. Both resource classes forward their reset calls to it. A
 * hierarchy is built in order: frames are created, then placed, then given containers, and skins
 * come last because their bones are looked up by name among placed frames. Mesh, skin and
 * controller pointers are taken over without AddRef, so the caller gives up its reference even
 * when the call fails.
 */
#include "engine/display/MeshResource.h"

#include "core/Logger.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace Ostrel {

namespace {

constexpr DWORD kPoolOptions = D3DXMESH_VB_SYSTEMMEM | D3DXMESH_VB_MANAGED | D3DXMESH_IB_SYSTEMMEM | D3DXMESH_IB_MANAGED;

// The default pool has no option bit of its own: it is what a buffer gets when neither the
// system-memory nor the managed bit is set. One such buffer is enough, so managed vertices with
// unmarked indices count as default pool.
bool inDefaultPool(DWORD options) {
    return !(options & (D3DXMESH_VB_SYSTEMMEM | D3DXMESH_VB_MANAGED)) ||
           !(options & (D3DXMESH_IB_SYSTEMMEM | D3DXMESH_IB_MANAGED));
}

// A copy of the mesh in other options, or null.
ID3DXMesh* copyOf(ID3DXMesh* mesh, DWORD options) {
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    IDirect3DDevice9* device = nullptr;
    ID3DXMesh* copy = nullptr;
    if (SUCCEEDED(mesh->GetDeclaration(declaration)) && SUCCEEDED(mesh->GetDevice(&device))) {
        // The result shows in the pointer: copy starts null and is returned null when the clone
        // fails. GetDevice added a reference, which the next line gives back.
        mesh->CloneMesh(options, declaration, device, &copy);
        device->Release();
    }
    return copy;
}

// The positions of a mesh's vertices, each through the matrix when one is given.
bool positionsOf(ID3DXMesh* mesh, const D3DXMATRIX* transform, std::vector<D3DXVECTOR3>& out) {
    // A negative offset means the vertices hold no position. Points are appended to out without
    // clearing it, so several meshes can be gathered in one list.
    if (!mesh || mesh->positionOffset() < 0)
        return false;
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)))
        return false;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
        D3DXVECTOR3 p;
        // Stride and offset are known only at run time, so the three floats (12 bytes) are copied
        // out bytewise.
        std::memcpy(&p.x, static_cast<const uint8_t*>(data) + size_t(i) * stride + mesh->positionOffset(), 12);
        if (transform)
            D3DXVec3TransformCoord(&p, &p, transform);
        out.push_back(p);
    }
    mesh->UnlockVertexBuffer();
    return true;
}

void boundsOf(const std::vector<D3DXVECTOR3>& points, BoundingBox& box, BoundingSphere& sphere) {
    // With no points, box and sphere keep their former values.
    if (points.empty())
        return;
    D3DXVECTOR3 lo, hi, centre;
    float radius = 0;
    D3DXComputeBoundingBox(points.data(), DWORD(points.size()), sizeof(D3DXVECTOR3), &lo, &hi);
    D3DXComputeBoundingSphere(points.data(), DWORD(points.size()), sizeof(D3DXVECTOR3), &centre, &radius);
    box = BoundingBox(lo, hi);
    sphere = BoundingSphere(centre, radius);
}

} // namespace

// ---------------------------------------------------------------------------
// Meshes through resets

ResettableMesh::~ResettableMesh() {
    reset(nullptr);
}

// The reference is moved in, not added. Any parked state belonged to the old mesh and is dropped
// with it.
void ResettableMesh::reset(ID3DXMesh* mesh) {
    if (m_mesh)
        m_mesh->Release();
    m_mesh = mesh;
    m_parked = false;
    m_parkedOptions = 0;
}

// While parked, the held mesh is the system-memory copy, whose own options would answer no; the
// remembered options answer instead.
bool ResettableMesh::isInDefaultPool() const {
    return m_mesh && inDefaultPool(m_parked ? m_parkedOptions : m_mesh->GetOptions());
}

bool ResettableMesh::onBeforeReset() {
    // Nothing to do counts as success. Testing m_parked keeps a second call from overwriting the
    // remembered options with those of the copy.
    if (!m_mesh || m_parked || !inDefaultPool(m_mesh->GetOptions()))
        return true;
    const DWORD options = m_mesh->GetOptions();
    // Option bits outside the pool and dynamic groups, such as D3DXMESH_32BIT, carry over. If only
    // one buffer was in the default pool, both still go to system memory, and the remembered
    // options restore the mix later.
    ID3DXMesh* copy = copyOf(m_mesh, (options & ~(kPoolOptions | D3DXMESH_VB_DYNAMIC | D3DXMESH_IB_DYNAMIC)) |
                                         D3DXMESH_SYSTEMMEM);
    if (!copy) {
        logError(L"A mesh of the default pool could not be copied before the device reset; it is let go.");
        // Direct3D 9 refuses to reset a device while default-pool resources are alive, so losing
        // the mesh is preferred to blocking the reset.
        reset(nullptr);
        return false;
    }
    m_mesh->Release();
    m_mesh = copy;
    m_parked = true;
    m_parkedOptions = options;
    return true;
}

bool ResettableMesh::onAfterReset() {
    if (!m_mesh || !m_parked)
        return true;
    ID3DXMesh* back = copyOf(m_mesh, m_parkedOptions);
    if (!back) {
        // The copy in system memory still draws.
        logError(L"A mesh could not go back to the default pool after the device reset; its copy in system memory stays.");
        // m_parked stays set, so the next onAfterReset tries again and isInDefaultPool still
        // answers for the intended pool.
        return false;
    }
    m_mesh->Release();
    m_mesh = back;
    m_parked = false;
    m_parkedOptions = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Static meshes

MeshResource::MeshResource(const std::wstring& name) : NamedObject(name) {}

MeshResource::~MeshResource() = default;

bool MeshResource::setMesh(ID3DXMesh* mesh, std::vector<MeshMaterial> materials) {
    // The old content goes first, so a failure below leaves no mesh, tables or materials behind.
    // Clearing the map also makes materials select ranges by their own index again.
    m_mesh.reset(nullptr);
    m_attributeTable.clear();
    m_subsets.clear();
    m_materialToRange.clear();
    m_materials.clear();
    if (!mesh)
        return false;
    std::vector<D3DXVECTOR3> points;
    DWORD entries = 0;
    // A null table asks for the entry count alone. Zero entries lead to the attribute sort, which
    // must come before the table is copied below.
    mesh->GetAttributeTable(nullptr, &entries);
    if (entries == 0 && FAILED(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr))) {
        mesh->Release();
        return false;
    }
    // Until m_mesh takes the mesh over, each failing path has to release it by hand.
    if (!positionsOf(mesh, nullptr, points)) {
        mesh->Release();
        return false;
    }
    m_mesh.reset(mesh);
    m_attributeTable = mesh->attributeTable();
    m_materials = std::move(materials);
    for (uint32_t m = 0; m < m_materials.size(); ++m)
        m_subsets.push_back(m);
    boundsOf(points, m_boundingBox, m_boundingSphere);
    return true;
}

// This and the getters below read the mesh held at the moment of the call. A reset can replace
// that mesh, so fetch the pointers again afterwards.
IDirect3DVertexBuffer9* MeshResource::getVertexBuffer() const {
    return m_mesh.get() ? m_mesh.get()->vertexBuffer() : nullptr;
}

UINT MeshResource::getVertexStride() const {
    return m_mesh.get() ? m_mesh.get()->GetNumBytesPerVertex() : 0;
}

IDirect3DIndexBuffer9* MeshResource::getIndexBuffer() const {
    return m_mesh.get() ? m_mesh.get()->indexBuffer() : nullptr;
}

IDirect3DVertexDeclaration9* MeshResource::getVertexDeclaration() const {
    return m_mesh.get() ? m_mesh.get()->vertexDeclaration() : nullptr;
}

int32_t MeshResource::rangeOfMaterial(uint32_t material) const {
    // The 64-bit type holds both a large unsigned index and -1, so one range test covers every
    // case. With the map {1, -1} and two ranges, material 0 gives 1, while materials 1 and 2 give
    // -1.
    int64_t range = material;
    if (!m_materialToRange.empty())
        range = material < m_materialToRange.size() ? m_materialToRange[material] : -1;
    return range >= 0 && range < int64_t(m_attributeTable.size()) ? int32_t(range) : -1;
}

void MeshResource::onBeforeReset() {
    // The result is dropped: if the copy failed, getMesh and the buffer getters return null from
    // here on, though the tables and materials remain.
    m_mesh.onBeforeReset();
}

void MeshResource::onAfterReset() {
    m_mesh.onAfterReset();
}

// ---------------------------------------------------------------------------
// Frame hierarchies

MeshFrame::MeshFrame(const std::string& name) : m_name(name) {
    // Name points into this object's own string, so m_name must not be changed without setting
    // Name again.
    Name = m_name.data();
    D3DXMatrixIdentity(&TransformationMatrix);
    D3DXMatrixIdentity(&m_combined);
}

namespace {

// Recursion goes down through children and the loop runs along siblings. Each next pointer is read
// before its owner is deleted, and the casts make the derived destructors run.
void deleteFrames(D3DXFRAME* frame) {
    while (frame) {
        deleteFrames(frame->pFrameFirstChild);
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c;) {
            D3DXMESHCONTAINER* next = c->pNextMeshContainer;
            delete static_cast<MeshContainer*>(c);
            c = next;
        }
        D3DXFRAME* sibling = frame->pFrameSibling;
        delete static_cast<MeshFrame*>(frame);
        frame = sibling;
    }
}

// Every frame of a hierarchy, depth first.
void forEachFrame(D3DXFRAME* frame, const std::function<void(MeshFrame*)>& fn) {
    for (; frame; frame = frame->pFrameSibling) {
        fn(static_cast<MeshFrame*>(frame));
        forEachFrame(frame->pFrameFirstChild, fn);
    }
}

void forEachContainer(D3DXFRAME* root, const std::function<void(MeshFrame*, MeshContainer*)>& fn) {
    forEachFrame(root, [&](MeshFrame* f) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer)
            fn(f, static_cast<MeshContainer*>(c));
    });
}

// The container's D3DX view follows the mesh it holds now.
void pointAtMesh(MeshContainer* c) {
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    // The view holds no reference of its own, so it has to be refreshed after each change of
    // m_mesh.
    c->MeshData.pMesh = c->m_mesh.get();
}

} // namespace

AnimatedMeshResource::AnimatedMeshResource(const std::wstring& name) : NamedObject(name) {}

MeshContainer::~MeshContainer() {
    if (pSkinInfo)
        pSkinInfo->Release();
}

AnimatedMeshResource::~AnimatedMeshResource() {
    // The controller's outputs may be matrices inside the frames, so it is released before they
    // are deleted.
    if (m_animController)
        m_animController->Release();
    deleteFrames(m_rootFrame);
    for (MeshFrame* f : m_unplaced)
        delete f;
}

MeshFrame* AnimatedMeshResource::createFrame(const std::string& name, const D3DXMATRIX& local) {
    auto* frame = new MeshFrame(name);
    frame->TransformationMatrix = local;
    // The list owns the frame until setRootFrame or addChildFrame takes it out.
    m_unplaced.push_back(frame);
    return frame;
}

void AnimatedMeshResource::setRootFrame(MeshFrame* frame) {
    auto it = std::find(m_unplaced.begin(), m_unplaced.end(), frame);
    // Being in m_unplaced proves that the frame was made here and has no place yet. A second root
    // is ignored without a message.
    if (!frame || it == m_unplaced.end() || m_rootFrame)
        return;
    m_unplaced.erase(it);
    m_rootFrame = frame;
}

// The parent may itself still be unplaced. Bounds and combined matrices are not refreshed here;
// the next addMeshContainer or updateBounds does that.
void AnimatedMeshResource::addChildFrame(MeshFrame* parent, MeshFrame* child) {
    auto it = std::find(m_unplaced.begin(), m_unplaced.end(), child);
    if (!parent || !child || it == m_unplaced.end() || parent == child)
        return;
    m_unplaced.erase(it);
    // Appended at the end of the parent's children, keeping their order.
    D3DXFRAME** slot = &parent->pFrameFirstChild;
    // Following the address of the link, not the frame, treats an empty list and the end of a list
    // alike.
    while (*slot)
        slot = &(*slot)->pFrameSibling;
    *slot = child;
}

MeshContainer* AnimatedMeshResource::addMeshContainer(MeshFrame* frame, const std::string& name, ID3DXMesh* mesh,
                                                      std::vector<MeshMaterial> materials) {
    if (!frame || !mesh) {
        if (mesh)
            mesh->Release();
        return nullptr;
    }
    auto* c = new MeshContainer();
    c->m_name = name;
    c->Name = c->m_name.data();
    c->m_mesh.reset(mesh);
    pointAtMesh(c);
    c->m_materials = std::move(materials);
    for (const MeshMaterial& m : c->m_materials) {
        D3DXMATERIAL d;
        d.MatD3D = m.m_material;
        c->m_d3dxMaterials.push_back(d);
    }
    // Taken only once the vector is complete, since growing it could move the storage.
    c->pMaterials = c->m_d3dxMaterials.empty() ? nullptr : c->m_d3dxMaterials.data();
    c->NumMaterials = DWORD(c->m_d3dxMaterials.size());
    c->m_attributeTable = mesh->attributeTable();
    D3DXMESHCONTAINER** slot = &frame->pMeshContainer;
    while (*slot)
        slot = &(*slot)->pNextMeshContainer;
    *slot = c;
    // Only containers reachable from the root count, so one on an unplaced frame adds nothing yet.
    updateBounds();
    return c;
}

bool AnimatedMeshResource::setSkin(MeshContainer* container, ID3DXSkinInfo* skin) {
    if (!skin)
        return false;
    ID3DXMesh* mesh = container ? container->m_mesh.get() : nullptr;
    std::vector<D3DXMATRIX*> combined;
    // A container takes one skin only, and vertex count and format must agree with its mesh.
    bool fits = mesh && !container->pSkinInfo && skin->GetNumVertices() == mesh->GetNumVertices() &&
                skin->GetFVF() == mesh->GetFVF();
    for (DWORD b = 0; fits && b < skin->GetNumBones(); ++b) {
        // Only placed frames are found. Each is a separate allocation that lives as long as the
        // resource, so the address of its m_combined can be kept.
        MeshFrame* frame = findFrame(skin->GetBoneName(b));
        if (!frame)
            fits = false;
        else
            combined.push_back(&frame->m_combined);
    }
    ID3DXMesh* source = nullptr;
    if (fits) {
        IDirect3DDevice9* device = nullptr;
        // The clone is made last and into a local, so a refusal leaves the container untouched.
        fits = SUCCEEDED(mesh->GetDevice(&device)) &&
               SUCCEEDED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, mesh->GetFVF(), device, &source));
        if (device)
            device->Release();
    }
    if (!fits) {
        logWarning(L"Animated mesh " + getName() + L": a skin that does not fit its mesh is left out.");
        skin->Release();
        return false;
    }
    container->m_sourceMesh.reset(source);
    container->pSkinInfo = skin;
    container->m_boneCombined = std::move(combined);
    // Offsets are copied in bone order, so index b means the same bone here and in m_boneCombined.
    container->m_boneOffsets.clear();
    for (DWORD b = 0; b < skin->GetNumBones(); ++b)
        container->m_boneOffsets.push_back(*skin->GetBoneOffsetMatrix(b));
    // The buffer is shared and only grows: skins of 20, 35 and 10 bones leave room for 35.
    if (m_boneMatrices.size() < skin->GetNumBones())
        m_boneMatrices.resize(skin->GetNumBones());
    return true;
}

void AnimatedMeshResource::setAnimationController(ID3DXAnimationController* controller) {
    if (m_animController)
        m_animController->Release();
    m_animController = controller;
}

void AnimatedMeshResource::updateBounds() {
    // The local matrices are used as they stand, so the bounds are those of the rest pose only
    // while no animation has written to the frames.
    updateFrameMatrices(nullptr, nullptr);
    std::vector<D3DXVECTOR3> points;
    forEachContainer(m_rootFrame,
                     [&](MeshFrame* f, MeshContainer* c) { positionsOf(c->m_mesh.get(), &f->m_combined, points); });
    boundsOf(points, m_boundingBox, m_boundingSphere);
}

void AnimatedMeshResource::updateFrameMatrices(MeshFrame* frame, const D3DXMATRIX* parent) {
    if (!frame)
        frame = m_rootFrame;
    if (!frame)
        return;
    // This frame's product must be ready before its children use it. With a root shifted by 10 in
    // x and a child by 2, the child's combined shift is 12. Siblings receive the same parent
    // matrix, not this frame's.
    if (parent)
        D3DXMatrixMultiply(&frame->m_combined, &frame->TransformationMatrix, parent);
    else
        frame->m_combined = frame->TransformationMatrix;
    if (frame->pFrameSibling)
        updateFrameMatrices(static_cast<MeshFrame*>(frame->pFrameSibling), parent);
    if (frame->pFrameFirstChild)
        updateFrameMatrices(static_cast<MeshFrame*>(frame->pFrameFirstChild), &frame->m_combined);
}

MeshFrame* AnimatedMeshResource::findFrame(const std::string& name) const {
    MeshFrame* found = nullptr;
    forEachFrame(m_rootFrame, [&](MeshFrame* f) {
        // Of frames sharing a name, the first in depth-first order wins; with no match the result
        // is null.
        if (!found && f->m_name == name)
            found = f;
    });
    return found;
}

void AnimatedMeshResource::onBeforeReset() {
    forEachContainer(m_rootFrame, [](MeshFrame*, MeshContainer* c) {
        c->m_mesh.onBeforeReset();
        // setSkin clones this mesh into system memory, so for such a mesh the call changes
        // nothing.
        c->m_sourceMesh.onBeforeReset();
        // The call above may have swapped the mesh or let it go; in the latter case pMesh becomes
        // null.
        pointAtMesh(c);
    });
}

void AnimatedMeshResource::onAfterReset() {
    forEachContainer(m_rootFrame, [](MeshFrame*, MeshContainer* c) {
        c->m_mesh.onAfterReset();
        c->m_sourceMesh.onAfterReset();
        pointAtMesh(c);
    });
}

} // namespace Ostrel
