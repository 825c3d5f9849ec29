#pragma once
// The high-dynamic-range stage: its settings from HDR_RENDERING, the chain of
// targets the tone mapping works in, and the hooks after each stage. When
// the stage its mode selects has drawn, the chain measures the image's
// luminance down to one texel, lets the adapted luminance follow it, builds
// bloom and star glare from what is brighter than a threshold and tone-maps
// the image into its scene target.

#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"
#include "render3d/hdr/GlareLibrary.h"
#include "render3d/hdr/HDRSampling.h"

#include <cstdint>
#include <string>

class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;
class ID3DXEffect;

namespace Ostrel {

class D3DInterface;
class DeferredRenderer;
class Effect;
class ForwardRenderer;
class PostEffectRenderer;
class RenderManager;
class XMLNode;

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

    // HDR_RENDERING, in the order of its keys.
    void configure(XMLNode& node);
    // Bits: 1 after the forward stage, 2 after the deferred stage, 4 after the post effects.
    bool setHDRMode(const int32_t& mode);
    int32_t getHDRMode() const { return m_mode; }
    void resetAdaptationTime() { m_adaptation.reset(); }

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

    // The chain on the source slot's image, into the scene target; false
    // when it could not run, and the image was copied there unchanged.
    bool makeHDR();
    // The HDR textures as image files into the folder (the working folder when empty).
    void saveAll(const std::wstring& folder);

    void setMiddleGray(const float& value) { m_middleGray = value; }
    void setToneMapping(const int32_t& op) { m_toneMapping = op; }
    void setBlueShift(const bool& on) { m_blueShift = on; }
    void setBloomStarScale(const float& bloom, const float& star) {
        m_bloomScale = bloom;
        m_starScale = star;
    }
    // 0 to 11 also takes that row of the glare library; other values are only stored.
    void setGlareType(int32_t type);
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
    const GlareType& getGlareDefinition() const { return m_glare; }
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
    float getPendingAdaptationTime() const { return m_adaptation.pending(); }
    // Frames of this length in place of the engine clock's game time (tools
    // that draw frames at a fixed rate); a negative value goes back to the clock.
    void setFixedFrameTime(float seconds) { m_fixedFrameTime = seconds; }

    // The star's colour per pass row and sample for a chromatic aberration.
    static void starPassColours(float aberration, D3DXVECTOR4 out[kStarMaxPasses][kStarSamples]);
    // The eight taps of one pass of a star line.
    static void starPassTaps(float stepU, float stepV, float attenuation, float scale, int32_t pass,
                             const D3DXVECTOR4* rowColours, D3DXVECTOR2 offsets[16], D3DXVECTOR4 weights[8]);
    // The first pass's attenuation exponent per tap for a star source of that size.
    static float starScale0(float width, float height);

    sigslot::signal1<const int32_t&> sigHDRModeChanged;

    // Set by the console only, as the deferred switch.
    static int32_t s_globalHDRMode;

private:
    void passThrough(bool answered, IDirect3DTexture9* texture, IDirect3DSurface9* surface);
    void applyHDR(IDirect3DTexture9* texture, IDirect3DSurface9* surface);
    // Releases whatever exists, flag or not, so a failed creation leaves nothing behind.
    void releaseAll();
    IDirect3DDevice9* device() const;

    // Steps of the chain, each true when it ran.
    bool scaleHDRScene();
    bool measureLuminance();
    bool calculateNewLuminance();
    bool brightPass();
    bool starSource();
    bool bloomSource();
    bool star();
    bool bloom();
    bool finalizeHDR();
    // One screen-filling quad into render target 0.
    void DrawFullScreenQuad(TexCoordRect rect);
    // Begin, one quad per pass, End; false when Begin failed.
    bool drawPasses(const TexCoordRect& rect);
    // Into the target, reading the texture on stage 0, inside the scissor rectangle only.
    bool drawInside(IDirect3DSurface9* target, IDirect3DTexture9* texture, const RECT& scissor,
                    const TexCoordRect& coords);

    RenderManager* m_manager;
    D3DInterface* m_d3d;
    ID3DXEffect* m_fx = nullptr; // of the effect, while a frame's chain runs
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
    GlareType m_glare;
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
    AdaptationClock m_adaptation;
    float m_fixedFrameTime = -1.f;
    IDirect3DTexture9* m_resultTexture = nullptr; // borrowed
    IDirect3DSurface9* m_resultSurface = nullptr;
};

} // namespace Ostrel
