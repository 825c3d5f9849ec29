/*
 * Runs a chain of full-screen effects over an image by bouncing it between two render targets. A
 * frame calls setLastResult to copy the caller's image into the source target, renderExtraPasses
 * to fill the shared side targets, and renderEffects to let the active effects draw in list order,
 * swapping the targets as they go. Size, format, enable and device-reset changes go through
 * releaseResources and createResources, and m_created tells the frame calls whether the set is
 * complete. The quad and its two extents are shared state that the effects alter while drawing and
 * that renderEffects restores for the next frame.
 */
#include "render3d/posteffects/PostEffectRenderer.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"
#include "render3d/posteffects/PostEffect.h"

#include <cstring>
#include <utility>

namespace Ostrel {

namespace {

// Nulling the pointer makes a repeated release harmless, which the overlapping clean-up paths rely
// on.
template <typename T>
void releaseAndClear(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The texture and its level 0 surface each hold a reference and are released separately. If the
// surface cannot be had, the texture stays set and the caller has to release it.
bool makeTarget(IDirect3DDevice9* dev, int32_t w, int32_t h, D3DFORMAT format, IDirect3DTexture9*& texture,
                IDirect3DSurface9*& surface) {
    if (w <= 0 || h <= 0 ||
        dev->CreateTexture(UINT(w), UINT(h), 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, nullptr) <
            0) {
        texture = nullptr;
        return false;
    }
    if (texture->GetSurfaceLevel(0, &surface) < 0) {
        surface = nullptr;
        return false;
    }
    return true;
}

} // namespace

PostEffectRenderer::PostEffectRenderer(RenderManager* manager)
    : m_d3d(D3DInterface::getInstance()), m_manager(manager) {
    if (m_d3d) {
        // Targets in D3DPOOL_DEFAULT must be gone before a Direct3D 9 device can be reset, so they
        // are dropped before and rebuilt after.
        m_d3d->sigBeforeReset.connect(this, &PostEffectRenderer::releaseResources);
        m_d3d->sigAfterReset.connect(this, &PostEffectRenderer::createResources);
    }
    if (m_manager) {
        m_manager->sigRenderSizeChanged.connect(this, &PostEffectRenderer::onRenderSizeChanged);
    }
    if (m_d3d && m_d3d->isInitialised()) {
        createResources();
    } else if (m_d3d) {
        // With no device yet, creation waits for the signal. Before that, m_created is false and
        // the frame calls return at once.
        m_d3d->sigDeviceCreated.connect(this, &PostEffectRenderer::createResources);
    }
}

PostEffectRenderer::~PostEffectRenderer() {
    releaseResources();
    // createExtraTargets can run through setDeferredMode while m_created is false, and
    // releaseResources then returns early. This loop frees such targets; for the rest the pointers
    // are already null.
    for (auto& [name, target] : m_extraTargets) {
        releaseExtraTarget(target);
    }
}

IDirect3DDevice9* PostEffectRenderer::device() const {
    return m_d3d && m_d3d->isInitialised() ? m_d3d->getDevice() : nullptr;
}

void PostEffectRenderer::configure(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"ENABLE")) {
        setEnabled(a->asBool());
    }
}

// The flag is stored first because createResources refuses to work while disabled. Without a
// device nothing is built here, and a device signal does it later.
void PostEffectRenderer::setEnabled(const bool& enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    releaseResources();
    if (enabled && device()) {
        createResources();
    }
}

// The two modes count their users separately, so the mode change decides anew which entries need a
// target.
void PostEffectRenderer::setDeferredMode(const bool& deferred) {
    m_deferredMode = deferred;
    createExtraTargets();
}

void PostEffectRenderer::setHDRFlags(const int32_t& flags) {
    const bool floatBefore = (m_hdrFlags & 4) != 0;
    m_hdrFlags = flags;
    // Only the bit of value 4 affects the target format. Going from 1 to 3 rebuilds nothing, from
    // 1 to 5 it does.
    if (m_created && floatBefore != ((flags & 4) != 0)) {
        releaseResources();
        createResources();
    }
}

