#pragma once
// An off-screen render target: a render-target texture, its top level and a
// render-to-surface object that opens a scene on it with a fixed viewport.
// It rebuilds itself around device resets and then says so through
// sigCreated, because the contents are gone.

#include "core/Sigslot.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXSprite.h"

namespace Ostrel {

class RenderToTexture : public sigslot::has_slots {
public:
    // A colour format of 0 takes the display mode's; a depth format of 0 means D3DFMT_D24S8.
    // Nothing is created until recreate.
    RenderToTexture(const RECT& rect, const D3DFORMAT& format, const D3DFORMAT& depthFormat,
                    const bool& depth);
    ~RenderToTexture() override;
    RenderToTexture(const RenderToTexture&) = delete;
    RenderToTexture& operator=(const RenderToTexture&) = delete;

    void recreate();
    void create();
    void onBeforeReset();

    // Opens the scene and lets the slots of sigRender draw into the texture.
    void render();
    // For owners that draw themselves; end only after begin returned true.
    bool begin();
    bool end();

    IDirect3DSurface9*& getSurfaceRef() { return m_surface; }
    Texture2D& getTexture() { return m_texture; }
    bool isReady() const { return m_ready; }
    const D3DVIEWPORT9& getViewport() const { return m_viewport; }
    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    ID3DXRenderToSurface* getRenderToSurface() const { return m_renderToSurface; }

    void onTextureLost(BaseTexture* texture);
    void onTextureReset(BaseTexture* texture);

    sigslot::signal1<RenderToTexture*> sigRender;
    sigslot::signal1<RenderToTexture*> sigCreated;

private:
    void releaseObjects();

    ID3DXRenderToSurface* m_renderToSurface = nullptr;
    IDirect3DSurface9* m_surface = nullptr;
    Texture2D m_texture;
    D3DVIEWPORT9 m_viewport;
    uint32_t m_width;
    uint32_t m_height;
    RECT m_rect;
    D3DFORMAT m_format;
    D3DFORMAT m_depthFormat;
    bool m_depth;
    bool m_ready = false;
};

} // namespace Ostrel
