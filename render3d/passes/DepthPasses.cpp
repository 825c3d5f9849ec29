/*
 * Draws depth or colour for later use, with three passes that differ in how they treat the device
 * scene. The depth-linear pass draws straight into the current target, the to-texture pass closes
 * the open scene around its drawing, and the z-buffer pass draws without closing one. For the
 * z-buffer pass, render records the matrices that belong to the image, getDepthTexture copies the
 * image to system memory when it is stale, and getWorldPosition combines both. Depth ranges reach
 * the shaders through the effect-changed handlers, so they are stored before the base class draws.
 */
#include "render3d/passes/DepthPasses.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "platform/crt/TickCount.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderTypes.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/Camera.h"

#include <cstring>

namespace Ostrel {

// ---- depth-linear pass ----

RenderPassDepthLinear::RenderPassDepthLinear(XMLNode& node, RenderManager* manager) : RenderPass(node, manager) {
    sigEffectChanged.connect(this, &RenderPassDepthLinear::onEffectChanged);
    if (XMLAttribute* a = node.findAttribute(L"FROMCAMERA")) {
        m_fromCamera = a->asBool();
    }
    // MIN and MAX last only when FROMCAMERA is false or render gets no camera; otherwise render
    // overwrites them with the camera's near and far distances.
    if (XMLAttribute* a = node.findAttribute(L"MIN")) {
        m_depth[0] = float(a->asDouble());
    }
    if (XMLAttribute* a = node.findAttribute(L"MAX")) {
        m_depth[1] = float(a->asDouble());
    }
}

void RenderPassDepthLinear::render(Camera* camera) {
    if (m_fromCamera && camera) {
        double zn = 0.0, zf = 0.0;
        camera->getNearFar(zn, zf);
        m_depth[0] = float(zn);
        m_depth[1] = float(zf);
    }
    PassEvent e(0xFF00FF00, L"RenderPassDepthLinear::render");
    RenderPass::render(camera);
}

void RenderPassDepthLinear::onEffectChanged(RenderPass& pass, Effect* effect, Effect*) {
    // The handler ignores signals from other passes, so the range is written just to effects this
    // pass is taking up.
    if (&pass == this && effect && effect->getD3DXEffect()) {
        effect->getD3DXEffect()->SetValue("g_depth", m_depth, sizeof(m_depth));
    }
}

// ---- to-texture pass ----

RenderPassToTexture::RenderPassToTexture(XMLNode& node, RenderManager* manager) : TargetPass(node, manager) {
    if (XMLAttribute* a = node.findAttribute(L"SIZE_TEXTURE")) {
        XMLSplitList sizes = a->split(L" ");
        if (sizes.getCount() > 0) {
            // One number gives a square and a second replaces the height: "256" means 256 x 256,
            // "640 480" means 640 x 480. Without the attribute the size stays 512 x 512.
            m_width = m_height = sizes.get(0)->asInt();
        }
        if (sizes.getCount() > 1) {
            m_height = sizes.get(1)->asInt();
        }
    }
    m_target.copyViewport(uint32_t(m_width > 0 ? m_width : 0), uint32_t(m_height > 0 ? m_height : 0));
}

void RenderPassToTexture::createTargets() {
    if (m_created || m_activeCount == 0 || m_width <= 0 || m_height <= 0) {
        return;
    }
    // For a requested 640 x 480 the texture becomes 1024 x 512 while the viewport stays 640 x 480,
    // so readers of the texture must scale their coordinates by 640/1024 and 480/512.
    const uint32_t w = nextPowerOfTwo(uint32_t(m_width));
    const uint32_t h = nextPowerOfTwo(uint32_t(m_height));
    if (m_target.createTexture(w, h, D3DFMT_A8R8G8B8) && m_target.createRenderToSurface(w, h, D3DFMT_A8R8G8B8)) {
        // The viewport keeps the size asked for: the pass draws into the top left of the texture.
        m_created = true;
    } else {
        m_target.release();
    }
}

void RenderPassToTexture::render(Camera* camera) {
    if (!m_created || m_activeCount == 0 || !m_sceneGraph || !m_target.rts) {
        return;
    }
    IDirect3DDevice9* dev = m_d3d ? m_d3d->getDevice() : nullptr;
    if (!dev) {
        return;
    }
    // The caller's scene is closed because the helper opens its own, and it is reopened even if
    // the helper's BeginScene fails, so the caller finds the device as it left it.
    dev->EndScene();
    if (m_target.rts->BeginScene(m_target.surface, &m_target.viewport) >= 0) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
        RenderPass::render(camera);
        m_target.rts->EndScene(D3DX_FILTER_NONE);
    }
    dev->BeginScene();
}

