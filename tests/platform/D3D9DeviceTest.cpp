/*
 * Exercises a Direct3D 9 interface drawn through OpenGL, judging it by pixels read back and by the
 * result codes that calls return. The fixture opens a small window and a device for a test, and
 * its helpers draw pretransformed quads and fetch the back buffer as a row-major array of
 * 0xAARRGGBB values. Most tests follow one path: set render states, clear, draw or copy, then
 * compare chosen pixels on both sides of an edge. The device must end with no references left, so
 * a test has to release the surfaces, textures and state blocks it obtained before teardown. The
 * last test needs neither window nor device and queries the Direct3D object directly.
 */
#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/GLState.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Field order and sizes must match kRhwFvf, because the draw call reads raw bytes with
// sizeof(RhwVertex) as the stride: 16 bytes of position and rhw, then 4 bytes of colour, 20 in
// all.
struct RhwVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The layout kTexFvf describes: the fixed vertex format order puts texture coordinates after the
// diffuse colour, so u and v must stay last. The stride is 28 bytes.
struct TexVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

LRESULT testProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

// A texture made straight from GL, standing for the texture classes.
class TestTexture : public IDirect3DBaseTexture9 {
public:
    // The pixels are tightly packed, first row at v = 0, and the vector must hold at least w * h
    // entries, since GL reads that many from the raw pointer. The device's context has to be
    // current before the first GL call.
    TestTexture(IDirect3DDevice9* device, int w, int h, const std::vector<D3DCOLOR>& pixels)
        : IDirect3DBaseTexture9(device, D3DRTYPE_TEXTURE, D3DPOOL_MANAGED) {
        device->makeCurrent();
        glGenTextures(1, &m_name);
        // Binding goes through the device's own GL state object rather than a bare glBindTexture,
        // on the unit set aside as scratch, so the device's view of its bindings stays in step
        // with GL.
        device->gl().bindTexture(d3d9::kScratchTextureUnit, GL_TEXTURE_2D, m_name);
        // Only level 0 is uploaded. With GL's default maximum level, a mipmapping filter would
        // find the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // BGRA with the reversed packed type reads each D3DCOLOR as a 32-bit 0xAARRGGBB value, so
        // no channel swap is needed beforehand.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
    }
    ~TestTexture() override {
        device()->makeCurrent();
        // The name is dropped from the device's state before GL deletes it. GL may hand the same
        // number to a later texture, and a stale record would then make that one look already
        // bound.
        device()->gl().forgetTexture(m_name);
        glDeleteTextures(1, &m_name);
    }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    uint32_t glTarget() const override { return GL_TEXTURE_2D; }
    // The constructor has already uploaded the texels, so there is nothing left to bring up to
    // date before a draw.
    uint32_t prepareForDraw() override { return m_name; }

private:
    GLuint m_name = 0;
};