// Order is top left, top right, bottom left, bottom right, as a triangle strip needs.
// PostEffect::render depends on it: vertices 1 and 3 are the right edge, 2 and 3 the bottom.
// Direct3D 9 pixel centres lie on whole numbers, so the corners shift by half a pixel to line up
// texels and pixels: 800 by 600 spans -0.5 to 799.5 and -0.5 to 599.5.
void PostEffectRenderer::buildQuad(int32_t w, int32_t h) {
    const float fw = float(w) - 0.5f;
    const float fh = float(h) - 0.5f;
    m_quad[0] = {-0.5f, -0.5f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f};
    m_quad[1] = {fw, -0.5f, 1.f, 1.f, 1.f, 0.f, 1.f, 0.f};
    m_quad[2] = {-0.5f, fh, 1.f, 1.f, 0.f, 1.f, 0.f, 1.f};
    m_quad[3] = {fw, fh, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f};
    m_uExtent = 1.f;
    m_vExtent = 1.f;
}

bool PostEffectRenderer::uploadQuad() {
    if (!m_vertexBuffer) {
        return false;
    }
    void* p = nullptr;
    // Locks the whole buffer. Discarding gives fresh memory, so earlier draws that still use the
    // old corners are not disturbed; it requires the dynamic usage chosen in createResources.
    if (m_vertexBuffer->Lock(0, 0, &p, D3DLOCK_DISCARD) < 0 || !p) {
        return false;
    }
    std::memcpy(p, m_quad.data(), sizeof(m_quad));
    m_vertexBuffer->Unlock();
    return true;
}

// Does nothing when the set exists, so several signals may lead here. A failure leaves m_created
// false and the members null, and a later call can start over.
void PostEffectRenderer::createResources() {
    IDirect3DDevice9* dev = device();
    if (m_created || !m_enabled || !dev || !m_manager) {
        return;
    }
    int32_t w = 0, h = 0;
    m_manager->getRenderSize(w, h);
    buildQuad(w, h);
    if (dev->CreateVertexBuffer(sizeof(m_quad), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                &m_vertexBuffer, nullptr) < 0) {
        m_vertexBuffer = nullptr;
        return;
    }
    uploadQuad();
    const D3DFORMAT format = (m_hdrFlags & 4) ? D3DFMT_A16B16G16R16F : D3DFMT_A8R8G8B8;
    if (!makeTarget(dev, w, h, format, m_textureA, m_surfaceA) ||
        !makeTarget(dev, w, h, format, m_textureB, m_surfaceB)) {
        // Nothing half made stays behind.
        releaseAndClear(m_surfaceA);
        releaseAndClear(m_textureA);
        releaseAndClear(m_surfaceB);
        releaseAndClear(m_textureB);
        releaseAndClear(m_vertexBuffer);
        return;
    }
    createExtraTargets();
    m_currentExtra = nullptr;
    // Set last, once both chain targets and the quad buffer exist. A failed extra target does not
    // prevent it.
    m_created = true;
}

void PostEffectRenderer::releaseResources() {
    if (!m_created) {
        return;
    }
    releaseAndClear(m_textureA);
    releaseAndClear(m_surfaceA);
    releaseAndClear(m_textureB);
    releaseAndClear(m_surfaceB);
    // The original image belongs to the caller, so its pointers are forgotten without a Release.
    m_originalTexture = nullptr;
    m_originalSurface = nullptr;
    releaseAndClear(m_vertexBuffer);
    m_currentExtra = nullptr;
    releaseExtraTargets();
    m_created = false;
}

// The targets are rebuilt first, then the active effects recompute their texel constants. The
// effects are told even without a device.
void PostEffectRenderer::onRenderSizeChanged(RenderManager&) {
    if (device()) {
        releaseResources();
        createResources();
    }
    for (PostEffect* e : m_active) {
        e->onRenderSizeChanged();
    }
}

void PostEffectRenderer::createExtraTargets() {
    IDirect3DDevice9* dev = device();
    if (!dev || !m_manager) {
        return;
    }
    int32_t w = 0, h = 0;
    m_manager->getRenderSize(w, h);
    // Starts each entry from nothing: old target released, pass deactivated if this class had
    // activated it. passActivated keeps the calls paired, so running this repeatedly does not pile
    // up activations.
    for (auto& [name, target] : m_extraTargets) {
        releaseExtraTarget(target);
        RenderPass* pass = m_manager->findRenderPass(name);
        if (pass && target.passActivated) {
            pass->deactivate();
            target.passActivated = false;
        }
        const int32_t users = m_deferredMode ? target.deferredUsers : target.forwardUsers;
        if (users == 0) {
            continue;
        }
        if (pass && !target.passActivated) {
            pass->activate();
            target.passActivated = true;
        }
        if (!makeTarget(dev, w, h, D3DFORMAT(target.format), target.texture, target.surface)) {
            // Drops a texture left without a surface. renderExtraPasses skips entries whose
            // surface is null.
            releaseExtraTarget(target);
        }
    }
}

