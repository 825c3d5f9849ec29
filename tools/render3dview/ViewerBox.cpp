/*
 * Draws an object entry as a lit box and gives its mirror variant the planes for reflection and
 * refraction. The boxes share one static pair of buffers: the constructors and the destructor
 * count the users, the first render builds the pair, and the end of the last box releases it. The
 * box's bounds come from the world matrix and both planes from the top of those bounds.
 * ViewerBoxScope sets the creator that turns REFLECTION entries into such boxes, so it has to
 * exist before they are read.
 */
#include "tools/render3dview/ViewerBox.h"

#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/ObjektManager.h"

#include <cstring>

namespace Ostrel {

namespace {

struct BoxVertex {
    float position[3];
    float normal[3];
};
// The flags promise Direct3D a position followed by a normal, 24 bytes together, so BoxVertex and
// this constant have to change together.
constexpr DWORD kBoxFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

// Four corners a face, clockwise seen from outside (Direct3D's front faces).
void makeBox(BoxVertex (&vertices)[24], uint16_t (&indices)[36]) {
    const D3DXVECTOR3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const D3DXVECTOR3 across[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}};
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int f = 0; f < 6; ++f) {
        const D3DXVECTOR3& n = normals[f];
        const D3DXVECTOR3& u = across[f];
        D3DXVECTOR3 v;
        // For the first face (1,0,0) x (0,0,-1) gives (0,1,0), so its corner 0 is (-1, 1, -1), the
        // top left seen from outside. Swapping the operands would flip v and turn the faces into
        // back faces.
        D3DXVec3Cross(&v, &u, &n);
        for (int c = 0; c < 4; ++c) {
            const D3DXVECTOR3 p = n + u * corners[c][0] + v * corners[c][1];
            vertices[f * 4 + c] = BoxVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}};
        }
        const uint16_t base = uint16_t(f * 4);
        const uint16_t face[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                  base, uint16_t(base + 2), uint16_t(base + 3)};
        std::memcpy(indices + f * 6, face, sizeof(face));
    }
}

// One geometry for all boxes, while any lives.
struct BoxGeometry {
    int32_t users = 0;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;

    // Builds the buffers at the first call with a started device and answers at once afterwards. A
    // failure drops what was made, so the next render starts again from nothing.
    bool ready() {
        if (vertices && indices)
            return true;
        D3DInterface* d3d = D3DInterface::getInstance();
        IDirect3DDevice9* device = d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
        if (!device)
            return false;
        BoxVertex v[24];
        uint16_t i[36];
        makeBox(v, i);
        void* data = nullptr;
        // The managed pool keeps a system copy, so the contents outlast a device reset without
        // being filled again.
        if (FAILED(device->CreateVertexBuffer(sizeof(v), D3DUSAGE_WRITEONLY, kBoxFvf, D3DPOOL_MANAGED,
                                              &vertices, nullptr)) ||
            FAILED(vertices->Lock(0, 0, &data, 0)) || !data) {
            release();
            return false;
        }
        std::memcpy(data, v, sizeof(v));
        vertices->Unlock();
        data = nullptr;
        if (FAILED(device->CreateIndexBuffer(sizeof(i), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                             &indices, nullptr)) ||
            FAILED(indices->Lock(0, 0, &data, 0)) || !data) {
            release();
            return false;
        }
        std::memcpy(data, i, sizeof(i));
        indices->Unlock();
        return true;
    }
    void release() {
        if (vertices)
            vertices->Release();
        if (indices)
            indices->Release();
        vertices = nullptr;
        indices = nullptr;
    }
};

BoxGeometry& geometry() {
    static BoxGeometry g;
    return g;
}

} // namespace

ViewerBoxObjekt::ViewerBoxObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    ++geometry().users;
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    m_typeWord = type ? type->getValue() : std::wstring(L"MESH");
}

// A copy has to count itself too, because its destructor counts down like any other; otherwise the
// buffers would go while the original still needs them.
ViewerBoxObjekt::ViewerBoxObjekt(const ViewerBoxObjekt& other) : WorldObjekt(other), m_typeWord(other.m_typeWord) {
    ++geometry().users;
}

