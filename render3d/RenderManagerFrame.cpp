// One frame of the render manager: z-buffer pass, the stages in their fixed
// order with the HDR hooks after each, the stretch back onto the frame
// target, and the overlay passes.

#include "engine/display/D3DInterface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"

namespace Ostrel {

namespace {

// Ends a performance event on every way out.
struct FrameEvent {
    FrameEvent(D3DCOLOR colour, const wchar_t* name) { D3DPERF_BeginEvent(colour, name); }
    ~FrameEvent() { D3DPERF_EndEvent(); }
    FrameEvent(const FrameEvent&) = delete;
    FrameEvent& operator=(const FrameEvent&) = delete;
};

} // namespace

void RenderManager::render(Camera* camera, IDirect3DTexture9* target) {
    FrameEvent frame(0xFF000000, L"RenderManager::render");
    ++m_frameCounter;
    IDirect3DDevice9* dev = m_d3d && m_d3d->isInitialised() ? m_d3d->getDevice() : nullptr;
    if (!dev) {
        return;
    }
    if (m_zBufferPass && m_zBufferPass->isDue(m_frameCounter)) {
        m_zBufferPass->render(camera);
    }
    IDirect3DSurface9* frameTarget = nullptr;
    IDirect3DSurface9* frameDepth = nullptr;
    {
        FrameEvent setup(0xFF000000, L"Setting Up RenderTargets");
        if (dev->GetRenderTarget(0, &frameTarget) < 0 || !frameTarget) {
            return;
        }
        if (dev->GetDepthStencilSurface(&frameDepth) < 0) {
            frameDepth = nullptr;
            frameTarget->Release();
            return;
        }
        if (m_createDepthStencil) {
            dev->SetDepthStencilSurface(m_depthStencil);
        }
    }
    m_currentSurface = frameTarget;
    m_currentTexture = target;

    // A stage without an image leaves the previous one current, so no null
    // surface reaches a copy or a sampler.
    auto takeResult = [this]() {
        IDirect3DTexture9* t = nullptr;
        IDirect3DSurface9* s = nullptr;
        if (m_hdrRenderer.getResult(t, s)) {
            m_currentTexture = t;
            m_currentSurface = s;
        }
    };
    if (m_forwardRenderer.isEnabled()) {
        FrameEvent stage(0xFF000000, L"ForwardRenderer");
        m_hdrRenderer.beforeForward(m_forwardRenderer);
        m_forwardRenderer.render(camera);
        m_hdrRenderer.afterForward(m_forwardRenderer);
        takeResult();
    }
    if (m_deferredRenderer.isActive()) {
        FrameEvent stage(0xFF000000, L"DeferredRenderer");
        {
            FrameEvent inner(0xFF000000, L"render Deferred");
            m_deferredRenderer.setForwardTexture(m_currentTexture);
            m_deferredRenderer.render(camera);
        }
        m_hdrRenderer.afterDeferred(m_deferredRenderer);
        takeResult();
    }
    if (m_postEffectRenderer.isEnabled()) {
        FrameEvent stage(0xFF000000, L"PostEffects");
        m_postEffectRenderer.setLastResult(m_currentTexture, m_currentSurface);
        m_postEffectRenderer.renderExtraPasses(camera);
        m_postEffectRenderer.renderEffects(camera);
        m_hdrRenderer.afterPostEffects(m_postEffectRenderer);
        takeResult();
    }
    {
        FrameEvent reset(0xFF000000, L"Reseting RenderTargets");
        // A surface onto itself is no copy: the image is already there.
        if (m_stretchToOrg && m_currentSurface != frameTarget) {
            D3DPERF_SetMarker(0xFF000000, L"STRETCHING_TO_ORG_RENDERTARGET");
            dev->StretchRect(m_currentSurface, nullptr, frameTarget, nullptr, D3DTEXF_NONE);
        }
        dev->SetRenderTarget(0, frameTarget);
        dev->SetDepthStencilSurface(frameDepth);
        frameTarget->Release();
        if (frameDepth) {
            frameDepth->Release();
        }
    }
    dev->BeginScene();
    {
        FrameEvent overlay(0xFF000000, L"render Overlay Passes");
        dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.f, 0);
        for (RenderPass* pass : std::vector<RenderPass*>(m_overlayPasses)) {
            if (pass->isDue(m_frameCounter)) {
                FrameEvent one(0xFF000000, pass->getName().c_str());
                pass->render(camera);
            }
        }
        dev->EndScene();
    }
}

} // namespace Ostrel
