#pragma once
// The deferred stage: its switch, its signals and the process-wide value the
// console sets. Until its drawing exists it reports itself as not built, and
// the console says so. The HDR stage lives in hdr/HDRRenderer.h.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>
#include <vector>

class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ostrel {

class AttachPoint;
class D3DInterface;
class ForwardRenderer;
class PostEffectRenderer;
class RenderManager;
class SceneGraph;
class XMLNode;

// A light of the deferred stage. Templates are kept by name; a light in the
// world is a template's copy that follows an attach point (the attach point
// outlives its light's use: its owner takes the light out first).
class DeferredLight : public NamedObject {
public:
    explicit DeferredLight(const std::wstring& name) : NamedObject(name) {}
    DeferredLight(const DeferredLight& other) : NamedObject(other) {}
    // A new light with one reference for the caller; it follows no attach point.
    DeferredLight* clone() const { return new DeferredLight(*this); }
    void setAttachPoint(AttachPoint* point) { m_attachPoint = point; }
    AttachPoint* getAttachPoint() const { return m_attachPoint; }

private:
    AttachPoint* m_attachPoint = nullptr;
};

class DeferredRenderer : public sigslot::has_slots {
public:
    explicit DeferredRenderer(RenderManager* manager) : m_manager(manager) {}
    ~DeferredRenderer() override;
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

    // Light templates by name (the renderer takes a reference); a later one of
    // a known name is refused.
    bool addLightTemplate(DeferredLight* light);
    DeferredLight* findLightTemplate(const std::wstring& name) const;
    // The lights that burn: a light already there is refused; the renderer
    // holds a reference of each until it is removed.
    bool addLight(DeferredLight* light);
    void removeLight(DeferredLight* light);
    const std::vector<DeferredLight*>& getActiveLights() const { return m_lights; }

    sigslot::signal1<const bool&> sigActiveChanged;

    // Set by the console only, so that no render-pass file alone switches deferred drawing on.
    static bool s_globalDeferred;

private:
    RenderManager* m_manager;
    SceneGraph* m_sceneGraph = nullptr;
    int32_t m_hdrMode = 0;
    bool m_active = false;
    std::vector<DeferredLight*> m_lightTemplates;
    std::vector<DeferredLight*> m_lights;
};

} // namespace Ostrel

#include "render3d/hdr/HDRRenderer.h"