void PostEffectRenderer::releaseExtraTargets() {
    for (auto& [name, target] : m_extraTargets) {
        releaseExtraTarget(target);
        if (target.passActivated) {
            if (RenderPass* pass = m_manager ? m_manager->findRenderPass(name) : nullptr) {
                pass->deactivate();
            }
            target.passActivated = false;
        }
    }
}

void PostEffectRenderer::releaseExtraTarget(ExtraPassTarget& target) {
    releaseAndClear(target.surface);
    releaseAndClear(target.texture);
}

// Textures and surfaces swap together, so a texture and the surface of its level 0 keep the same
// letter.
void PostEffectRenderer::swapTargets() {
    std::swap(m_textureA, m_textureB);
    std::swap(m_surfaceA, m_surfaceB);
}

void PostEffectRenderer::setLastResult(IDirect3DTexture9* texture, IDirect3DSurface9* surface) {
    if (!m_created) {
        return;
    }
    D3DPERF_SetMarker(0xFF000000, L"SETLASTRESULT");
    m_originalTexture = texture;
    m_originalSurface = surface;
    // With a null surface the source target keeps its content, and getOriginal reports false.
    if (surface) {
        device()->StretchRect(surface, nullptr, m_surfaceA, nullptr, D3DTEXF_NONE);
    }
}

void PostEffectRenderer::renderExtraPasses(Camera* camera) {
    if (!m_created) {
        return;
    }
    IDirect3DDevice9* dev = device();
    D3DPERF_BeginEvent(0xFF000080, L"render Posteffect Extrapasses");
    for (auto& [name, target] : m_extraTargets) {
        // Users decide whether a target exists, active users whether it is redrawn this frame.
        const int32_t active = m_deferredMode ? target.deferredActiveUsers : target.forwardActiveUsers;
        RenderPass* pass = m_manager->findRenderPass(name);
        if (active == 0 || !pass || !target.surface) {
            continue;
        }
        D3DPERF_BeginEvent(0xFF000040, name.c_str());
        dev->SetRenderTarget(0, target.surface);
        dev->BeginScene();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, target.clearColor, 1.f, 0);
        pass->render(camera);
        dev->EndScene();
        D3DPERF_EndEvent();
    }
    D3DPERF_EndEvent();
}

void PostEffectRenderer::renderEffects(Camera* camera) {
    if (!m_created) {
        return;
    }
    IDirect3DDevice9* dev = device();
    // Scaled passes of the last frame may have left a smaller quad. Both the corners and the
    // extents go back to full size before the first effect draws.
    if (m_uExtent != 1.f || m_vExtent != 1.f) {
        int32_t w = 0, h = 0;
        m_manager->getRenderSize(w, h);
        buildQuad(w, h);
        uploadQuad();
    }
    D3DPERF_BeginEvent(0xFF000080, L"render Posteffect Passes");
    const size_t count = m_active.size();
    IDirect3DSurface9* kept = nullptr;
    // GetRenderTarget adds a reference, which the Release after restoring the target gives back.
    if (dev->GetRenderTarget(0, &kept) < 0) {
        kept = nullptr;
    }
    // Bounded by the count at the start and by the current size: effects added while drawing wait
    // for the next frame, and a list that shrinks is not overrun.
    for (size_t i = 0; i < count && i < m_active.size(); ++i) {
        m_active[i]->render(camera);
    }
    if (kept) {
        dev->SetRenderTarget(0, kept);
        kept->Release();
    }
    D3DPERF_EndEvent();
}

bool PostEffectRenderer::getOriginal(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const {
    // On false the two output arguments are left untouched.
    if (!m_created || !m_originalTexture || !m_originalSurface) {
        return false;
    }
    texture = m_originalTexture;
    surface = m_originalSurface;
    return true;
}

} // namespace Ostrel
