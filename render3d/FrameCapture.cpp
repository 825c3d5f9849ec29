/*
 * Makes level 0 of the texture the device's render target, lets the manager draw one frame into it
 * and reads the pixels back through the same surface, so the copy shows exactly what was drawn.
 */
#include "render3d/FrameCapture.h"

#include "engine/display/D3DInterface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"

namespace Ostrel {

bool renderFrameInto(RenderManager& manager, Camera* camera, IDirect3DTexture9* target, std::vector<uint32_t>& pixels,
                     uint32_t& width, uint32_t& height) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* dev = d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
    IDirect3DSurface9* surface = nullptr;
    if (!dev || !target || target->GetSurfaceLevel(0, &surface) < 0 || !surface) {
        return false;
    }
    // GetRenderTarget adds a reference, which the Release after restoring balances; if the query
    // fails, there is nothing to put back.
    IDirect3DSurface9* previous = nullptr;
    if (dev->GetRenderTarget(0, &previous) < 0) {
        previous = nullptr;
    }
    dev->SetRenderTarget(0, surface);
    manager.render(camera, target);
    if (previous) {
        dev->SetRenderTarget(0, previous);
        previous->Release();
    }
    UINT w = 0, h = 0;
    const bool read = dev->readPixels(surface, pixels, w, h);
    surface->Release();
    width = w;
    height = h;
    return read;
}

} // namespace Ostrel