// googletest builds a new fixture object for each test, so render states set in one test don't
// carry over to the next: each starts on a freshly created device.
class D3D9DeviceTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves SetUp at once and skips the test body, but googletest still runs
    // TearDown. That is why the handles start as nullptr and TearDown checks the device and the
    // Direct3D object before releasing them.
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        WNDCLASSEXW wc;
        wc.lpfnWndProc = testProc;
        wc.lpszClassName = L"D3DTEST";
        RegisterClassExW(&wc);
        hwnd = CreateWindowExW(0, L"D3DTEST", L"d3d", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        // The stencil test relies on this format having stencil bits next to the depth bits.
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.hDeviceWindow = hwnd;
        // Presents don't wait for the vertical blank, which keeps the tests quick.
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &dev),
                  D3D_OK);
        ASSERT_NE(dev, nullptr);
    }
    void TearDown() override {
        if (dev) {
            // This doubles as a leak check: a count above zero means something still holds the
            // device. The order matters too, with the device going first, then the Direct3D
            // object, then the window it was created on.
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) {
            d3d->Release();
        }
        DestroyWindow(hwnd);
        win32::resetMessageQueue();
    }

    // Sets w and h to the real size and returns the pixels row by row, so pixel (x, y) is at y * w
    // + x. The checks are EXPECT and not ASSERT because ASSERT can only be used in functions that
    // return void.
    std::vector<D3DCOLOR> backBuffer(UINT& w, UINT& h) {
        IDirect3DSurface9* bb = nullptr;
        EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
        std::vector<D3DCOLOR> px;
        EXPECT_TRUE(dev->readPixels(bb, px, w, h));
        // GetBackBuffer hands out a reference. Keeping it would make the device's final count in
        // TearDown non-zero.
        bb->Release();
        return px;
    }

    // Draws top-left, top-right, bottom-left, bottom-right as a strip of two triangles, the first
    // one clockwise on screen. The depth of 0.5 passes against a buffer cleared to 1, and under
    // the default less-or-equal test a second quad at the same depth passes as well. A failed
    // ASSERT leaves only this helper, not the calling test.
    void quad(float x0, float y0, float x1, float y1, D3DCOLOR c) {
        const RhwVertex v[4] = {
            {x0, y0, 0.5f, 1.f, c}, {x1, y0, 0.5f, 1.f, c}, {x0, y1, 0.5f, 1.f, c}, {x1, y1, 0.5f, 1.f, c}};
        ASSERT_EQ(dev->SetFVF(kRhwFvf), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    }

    // The pixels a quad covers, as a mask of the back buffer.
    void expectCovered(float x0, float y0, float x1, float y1, int px0, int py0, int px1, int py1) {
        // The expected bounds px0 to py1 are inclusive, while the quad's right and bottom edges
        // are not: a quad from 10 to 20 is expected to fill columns 10 to 19.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        quad(x0, y0, x1, y1, 0xFFFF0000);
        UINT w = 0, h = 0;
        const auto px = backBuffer(w, h);
        // Mismatches are counted, so a misplaced edge gives one failure with the quad's corners
        // instead of up to 64 * 48 = 3072 separate ones.
        int wrong = 0;
        for (int y = 0; y < int(h); ++y) {
            for (int x = 0; x < int(w); ++x) {
                const bool inside = x >= px0 && x <= px1 && y >= py0 && y <= py1;
                const D3DCOLOR want = inside ? 0xFFFF0000 : 0xFF000000;
                if (px[size_t(y) * w + size_t(x)] != want) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "quad " << x0 << "," << y0 << " - " << x1 << "," << y1;
    }

    // Several tests write this size out in their coordinates, such as a full quad to 64 by 48 or
    // the last pixel at row 47, column 63. A change here has to be carried into them.
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
};

// Checks the whole route an application would take to save a frame, and that the back buffer still
// holds the picture after Present.
TEST_F(D3D9DeviceTest, ClearedAndPresentedFrameReadsBack) {
    ASSERT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    ASSERT_EQ(
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF336699, 1.f, 0),
        D3D_OK);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // The Direct3D way: back buffer -> system-memory surface -> LockRect.
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    IDirect3DSurface9* sys = nullptr;
    // GetRenderTargetData copies without scaling or conversion, so the surface has the back
    // buffer's size and format and lies in system memory.
    ASSERT_EQ(
        dev->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr),
        D3D_OK);
    ASSERT_EQ(dev->GetRenderTargetData(bb, sys), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        // Rows are stepped by Pitch in bytes, not by the width, because a locked surface may have
        // padding at the end of each row.
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
        for (int x = 0; x < kWidth; ++x) {
            // The comparison counts as 0 or 1. It covers the top byte too, so the X8 format must
            // read back with 0xFF there.
            wrong += row[x] != 0xFF336699u;
        }
    }
    EXPECT_EQ(wrong, 0);
    sys->UnlockRect();
    sys->Release();
    bb->Release();
}

// The window only receives finished frames: its own framebuffer is colour
// only, while the device's depth and stencil buffer is its own (see
// StencilMasksDrawing).
TEST_F(D3D9DeviceTest, TheWindowsOwnFramebufferHoldsColourOnly) {
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.f, 0), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    // The queries below look at whatever framebuffer is bound for drawing, so they only speak
    // about the window if Present has left framebuffer 0 bound.
    ASSERT_EQ(bound, 0);
    auto type = [](GLenum attachment) {
        GLint t = -1;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &t);
        return t;
    };
    // The window's framebuffer is queried by buffer names such as GL_BACK_LEFT and GL_DEPTH, not
    // by attachment points. GL_NONE as the type means the buffer doesn't exist.
    EXPECT_EQ(type(GL_BACK_LEFT), GL_FRAMEBUFFER_DEFAULT);
    EXPECT_EQ(type(GL_DEPTH), GL_NONE);
    EXPECT_EQ(type(GL_STENCIL), GL_NONE);
    // A query GL rejects would leave t at -1 and set an error, so this confirms that the answers
    // above are real.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Both kinds of rectangle leave out their right and bottom edges. The clear rectangle {4, 2, 8, 5}