// ---- z-buffer pass ----

RenderPassZBuffer::RenderPassZBuffer(const std::wstring& name, RenderManager* manager)
    : TargetPass(name, T_DEPTH_LINEAR, 3, manager) {
    setDueRule(1, 250);
    sigEffectChanged.connect(this, &RenderPassZBuffer::onEffectChanged);
}

RenderPassZBuffer::~RenderPassZBuffer() {
    if (m_depthTexture) {
        m_depthTexture->release();
        m_depthTexture = nullptr;
    }
}

// Builds the L16 target and its system-memory twin. GetRenderTargetData demands equal size and
// format on both sides, which is why the copy is sized from the target's own description and not
// from the quality setting.
void RenderPassZBuffer::createTargets() {
    if (m_created) {
        return;
    }
    createByQuality([this](int32_t quality) {
        const int32_t edge = displayEdgeForQuality(quality);
        const uint32_t size = edge > 0 ? nextPowerOfTwo(uint32_t(edge)) : 0;
        if (size == 0 || !m_target.createTexture(size, size, D3DFMT_L16) ||
            !m_target.createRenderToSurface(size, size, D3DFMT_L16)) {
            return false;
        }
        m_target.copyViewport(size, size);
        return true;
    });
    if (!m_target.surface) {
        return;
    }
    // The readable copy lives in system memory and survives resets; it is
    // made again only when the size changed.
    D3DSURFACE_DESC desc{};
    m_target.surface->GetDesc(&desc);
    if (!m_depthTexture) {
        m_depthTexture = new Texture2D();
    }
    if (!m_depthTexture->getD3DTextureRef() || m_depthTexture->getWidth() != desc.Width ||
        m_depthTexture->getHeight() != desc.Height) {
        m_depthTexture->create(desc.Width, desc.Height, 1, 0, D3DFMT_L16, D3DPOOL_SYSTEMMEM);
    }
    // The fresh target holds nothing that the copy reflects, so the next getDepthTexture has to
    // fetch again.
    m_stale = true;
}

void RenderPassZBuffer::onEffectChanged(RenderPass& pass, Effect* effect, Effect*) {
    if (&pass == this && effect && effect->getD3DXEffect()) {
        effect->getD3DXEffect()->SetValue("g_depth", m_depthRange, sizeof(m_depthRange));
    }
}

void RenderPassZBuffer::render(Camera* camera) {
    if (!m_created || !m_target.rts || !m_sceneGraph || !camera) {
        return;
    }
    const uint32_t now = crt::getTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010
    // gives 32.
    const uint32_t elapsed = now - m_lastDueTick;
    // Drawing is skipped only if every condition holds: not forced, matrices already recorded,
    // both bit for bit the same, and the time not yet up. The slightest camera movement therefore
    // redraws. Testing m_haveMatrices first keeps the comparison away from matrices not yet filled
    // in.
    if (!m_force && m_haveMatrices &&
        std::memcmp(&m_projection, &camera->getProjectionMatrix(), sizeof(D3DXMATRIX)) == 0 &&
        std::memcmp(&m_cameraToWorld, &camera->getInverseViewMatrix(), sizeof(D3DXMATRIX)) == 0 &&
        elapsed < m_everyTick && m_everyFrame != 0) {
        return;
    }
    double zn = 0.0, zf = 0.0;
    camera->getNearFar(zn, zf);
    m_depthRange[0] = float(zn);
    m_depthRange[1] = float(zf);
    m_stale = true;
    std::vector<BaseObjekt*> objects;
    m_sceneGraph->getVisibleObjects(camera, objects);
    m_params = RenderPassParams(&objects, nullptr, true, false, true);
    IDirect3DDevice9* dev = m_d3d ? m_d3d->getDevice() : nullptr;
    // The device scene is not closed here, unlike in the to-texture pass, so this must be called
    // with no scene open; the helper's BeginScene cannot succeed inside another one.
    if (m_target.rts->BeginScene(m_target.surface, &m_target.viewport) >= 0) {
        if (dev) {
            // White reads back as depth 1, so pixels where nothing is drawn count as lying at the
            // far distance.
            dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
        }
        RenderPass::render(camera);
        m_target.rts->EndScene(D3DX_FILTER_NONE);
    }
    // getWorldPosition must undo the very view the image was drawn with, so these are kept here
    // rather than read from the camera later.
    m_cameraToWorld = camera->getInverseViewMatrix();
    m_projection = camera->getProjectionMatrix();
    m_haveMatrices = true;
    m_lastDueTick = now;
    ++m_drawCount;
}

