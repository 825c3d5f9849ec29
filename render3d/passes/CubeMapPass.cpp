/*
 * Renders six square views from one centre into the faces of a cube texture. The constructor
 * stores the settings and the names of the sub-passes; setSceneGraph turns those names into
 * referenced passes, leaving out the ones that would lead back here. createTargets builds the
 * render-to-surface helper from the texture's own size and format, and needs both a texture and an
 * active pass. In each frame render picks the centre from m_source and hands it to renderFaces,
 * which closes the device scene, draws the faces and opens the scene again.
 */
#include "render3d/passes/CubeMapPass.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "render3d/RenderManager.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/LookAtCamera.h"

#include <algorithm>

namespace Ostrel {

RenderPassCubeMap::RenderPassCubeMap(XMLNode& node, RenderManager* manager) : TargetPass(node, manager) {
    if (XMLAttribute* a = node.findAttribute(L"CUBE_MAP")) {
        TextureManager* textures = m_d3d ? m_d3d->getTextureManager() : nullptr;
        if (TextureCube* t = textures ? textures->getTextureCube(a->getValue()) : nullptr) {
            t->addRef();
            m_cubeTexture = t;
        }
    }
    if (XMLNode* passes = node.findChild(L"RENDERPASSES")) {
        for (XMLProperty* p : passes->getProperties()) {
            m_subPassNames.push_back(p->getValue());
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"OBJEKT")) {
        m_objectName = a->getValue();
        m_source = CMS_OBJEKT;
    }
    if (XMLAttribute* a = node.findAttribute(L"POSITION")) {
        m_objectName = a->getValue();
        m_source = CMS_POSITION;
    }
    if (XMLAttribute* a = node.findAttribute(L"USE_POSITION")) {
        // USE_POSITION is read after OBJEKT and POSITION and so overrides the source they chose. A
        // node with OBJEKT and USE_POSITION="CAMERA" ends as CMS_CAMERA, and the stored name is
        // then not used. A word other than CAMERA or OBJEKT selects CMS_POSITION.
        m_source = a->getValue() == L"CAMERA" ? CMS_CAMERA : a->getValue() == L"OBJEKT" ? CMS_OBJEKT : CMS_POSITION;
    }
    if (XMLAttribute* a = node.findAttribute(L"Z_MAX")) {
        m_zFar = a->asDouble();
    }
    if (XMLAttribute* a = node.findAttribute(L"Z_MIN")) {
        m_zNear = a->asDouble();
    }
    if (XMLNode* clear = node.findChild(L"CLEAR_PARAMS")) {
        if (XMLAttribute* a = clear->findAttribute(L"CLEAR_COLOR")) {
            m_clearColour = D3DCOLOR(a->asHex());
        }
        if (XMLAttribute* a = clear->findAttribute(L"CLEAR_STENCIL")) {
            m_clearStencil = a->asInt();
        }
        if (XMLAttribute* a = clear->findAttribute(L"CLEAR_ZBUFFER")) {
            m_clearDepth = a->asFloat();
        }
        if (XMLAttribute* a = clear->findAttribute(L"CLEAR")) {
            // A CLEAR attribute replaces the default of clearing just the z-buffer. "COLOR
            // ZBUFFER" gives D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER; unknown words add nothing, and if
            // no word matches the flags stay 0 and renderFaces skips the clear.
            m_clearFlags = 0;
            XMLSplitList words = a->split(L" ");
            for (uint32_t i = 0; i < words.getCount(); ++i) {
                const std::wstring& w = words.get(i)->getValue();
                m_clearFlags |= w == L"ZBUFFER" ? D3DCLEAR_ZBUFFER
                                : w == L"COLOR" ? D3DCLEAR_TARGET
                                : w == L"STENCIL" ? D3DCLEAR_STENCIL
                                                  : 0;
            }
        }
    }
    for (LookAtCamera*& c : m_faceCameras) {
        c = new LookAtCamera(L"CubeMapCamera");
        // Six views of 90 degrees with an aspect ratio of 1 meet edge to edge and cover the full
        // sphere. Another angle or ratio would leave gaps or overlaps at the cube's seams.
        c->setFov(90.0, -1.0);
        c->setAspectRatio(1.0f);
        c->setNearFar(m_zNear, m_zFar);
    }
}

RenderPassCubeMap::~RenderPassCubeMap() {
    for (RenderPass* p : m_subPasses) {
        // Sub-passes were activated along with this pass, so an activation is given back only
        // while this pass is active, and before the reference is dropped.
        if (m_activeCount > 0) {
            p->deactivate();
        }
        p->release();
    }
    m_subPasses.clear();
    for (LookAtCamera*& c : m_faceCameras) {
        c->release();
        c = nullptr;
    }
    if (m_cubeTexture) {
        m_cubeTexture->release();
        m_cubeTexture = nullptr;
    }
}

// Depth-first search over pass names, so it works before the other cube passes have resolved
// theirs. With A naming B, B naming C and C naming A, asking B for target A goes through C and
// returns true. The seen list ends the search in a ring that does not contain the target, such as
// B and C naming each other.
bool RenderPassCubeMap::leadsTo(const RenderPassCubeMap* target, std::vector<const RenderPassCubeMap*>& seen) const {
    if (std::find(seen.begin(), seen.end(), this) != seen.end()) {
        return false;
    }
    seen.push_back(this);
    for (const std::wstring& name : m_subPassNames) {
        RenderPass* p = m_manager ? m_manager->findRenderPass(name) : nullptr;
        if (p == target) {
            return true;
        }
        if (auto* cube = dynamic_cast<RenderPassCubeMap*>(p); cube && cube->leadsTo(target, seen)) {
            return true;
        }
    }
    return false;
}

void RenderPassCubeMap::setSceneGraph(SceneGraph* graph) {
    RenderPass::setSceneGraph(graph);
    createTargets();
    // The list is rebuilt from the names on each call. Old entries give back their activation and
    // reference first, otherwise repeated calls would pile up both.
    for (RenderPass* p : m_subPasses) {
        if (m_activeCount > 0) {
            p->deactivate();
        }
        p->release();
    }
    m_subPasses.clear();
    for (const std::wstring& name : m_subPassNames) {
        RenderPass* p = m_manager ? m_manager->findRenderPass(name) : nullptr;
        if (!p) {
            continue;
        }
        // A cube pass drawn into its own faces, directly or through others, would never end.
        std::vector<const RenderPassCubeMap*> seen;
        auto* cube = dynamic_cast<RenderPassCubeMap*>(p);
        if (p == this || (cube && cube->leadsTo(this, seen))) {
            logWarning(L"RenderPassCubeMap " + getName() + L": the pass " + name +
                       L" would draw this cube map into itself; left out");
            continue;
        }
        p->addRef();
        m_subPasses.push_back(p);
        // A pass joining while this one is already active missed the activation sent by
        // setResourcesCreated, so it is made up for here.
        if (m_activeCount > 0) {
            p->activate();
        }
    }
}

void RenderPassCubeMap::setParams(const RenderPassParams& params) {
    RenderPass::setParams(params);
    for (RenderPass* p : m_subPasses) {
        p->setParams(params);
    }
}

void RenderPassCubeMap::setResourcesCreated(const bool& created) {
    for (RenderPass* p : m_subPasses) {
        if (created) {
            p->activate();
        } else {
            p->deactivate();
        }
    }
    TargetPass::setResourcesCreated(created);
}

// Does nothing until a texture is set and the pass is active, so it can be called at any time and
// is simply tried again later. The edge and format are remembered so that setCubeTexture can tell
// whether the helper still fits.
void RenderPassCubeMap::createTargets() {
    if (m_created || !m_cubeTexture || m_activeCount == 0) {
        return;
    }
    IDirect3DCubeTexture9* cube = m_cubeTexture->getD3DCubeTexture();
    D3DSURFACE_DESC desc{};
    if (!cube || cube->GetLevelDesc(0, &desc) < 0) {
        return;
    }
    if (m_target.createRenderToSurface(desc.Width, desc.Height, desc.Format)) {
        m_target.copyViewport(desc.Width, desc.Height);
        m_madeEdge = int32_t(desc.Width);
        m_madeFormat = desc.Format;
        m_created = true;
    } else {
        m_target.release();
    }
}

void RenderPassCubeMap::setCubeTexture(TextureCube* texture) {
    // Setting the same texture again is free as long as its top level still has the size and
    // format the helper was made for. If the texture was recreated differently, the code below
    // rebuilds the helper.
    if (texture && texture == m_cubeTexture) {
        D3DSURFACE_DESC desc{};
        IDirect3DCubeTexture9* cube = texture->getD3DCubeTexture();
        if (cube && cube->GetLevelDesc(0, &desc) >= 0 && int32_t(desc.Width) == m_madeEdge &&
            desc.Format == m_madeFormat) {
            return;
        }
    }
    if (texture) {
        // The new reference is taken before the old one is dropped, because both may be the same
        // object and releasing first could destroy it.
        texture->addRef();
    }
    if (m_cubeTexture) {
        m_cubeTexture->release();
    }
    m_cubeTexture = texture;
    releaseTargets();
    createTargets();
}

void RenderPassCubeMap::setPosition(const D3DXVECTOR3& position, const bool& usePosition) {
    m_position = position;
    if (usePosition) {
        m_source = CMS_POSITION;
    }
}

void RenderPassCubeMap::setDepthRange(const double& zNear, const double& zFar) {
    m_zNear = zNear;
    m_zFar = zFar;
    for (LookAtCamera* c : m_faceCameras) {
        c->setNearFar(zNear, zFar);
    }
}

// Expects an open device scene, since renderFaces ends it and begins it again. A null camera stops
// the pass even when the centre is a fixed position.
void RenderPassCubeMap::render(Camera* camera) {
    // The cube texture may come back from a device reset after this pass did.
    createTargets();
    if (m_activeCount == 0 || !m_sceneGraph || !m_cubeTexture || !m_created || !camera) {
        return;
    }
    switch (m_source) {
    case CMS_OBJEKT: {
        std::vector<BaseObjekt*> list;
        m_sceneGraph->getRenderList(camera, list, nullptr, true);
        for (BaseObjekt* o : list) {
            // The loop does not stop at the first match: if several objects carry the name, each
            // one redraws the same six faces from its own centre, and later drawings go over
            // earlier ones.
            if (o && o->getName() == m_objectName) {
                const BoundingBox& box = o->getBoundingBox();
                renderFaces((box.m_min + box.m_max) * 0.5f);
            }
        }
        break;
    }
    case CMS_CAMERA: {
        D3DXVECTOR3 eye;
        renderFaces(camera->getEyePosition(eye));
        break;
    }
    default:
        renderFaces(m_position);
        break;
    }
}

void RenderPassCubeMap::renderFaces(const D3DXVECTOR3& centre) {
    IDirect3DDevice9* dev = m_d3d ? m_d3d->getDevice() : nullptr;
    IDirect3DCubeTexture9* cube = m_cubeTexture ? m_cubeTexture->getD3DCubeTexture() : nullptr;
    // A second entry while the faces are drawn can only come from a cycle the names did not show.
    if (!dev || !cube || !m_target.rts || m_renderingFaces) {
        return;
    }
    m_renderingFaces = true;
    // The order matches D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. The small z part in the vertical
    // entries tilts the view by 0.01 / 1000, enough to keep it from being exactly parallel to a
    // vertical up vector, for which a look-at matrix has no defined sideways axis.
    static const D3DXVECTOR3 offsets[6] = {D3DXVECTOR3(1, 0, 0),        D3DXVECTOR3(-1, 0, 0),
                                           D3DXVECTOR3(0, 1000, 0.01f), D3DXVECTOR3(0, -1000, 0.01f),
                                           D3DXVECTOR3(0, 0, 1),        D3DXVECTOR3(0, 0, -1)};
    for (int i = 0; i < 6; ++i) {
        m_faceCameras[i]->setEyePosition(centre);
        m_faceCameras[i]->setLookAt(centre + offsets[i]);
    }
    // Direct3D 9 scenes cannot be nested, and BeginScene of the render-to-surface helper opens its
    // own for each face.
    dev->EndScene();
    for (int i = 0; i < 6; ++i) {
        IDirect3DSurface9* face = nullptr;
        cube->GetCubeMapSurface(D3DCUBEMAP_FACES(i), 0, &face);
        // GetCubeMapSurface adds a reference, so the face is released on the failure path too.
        // Leaving by break rather than return matters: the frame's scene must be reopened and
        // m_renderingFaces reset below.
        if (!face || m_target.rts->BeginScene(face, &m_target.viewport) < 0) {
            if (face) {
                face->Release();
            }
            break;
        }
        if (m_clearFlags != 0) {
            dev->Clear(0, nullptr, m_clearFlags, m_clearColour, m_clearDepth, DWORD(m_clearStencil));
        }
        if (m_subPasses.empty()) {
            // The qualified call runs the base drawing directly; a virtual call would come back to
            // this class's render.
            RenderPass::render(m_faceCameras[i]);
        } else {
            for (RenderPass* p : m_subPasses) {
                p->render(m_faceCameras[i]);
            }
        }
        m_target.rts->EndScene(D3DX_FILTER_NONE);
        face->Release();
    }
    dev->BeginScene();
    m_renderingFaces = false;
}

} // namespace Ostrel
