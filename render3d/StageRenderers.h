#pragma once
// The deferred stage: its switch, its signals and the process-wide value the
// console sets. Until its drawing exists it reports itself as not built, and
// the console says so. The HDR stage lives in hdr/HDRRenderer.h.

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

} // namespace Ostrel

#include "render3d/hdr/HDRRenderer.h"