// covers columns 4 to 7 and rows 2 to 4, so (7, 4) is green and (7, 5) stays black. The scissor
// {20, 20, 30, 25} likewise ends at column 29 and row 24.
TEST_F(D3D9DeviceTest, ClearHonoursRectsAndScissor) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    const D3DRECT r{4, 2, 8, 5};
    dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0);
    RECT sc{20, 20, 30, 25};
    dev->SetScissorRect(&sc);
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    // No rectangles are passed, so the clear would fill the whole target if the scissor didn't
    // limit it.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
    UINT w, h;
    const auto px = backBuffer(w, h);
    EXPECT_EQ(px[2 * w + 4], 0xFF00FF00u);
    EXPECT_EQ(px[4 * w + 7], 0xFF00FF00u);
    EXPECT_EQ(px[5 * w + 7], 0xFF000000u);
    EXPECT_EQ(px[1 * w + 4], 0xFF000000u);
    EXPECT_EQ(px[20 * w + 20], 0xFF0000FFu);
    EXPECT_EQ(px[24 * w + 29], 0xFF0000FFu);
    EXPECT_EQ(px[25 * w + 29], 0xFF000000u);
}

// The back-buffer clip cuts draws and clears into the back buffer (inside
// the scissor rectangle too), keeps the rest through a present, and leaves
// other render targets whole.
TEST_F(D3D9DeviceTest, TheBackBufferClipLimitsDrawsAndClearsToTheBackBuffer) {
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // A black frame is drawn and presented before the clip is set, so that pixels outside the clip
    // have a known colour to keep.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Covers columns 10 to 19 and rows 10 to 15.
    const RECT clip{10, 10, 20, 16};
    dev->setBackBufferClip(&clip);
    RECT got{};
    EXPECT_TRUE(dev->getBackBufferClip(&got));
    EXPECT_EQ(got.right, 20);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
    // The red quad fills rows 0 to 12, of which the clip leaves rows 10 to 12. The green one below
    // starts at row 14, so row 13 keeps the blue of the clear.
    quad(0.f, 0.f, 64.f, 13.f, 0xFFFF0000);
    // Meets the clip in columns 10 to 14, so the green quad shows only there, in rows 14 and 15.
    RECT scissor{0, 0, 15, 48};
    dev->SetScissorRect(&scissor);
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    quad(0.f, 14.f, 64.f, 48.f, 0xFF00FF00);
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);

    // A render target of its own is drawn whole.
    IDirect3DSurface9* rt = nullptr;
    // An 8 by 8 target lies wholly outside the clip, which starts at (10, 10). If the clip were
    // applied to it, the clear would reach none of its pixels.
    ASSERT_EQ(dev->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* bb = nullptr;
    // The back buffer's reference is kept so that it can be made the target again after the
    // detour.
    dev->GetRenderTarget(0, &bb);
    dev->SetRenderTarget(0, rt);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF00, 1.f, 0);
    std::vector<D3DCOLOR> own;
    UINT ow = 0, oh = 0;
    ASSERT_TRUE(dev->readPixels(rt, own, ow, oh));
    EXPECT_EQ(own[0], 0xFFFFFF00u);
    EXPECT_EQ(own[size_t(7 * ow + 7)], 0xFFFFFF00u);
    dev->SetRenderTarget(0, bb);
    bb->Release();
    rt->Release();

    // Presenting while the clip is still set checks that the pixels around it survive the present,
    // not just the draws.
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev->setBackBufferClip(nullptr);
    EXPECT_FALSE(dev->getBackBufferClip(&got));
    UINT w, h;
    const auto px = backBuffer(w, h);
    const struct {
        int x, y;
        D3DCOLOR want;
    } cases[] = {
        {5, 5, 0xFF000000},   // outside: the frame before stays
        {30, 12, 0xFF000000}, // the red quad outside the clip
        {10, 10, 0xFFFF0000}, // red inside the clip
        {19, 12, 0xFFFF0000},
        {20, 12, 0xFF000000},
        {12, 13, 0xFF0000FF}, // cleared inside, between the quads
        {14, 15, 0xFF00FF00}, // green inside clip and scissor
        {15, 15, 0xFF0000FF}, // inside the clip, outside the scissor
        {12, 16, 0xFF000000}, // below the clip
    };
    for (const auto& c : cases)
        EXPECT_EQ(px[size_t(c.y) * w + size_t(c.x)], c.want) << c.x << "," << c.y;

    // Without the clip the whole back buffer is drawn again.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
    const auto all = backBuffer(w, h);
    EXPECT_EQ(all[0], 0xFF0000FFu);
    EXPECT_EQ(all[size_t(47) * w + 63], 0xFF0000FFu);
}

