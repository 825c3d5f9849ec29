#pragma once
// Helpers of the texture tests: image files written at test time into the
// working folder (loaders open relative data paths), description nodes from
// text, and the device interface started once per process on the offscreen driver.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/Texture.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace textest {

// B, G, R, A bytes of w x h pixels.
inline std::vector<uint8_t> picture(uint32_t w, uint32_t h, bool alpha, uint32_t seed = 0) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 29 + y * 7 + seed);
            p[1] = uint8_t(y * 41 + 3 + seed);
            p[2] = uint8_t((x ^ y) * 13 + seed);
            p[3] = alpha ? uint8_t(x * 19 + y * 11) : 0xFF;
        }
    return px;
}

inline std::vector<uint8_t> pngBytes(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint8_t> out;
    std::string err;
    EXPECT_TRUE(d3dx::encodePng(bgra.data(), w, h, size_t(w) * 4, alpha, out, err)) << err;
    return out;
}

inline std::vector<uint8_t> jpegBytes(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < h) {
        JSAMPROW row = const_cast<uint8_t*>(&bgra[size_t(c.next_scanline) * w * 4]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// Written under a temporary name and renamed: test processes run side by side
// and may read a fixture while another process writes it again.
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ::mkdir("texfix", 0755);
    const std::string temp = path + "." + std::to_string(::getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr) << temp;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0) << path;
}

// The fixture images, in the folder "texfix" of the working folder:
// rgba.png 4x2 with alpha, rgb.png 4x2 without, photo.jpg 16x8, sheet.png
// 64x32 with alpha (for parts), broken.png (cut short), noise.png (no image).
inline void writeFixtures() {
    static bool written = false;
    if (written)
        return;
    written = true;
    writeFile("texfix/rgba.png", pngBytes(picture(4, 2, true), 4, 2, true));
    writeFile("texfix/rgb.png", pngBytes(picture(4, 2, false, 5), 4, 2, false));
    writeFile("texfix/photo.jpg", jpegBytes(picture(16, 8, false, 9), 16, 8));
    writeFile("texfix/sheet.png", pngBytes(picture(64, 32, true, 1), 64, 32, true));
    auto broken = pngBytes(picture(16, 16, true), 16, 16, true);
    broken.resize(broken.size() / 2);
    writeFile("texfix/broken.png", broken);
    writeFile("texfix/noise.png", std::vector<uint8_t>(100, 0x5A));
}

inline Ostrel::XMLNode parse(const std::wstring& text) {
    Ostrel::XMLNode node;
    EXPECT_TRUE(node.load(text, 1)) << "bad test data";
    return node;
}

inline void startDevice() {
    using namespace Ostrel;
    static bool started = false;
    if (started)
        return;
    started = true;
    ASSERT_TRUE(win32::initVideo());
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    win32::TestDisplay d;
    d.desktop = {1024, 768, 60, 32};
    d.workAreaWidth = 1024;
    d.workAreaHeight = 768;
    d.modes.push_back({640, 480, 60, 32});
    d.modes.push_back({1024, 768, 60, 32});
    win32::setTestDisplay(d);
    D3DInitParams& params = OstrelEngine::getInstance()->getParams().m_d3d;
    params.m_displayMode.Width = 640;
    params.m_displayMode.Height = 480;
    params.m_displayMode.Format = D3DFMT_X8R8G8B8;
    params.m_displayMode.RefreshRate = 60;
    params.m_presentParams.Windowed = TRUE;
    ASSERT_TRUE(D3DInterface::getInstance()->init(&params));
}

// Draws the rectangle of a texture 1:1 at the top-left of the back buffer with
// point sampling and reads the back buffer back.
inline std::vector<D3DCOLOR> drawAndRead(IDirect3DTexture9* tex, const RECT& src, UINT& stride) {
    IDirect3DDevice9* dev = Ostrel::D3DInterface::getInstance()->getDevice();
    D3DSURFACE_DESC desc;
    tex->GetLevelDesc(0, &desc);
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
        float u, v;
    };
    const float w = float(src.right - src.left), h = float(src.bottom - src.top);
    const float u0 = float(src.left) / desc.Width, v0 = float(src.top) / desc.Height;
    const float u1 = float(src.right) / desc.Width, v1 = float(src.bottom) / desc.Height;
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
    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT bh = 0;
    EXPECT_TRUE(dev->readPixels(bb, px, stride, bh));
    bb->Release();
    return px;
}

} // namespace textest
