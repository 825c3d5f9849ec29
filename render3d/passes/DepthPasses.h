#pragma once
// Three small pass kinds: the depth-linear pass hands its effects a depth
// range; the to-texture pass draws into a texture of its own; the z-buffer
// pass keeps the linear depth of the camera's view in a 16-bit target and
// turns a point of it back into a world position on the processor.

#include "render3d/passes/PassTargets.h"
#include "render3d/passes/RenderPass.h"

namespace Ostrel {

class Texture2D;

class RenderPassDepthLinear : public RenderPass {
public:
    RenderPassDepthLinear(XMLNode& node, RenderManager* manager);
    void render(Camera* camera) override;
    void onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous);

    float getMin() const { return m_depth[0]; }
    float getMax() const { return m_depth[1]; }
    bool isFromCamera() const { return m_fromCamera; }

private:
    float m_depth[2] = {0.0f, 10.0f}; // MIN, MAX: "g_depth"
    bool m_fromCamera = true;
};

class RenderPassToTexture : public TargetPass {
public:
    RenderPassToTexture(XMLNode& node, RenderManager* manager);
    void render(Camera* camera) override;
    void createTargets() override;

    IDirect3DTexture9* getTexture() const { return m_target.texture; }
    const D3DVIEWPORT9& getViewport() const { return m_target.viewport; }
    int32_t getRequestedWidth() const { return m_width; }
    int32_t getRequestedHeight() const { return m_height; }

private:
    int32_t m_width = 512;
    int32_t m_height = 512;
};

class RenderPassZBuffer : public TargetPass {
public:
    RenderPassZBuffer(const std::wstring& name, RenderManager* manager);
    ~RenderPassZBuffer() override;
    void render(Camera* camera) override;
    // Made whether or not the pass is active.
    void createTargets() override;
    // Nothing to do on activation: the targets exist from the scene graph on.
    void setResourcesCreated(const bool&) override {}
    void onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous);

    // The readable copy, refreshed from the target when a drawing is newer.
    Texture2D& getDepthTexture();
    // The world point seen at uv (each in [0, 1)) of the depth image. A mode
    // of 0 or more renders for the camera first (above 0: whether or not it
    // is due); below 0 reads the depth of the last render.
    bool getWorldPosition(D3DXVECTOR3& out, Camera& camera, const D3DXVECTOR2& uv, const int& mode);

    IDirect3DTexture9* getTarget() const { return m_target.texture; }
    uint32_t getDrawCount() const { return m_drawCount; }

    sigslot::signal1<Texture2D&> sigDepthTextureUpdated;

private:
    float m_depthRange[2] = {0.0f, 1.0f};
    Texture2D* m_depthTexture = nullptr;
    bool m_stale = true;
    bool m_force = false;
    bool m_haveMatrices = false;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_cameraToWorld;
    uint32_t m_drawCount = 0;
};

} // namespace Ostrel