// OpenGL samples pixels at half-integer centres, so the same coordinates need a shift to cover the
// same pixels. The cases pin down its size and direction.
TEST_F(D3D9DeviceTest, PretransformedQuadCoversTheDirect3DPixels) {
    // Direct3D 9 covers the pixels whose integer centres lie inside, top-left rule.
    expectCovered(10.f, 10.f, 20.f, 15.f, 10, 10, 19, 14);
    // The first integer not below 9.5 is 10 and the last one below 19.5 is 19, so this quad covers
    // the same pixels as the one before. Moving it to 10.5 gives 11 to 20.
    expectCovered(9.5f, 9.5f, 19.5f, 14.5f, 10, 10, 19, 14);
    expectCovered(10.5f, 10.5f, 20.5f, 15.5f, 11, 11, 20, 15);
    // Pixel 0 lies exactly on the left and top edges and counts as covered, so a full-size quad
    // leaves no gap at any border.
    expectCovered(0.f, 0.f, 64.f, 48.f, 0, 0, 63, 47);
}

TEST_F(D3D9DeviceTest, VertexColoursInterpolateAndBlend) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    quad(0.f, 0.f, 32.f, 48.f, 0x80FF0000);
    UINT w, h;
    const auto px = backBuffer(w, h);
    // Alpha 0x80 is 128 / 255, about 0.502. Red becomes 255 * 0.502 = 128 and the blue below keeps
    // 255 * 0.498 = 127, with a tolerance of 2 for rounding. The quad ends at column 31, so column
    // 40 must be untouched.
    const D3DCOLOR c = px[10 * w + 10];
    EXPECT_NEAR(int((c >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int(c & 0xFF), 127, 2);
    EXPECT_EQ(px[10 * w + 40], 0xFF0000FFu);
}

// The Direct3D constants name the winding that is removed, not the one that is kept: D3DCULL_CCW
// drops counter-clockwise triangles, so the clockwise one is drawn, and D3DCULL_CW removes it.
TEST_F(D3D9DeviceTest, CullModesFollowDirect3DWinding) {
    dev->SetFVF(kRhwFvf);
    // Clockwise on screen (y down): Direct3D's front face.
    const RhwVertex cw[3] = {{0.f, 0.f, 0.f, 1.f, 0xFFFFFFFF},
                             {40.f, 0.f, 0.f, 1.f, 0xFFFFFFFF},
                             {0.f, 40.f, 0.f, 1.f, 0xFFFFFFFF}};
    struct Case {
        DWORD cull;
        bool drawn;
    } cases[] = {{D3DCULL_NONE, true}, {D3DCULL_CCW, true}, {D3DCULL_CW, false}};
    for (const Case& c : cases) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(RhwVertex));
        UINT w, h;
        const auto px = backBuffer(w, h);
        // Pixel (5, 5) is well inside the triangle, whose long edge runs where x + y = 40.
        EXPECT_EQ(px[5 * w + 5] == 0xFFFFFFFFu, c.drawn) << "cull mode " << c.cull;
    }
}

TEST_F(D3D9DeviceTest, StencilMasksDrawing) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Write 1 into the stencil where the first quad lies, without colour.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // All bits of the reference are set, but the write mask lets only bit 0 through, so the buffer
    // receives 1 where the quad lies and stays 0 elsewhere.
    dev->SetRenderState(D3DRS_STENCILREF, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_STENCILWRITEMASK, 1);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    // This stops only colour. The quad still writes depth 0.5, and the second quad at the same
    // depth passes because the default depth test accepts equal values.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    quad(0.f, 0.f, 16.f, 16.f, 0xFFFFFFFF);
    // Draw everywhere where it is 1.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // The mask applies to both the reference and the stored value, so the comparison is 1 against
    // 1. With a full mask the all-ones reference would not equal the stored 1.
    dev->SetRenderState(D3DRS_STENCILMASK, 1);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    quad(0.f, 0.f, 64.f, 48.f, 0xFF00FF00);
    UINT w, h;
    const auto px = backBuffer(w, h);
    EXPECT_EQ(px[5 * w + 5], 0xFF00FF00u);
    EXPECT_EQ(px[20 * w + 20], 0xFF000000u);
}

