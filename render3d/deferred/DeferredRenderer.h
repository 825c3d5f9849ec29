#pragma once
// The deferred stage: a render pass draws the scene into four targets at once
// (colour, normal, depth, misc), every active light adds its light into a
// light texture, the light texture may be post-processed, and a compose step
// joins G-buffer, light and the forward stage's image into the stage's
// output. Switched on only by the console ("RP_DEF 1") and only on a device
// with four simultaneous render targets.

#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"
#include "render3d/posteffects/PostEffectRenderer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IDirect3DDevice9;
class IDirect3DStateBlock9;
class IDirect3DSurface9;
class IDirect3DTexture9;
class IDirect3DVertexBuffer9;
class ID3DXEffect;
class ID3DXRenderToSurface;

namespace Ostrel {

class Camera;
class D3DInterface;
class DeferredLight;
class Effect;
class MeshResource;
class RenderManager;
class RenderPass;
class RenderPassCubeMap;
class RenderPassPSSMShadowMap;
class SceneGraph;
class TextureCube;
class XMLNode;

class DeferredRenderer : public sigslot::has_slots {
public:
    explicit DeferredRenderer(RenderManager* manager);
    ~DeferredRenderer() override;
    DeferredRenderer(const DeferredRenderer&) = delete;
    DeferredRenderer& operator=(const DeferredRenderer&) = delete;

    // DEFERRED_RENDERING, in the order of its keys.
    void configure(XMLNode& node);

    // The new state: switching on stays off without "RP_DEF 1", without four
    // render targets, or when a target cannot be made.
    bool setActive(const bool& on);
    bool isActive() const { return m_active; }
    void initDeferred(const bool& on);
    void releaseResources();
    bool areResourcesCreated() const { return m_created; }
    void onDeviceReady();
    void onRenderSizeChanged(RenderManager& manager);

    void setHDRMode(const int32_t& mode);
    int32_t getHDRMode() const { return m_hdrMode; }
    void setSceneGraph(SceneGraph* graph);
    void setBlurLights(const bool& on) { m_blurLights = on; }
    bool getBlurLights() const { return m_blurLights; }
    bool getOnlyWithSoftShadows() const { return m_onlyWithSoftShadows; }
    void setForwardTexture(IDirect3DTexture9*& texture) { m_forwardTexture = texture; }

