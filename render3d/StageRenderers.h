#pragma once
// The deferred and HDR stages as far as the render manager needs them now:
// their switches, their signals and the process-wide values the console
// sets. Until their drawing exists they report themselves as not built, and
// the console says so.

#include "core/Sigslot.h"

#include <cstdint>

class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ostrel {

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

class HDRRenderer : public sigslot::has_slots {
public:
    explicit HDRRenderer(RenderManager* manager) : m_manager(manager) {}
    ~HDRRenderer() override = default;
    HDRRenderer(const HDRRenderer&) = delete;
    HDRRenderer& operator=(const HDRRenderer&) = delete;

    static bool isBuilt() { return false; }
    void configure(XMLNode&) {}
    // Bits: 1 after the forward stage, 2 after the deferred stage, 4 after the post effects.
    void setHDRMode(const int32_t& mode);
    int32_t getHDRMode() const { return m_mode; }
    void resetAdaptationTime() {}

    // Frame hooks. Until the luminance chain exists every stage's image
    // passes through: the result is the stage's output, or the image the
    // hook was handed before when the stage has none.
    void beforeForward(ForwardRenderer& renderer);
    void afterForward(ForwardRenderer& renderer);
    void afterDeferred(DeferredRenderer& renderer);
    void afterPostEffects(PostEffectRenderer& renderer);
    // The pair to hand on; false unless both are there.
    bool getResult(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const;

    sigslot::signal1<const int32_t&> sigHDRModeChanged;

    // Set by the console only, as the deferred switch.
    static int32_t s_globalHDRMode;

private:
    void passThrough(bool answered, IDirect3DTexture9* texture, IDirect3DSurface9* surface);

    RenderManager* m_manager;
    int32_t m_mode = 0;
    IDirect3DTexture9* m_sourceTexture = nullptr; // borrowed
    IDirect3DSurface9* m_sourceSurface = nullptr;
    IDirect3DTexture9* m_resultTexture = nullptr; // borrowed
    IDirect3DSurface9* m_resultSurface = nullptr;
};

} // namespace Ostrel