// By default stage 0 multiplies texture and diffuse colour: a full channel times 0x80 gives 0x80
// and an empty one stays 0. Each of the four texels fills a 16 by 16 block of the quad, and the
// pixels checked sit well inside their blocks.
TEST_F(D3D9DeviceTest, TexturedQuadModulatesTheDiffuseColour) {
    const std::vector<D3DCOLOR> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    auto* tex = new TestTexture(dev, 2, 2, texels);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetFVF(kTexFvf);
    const D3DCOLOR c = 0xFF808080;
    // The classic half-texel offset maps texel centres to pixel centres.
    const TexVertex v[4] = {{-0.5f, -0.5f, 0.f, 1.f, c, 0.f, 0.f},
                            {31.5f, -0.5f, 0.f, 1.f, c, 1.f, 0.f},
                            {-0.5f, 31.5f, 0.f, 1.f, c, 0.f, 1.f},
                            {31.5f, 31.5f, 0.f, 1.f, c, 1.f, 1.f}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex)), D3D_OK);
    UINT w, h;
    const auto px = backBuffer(w, h);
    EXPECT_EQ(px[4 * w + 4], 0xFF800000u);   // top-left texel: red
    EXPECT_EQ(px[4 * w + 27], 0xFF008000u);  // top-right: green
    EXPECT_EQ(px[27 * w + 4], 0xFF000080u);  // bottom-left: blue
    EXPECT_EQ(px[27 * w + 27], 0xFF808080u); // bottom-right: white
    // The texture is unbound before it is released, so the device doesn't keep pointing at it, and
    // its destructor still needs a living device.
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(D3D9DeviceTest, StateBlocksCaptureAndApply) {
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILMASK, 4);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    IDirect3DStateBlock9* pixel = nullptr;
    IDirect3DStateBlock9* all = nullptr;
    // Both blocks capture the values set above. The states are then changed, so each Apply has
    // something visible to restore.
    ASSERT_EQ(dev->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
    ASSERT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    dev->SetRenderState(D3DRS_STENCILMASK, 8);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Only the pixel block is applied here. The stencil states come back while the cull mode keeps
    // its new value, and the full block has to restore that one.
    pixel->Apply();
    DWORD v = 0;
    dev->GetRenderState(D3DRS_STENCILMASK, &v);
    EXPECT_EQ(v, 4u);
    dev->GetRenderState(D3DRS_STENCILENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_NONE)); // the cull mode is a vertex state
    all->Apply();
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_CW));

    // Recording: only what is set in between, and not applied meanwhile.
    ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
    dev->SetRenderState(D3DRS_ALPHAREF, 77);
    IDirect3DStateBlock9* recorded = nullptr;
    ASSERT_EQ(dev->EndStateBlock(&recorded), D3D_OK);
    // Alpha reference is still at its default of 0, because a set call between Begin and End goes
    // into the block and not to the device.
    dev->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(v, 0u);
    // Changed after the recording and not part of it, so it must still be 9 once the recorded
    // block has been applied.
    dev->SetRenderState(D3DRS_STENCILMASK, 9);
    recorded->Apply();
    dev->GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(v, 77u);
    dev->GetRenderState(D3DRS_STENCILMASK, &v);
    EXPECT_EQ(v, 9u);
    recorded->Release();
    pixel->Release();
    all->Release();
}

TEST_F(D3D9DeviceTest, ResetNeedsDefaultPoolReleasedAndResizes) {
    IDirect3DSurface9* rt = nullptr;
    // Render targets live in the default pool, which Direct3D requires to be empty before a reset.
    ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr),
              D3D_OK);
    D3DPRESENT_PARAMETERS pp = dev->presentParameters();
    pp.BackBufferWidth = 40;
    pp.BackBufferHeight = 30;
    // The refused reset leaves the device in the not-reset state, and it stays there until a later
    // Reset succeeds. Releasing the target is all that has to change for the same parameters to be
    // accepted.
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    rt->Release();
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF112233, 1.f, 0);
    UINT w, h;
    const auto px = backBuffer(w, h);
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 30u);
    // The last pixel, column 39 of row 29, shows that the clear reached the far corner of the
    // resized buffer. The viewport must follow the new size without being set again.
    EXPECT_EQ(px.back(), 0xFF112233u);
    D3DVIEWPORT9 vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 40u);
}

// Walks through the states in order: lost, where both Present and Reset fail, then not reset once
// the hold is released, and working again only after a successful Reset.
TEST_F(D3D9DeviceTest, LostDeviceAnswersAsDirect3D) {
    dev->testLoseDevice(true);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = dev->presentParameters();
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);
    dev->testReleaseLostHold();
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
}