void ViewerBoxObjekt::save(XMLNode& node) {
    WorldObjekt::save(node);
    writeType(node, m_typeWord);
}

ViewerBoxObjekt::~ViewerBoxObjekt() {
    if (--geometry().users == 0)
        geometry().release();
}

void ViewerBoxObjekt::calcBoundingBox() {
    // The three bits of i pick the signs: i = 5 gives the corner (1, -1, 1). All eight are
    // transformed because a rotation can make any of them the outermost.
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 local((i & 4) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 1) ? 1.0f : -1.0f);
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &local, &m_worldMatrix);
        if (i == 0)
            m_boundingBox = BoundingBox(world, world);
        else
            m_boundingBox.extend(world);
    }
}

void ViewerBoxObjekt::calcBoundingSphere() {
    const BoundingBox& box = getBoundingBox();
    const D3DXVECTOR3 half = (box.m_max - box.m_min) * 0.5f;
    // The sphere goes round the bounding box, not the turned box itself. An unmoved box has half
    // (1, 1, 1) and so a radius of about 1.73.
    m_boundingSphere = BoundingSphere(box.m_min + half, D3DXVec3Length(&half));
}

void ViewerBoxObjekt::render(Camera* camera) {
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    if (!fx || !camera || !geometry().ready())
        return;
    setTransformParams(*camera, nullptr);
    fx->SetValue("g_MaskColor", &m_maskColor, 16);
    const D3DXVECTOR4 material(1.0f, 1.0f, 1.0f, m_alpha);
    fx->SetVector("g_materialcolor", &material);
    // Values set while a pass is open reach the device only through CommitChanges. This method
    // opens no pass, so the caller must have begun one on this effect.
    fx->CommitChanges();
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    BoxGeometry& g = geometry();
    if (BaseObjekt::s_lastBoundGeometry != &g) {
        device->SetFVF(kBoxFvf);
        device->SetStreamSource(0, g.vertices, 0, sizeof(BoxVertex));
        device->SetIndices(g.indices);
        BaseObjekt::s_lastBoundGeometry = &g;
    }
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
}

template <class Surface>
void ViewerSurfaceObjekt<Surface>::save(XMLNode& node) {
    ViewerBoxObjekt::save(node);
    if (XMLNode* base = node.findChild(L"BASE_DATA"))
        base->addAttribute(new XMLAttribute(L"MAX_REFRACT_DEPTH", m_maxRefractDepth));
}

template <class Surface>
ViewerSurfaceObjekt<Surface>::ViewerSurfaceObjekt(XMLNode& node, ObjektManager* manager)
    : ViewerBoxObjekt(node, manager) {
    if (XMLNode* base = node.findChild(L"BASE_DATA")) {
        if (XMLAttribute* a = base->findAttribute(L"MAX_REFRACT_DEPTH")) {
            m_maxRefractDepth = a->asFloat();
        }
    }
}

template <class Surface>
D3DXPLANE ViewerSurfaceObjekt<Surface>::getReflectionPlane() {
    // The top of the box, facing up: what lies above it is mirrored.
    return D3DXPLANE(0, 1, 0, -getBoundingBox().m_max.y);
}

template <class Surface>
D3DXPLANE ViewerSurfaceObjekt<Surface>::getRefractionPlane() {
    // The reflection plane turned over, so that the positive side lies below. With the top at y =
    // 2, a point at y = 1 gives -1 + 2 = 1.
    return D3DXPLANE(0, -1, 0, getBoundingBox().m_max.y);
}

ViewerBoxScope::ViewerBoxScope() {
    ObjektManager::setCreator(L"REFLECTION", [](XMLNode& entry, ObjektManager* manager) -> WorldObjekt* {
        return new ViewerMirrorObjekt(entry, manager);
    });
}

ViewerBoxScope::~ViewerBoxScope() {
    // Sets nullptr rather than an earlier creator, so two scopes should not overlap.
    ObjektManager::setCreator(L"REFLECTION", nullptr);
}

// The member templates are defined in this source file, so another Surface needs its own
// instantiation here to link.
template class ViewerSurfaceObjekt<ReflektionObjekt>;

} // namespace Ostrel
