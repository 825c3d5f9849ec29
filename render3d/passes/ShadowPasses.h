#pragma once
// Shadows of a directional light over parallel splits of the camera's depth
// range: the shadow pass draws its receivers once per split with that
// split's shadow map; the split shadow-map pass only draws the maps, into
// surfaces its owner hands in, and gives back the light matrices.

#include "render3d/passes/PassTargets.h"
#include "render3d/passes/RenderPass.h"

#include <vector>

namespace Ostrel {

class DirectionalCamera;
class LookAtCamera;

// Split counts come from data: at most this many slabs.
constexpr int32_t kMaxShadowSplits = 4;
int32_t clampShadowSplits(const int32_t& splits);

// Settings of a PSSM child node.
struct PSSMSettings {
    bool enable = true;
    float lightDistance = 10000.0f;
    float nearOffset = 1000.0f;
    float lightFov = 45.0f;
    int32_t splits = 2;
    float lambda = 0.5f;
    bool toggleCull = true;
    void read(XMLNode& node);
};

class RenderPassShadow : public TargetPass {
public:
    RenderPassShadow(XMLNode& node, RenderManager* manager);
    ~RenderPassShadow() override;
    void render(Camera* camera) override;
    void createTargets() override;
    void onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous);

    IDirect3DTexture9* getShadowTexture() const { return m_target.texture; }
    const PSSMSettings& getSettings() const { return m_pssm; }
    const D3DXMATRIX& getViewToLight() const { return m_viewToLight; }
    RenderPass& getCasterPass() { return *m_casterPass; }
    LookAtCamera& getLightCamera() { return *m_lightCamera; }

private:
    DirectionalCamera* m_shadowCamera = nullptr;
    LookAtCamera* m_lightCamera = nullptr;
    D3DXMATRIX m_viewToLight;
    RenderPass* m_casterPass = nullptr;
    PSSMSettings m_pssm;
};

class RenderPassPSSMShadowMap : public TargetPass {
public:
    RenderPassPSSMShadowMap(XMLNode& node, RenderManager* manager);
    ~RenderPassPSSMShadowMap() override;
    // Hands the scene graph on; the targets wait for the map edge.
    void setSceneGraph(SceneGraph* graph) override;
    void render(Camera* camera) override;
    void createTargets() override;

    void setLightDirection(const D3DXVECTOR3& direction) { m_lightDirection = direction; }
    void setSize(const int32_t& edge);
    void setShadowMaps(const std::vector<IDirect3DSurface9*>& maps) { m_shadowMaps = maps; }
    void setSplits(const int32_t& splits) { m_pssm.splits = clampShadowSplits(splits); }
    void setLambda(const float& lambda) { m_pssm.lambda = lambda; }
    void getLightMatrices(std::vector<D3DXMATRIX>& out) const;
    void getSplitDistances(std::vector<float>& out) const;

    int32_t getSplits() const { return m_pssm.splits; }
    const PSSMSettings& getSettings() const { return m_pssm; }

private:
    LookAtCamera* m_lightCamera = nullptr;
    std::vector<IDirect3DSurface9*> m_shadowMaps;
    std::vector<D3DXMATRIX> m_lightMatrices;
    RenderPass* m_casterPass = nullptr;
    PSSMSettings m_pssm;
    std::vector<float> m_splitDistances;
    D3DXVECTOR3 m_lightDirection{0, 0, 0};
    int32_t m_edge = 0;
};

} // namespace Ostrel
