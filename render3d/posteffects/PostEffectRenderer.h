#pragma once
// The post-effect stage: two chain targets used in turn (the current image
// and the one being drawn), the caller's original image that the effects
// copy their results onto, a full-screen quad, the active list in priority
// order and the table of extra-pass targets the effects share.

#include "core/Sigslot.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;
class IDirect3DVertexBuffer9;

namespace Ostrel {

class Camera;
class D3DInterface;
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

// A pre-transformed vertex with two texture coordinates (XYZRHW | TEX2).
struct PostEffectVertex {
    float x, y, z, rhw;
    float tu1, tv1, tu2, tv2;
};
static_assert(sizeof(PostEffectVertex) == 32);

class PostEffectRenderer : public sigslot::has_slots {
public:
    explicit PostEffectRenderer(RenderManager* manager);
    ~PostEffectRenderer() override;
    PostEffectRenderer(const PostEffectRenderer&) = delete;
    PostEffectRenderer& operator=(const PostEffectRenderer&) = delete;

    // POSTEFFECT_RENDERING: ENABLE.
    void configure(XMLNode& node);
    // Off releases the targets; on builds them again when a device exists.
    void setEnabled(const bool& enabled);
    bool isEnabled() const { return m_enabled; }
    void setDeferredMode(const bool& deferred);
    bool getDeferredMode() const { return m_deferredMode; }
    // Bit 4 chooses 16-bit float chain targets.
    void setHDRFlags(const int32_t& flags);
    int32_t getHDRFlags() const { return m_hdrFlags; }

    void createResources();
    void releaseResources();
    bool isCreated() const { return m_created; }
    void onRenderSizeChanged(RenderManager& manager);

    // Targets for the entries with users in the current mode, at the render size.
    void createExtraTargets();
    void releaseExtraTargets();
    // Releases an entry's texture and surface.
    static void releaseExtraTarget(ExtraPassTarget& target);

    // The frame: the caller's image becomes the chain's source and original.
    void setLastResult(IDirect3DTexture9* texture, IDirect3DSurface9* surface);
    void renderExtraPasses(Camera* camera);
    void renderEffects(Camera* camera);
    // False without targets or without an original image.
    bool getOriginal(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const;

    std::vector<PostEffect*>& getActiveEffects() { return m_active; }
    std::map<std::wstring, ExtraPassTarget>& getExtraTargets() { return m_extraTargets; }
    ExtraPassTarget* getCurrentExtraTarget() const { return m_currentExtra; }
    void setCurrentExtraTarget(ExtraPassTarget* target) { m_currentExtra = target; }
    RenderManager* getManager() const { return m_manager; }

    // What the effects draw with.
    IDirect3DTexture9* getSourceTexture() const { return m_textureA; }
    IDirect3DSurface9* getSourceSurface() const { return m_surfaceA; }
    IDirect3DTexture9* getDestinationTexture() const { return m_textureB; }
    IDirect3DSurface9* getDestinationSurface() const { return m_surfaceB; }
    IDirect3DTexture9* getOriginalTexture() const { return m_originalTexture; }
    IDirect3DSurface9* getOriginalSurface() const { return m_originalSurface; }
    // The image just drawn becomes the next effect's source.
    void swapTargets();
    std::array<PostEffectVertex, 4>& getQuad() { return m_quad; }
    IDirect3DVertexBuffer9* getVertexBuffer() const { return m_vertexBuffer; }
    // Writes the quad into the vertex buffer; false when it cannot be locked.
    bool uploadQuad();
    float& uExtent() { return m_uExtent; }
    float& vExtent() { return m_vExtent; }

private:
    void buildQuad(int32_t width, int32_t height);
    IDirect3DDevice9* device() const;

    D3DInterface* m_d3d;
    RenderManager* m_manager;
    bool m_created = false;
    std::array<PostEffectVertex, 4> m_quad{};
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
    float m_uExtent = 1.f;
    float m_vExtent = 1.f;
    IDirect3DTexture9* m_originalTexture = nullptr; // not owned
    IDirect3DSurface9* m_originalSurface = nullptr; // not owned
    IDirect3DTexture9* m_textureA = nullptr;
    IDirect3DTexture9* m_textureB = nullptr;
    IDirect3DSurface9* m_surfaceA = nullptr;
    IDirect3DSurface9* m_surfaceB = nullptr;
    std::vector<PostEffect*> m_active; // not owned
    std::map<std::wstring, ExtraPassTarget> m_extraTargets;
    ExtraPassTarget* m_currentExtra = nullptr;
    bool m_enabled = true;
    bool m_deferredMode = false;
    int32_t m_hdrFlags = 0;
};

} // namespace Ostrel
