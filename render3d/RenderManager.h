#pragma once
// The root of the 3D render pipeline: it owns the named render passes and
// post effects of its render-pass files, the four stage renderers, the lists
// of what is active, the string mappings of post-effect parameters, the
// shadow and water qualities and an optional depth-stencil surface of its
// own, and answers the "RP_" console commands.

#include "core/ConsoleCommand.h"
#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"
#include "render3d/ForwardRenderer.h"
#include "render3d/RenderTypes.h"
#include "render3d/StageRenderers.h"
#include "render3d/posteffects/PostEffect.h"
#include "render3d/posteffects/PostEffectRenderer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ostrel {

class Camera;
class D3DInterface;
class RenderPass;
class SceneGraph;
class XMLNode;

// One (post effect, parameter) pair under a mapping string.
struct PostEffectParamMapping {
    PostEffect* effect = nullptr; // owned by the manager's post-effect list
    std::wstring paramName;
};

// Lower priority first.
bool comparePostEffectPriority(PostEffect* a, PostEffect* b);

class RenderManager : public ConsoleCommandReceiver {
public:
    // -1 for a dimension that follows the back buffer.
    RenderManager(const int32_t& width, const int32_t& height);
    ~RenderManager() override;

    // Reads a render-pass node; every load adds to what is there.
    void load(XMLNode& root);
    static RenderPass* createRenderPass(XMLNode& node, RenderManager* manager);
    static PostEffect* createPostEffect(XMLNode& node, PostEffectRenderer* renderer,
                                        DeferredRenderer* deferred);
    RenderPass* findRenderPass(const std::wstring& name) const;
    PostEffect* findPostEffect(const std::wstring& name) const;

    void activatePostEffect(PostEffect* effect);
    void deactivatePostEffect(PostEffect* effect);
    void setSkipPostEffects(const uint32_t& level);
    uint32_t getSkipPostEffects() const { return m_skipPostEffects; }
    void advancePostEffects(const double& dt);
    bool setMappedFloat(const std::wstring& mapping, const float& value);
    bool setMappedVector(const std::wstring& mapping, const D3DXVECTOR4& value);
    bool setMappedMatrix(const std::wstring& mapping, const D3DXMATRIX& value);
    bool getMappedFloat(const std::wstring& mapping, float* out);
    bool getMappedVector(const std::wstring& mapping, D3DXVECTOR4* out);
    std::vector<PostEffectParamInfo> getMappedParamList();

    // Draws one frame into the render target set on the device: the stages
    // that are on, each handing its image to the next, then the last image
    // stretched onto that target and the overlay passes on top. target is
    // the texture whose level 0 the caller has set as that target, or null.
    void render(Camera* camera, IDirect3DTexture9* target);
    IDirect3DTexture9* getCurrentTexture() const { return m_currentTexture; }
    IDirect3DSurface9* getCurrentSurface() const { return m_currentSurface; }

    void addOverlayPass(RenderPass* pass);
    void setShadowQuality(const MyQuality& level);
    void setWaterQuality(const MyQuality& level);
    MyQuality getShadowQuality() const { return m_shadowQuality; }
    MyQuality getWaterQuality() const { return m_waterQuality; }
    void setHDRMode(const int32_t& mode);
    void setSceneGraph(SceneGraph* graph);
    SceneGraph* getSceneGraph() const { return m_sceneGraph; }
    void getRenderSize(int32_t& width, int32_t& height) const;
    // The "ZBUFFER" pass (a RenderPassZBuffer), made and activated on first request.
    RenderPass* getZBufferPass();
    // Cameras that focus on the depth under a screen point measure it with
    // this manager's z-buffer pass (the engine's manager does this).
    void installFocalDepthProbe();
    // Every pass with targets of its own releases and makes them again.
    void rebuildPassTargets();
    void setDepthStencil(const bool& create, const uint32_t& format);

    DeferredRenderer* getDeferredRenderer() { return &m_deferredRenderer; }
    ForwardRenderer& getForwardRenderer() { return m_forwardRenderer; }
    HDRRenderer& getHDRRenderer() { return m_hdrRenderer; }
    PostEffectRenderer& getPostEffectRenderer() { return m_postEffectRenderer; }
    const std::vector<RenderPass*>& getRenderPasses() const { return m_renderPasses; }
    const std::vector<RenderPass*>& getOverlayPasses() const { return m_overlayPasses; }
    const std::vector<PostEffect*>& getPostEffects() const { return m_postEffects; }
    std::vector<PostEffect*>& getActivePostEffects() { return m_postEffectRenderer.getActiveEffects(); }
    bool getStretchToOrg() const { return m_stretchToOrg; }
    bool getCreateDepthStencil() const { return m_createDepthStencil; }
    uint32_t getDepthStencilFormat() const { return m_depthStencilFormat; }
    IDirect3DSurface9* getDepthStencil() const { return m_depthStencil; }
    uint32_t getFrameCounter() const { return m_frameCounter; }

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
    void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates) override;
    void handleHDRCommand(ConsoleCommand& command, TypedConsoleCommand& line);

    void onHDRModeChanged(const int32_t& mode);
    void onDeferredActiveChanged(const bool& active);
    void onBackBufferResized(const uint32_t& width, const uint32_t& height);
    void onBeforeReset();
    void onAfterReset();

    sigslot::signal1<const uint32_t&> sigSkipPostEffectsChanged;
    sigslot::signal1<const MyQuality&> sigShadowQualityChanged;
    sigslot::signal1<const MyQuality&> sigWaterQualityChanged;
    sigslot::signal1<RenderManager&> sigRenderSizeChanged;

private:
    void loadStringMappings(XMLNode& node);
    void applyInitialValues(const std::wstring& mapping, XMLNode& node);
    // Takes a pass out of every list the manager keeps and releases it.
    void dropRenderPass(RenderPass* pass);
    void sortActivePostEffects();
    void registerCommands();

    int32_t m_width;
    int32_t m_height;
    std::vector<RenderPass*> m_renderPasses;
    std::vector<RenderPass*> m_overlayPasses;
    RenderPass* m_zBufferPass = nullptr;
    bool m_ownsFocalProbe = false;
    std::vector<PostEffect*> m_postEffects;
    std::unordered_map<std::wstring, std::vector<PostEffectParamMapping>> m_stringMappings;
    SceneGraph* m_sceneGraph = nullptr;
    uint32_t m_frameCounter = 0;
    D3DInterface* m_d3d = nullptr;
    uint32_t m_skipPostEffects = 0;
    MyQuality m_shadowQuality = kQualityUnset;
    MyQuality m_waterQuality = kQualityUnset;
    bool m_stretchToOrg = true;
    ForwardRenderer m_forwardRenderer;
    DeferredRenderer m_deferredRenderer;
    HDRRenderer m_hdrRenderer;
    PostEffectRenderer m_postEffectRenderer;
    IDirect3DTexture9* m_currentTexture = nullptr;
    IDirect3DSurface9* m_currentSurface = nullptr;
    bool m_createDepthStencil = false;
    uint32_t m_depthStencilFormat = 75;
    IDirect3DSurface9* m_depthStencil = nullptr;
};

} // namespace Ostrel
