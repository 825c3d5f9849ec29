/*
 * Builds the MESH entries of a view as D3DX shapes and lends them to the device's named-object
 * pool for the life of a ViewerMeshScope. The constructor reads sizes and colours with fallbacks,
 * makes the shape, splits it into subsets when there are three materials and hands both to a
 * MeshResource. An entry that cannot be made is reported or dropped while the others go on. The
 * scope keeps a reference of its own beside the pool's, and the destructor gives back both, so the
 * device interface must still exist then.
 */
#include "tools/render3dview/ViewerMeshes.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "platform/win32/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {

// The fallback gives both the defaults and the length of the result: RADIUS="2" against {1, 1}
// yields {2, 1}, and surplus words are ignored. Callers can therefore index up to the fallback's
// size without a check.
std::vector<float> floatsOf(XMLNode& node, const wchar_t* key, std::vector<float> fallback) {
    XMLAttribute* a = node.findAttribute(key);
    if (!a) {
        return fallback;
    }
    XMLSplitList list = a->split(L" ");
    for (uint32_t i = 0; i < list.getCount() && i < fallback.size(); ++i) {
        fallback[i] = list.get(i)->asFloat();
    }
    return fallback;
}

UINT countOf(XMLNode& node, const wchar_t* key, UINT fallback) {
    XMLAttribute* a = node.findAttribute(key);
    // Clamped before the cast, since -1 as a UINT would ask for over four billion slices.
    return a ? UINT(std::clamp(a->asInt(), 0, 1024)) : fallback;
}

std::vector<MeshMaterial> materialsOf(XMLNode& node) {
    std::vector<D3DCOLOR> colours;
    if (XMLAttribute* a = node.findAttribute(L"COLORS")) {
        XMLSplitList list = a->split(L" ");
        for (uint32_t i = 0; i < list.getCount(); ++i) {
            colours.push_back(D3DCOLOR(list.get(i)->asHex()));
        }
    }
    // The list must not stay empty: subset 0 needs a material to be drawn with.
    if (colours.empty()) {
        colours.push_back(0xFFFFFFFF);
    }
    std::vector<MeshMaterial> out;
    for (D3DCOLOR c : colours) {
        const D3DXCOLOR d(c);
        MeshMaterial m;
        m.m_material.Diffuse = {d.r, d.g, d.b, d.a};
        m.m_material.Ambient = m.m_material.Diffuse;
        m.m_material.Power = 20.0f;
        out.push_back(m);
    }
    return out;
}

// Faces into three attribute ids by the main axis of their normal.
void idsByAxis(ID3DXMesh* mesh) {
    void* vertices = nullptr;
    void* indices = nullptr;
    DWORD* ids = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
        return;
    }
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
        if (SUCCEEDED(mesh->LockAttributeBuffer(0, &ids))) {
            const DWORD stride = mesh->GetNumBytesPerVertex();
            for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
                // The shapes carry 16-bit indices and the normal after the position.
                const uint16_t first = static_cast<const uint16_t*>(indices)[f * 3];
                float n[3];
                // The normal starts 12 bytes into the vertex, behind the three position floats.
                std::memcpy(n, static_cast<const uint8_t*>(vertices) + size_t(first) * stride + 12, sizeof(n));
                DWORD axis = 0;
                for (DWORD k = 1; k < 3; ++k) {
                    if (std::fabs(n[k]) > std::fabs(n[axis])) {
                        axis = k;
                    }
                }
                ids[f] = axis;
            }
            // Each lock is undone inside the branch that took it, so a failed inner lock still
            // frees the outer ones.
            mesh->UnlockAttributeBuffer();
        }
        mesh->UnlockIndexBuffer();
    }
    mesh->UnlockVertexBuffer();
}

} // namespace

ViewerMeshScope::ViewerMeshScope(XMLNode& view) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    NamedObjectPool* pool = d3d->getNamedObjectPool();
    if (!device || !pool) {
        return;
    }
    for (XMLNode* child : view.getChildren()) {
        XMLAttribute* name = child->findAttribute(L"NAME");
        XMLAttribute* shape = child->findAttribute(L"SHAPE");
        if (child->getName() != L"MESH" || !name || !shape) {
            continue;
        }
        ID3DXMesh* mesh = nullptr;
        // Starts as a failure, so an unknown SHAPE ends in the message below without a branch of
        // its own.
        HRESULT hr = D3DERR_INVALIDCALL;
        const std::wstring kind = shape->getValue();
        if (kind == L"SPHERE") {
            hr = D3DXCreateSphere(device, floatsOf(*child, L"RADIUS", {1.0f})[0], countOf(*child, L"SLICES", 24),
                                  countOf(*child, L"STACKS", 12), &mesh, nullptr);
        } else if (kind == L"CYLINDER") {
            const std::vector<float> radius = floatsOf(*child, L"RADIUS", {1.0f, 1.0f});
            hr = D3DXCreateCylinder(device, radius[0], radius[1], floatsOf(*child, L"LENGTH", {1.0f})[0],
                                    countOf(*child, L"SLICES", 24), countOf(*child, L"STACKS", 1), &mesh, nullptr);
        } else if (kind == L"BOX") {
            const std::vector<float> size = floatsOf(*child, L"SIZE", {1.0f, 1.0f, 1.0f});
            hr = D3DXCreateBox(device, size[0], size[1], size[2], &mesh, nullptr);
        }
        if (FAILED(hr)) {
            std::fprintf(stderr, "render3dview: the mesh %s cannot be made\n",
                         win32::wideToHost(name->getValue()).c_str());
            continue;
        }
        std::vector<MeshMaterial> materials = materialsOf(*child);
        // The axis ids run from 0 to 2 and need exactly three materials; with another count the
        // shape's own ids stay.
        if (materials.size() == 3) {
            idsByAxis(mesh);
        }
        auto* resource = new MeshResource(name->getValue());
        if (resource->setMesh(mesh, std::move(materials))) {
            pool->addMesh(resource);
            // The reference from new stays with the scope, beside the pool's own.
            m_added.push_back(resource);
        } else {
            resource->release();
        }
    }
}

ViewerMeshScope::~ViewerMeshScope() {
    NamedObjectPool* pool = D3DInterface::getInstance()->getNamedObjectPool();
    for (MeshResource* m : m_added) {
        if (pool) {
            // The mesh may already have left the pool; then only the scope's reference is given
            // back, as releasing the pool's a second time would free it too early.
            auto it = std::find(pool->m_meshes.begin(), pool->m_meshes.end(), m);
            if (it != pool->m_meshes.end()) {
                pool->m_meshes.erase(it);
                m->release(); // the pool's reference
            }
        }
        m->release();
    }
}

} // namespace Ostrel
