/*
 * Loads one splash picture into a video-memory surface and presents it, and builds the brightness
 * curve that times it. The curve goes from black to white, holds and returns to black, and its
 * packed colour is what draw takes. A picture must be loaded before draw has anything to copy, and
 * both need the device from D3DInterface. The surface belongs to the picture, which gives it up on
 * the next load or when destroyed.
 */
#include "engine/SplashPicture.h"

#include "core/File.h"
#include "core/Logger.h"
#include "engine/D3DInterface.h"
#include "platform/d3dx9/ImageCodec.h"

#include <cstring>

namespace Ostrel {

namespace {

// Values outside 0 to 1 saturate, so they cannot spill into a neighbouring channel when packed;
// the added half rounds to nearest, so 0.5 gives 128.
uint32_t channel(float c) {
    if (c >= 1.0f)
        return 255;
    if (c <= 0.0f)
        return 0;
    return uint32_t(c * 255.0f + 0.5f);
}

} // namespace

// Packs as 0xAARRGGBB, the layout of D3DCOLOR: opaque half grey (0.5, 0.5, 0.5, 1) gives
// 0xFF808080.
uint32_t packSplashColour(float r, float g, float b, float a) {
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void buildSplashCurve(MultiInterpolation<D3DXCOLOR>& curve, unsigned int displayMs, unsigned int fadeInMs,
                      unsigned int fadeOutMs) {
    // A display time shorter than the fades would give the hold a negative
    // length: the fades are shortened to share the display time instead.
    const uint64_t fades = uint64_t(fadeInMs) + fadeOutMs;
    if (fades > displayMs) {
        // The product is taken in 64 bits so long times cannot overflow. With a display of 1000
        // and fades of 800 and 1200, the fade-in becomes 400, the fade-out takes the remaining 600
        // and the hold is 0.
        fadeInMs = unsigned(uint64_t(fadeInMs) * displayMs / fades);
        fadeOutMs = displayMs - fadeInMs;
    }
    const unsigned int hold = displayMs - fadeInMs - fadeOutMs;
    const D3DXCOLOR black(0.0f, 0.0f, 0.0f, 1.0f);
    const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
    curve.m_keys.clear();
    curve.addKey(black, 0.0f, true);
    // Each time from here on is the length since the previous key, not a point on the whole curve.
    curve.addKey(white, float(fadeInMs), true);
    curve.addKey(white, float(hold), true);
    curve.addKey(black, float(fadeOutMs), true);
}

void skipSplashToFadeOut(MultiInterpolation<D3DXCOLOR>& curve) {
    float fraction = 0.0f;
    const int segment = curve.findSegment(fraction, curve.m_time);
    // Still fading in: the fade-out is entered where it is equally bright, so the picture does not
    // flash. A quarter of the way in, it starts three quarters of the way through the fade-out.
    if (segment == 0)
        curve.setTimeAtKey(2, 1.0f - fraction);
    else
        curve.setTimeAtKey(2, 0.0f);
}

SplashPicture::~SplashPicture() {
    release();
}

void SplashPicture::release() {
    if (m_surface) {
        m_surface->Release();
        m_surface = nullptr;
    }
}

bool SplashPicture::load(const std::wstring& name) {
    release();
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    if (!device)
        return false;
    File file(L"Splash");
    std::vector<uint8_t> bytes;
    if (!file.open(name, nullptr) || !file.readBytes(bytes)) {
        logWarning(L"The splash image \"" + name + L"\" cannot be read.");
        return false;
    }
    d3dx::DecodedImage image;
    std::string error;
    if (!d3dx::decodeImage(bytes.data(), bytes.size(), image, error)) {
        logWarning(L"The splash image \"" + name + L"\" cannot be decoded: " +
                   std::wstring(error.begin(), error.end()));
        return false;
    }
    const UINT w = image.header.width;
    const UINT h = image.header.height;
    // UpdateSurface copies only from system memory to the default pool, so the pixels go through a
    // staging surface first.
    IDirect3DSurface9* staging = nullptr;
    if (FAILED(
            device->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(staging->LockRect(&locked, nullptr, 0))) {
        // Rows are copied one by one because the surface's pitch may be wider than the picture's
        // four bytes per pixel.
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                        image.pixels.data() + size_t(y) * w * 4, size_t(w) * 4);
        staging->UnlockRect();
        if (SUCCEEDED(device->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_surface,
                                                          nullptr)) &&
            FAILED(device->UpdateSurface(staging, nullptr, m_surface, nullptr)))
            release();
    }
    // The staging surface goes on success and failure alike; m_surface stays null if any step
    // failed, and that decides the result.
    staging->Release();
    return m_surface != nullptr;
}

void SplashPicture::draw(uint32_t colour) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    if (!device)
        return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        // Until textured sprites exist the picture is copied at full brightness;
        // only a black fade colour leaves the screen black.
        if (m_surface && (colour & 0x00FFFFFFu) != 0) {
            IDirect3DSurface9* backBuffer = nullptr;
            if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
                RECT screen;
                d3d->getScreenRect(&screen);
                device->StretchRect(m_surface, nullptr, backBuffer, &screen, D3DTEXF_LINEAR);
                // GetBackBuffer adds a reference, which has to be given back each frame.
                backBuffer->Release();
            }
        }
        device->EndScene();
    }
    // Present must come after EndScene, as Direct3D 9 refuses it inside a scene.
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

} // namespace Ostrel