// Returns a valid reference even before the targets exist; the texture is then just an empty
// object. The copy waits for the graphics processor to finish, so it is made on demand and once
// per drawing.
Texture2D& RenderPassZBuffer::getDepthTexture() {
    if (!m_depthTexture) {
        m_depthTexture = new Texture2D();
    }
    if (m_stale && m_created && m_target.surface && m_depthTexture->getD3DTextureRef()) {
        // Cleared before the signal goes out, so a listener that calls getDepthTexture again gets
        // the texture at once instead of starting another copy and another signal.
        m_stale = false;
        IDirect3DSurface9* copy = nullptr;
        m_depthTexture->getD3DTextureRef()->GetSurfaceLevel(0, &copy);
        IDirect3DDevice9* dev = m_d3d ? m_d3d->getDevice() : nullptr;
        if (copy && dev) {
            dev->GetRenderTargetData(m_target.surface, copy);
        }
        if (copy) {
            copy->Release();
        }
        sigDepthTextureUpdated(*m_depthTexture);
    }
    return *m_depthTexture;
}

bool RenderPassZBuffer::getWorldPosition(D3DXVECTOR3& out, Camera& camera, const D3DXVECTOR2& uv, const int& mode) {
    if (mode >= 0) {
        const bool previous = m_force;
        // m_force is raised for this one call and then put back, so a forced request does not
        // change when later renders are due.
        m_force = mode > 0;
        render(&camera);
        m_force = previous;
    }
    if (!m_haveMatrices) {
        return false;
    }
    D3DXCOLOR colour;
    if (!getDepthTexture().getPixelAtUV(colour, uv)) {
        return false;
    }
    const double d = colour.a;
    // Turns uv into a view-space direction at depth 1 by undoing the projection scale; y is
    // negated because v grows downwards. With uv (0.75, 0.25), _11 = 1 and _22 = 2 this gives x =
    // 0.5 and y = 0.25. The rotation rows of the inverse view matrix then turn it into world
    // space.
    const float x = (2.0f * uv.x - 1.0f) / m_projection._11;
    const float y = -(2.0f * uv.y - 1.0f) / m_projection._22;
    D3DXVECTOR3 dir(x * m_cameraToWorld._11 + y * m_cameraToWorld._21 + m_cameraToWorld._31,
                    x * m_cameraToWorld._12 + y * m_cameraToWorld._22 + m_cameraToWorld._32,
                    x * m_cameraToWorld._13 + y * m_cameraToWorld._23 + m_cameraToWorld._33);
    D3DXVec3Normalize(&dir, &dir);
    double zn = 0.0, zf = 0.0;
    camera.getNearFar(zn, zf);
    // The stored value is taken as a distance along the normalised ray, not as view-space z. With
    // near 1, far 101 and d = 0.25 the point lies 26 units from the eye. The range comes from the
    // camera passed in, so for a negative mode it must equal the range of the last render.
    const float distance = float(zn + d * (zf - zn));
    out = D3DXVECTOR3(m_cameraToWorld._41, m_cameraToWorld._42, m_cameraToWorld._43) + distance * dir;
    return true;
}

} // namespace Ostrel
