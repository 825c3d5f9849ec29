#pragma once
// D3DX lines over the device: thick screen-space segments drawn as quads,
// solid colour with alpha blending, placed like the sprites so that a line
// on a whole coordinate sits across that pixel edge.

#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"

#include <vector>

class ID3DXLine : public IUnknown {
public:
    HRESULT GetDevice(IDirect3DDevice9** device);

    // Width in pixels; a line covers width/2 pixels on each side of its path.
    HRESULT SetWidth(float width);
    float GetWidth() const { return m_width; }
    // Kept for callers that ask; the lines are drawn without antialiasing.
    HRESULT SetAntialias(BOOL antialias);
    BOOL GetAntialias() const { return m_antialias; }

    // Saves the device state and sets the line state; End puts it back.
    HRESULT Begin();
    // A strip through `count` points in render-target pixels. Outside a
    // Begin/End pair it opens and closes one itself. Inside one the strips
    // are queued and reach the device together, in order, at End.
    HRESULT Draw(const D3DXVECTOR2* points, DWORD count, D3DCOLOR colour);
    HRESULT End();

    // The state block lives in the default pool: released before a reset,
    // made again by the next Begin.
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    bool isBegun() const { return m_begun; }

private:
    friend HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
    explicit ID3DXLine(IDirect3DDevice9* device);
    ~ID3DXLine() override;

    void setRenderStates();
    void drawQueued();

    struct Vertex {
        float x, y, z, w;
        D3DCOLOR colour;
    };

    IDirect3DDevice9* m_device;
    IDirect3DStateBlock9* m_stateBlock = nullptr;
    float m_width = 1.f;
    BOOL m_antialias = FALSE;
    bool m_begun = false;
    std::vector<Vertex> m_queued;
};

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
