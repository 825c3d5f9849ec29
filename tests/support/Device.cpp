/*
 * Builds a window, a Direct3D object and a device in that order, each step needing the one before,
 * and takes them down in reverse. A step that fails records a test failure and leaves the later
 * members null, which is what ok() and the destructor rely on. The drawing helpers work on
 * whatever device they are given: they set the states they depend on, draw one textured quad and
 * can hand the result back as an Image.
 */
#include "tests/support/Device.h"

#include "platform/d3d9/Texture.h"
#include "platform/win32/Window.h"

namespace testsupport {

namespace {

LRESULT passOn(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

// The static initialiser registers the class on the first call only, so many devices in one
// process share a single registration.
const wchar_t* windowClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = passOn;
        wc.lpszClassName = L"OSTREL_TEST_DEVICE";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return L"OSTREL_TEST_DEVICE";
}

} // namespace

HeadlessDevice::HeadlessDevice(UINT width, UINT height, bool depth) {
    if (!win32::initVideo()) {
        ADD_FAILURE() << "no video driver";
        return;
    }
    m_window = CreateWindowExW(0, windowClass(), L"test", WS_POPUP, 0, 0, int(width), int(height), nullptr, nullptr,
                               nullptr, nullptr);
    if (!m_window) {
        ADD_FAILURE() << "no window";
        return;
    }
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.hDeviceWindow = m_window;
    if (depth) {
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    }
    // The null check comes first, so a missing Direct3D object is never called. Resetting m_device
    // keeps ok() false whatever the failed call left there.
    if (!m_d3d || m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, 0, &pp, &m_device) != D3D_OK) {
        ADD_FAILURE() << "no device";
        m_device = nullptr;
    }
}

HeadlessDevice::~HeadlessDevice() {
    if (m_device) {
        // Release returns the references that remain, so anything above zero means a test kept the
        // device or an object that holds it.
        EXPECT_EQ(m_device->Release(), 0u) << "something still holds the device";
    }
    if (m_d3d)
        m_d3d->Release();
    if (m_window)
        DestroyWindow(m_window);
    win32::resetMessageQueue();
}

void drawTexture(IDirect3DDevice9* dev, IDirect3DTexture9* tex, const RECT& src) {
    D3DSURFACE_DESC desc;
    tex->GetLevelDesc(0, &desc);
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
        float u, v;
    };
    const float w = float(src.right - src.left), h = float(src.bottom - src.top);
    const float u0 = float(src.left) / float(desc.Width), v0 = float(src.top) / float(desc.Height);
    const float u1 = float(src.right) / float(desc.Width), v1 = float(src.bottom) / float(desc.Height);
    // Direct3D 9 puts pixel centres on whole coordinates, so the half pixel shift lines texels up
    // with pixels. For src 16 to 32 of a 64 wide texture, u runs from 0.25 to 0.5 over x -0.5 to
    // 15.5, and pixel 0 samples 16.5/64, the middle of texel 16. The corners are in strip order:
    // top left, top right, bottom left, bottom right.
    const V quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u0, v0},
                       {w - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u1, v0},
                       {-0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, u0, v1},
                       {w - 0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, u1, v1}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    dev->SetTexture(0, tex);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    dev->SetTexture(0, nullptr);
}

Image drawTextureAndRead(IDirect3DDevice9* dev, IDirect3DTexture9* tex, const RECT& src) {
    drawTexture(dev, tex, src);
    return readBackBuffer(dev);
}

} // namespace testsupport