TEST_F(D3D9DeviceTest, RenderTargetSwitchAndStretchRect) {
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* bb = nullptr;
    dev->GetRenderTarget(0, &bb);
    dev->SetRenderTarget(0, rt);
    D3DVIEWPORT9 vp;
    dev->GetViewport(&vp);
    // Setting a render target also sets the viewport to that target's full size.
    EXPECT_EQ(vp.Width, 8u);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.f, 0);
    // Fills columns 0 to 3 with opaque yellow and leaves columns 4 to 7 at transparent black.
    quad(0.f, 0.f, 4.f, 8.f, 0xFFFFFF00);
    dev->SetRenderTarget(0, bb);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    RECT dst{0, 0, 16, 16};
    // The 8 by 8 source is doubled to 16 by 16, so destination column 2 comes from source column 1
    // and column 12 from column 6. Point filtering keeps the border between the halves sharp.
    ASSERT_EQ(dev->StretchRect(rt, nullptr, bb, &dst, D3DTEXF_POINT), D3D_OK);
    UINT w, h;
    const auto px = backBuffer(w, h);
    EXPECT_EQ(px[3 * w + 2], 0xFFFFFF00u);
    EXPECT_EQ(px[3 * w + 12], 0xFF000000u); // the transparent half, X8 reads opaque
    bb->Release();
    rt->Release();
}

// IEEE half to float, for reading back 16-bit float targets.
float halfBits(uint16_t h) {
    const uint32_t sign = uint32_t(h >> 15) << 31;
    const int exponent = (h >> 10) & 0x1F;
    const uint32_t mantissa = h & 0x3FF;
    // With exponent 0 the value is mantissa * 2^-24. Otherwise the hidden bit 0x400 is added and
    // the scale is 2^(exponent - 25): 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 =
    // 1. This holds for exponents 0 to 30, the finite values.
    float v = exponent == 0 ? std::ldexp(float(mantissa), -24) : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return sign ? -v : v;
}

TEST_F(D3D9DeviceTest, StretchRectRefusesWhatDirect3DRefuses) {
    IDirect3DTexture9* rtTex = nullptr;
    IDirect3DTexture9* plain = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rtTex, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, nullptr), D3D_OK);
    IDirect3DSurface9 *rt = nullptr, *rtAgain = nullptr, *plainLevel = nullptr, *bb = nullptr, *depth = nullptr,
                      *sys = nullptr;
    rtTex->GetSurfaceLevel(0, &rt);
    // A second request for the same level, so the refusal can be checked against the level itself
    // and not just against the variable it came from. It counts as a reference of its own and is
    // released separately.
    rtTex->GetSurfaceLevel(0, &rtAgain);
    plain->GetSurfaceLevel(0, &plainLevel);
    dev->GetRenderTarget(0, &bb);
    dev->GetDepthStencilSurface(&depth);
    dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr);
    // One column too wide for the 8 by 8 source.
    const RECT outside{0, 0, 9, 8};
    // Left equals right, so the width is zero although the height is 2.
    const RECT empty{4, 4, 4, 6};
    const RECT inside{0, 0, 4, 4};
    struct Case {
        const char* what;
        IDirect3DSurface9* source;
        const RECT* sourceRect;
        IDirect3DSurface9* destination;
        HRESULT expected;
    };
    // The cases share their surfaces and run in order. The two accepted ones come first and only
    // change pixels, so they don't affect whether a later copy is refused.
    const Case cases[] = {
        {"texture level onto the back buffer", rt, nullptr, bb, D3D_OK},
        {"part of the back buffer onto a texture level", bb, &inside, rt, D3D_OK},
        {"a surface onto itself", rt, nullptr, rt, D3DERR_INVALIDCALL},
        {"a level onto another handle of itself", rt, nullptr, rtAgain, D3DERR_INVALIDCALL},
        {"onto a texture that is no target", rt, nullptr, plainLevel, D3DERR_INVALIDCALL},
        {"a rectangle past the edge", rt, &outside, bb, D3DERR_INVALIDCALL},
        {"an empty rectangle", rt, &empty, bb, D3DERR_INVALIDCALL},
        {"colour onto depth", rt, nullptr, depth, D3DERR_INVALIDCALL},
        {"depth onto colour", depth, nullptr, bb, D3DERR_INVALIDCALL},
        {"from system memory", sys, nullptr, bb, D3DERR_INVALIDCALL},
        {"no source", nullptr, nullptr, bb, D3DERR_INVALIDCALL},
        {"no destination", rt, nullptr, nullptr, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dev->StretchRect(c.source, c.sourceRect, c.destination, nullptr, D3DTEXF_NONE), c.expected)
            << c.what;
    }
    // A copy into a texture that nothing has drawn to yet.
    IDirect3DTexture9* fresh = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &fresh, nullptr),
              D3D_OK);
    IDirect3DSurface9* freshLevel = nullptr;
    fresh->GetSurfaceLevel(0, &freshLevel);
    // The alpha of 0x80 shows that the copy carries all four channels over as they are, with no
    // blending and no forced opacity.
    ASSERT_EQ(dev->ColorFill(rt, nullptr, 0x80112233), D3D_OK);
    ASSERT_EQ(dev->StretchRect(rt, nullptr, freshLevel, nullptr, D3DTEXF_NONE), D3D_OK);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    ASSERT_TRUE(dev->readPixels(freshLevel, px, w, h));
    EXPECT_EQ(px[9], 0x80112233u);
    freshLevel->Release();
    fresh->Release();
    // Surfaces and textures both derive from IUnknown, so one loop can release them all. An object
    // left out here would show up as a device reference in TearDown.
    for (IUnknown* u : std::initializer_list<IUnknown*>{rt, rtAgain, plainLevel, bb, depth, sys, rtTex, plain}) {
        u->Release();
    }
}

