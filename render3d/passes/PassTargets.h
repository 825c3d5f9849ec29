#pragma once
// What the passes with targets of their own share: the target edge by
// quality and display size, the power-of-two step, the render-to-surface
// object with its colour texture, and a bracket that draws into it.
// Targets live in the default pool: their owners release them before every
// device reset and make them again after it.

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/Texture.h"
#include "render3d/passes/RenderPass.h"
#include "platform/d3dx9/D3DXSprite.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Ostrel {

// The smallest power of two not below v (1 for 0).
uint32_t nextPowerOfTwo(uint32_t v);
// The edge of a target that follows the display: the larger display side
// divided by 4, 2 or 1 for quality 1, 2, 3; 1024 for other values; 0 for 0.
// Not yet raised to a power of two.
int32_t displayEdgeForQuality(const int32_t& quality);
// "HIGH" 3, "MEDIUM" 2, "NONE" 0, any other word 1.
int32_t passQualityFromWord(const std::wstring& word);

// A render-to-surface object and, where the pass owns one, a colour texture
// with its level-0 surface, all released together.
struct PassTarget {
    PassTarget() = default;
    ~PassTarget() { release(); }
    PassTarget(const PassTarget&) = delete;
    PassTarget& operator=(const PassTarget&) = delete;

    // A render-target texture (full mip chain, mips made by the driver) and its level 0.
    bool createTexture(uint32_t width, uint32_t height, D3DFORMAT format);
    // The object that draws into a surface of that size and format, with a D24X8 depth buffer.
    bool createRenderToSurface(uint32_t width, uint32_t height, D3DFORMAT format);
    // The device's viewport with the given size.
    void copyViewport(uint32_t width, uint32_t height);
    void releaseRenderToSurface();
    void release();

    ID3DXRenderToSurface* rts = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    D3DVIEWPORT9 viewport{0, 0, 0, 0, 0.0f, 1.0f};
};

// A pass with targets of its own: they exist while the pass is active (the
// kinds say when else), are released before every device reset and made
// again after it. Inner passes it owns are active exactly while it is.
class TargetPass : public RenderPass {
public:
    TargetPass(XMLNode& node, RenderManager* manager);
    TargetPass(const std::wstring& name, const int32_t& technique, const int32_t& quality, RenderManager* manager);
    ~TargetPass() override;

    void setSceneGraph(SceneGraph* graph) override;
    void setResourcesCreated(const bool& created) override;
    void rebuildTargets() override {
        releaseTargets();
        createTargets();
    }
    virtual void createTargets() = 0;
    virtual void releaseTargets();
    // A new quality makes the targets again at their new size.
    void setQuality(const int32_t& quality);
    bool isCreated() const { return m_created; }

protected:
    // An inner pass of this one's own (one reference, dropped with this pass).
    RenderPass* addInnerPass(RenderPass* pass);
    // Makes the targets for the pass quality; where that fails, releases what
    // was made and tries one quality lower, down to 0, which needs no target.
    // Other quality values are tried once. Without a device nothing happens.
    void createByQuality(const std::function<bool(int32_t quality)>& make);

    bool m_created = false;
    PassTarget m_target;
    std::vector<RenderPass*> m_innerPasses;

private:
    void onBeforeReset() { releaseTargets(); }
    void onAfterReset() { createTargets(); }
    void connectDevice();
};

// Opens a performance event and closes it on every way out.
class PassEvent {
public:
    PassEvent(D3DCOLOR colour, const wchar_t* name) { D3DPERF_BeginEvent(colour, name); }
    ~PassEvent() { D3DPERF_EndEvent(); }
    PassEvent(const PassEvent&) = delete;
    PassEvent& operator=(const PassEvent&) = delete;
};

// A plane in world space as the device's clip planes take it: in the clip
// space of that view-projection matrix.
D3DXPLANE clipSpacePlane(const D3DXPLANE& worldPlane, const D3DXMATRIX& viewProjection);

} // namespace Ostrel