    bool getGBufferTextures(IDirect3DTexture9*& colour, IDirect3DTexture9*& normal, IDirect3DTexture9*& depth,
                            IDirect3DTexture9*& misc) const;
    bool getOutputTarget(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const;
    IDirect3DTexture9* getLightTexture() const { return m_lightTexture; }
    const std::array<PostEffectVertex, 4>& getQuad() const { return m_quad; }
    const D3DXVECTOR2& getHalfPixel() const { return m_halfPixel; }
    bool supportsFourTargets() const { return m_fourTargets; }
    RenderManager* getManager() const { return m_manager; }
    PostEffectRenderer& getLightPostEffects() { return m_lightPostEffects; }
    uint32_t getPreparedMask() const { return m_prepared; }
    Camera* getFrameCamera() const { return m_frameCamera; }
    RenderPass* getGBufferPass() const { return m_gbufferPass; }
    RenderPass* getSpotShadowPass() const { return m_spotShadowPass; }
    RenderPassCubeMap* getPointShadowPass() const { return m_pointShadowPass; }
    RenderPassPSSMShadowMap* getDirShadowPass() const { return m_dirShadowPass; }
    Effect* getComposeEffect() const { return m_effects[Compose]; }
    MeshResource* getSphereMesh() const { return m_sphere; }

    // The frame: clear, G-buffer, lights, emissive light, light post effects, compose.
    void render(Camera* camera);
    void clearGBuffer();
    void renderGBuffer(Camera* camera);
    void prepareShaders(const uint32_t& kinds);
    void compose();

    // Lights (the active list is drawn every frame; templates are copied by world objects).
    bool addLight(DeferredLight* light);
    bool removeLight(DeferredLight* light);
    DeferredLight* findActiveLight(const std::wstring& name) const;
    bool addLightTemplate(DeferredLight* light, const bool& replace);
    bool removeLightTemplate(DeferredLight* light);
    DeferredLight* findLightTemplate(const std::wstring& name) const;
    const std::vector<DeferredLight*>& getActiveLights() const { return m_lights; }
    const std::vector<DeferredLight*>& getLightTemplates() const { return m_templates; }
    void releaseLights();

    static DeferredLight* createPointLight(const std::wstring& name, const D3DXCOLOR& colour,
                                           const D3DXVECTOR3& position, const float& radius, const float& intensity);
    static DeferredLight* createDirectionalLight(const std::wstring& name, const D3DXCOLOR& colour,
                                                 const D3DXVECTOR3& direction, const float& intensity);
    static DeferredLight* createSpotLight(const std::wstring& name, const D3DXCOLOR& colour,
                                          const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                                          const float& radius, const float& theta, const float& intensity);

    // Light passes.
    void renderLight(DeferredLight* light);
    void renderDirectionalLight(DeferredLight* light);
    void renderPointLight(DeferredLight* light);
    void renderSpotLight(DeferredLight* light);
    void renderEmissiveLight();
    void beginLightAccumulation();
    void endLightAccumulation();
    bool isAccumulating() const { return m_stateBlock != nullptr; }
    // The lightIntensity a light pass hands over.
    float passIntensity(float intensity) const;

    // Shadow maps, drawn or fetched from the light's copy inside its light pass.
    void createShadowMapDir(DeferredLight* light, Effect* effect);
    void createShadowMapPoint(DeferredLight* light, Effect* effect);
    void createShadowMapSpot(DeferredLight* light, Effect* effect);
    bool prepareDirShadowMaps(DeferredLight* light);
    bool prepareCubeShadowMap(DeferredLight* light);
    bool prepareSpotShadowMap(DeferredLight* light);
    int32_t getDirShadowSize() const { return m_dirSize; }
    int32_t getCubeShadowSize() const { return m_cubeSize; }
    int32_t getSpotShadowSize() const { return m_spotSize; }
    const std::vector<IDirect3DTexture9*>& getDirShadowTextures() const { return m_dirTextures; }
    uint32_t getShadowRenderCount() const { return m_shadowRenders; }

    // Writes the G-buffer, light, forward and output textures into a folder
    // (made when missing); the number of images written.
    uint32_t saveAll(const std::wstring& folder);

    sigslot::signal1<const bool&> sigActiveChanged;

    // Set by the console only, so that no render-pass file alone switches deferred drawing on.
    static bool s_globalDeferred;

private:
    enum EffectSlot { Clear = 0, Point, Directional, Emissive, Spot, Compose, EffectCount };

    IDirect3DDevice9* device() const;
    // Releases every device object there is, flag or not.
    void releaseAll();
    // The full-screen quad once per effect pass; beforePasses sets what the
    // draw needs between Begin and the first pass.
    void drawQuad(ID3DXEffect* fx, const std::function<void()>& beforePasses = {});
    // Render target 0 := target and a scene begun; the previous target (a reference) back.
    IDirect3DSurface9* beginTarget(IDirect3DSurface9* target);
    // Ends the scene and puts the saved target back.
    void endTarget(IDirect3DSurface9* saved);
    // Sets the technique by light kind and shadow; false when the light is skipped.
    bool beginLightPass(DeferredLight* light, uint32_t kind, const char* technique);
    void drawLightVolume(DeferredLight* light, ID3DXEffect* fx, const D3DXVECTOR3& eye);
    void setCommonLightParams(ID3DXEffect* fx, DeferredLight* light, float intensity);
    void setRenderPass(RenderPass*& held, RenderPass* found);

    RenderManager* m_manager;
    D3DInterface* m_d3d;
    bool m_created = false;
    std::array<PostEffectVertex, 4> m_quad{};
    IDirect3DVertexBuffer9* m_quadBuffer = nullptr;
    D3DXVECTOR2 m_halfPixel{0, 0};
    IDirect3DTexture9* m_colourTexture = nullptr;
    IDirect3DTexture9* m_normalTexture = nullptr;
    IDirect3DTexture9* m_depthTexture = nullptr;
    IDirect3DTexture9* m_miscTexture = nullptr;
    IDirect3DSurface9* m_colourSurface = nullptr;
    IDirect3DSurface9* m_normalSurface = nullptr;
    IDirect3DSurface9* m_depthSurface = nullptr;
    IDirect3DSurface9* m_miscSurface = nullptr;
    ID3DXRenderToSurface* m_spotRts = nullptr;
    IDirect3DTexture9* m_spotTexture = nullptr;
    IDirect3DSurface9* m_spotSurface = nullptr;
    std::vector<IDirect3DTexture9*> m_dirTextures;
    std::vector<IDirect3DSurface9*> m_dirSurfaces;
    TextureCube* m_cubeTexture = nullptr; // counted
    D3DVIEWPORT9 m_spotViewport{};
    IDirect3DTexture9* m_lightTexture = nullptr;
    IDirect3DSurface9* m_lightSurface = nullptr;
    IDirect3DTexture9* m_forwardTexture = nullptr; // borrowed
    IDirect3DTexture9* m_outputTexture = nullptr;
    IDirect3DSurface9* m_outputSurface = nullptr;
    SceneGraph* m_sceneGraph = nullptr;
    Effect* m_effects[EffectCount] = {};
    bool m_fourTargets = false;
    int32_t m_hdrMode = 0;
    bool m_blurLights = false;
    bool m_onlyWithSoftShadows = true;
    bool m_active = false;
    bool m_emissive = true;
    PostEffectRenderer m_lightPostEffects;
    RenderPass* m_gbufferPass = nullptr;
    RenderPass* m_spotShadowPass = nullptr;
    RenderPassCubeMap* m_pointShadowPass = nullptr;
    RenderPassPSSMShadowMap* m_dirShadowPass = nullptr;
    Camera* m_frameCamera = nullptr;
    IDirect3DStateBlock9* m_stateBlock = nullptr;
    MeshResource* m_sphere = nullptr; // counted
    uint32_t m_prepared = 0;
    int32_t m_spotSize = -1;
    int32_t m_cubeSize = -1;
    int32_t m_dirSize = -1;
    uint32_t m_shadowRenders = 0;
    std::vector<DeferredLight*> m_lights;
    std::vector<DeferredLight*> m_templates;
};

} // namespace Ostrel
