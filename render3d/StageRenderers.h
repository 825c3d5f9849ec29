#pragma once
// The deferred and HDR stages: their switches, their signals and the
// process-wide values the console sets. Until their drawing exists they
// report themselves as not built, and the console says so.

#include "core/Sigslot.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ostrel {

class D3DInterface;
class ForwardRenderer;
class PostEffectRenderer;
class RenderManager;
class SceneGraph;
class XMLNode;

class DeferredRenderer : public sigslot::has_slots {
public:
    explicit DeferredRenderer(RenderManager* manager) : m_manager(manager) {}
    ~DeferredRenderer() override = default;
    DeferredRenderer(const DeferredRenderer&) = delete;
    DeferredRenderer& operator=(const DeferredRenderer&) = delete;

    // False while deferred drawing does not exist: it can never be switched on.
    static bool isBuilt() { return false; }
    void configure(XMLNode&) {}
    void setActive(const bool& active);
    bool isActive() const { return m_active; }
    void setSceneGraph(SceneGraph* graph) { m_sceneGraph = graph; }
    void setHDRMode(const int32_t& mode) { m_hdrMode = mode; }
    RenderManager* getManager() const { return m_manager; }
    // The stage's image; false while there is none.
    bool getOutput(IDirect3DTexture9*&, IDirect3DSurface9*&) const { return false; }

    sigslot::signal1<const bool&> sigActiveChanged;

    // Set by the console only, so that no render-pass file alone switches deferred drawing on.
    static bool s_globalDeferred;

private:
    RenderManager* m_manager;
    SceneGraph* m_sceneGraph = nullptr;
    int32_t m_hdrMode = 0;
    bool m_active = false;
};

class Effect;

// The high-dynamic-range stage: its settings from HDR_RENDERING, the chain of
// targets the tone mapping works in, and the hooks after each stage. Until
// the luminance chain exists, applying HDR copies the stage's image into the
// scene target, so every image passes through unchanged.
class HDRRenderer : public sigslot::has_slots {
public:
    // Slots of the texture table.
    enum Slot : uint32_t {
        Source = 0,
        ScaledScene = 1,
        BrightPass = 2,
        AdaptedLumCur = 3,
        AdaptedLumLast = 4,
        StarSource = 5,
        BloomSource = 6,
        Lum0 = 7, // 1 x 1; level i is 4^i square at 7 + i
        Bloom0 = 11,
        Bloom1 = 12,
        Bloom2 = 13,
        Star0 = 14, // to 25
        SlotCount = 26
    };

    explicit HDRRenderer(RenderManager* manager);
    ~HDRRenderer() override;
    HDRRenderer(const HDRRenderer&) = delete;
    HDRRenderer& operator=(const HDRRenderer&) = delete;

    // Still false: the console keeps saying the stage is not there until the luminance chain draws.
    static bool isBuilt() { return false; }
    // HDR_RENDERING, in the order of its keys.
    void configure(XMLNode& node);
    // Bits: 1 after the forward stage, 2 after the deferred stage, 4 after the post effects.
    bool setHDRMode(const int32_t& mode);
    int32_t getHDRMode() const { return m_mode; }
    void resetAdaptationTime() { m_adaptationTime = 0.f; }

    // Creates (true) or releases (false) the textures; false when creation was refused or failed.
    bool initHDR(const bool& on);
    void releaseTextures();
    HRESULT clearTexture(IDirect3DTexture9* texture);
    void onDeviceReady() { initHDR(m_initFlag); }
    void onRenderSizeChanged(RenderManager& manager);

    // Frame hooks: the stage's image is handed on, through the scene target when HDR applies after it.
    void beforeForward(ForwardRenderer& renderer);
    void afterForward(ForwardRenderer& renderer);
    void afterDeferred(DeferredRenderer& renderer);
    void afterPostEffects(PostEffectRenderer& renderer);
    // The pair to hand on; false unless both are there.
    bool getResult(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const;

    void setMiddleGray(const float& value) { m_middleGray = value; }
    void setToneMapping(const int32_t& op) { m_toneMapping = op; }
    void setBlueShift(const bool& on) { m_blueShift = on; }
    void setBloomStarScale(const float& bloom, const float& star) {
        m_bloomScale = bloom;
        m_starScale = star;
    }
    // The glare definitions come with the star library; the type is kept for them.
    void setGlareType(int32_t type) { m_glareType = type; }
    void setMinMaxLuminance(const float& minimum, const float& maximum) {
        m_minLuminance = minimum;
        m_maxLuminance = maximum;
    }
    void setBrightPassParams(const float& threshold, const float& offset) {
        m_brightThreshold = threshold;
        m_brightOffset = offset;
    }

    float getMiddleGray() const { return m_middleGray; }
    int32_t getToneMapping() const { return m_toneMapping; }
    bool getBlueShift() const { return m_blueShift; }
    float getBloomScale() const { return m_bloomScale; }
    float getStarScale() const { return m_starScale; }
    int32_t getGlareType() const { return m_glareType; }
    float getMinLuminance() const { return m_minLuminance; }
    float getMaxLuminance() const { return m_maxLuminance; }
    float getBrightThreshold() const { return m_brightThreshold; }
    float getBrightOffset() const { return m_brightOffset; }
    bool getInitFlag() const { return m_initFlag; }
    bool areTexturesCreated() const { return m_created; }
    Effect* getEffect() const { return m_effect; }
    uint32_t getCropWidth() const { return m_cropWidth; }
    uint32_t getCropHeight() const { return m_cropHeight; }
    IDirect3DTexture9* getTexture(uint32_t slot) const { return slot < SlotCount ? m_textures[slot] : nullptr; }
    IDirect3DTexture9* getSceneTexture() const { return m_sceneTexture; }

    sigslot::signal1<const int32_t&> sigHDRModeChanged;

    // Set by the console only, as the deferred switch.
    static int32_t s_globalHDRMode;

private:
    void passThrough(bool answered, IDirect3DTexture9* texture, IDirect3DSurface9* surface);
    void applyHDR(IDirect3DTexture9* texture, IDirect3DSurface9* surface);
    // Releases whatever exists, flag or not, so a failed creation leaves nothing behind.
    void releaseAll();
    IDirect3DDevice9* device() const;

    RenderManager* m_manager;
    D3DInterface* m_d3d;
    int32_t m_mode = 0;
    bool m_initFlag = false;
    bool m_created = false;
    Effect* m_effect = nullptr; // counted
    IDirect3DTexture9* m_sceneTexture = nullptr;
    IDirect3DSurface9* m_sceneSurface = nullptr;
    IDirect3DTexture9* m_textures[SlotCount] = {}; // slot 0 borrowed
    IDirect3DSurface9* m_surfaces[SlotCount] = {};
    uint32_t m_cropWidth = 0;
    uint32_t m_cropHeight = 0;
    int32_t m_glareType = 4;
    float m_middleGray = 1.f;
    float m_bloomScale = 1.f;
    float m_starScale = 0.5f;
    bool m_blueShift = false;
    int32_t m_toneMapping = 1;
    float m_minLuminance = 0.f;
    float m_maxLuminance = 3.4028235e38f;
    float m_brightThreshold = 5.f;
    float m_brightOffset = 10.f;
    float m_adaptationTime = 0.f;
    IDirect3DTexture9* m_resultTexture = nullptr; // borrowed
    IDirect3DSurface9* m_resultSurface = nullptr;
};

} // namespace Ostrel
