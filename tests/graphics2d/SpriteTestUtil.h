#pragma once
// Helpers of the sprite and render-target tests: textures filled from a
// function, the back buffer cleared and read back (support library).

#include "TextureTestUtil.h"

#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"
#include "tests/support/Image.h"

#include <functional>
#include <string>
#include <vector>

namespace spritetest {

using PixelFn = std::function<D3DCOLOR(UINT x, UINT y)>;

inline IDirect3DDevice9* device() {
    return Ostrel::D3DInterface::getInstance()->getDevice();
}

inline void fill(IDirect3DTexture9* t, UINT w, UINT h, const PixelFn& f) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = f(x, y);
    t->UnlockRect(0);
}

// A managed A8R8G8B8 texture (one reference for the caller).
inline IDirect3DTexture9* makeTexture(UINT w, UINT h, const PixelFn& f) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device()->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    if (t)
        fill(t, w, h, f);
    return t;
}

inline void fill(Ostrel::Texture2D& t, UINT w, UINT h, const PixelFn& f) {
    ASSERT_TRUE(t.create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ASSERT_NE(t.getD3DTextureRef(), nullptr);
    fill(t.getD3DTextureRef(), w, h, f);
}

inline PixelFn solid(D3DCOLOR c) {
    return [c](UINT, UINT) { return c; };
}

// Four quadrants of a w x h image: red top left, green top right, blue bottom
// left, white bottom right.
inline PixelFn quadrants(UINT w, UINT h) {
    return [w, h](UINT x, UINT y) -> D3DCOLOR {
        const bool right = x >= w / 2, bottom = y >= h / 2;
        return bottom ? (right ? 0xFFFFFFFF : 0xFF0000FF) : (right ? 0xFF00FF00 : 0xFFFF0000);
    };
}

using testsupport::hex;
using testsupport::Image;
using testsupport::near;

inline Image read(IDirect3DSurface9* surface) {
    return testsupport::readSurface(device(), surface);
}

inline Image readBackBuffer() {
    return testsupport::readBackBuffer(device());
}

inline void clear(D3DCOLOR c) {
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.f, 0);
}

} // namespace spritetest
