#pragma once
// The post-effect stage as the render manager steers it: the active list in
// priority order and the table of extra-pass targets the effects share.

#include "core/Sigslot.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ostrel {

class PostEffect;
class RenderManager;
class XMLNode;

// One extra-pass target, shared by every effect that names the pass.
struct ExtraPassTarget {
    uint32_t format = 21;
    uint32_t clearColor = 0xFF000000;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    int32_t forwardUsers = 0;
    int32_t deferredUsers = 0;
    int32_t forwardActiveUsers = 0;
    int32_t deferredActiveUsers = 0;
    bool passActivated = false;
};

class PostEffectRenderer : public sigslot::has_slots {
public:
    explicit PostEffectRenderer(RenderManager* manager);
    ~PostEffectRenderer() override;
    PostEffectRenderer(const PostEffectRenderer&) = delete;
    PostEffectRenderer& operator=(const PostEffectRenderer&) = delete;

    // POSTEFFECT_RENDERING: ENABLE.
    void configure(XMLNode& node);
    void setEnabled(const bool& enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setDeferredMode(const bool& deferred) { m_deferredMode = deferred; }
    bool getDeferredMode() const { return m_deferredMode; }
    void setHDRFlags(const int32_t& flags) { m_hdrFlags = flags; }
    int32_t getHDRFlags() const { return m_hdrFlags; }

    // Targets of entries that have none yet; made when a device exists.
    void createExtraTargets();
    // Releases an entry's texture and surface.
    static void releaseExtraTarget(ExtraPassTarget& target);

    std::vector<PostEffect*>& getActiveEffects() { return m_active; }
    std::map<std::wstring, ExtraPassTarget>& getExtraTargets() { return m_extraTargets; }
    ExtraPassTarget* getCurrentExtraTarget() const { return m_currentExtra; }
    void setCurrentExtraTarget(ExtraPassTarget* target) { m_currentExtra = target; }
    RenderManager* getManager() const { return m_manager; }

private:
    RenderManager* m_manager;
    std::vector<PostEffect*> m_active; // not owned
    std::map<std::wstring, ExtraPassTarget> m_extraTargets;
    ExtraPassTarget* m_currentExtra = nullptr;
    bool m_enabled = true;
    bool m_deferredMode = false;
    int32_t m_hdrFlags = 0;
};

} // namespace Ostrel
