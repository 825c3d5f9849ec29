#include "render3d/StageRenderers.h"

#include "render3d/ForwardRenderer.h"
#include "render3d/posteffects/PostEffectRenderer.h"

namespace Ostrel {

bool DeferredRenderer::s_globalDeferred = false;
int32_t HDRRenderer::s_globalHDRMode = 0;

void DeferredRenderer::setActive(const bool& active) {
    // Without deferred drawing the stage stays off whatever is asked.
    const bool now = active && isBuilt();
    if (now != m_active) {
        m_active = now;
        sigActiveChanged(m_active);
    }
}

void HDRRenderer::setHDRMode(const int32_t& mode) {
    const int32_t now = isBuilt() ? mode : 0;
    if (now != m_mode) {
        m_mode = now;
        sigHDRModeChanged(m_mode);
    }
}

void HDRRenderer::beforeForward(ForwardRenderer&) {
    m_sourceTexture = nullptr;
    m_sourceSurface = nullptr;
}

void HDRRenderer::passThrough(bool answered, IDirect3DTexture9* texture, IDirect3DSurface9* surface) {
    if (answered) {
        m_resultTexture = texture;
        m_resultSurface = surface;
    } else {
        m_resultTexture = m_sourceTexture;
        m_resultSurface = m_sourceSurface;
    }
}

void HDRRenderer::afterForward(ForwardRenderer& renderer) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    const bool answered = renderer.getTarget(t, s);
    passThrough(answered, t, s);
}

void HDRRenderer::afterDeferred(DeferredRenderer& renderer) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    const bool answered = renderer.getOutput(t, s);
    passThrough(answered, t, s);
}

void HDRRenderer::afterPostEffects(PostEffectRenderer& renderer) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    const bool answered = renderer.getOriginal(t, s);
    passThrough(answered, t, s);
}

bool HDRRenderer::getResult(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const {
    texture = m_resultTexture;
    surface = m_resultSurface;
    return texture && surface;
}

} // namespace Ostrel
