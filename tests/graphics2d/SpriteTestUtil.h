#pragma once
// Helpers of the sprite and render-target tests: textures filled from a
// function, the back buffer cleared and read back, colour comparison.

#include "TextureTestUtil.h"

#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"

#include <cstdlib>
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

struct Image {
    std::vector<D3DCOLOR> px;
    UINT width = 0;
    UINT height = 0;
    D3DCOLOR at(int x, int y) const {
        if (x < 0 || y < 0 || UINT(x) >= width || UINT(y) >= height)
            return 0xDEADBEEF;
        return px[size_t(y) * width + size_t(x)] | 0xFF000000;
    }
};

inline Image read(IDirect3DSurface9* surface) {
    Image img;
    EXPECT_TRUE(device()->readPixels(surface, img.px, img.width, img.height));
    return img;
}

inline Image readBackBuffer() {
    IDirect3DSurface9* bb = nullptr;
    device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    Image img = read(bb);
    bb->Release();
    return img;
}

inline void clear(D3DCOLOR c) {
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.f, 0);
}

// The colour channels (not alpha) within the tolerance.
inline bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 2) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

inline std::string hex(D3DCOLOR c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", unsigned(c));
    return buf;
}

#define EXPECT_PIXEL(img, x, y, want)                                                                        \
    EXPECT_TRUE(spritetest::near((img).at((x), (y)), (want)))                                                \
        << "pixel (" << (x) << ", " << (y) << ") is " << spritetest::hex((img).at((x), (y))) << ", want "    \
        << spritetest::hex(want)

} // namespace spritetest
