#pragma once
// Planar mirrors and water: for every water object in view the scene is
// drawn mirrored at its plane (clipped there, with the cull mode turned, as
// the mirror reverses the winding) into a texture; the water pass also draws
// what lies below the surface and its depth. Then the objects themselves are
// drawn, their effects given the textures and the matrix into them.

#include "render3d/passes/PassTargets.h"
#include "render3d/passes/RenderPass.h"

namespace Ostrel {

class WaterObjekt;

// The world matrix x view-projection x bias that maps an object's vertices
// into a texture drawn from that camera (half a texel of 1024 added).
D3DXMATRIX textureProjection(const D3DXMATRIX& world, const D3DXMATRIX& viewProjection);

class RenderPassReflection : public TargetPass {
public:
    RenderPassReflection(XMLNode& node, RenderManager* manager);
    void render(Camera* camera) override;
    void createTargets() override;
    void onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous);

    IDirect3DTexture9* getReflectionTexture() const { return m_target.texture; }
    RenderPass& getMirrorPass() { return *m_mirrorPass; }
    const D3DXMATRIX& getTextureProjection() const { return m_texProj; }

private:
    RenderPass* m_mirrorPass = nullptr;
    WaterObjekt* m_currentObject = nullptr;
    Camera* m_currentCamera = nullptr;
    D3DXMATRIX m_texProj;
};

class RenderPassWater : public TargetPass {
public:
    RenderPassWater(XMLNode& node, RenderManager* manager);
    void render(Camera* camera) override;
    void createTargets() override;
    void releaseTargets() override;
    void onWaterEffectChanged(RenderPass& pass, Effect* effect, Effect* previous);

    IDirect3DTexture9* getReflectionTexture() const { return m_target.texture; }
    IDirect3DTexture9* getRefractionTexture() const { return m_refraction.texture; }
    IDirect3DTexture9* getDepthTexture() const { return m_depth.texture; }
    const D3DXMATRIX& getTextureProjection() const { return m_texProj; }

private:
    // Draws one view into a target, clipped by clip plane 0 (already set).
    void drawView(PassTarget& target, RenderPass& pass, Camera& camera, const RenderPassParams& params);

    // m_target holds the mirror image and the one render-to-surface object
    // that serves the three views.
    PassTarget m_refraction;
    PassTarget m_depth;
    RenderPass* m_reflectionPass = nullptr;
    RenderPass* m_refractionPass = nullptr;
    RenderPass* m_depthPass = nullptr;
    WaterObjekt* m_currentObject = nullptr;
    BaseObjekt* m_currentBase = nullptr;
    Camera* m_currentCamera = nullptr;
    D3DXMATRIX m_texProj;
};

} // namespace Ostrel