// Fills two halves with different colours and reads the floats back through a system-memory copy.
// Each 8-bit channel should arrive as its value divided by 255.
TEST_F(D3D9DeviceTest, FloatTargetsFillAndReadBack) {
    struct Case {
        D3DFORMAT format;
        UINT bytes;
    };
    for (const Case c : {Case{D3DFMT_A16B16G16R16F, 8}, Case{D3DFMT_G16R16F, 4}, Case{D3DFMT_R32F, 4}}) {
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(dev->CreateTexture(4, 3, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &tex, nullptr),
                  D3D_OK)
            << c.format;
        IDirect3DSurface9* level = nullptr;
        tex->GetSurfaceLevel(0, &level);
        const RECT right{2, 0, 4, 3};
        ASSERT_EQ(dev->ColorFill(level, nullptr, 0xFF336699), D3D_OK);
        // Overwrites columns 2 and 3 only. Its alpha is 0, unlike the first fill, so the alpha
        // channel can be told apart as well.
        ASSERT_EQ(dev->ColorFill(level, &right, 0x00FF0000), D3D_OK);
        IDirect3DSurface9* sys = nullptr;
        ASSERT_EQ(dev->CreateOffscreenPlainSurface(4, 3, c.format, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
        ASSERT_EQ(dev->GetRenderTargetData(level, sys), D3D_OK);
        // The pitch is in bytes, so adding it once to the start gives row 1 of the three.
        const uint8_t* row = sys->systemMemory().data() + sys->pitch(); // the middle row
        // Reads component i of pixel x in that row. D3DFMT_R32F has a single 32-bit float and
        // ignores i; the other formats store 16-bit halves, 2 bytes apart. The bytes are copied
        // out with memcpy because the buffer is typed as plain bytes.
        auto channel = [&](UINT x, UINT i) {
            const uint8_t* px = row + x * c.bytes;
            if (c.format == D3DFMT_R32F) {
                float f;
                std::memcpy(&f, px, 4);
                return f;
            }
            uint16_t h;
            std::memcpy(&h, px + 2 * i, 2);
            return halfBits(h);
        };
        // Red comes first in the float formats; the left half keeps 0x33, the right is pure red.
        EXPECT_NEAR(channel(1, 0), 0x33 / 255.f, 1e-3) << c.format;
        EXPECT_NEAR(channel(2, 0), 1.f, 1e-3) << c.format;
        if (c.format != D3DFMT_R32F) {
            EXPECT_NEAR(channel(1, 1), 0x66 / 255.f, 1e-3) << c.format;
            EXPECT_NEAR(channel(3, 1), 0.f, 1e-3) << c.format;
        }
        // Only this format stores alpha, as component 3 after red, green and blue.
        if (c.format == D3DFMT_A16B16G16R16F) {
            EXPECT_NEAR(channel(0, 3), 1.f, 1e-3);
            EXPECT_NEAR(channel(3, 3), 0.f, 1e-3);
        }
        sys->Release();
        level->Release();
        tex->Release();
    }
}

TEST_F(D3D9DeviceTest, ColorFillRefusesDepthSystemMemoryAndOutsideRects) {
    IDirect3DSurface9 *depth = nullptr, *sys = nullptr, *bb = nullptr;
    dev->GetDepthStencilSurface(&depth);
    dev->GetRenderTarget(0, &bb);
    dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr);
    // Starts one column left of the surface. A fill must be refused for this and not cut down to
    // the part that fits.
    const RECT outside{-1, 0, 4, 4};
    EXPECT_EQ(dev->ColorFill(depth, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->ColorFill(sys, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->ColorFill(bb, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->ColorFill(nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    // A valid fill after the refusals shows that they left the device working.
    EXPECT_EQ(dev->ColorFill(bb, nullptr, 0xFF00FF00), D3D_OK);
    UINT w, h;
    EXPECT_EQ(backBuffer(w, h)[5], 0xFF00FF00u);
    depth->Release();
    sys->Release();
    bb->Release();
}

TEST_F(D3D9DeviceTest, TheDefaultTargetHasDepthEvenWithoutTheAutomaticOne) {
    // The fixture's device has an automatic depth buffer, so it is replaced by one without. The
    // pointer is cleared because TearDown would otherwise release the old device again if creating
    // the new one failed.
    ASSERT_EQ(dev->Release(), 0u);
    dev = nullptr;
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = FALSE;
    pp.hDeviceWindow = hwnd;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
              D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_NE(depth, nullptr);
    D3DSURFACE_DESC d;
    depth->GetDesc(&d);
    EXPECT_EQ(d.Width, UINT(kWidth));
    EXPECT_EQ(d.Height, UINT(kHeight));
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF112233, 1.f, 0),
              D3D_OK);
    // Starts at 1, which differs from D3DZB_FALSE, so a call that wrote nothing would fail the
    // check.
    DWORD z = 1;
    dev->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, DWORD(D3DZB_FALSE)) << "the depth test still starts off";
    depth->Release();
}

TEST_F(D3D9DeviceTest, ATextureIsNotSampledWhileItIsTheTarget) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    tex->GetSurfaceLevel(0, &level);
    // A grey texture under a white quad makes the two outcomes easy to tell apart: 0xFF404040 if
    // it is sampled, 0xFFFFFFFF if it is not.
    ASSERT_EQ(dev->ColorFill(level, nullptr, 0xFF404040), D3D_OK);
    IDirect3DSurface9* bb = nullptr;
    dev->GetRenderTarget(0, &bb);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // With the depth test off, the second draw cannot be rejected by depth left over from the
    // first.
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetTexture(0, tex);
    dev->SetFVF(kTexFvf);
    const TexVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1.f, 0xFFFFFFFF, 0.f, 0.f},
                            {7.5f, -0.5f, 0.5f, 1.f, 0xFFFFFFFF, 1.f, 0.f},
                            {-0.5f, 7.5f, 0.5f, 1.f, 0xFFFFFFFF, 0.f, 1.f},
                            {7.5f, 7.5f, 0.5f, 1.f, 0xFFFFFFFF, 1.f, 1.f}};
    // Drawn into the back buffer the texture modulates the white quad.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex)), D3D_OK);
    UINT w, h;
    EXPECT_EQ(backBuffer(w, h)[3 * w + 3], 0xFF404040u);
    // Drawn into the texture itself it reads as empty: the quad's own colour passes.
    dev->SetRenderTarget(0, level);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex)), D3D_OK);
    dev->SetTexture(0, nullptr);
    dev->SetRenderTarget(0, bb);
    std::vector<D3DCOLOR> px;
    // This call also sets w to the texture's width of 8, so the index below refers to pixel (3, 3)
    // of the texture and not of the back buffer.
    ASSERT_TRUE(dev->readPixels(level, px, w, h));
    EXPECT_EQ(px[3 * w + 3], 0xFFFFFFFFu);
    level->Release();
    bb->Release();
    tex->Release();
}

TEST(D3D9Object, DisplayModesAndChecks) {
    ASSERT_TRUE(win32::initVideo());
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_GT(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
    // A display mode carries no alpha, so the format with an alpha channel must report no modes at
    // all.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
    D3DDISPLAYMODE m;
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &m), D3D_OK);
    EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
    DWORD q = 0;
    EXPECT_EQ(
        d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &q),
        D3D_OK);
    // Without multisampling there is exactly one quality level. Four samples are reported as not
    // available.
    EXPECT_EQ(q, 1u);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                              D3DMULTISAMPLE_4_SAMPLES, &q),
              D3DERR_NOTAVAILABLE);
    D3DCAPS9 caps;
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The fixture creates its device with hardware vertex processing, which this capability has to
    // back up.
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    // A version other than D3D_SDK_VERSION must yield no object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    d3d->Release();
}

} // namespace
