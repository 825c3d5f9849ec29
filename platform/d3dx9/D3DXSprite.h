#pragma once
// D3DX sprites and render-to-surface over the device: a sprite object that
// queues textured quads between Begin and End and draws them with the
// fixed-function pipeline, and an object that opens a scene on a surface
// with its own viewport (and optionally its own depth-stencil buffer).

#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"

#include <vector>

constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 0x1;
constexpr DWORD D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 0x2;
constexpr DWORD D3DXSPRITE_OBJECTSPACE = 0x4;
constexpr DWORD D3DXSPRITE_BILLBOARD = 0x8;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x10;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x20;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_FRONTTOBACK = 0x40;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_BACKTOFRONT = 0x80;
constexpr DWORD D3DXSPRITE_DO_NOT_ADDREF_TEXTURE = 0x100;

class ID3DXSprite : public IUnknown {
public:
    HRESULT GetDevice(IDirect3DDevice9** device);
    HRESULT GetTransform(D3DXMATRIX* transform);
    // Applies to the sprites drawn after it.
    HRESULT SetTransform(const D3DXMATRIX* transform);

    HRESULT Begin(DWORD flags);
    // The source rectangle (null: the whole texture) is placed with its point
    // `centre` (null: its top-left corner) at `position`, then moved by the
    // transform. Without D3DXSPRITE_OBJECTSPACE positions are render-target pixels.
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* centre,
                 const D3DXVECTOR3* position, D3DCOLOR colour);
    // Draws what is queued; the batch stays open.
    HRESULT Flush();
    // Draws what is queued and restores the device state saved by Begin.
    HRESULT End();

    // The state block lives in the default pool: released before a reset,
    // made again by the next Begin.
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    bool isBegun() const { return m_begun; }
    size_t queuedCount() const { return m_queue.size(); }

private:
    friend HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
    explicit ID3DXSprite(IDirect3DDevice9* device);
    ~ID3DXSprite() override;

    struct Vertex {
        float x, y, z, w;
        D3DCOLOR colour;
        float u, v;
    };
    struct Entry {
        IDirect3DTexture9* texture;
        Vertex corners[4]; // top-left, top-right, bottom-left, bottom-right
        float depth;
        uint32_t order;
    };

    void setRenderStates();
    void releaseQueue();

    IDirect3DDevice9* m_device;
    IDirect3DStateBlock9* m_stateBlock = nullptr;
    D3DXMATRIX m_transform;
    DWORD m_flags = 0;
    bool m_begun = false;
    std::vector<Entry> m_queue;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

// ---------------------------------------------------------------------------
// Render to surface

struct D3DXRTS_DESC {
    UINT Width = 0;
    UINT Height = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    BOOL DepthStencil = FALSE;
    D3DFORMAT DepthStencilFormat = D3DFMT_UNKNOWN;
};

class ID3DXRenderToSurface : public IUnknown {
public:
    HRESULT GetDevice(IDirect3DDevice9** device);
    HRESULT GetDesc(D3DXRTS_DESC* desc);

    // Makes the surface render target 0 (with the object's depth-stencil
    // buffer, or none) and sets the viewport (null: the whole surface). The
    // device's targets and viewport are put back by EndScene.
    HRESULT BeginScene(IDirect3DSurface9* surface, const D3DVIEWPORT9* viewport);
    // A filter other than D3DX_FILTER_NONE rebuilds the lower levels of the
    // surface's texture.
    HRESULT EndScene(DWORD mipFilter);

    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

private:
    friend HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height,
                                             D3DFORMAT format, BOOL depthStencil,
                                             D3DFORMAT depthStencilFormat, ID3DXRenderToSurface** out);
    ID3DXRenderToSurface(IDirect3DDevice9* device, const D3DXRTS_DESC& desc);
    ~ID3DXRenderToSurface() override;
    void restore();

    IDirect3DDevice9* m_device;
    D3DXRTS_DESC m_desc;
    IDirect3DSurface9* m_depthSurface = nullptr;
    bool m_inScene = false;
    bool m_beganDeviceScene = false;
    IDirect3DSurface9* m_target = nullptr;
    IDirect3DSurface9* m_savedTarget = nullptr;
    IDirect3DSurface9* m_savedDepth = nullptr;
    D3DVIEWPORT9 m_savedViewport;
    RECT m_savedScissor{};
};

HRESULT D3DXCreateRenderToSurface(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                  BOOL depthStencil, D3DFORMAT depthStencilFormat,
                                  ID3DXRenderToSurface** out);
