#pragma once
// The forward stage: two lists of passes, one for forward and one for
// deferred mode. Only the list of the current mode holds activations.

#include "core/Sigslot.h"

#include <cstdint>
#include <string>
#include <vector>

class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ostrel {

class Camera;
class D3DInterface;
class RenderManager;
class RenderPass;
class SceneGraph;
class XMLNode;

class ForwardRenderer : public sigslot::has_slots {
public:
    explicit ForwardRenderer(RenderManager* manager);
    ~ForwardRenderer() override;
    ForwardRenderer(const ForwardRenderer&) = delete;
    ForwardRenderer& operator=(const ForwardRenderer&) = delete;

    // FORWARD_RENDERING: CLEAR_COLOR (hex), USE_ALPHA, ENABLE.
    void configure(XMLNode& node);

    // list 0 forward mode, 1 deferred mode, -1 the current mode's.
    void addPass(const std::wstring& name, const int32_t& list);
    void addPass(RenderPass* pass, const int32_t& list);
    void removePass(RenderPass* pass, const int32_t& list);
    // Empties a list; passes of the current mode's list are deactivated.
    void clearPasses(const int32_t& list);
    const std::vector<RenderPass*>& getPasses(const int32_t& list) const;

    void setDeferredActive(const bool& active);
    bool isDeferredActive() const { return m_deferredActive; }
    void setSceneGraph(SceneGraph* graph);
    // A change of the forward bit (1) rebuilds the target in the other format.
    void setHDRMode(const int32_t& mode);
    int32_t getHDRMode() const { return m_hdrMode; }
    // Off releases the target; on builds it again when a device exists.
    void setEnabled(const bool& enabled);
    bool isEnabled() const { return m_enabled; }
    uint32_t getClearColor() const { return m_clearColor; }
    bool getUseAlpha() const { return m_useAlpha; }
    uint32_t getFrameCounter() const { return m_frameCounter; }

    // False, outputs untouched, without a target.
    bool getTarget(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const;
    // Clears the target and draws the due passes of the current mode's list into it.
    void render(Camera* camera);
    void createTarget();
    void onBeforeReset() { releaseTarget(); }
    void onRenderSizeChanged(RenderManager& manager);

    sigslot::signal1<ForwardRenderer&> sigPreRender;
    sigslot::signal1<ForwardRenderer&> sigPostRender;

private:
    void releaseTarget();
    bool deviceReady() const;
    int32_t currentList() const { return m_deferredActive ? 1 : 0; }
    int32_t resolve(const int32_t& list) const { return list < 0 ? currentList() : (list > 0 ? 1 : 0); }

    RenderManager* m_manager;
    std::vector<RenderPass*> m_passes[2];
    bool m_deferredActive = false;
    bool m_enabled = true;
    bool m_useAlpha = true;
    uint32_t m_clearColor = 0xFF808080;
    int32_t m_hdrMode = 0;
    uint32_t m_frameCounter = 0;
    SceneGraph* m_sceneGraph = nullptr;
    D3DInterface* m_d3d = nullptr;
    IDirect3DTexture9* m_targetTexture = nullptr;
    IDirect3DSurface9* m_targetSurface = nullptr;
    bool m_targetCreated = false;
};

} // namespace Ostrel
