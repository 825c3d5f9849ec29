/*
 * Exercises vertex and index buffers on a 32 by 32 headless device, judging them by return codes,
 * by what a lock shows and by the pixels that draws leave behind. The drawing tests fill a buffer
 * under a lock, unlock it, bind it as stream or indices, draw, and read the back buffer. Buffers
 * are unbound before their last release where the test has bound them.
 */
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Window.h"

#include "tests/support/Device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The members follow the order that XYZRHW with DIFFUSE prescribes, four floats and then the
// colour. Its 20 bytes are also the stream stride.
struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
};

// The corners run round the rectangle from the top left, so the same four vertices serve as a
// triangle fan and as the indexed triangles 0, 1, 2 and 0, 2, 3.
void quad(V* v, float x0, float y0, float x1, float y1, D3DCOLOR c) {
    v[0] = {x0, y0, 0, 1, c};
    v[1] = {x1, y0, 0, 1, c};
    v[2] = {x1, y1, 0, 1, c};
    v[3] = {x0, y1, 0, 1, c};
}

class D3D9Buffer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_headless.ok()); }
    std::vector<D3DCOLOR> pixels() {
        IDirect3DSurface9* bb = nullptr;
        // GetBackBuffer hands out a reference, which is released once the pixels are copied. Rows
        // are 32 pixels wide, so callers find pixel (x, y) at y * 32 + x.
        m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        std::vector<D3DCOLOR> px;
        UINT w = 0, h = 0;
        EXPECT_TRUE(m_dev->readPixels(bb, px, w, h));
        bb->Release();
        EXPECT_EQ(w, 32u);
        return px;
    }

    // Has to be declared before the pointers below: members are initialised in declaration order,
    // and those are taken from it.
    testsupport::HeadlessDevice m_headless{32, 32};
    HWND m_hwnd = m_headless.window();
    IDirect3D9* m_d3d = m_headless.direct3D();
    IDirect3DDevice9* m_dev = m_headless.device();
};

TEST_F(D3D9Buffer, IndexedDrawsSeeEveryLockedWrite) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    ASSERT_EQ(m_dev->CreateVertexBuffer(8 * sizeof(V), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf,
                                        D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(
        m_dev->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr),
        D3D_OK);
    D3DVERTEXBUFFER_DESC vd;
    ASSERT_EQ(vb->GetDesc(&vd), D3D_OK);
    EXPECT_EQ(vd.Size, 8 * sizeof(V));
    EXPECT_EQ(vd.FVF, fvf);
    EXPECT_EQ(ib->indexFormat(), D3DFMT_INDEX16);

    V* v = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
    quad(v, 2, 2, 10, 10, 0xFFFF0000);
    quad(v + 4, 16, 16, 24, 24, 0xFF00FF00);
    // A second lock while locked is refused.
    void* again = reinterpret_cast<void*>(1);
    // The failed call also clears the caller's pointer, which was set to 1 so that an untouched
    // value would show.
    EXPECT_EQ(vb->Lock(0, 0, &again, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(again, nullptr);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);

    uint16_t* idx = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), D3D_OK);
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::memcpy(idx, indices, sizeof(indices));
    ASSERT_EQ(ib->Unlock(), D3D_OK);

    m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_dev->SetFVF(fvf);
    m_dev->SetStreamSource(0, vb, 0, sizeof(V));
    m_dev->SetIndices(ib);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), D3D_OK);
    std::vector<D3DCOLOR> px = pixels();
    // The first pixel lies in the red square from 2 to 10, the second in the green one from 16 to
    // 24, and (12, 12) lies in the gap between them, so it shows that neither square spreads.
    EXPECT_EQ(px[5 * 32 + 5], 0xFFFF0000u);
    EXPECT_EQ(px[20 * 32 + 20], 0xFF00FF00u);
    EXPECT_EQ(px[12 * 32 + 12], 0xFF000000u);

    // NOOVERWRITE over the second quad only: the first keeps its contents.
    ASSERT_EQ(vb->Lock(4 * sizeof(V), 4 * sizeof(V), reinterpret_cast<void**>(&v), D3DLOCK_NOOVERWRITE),
              D3D_OK);
    // The lock began at byte 80, so v is already the fifth vertex and needs no offset of 4.
    quad(v, 16, 16, 24, 24, 0xFF0000FF);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // The second half of the index list alone, through the base vertex index.
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    // Start index 0 reads 0, 1, 2, 0, 2, 3, and the base vertex 4 turns these into vertices 4 to
    // 7, the square just rewritten. The fan after it draws vertices 0 to 3 without indices.
    ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    px = pixels();
    EXPECT_EQ(px[5 * 32 + 5], 0xFFFF0000u);
    EXPECT_EQ(px[20 * 32 + 20], 0xFF0000FFu);

    // A read-only lock sees the data and uploads nothing.
    ASSERT_EQ(vb->Lock(0, sizeof(V), reinterpret_cast<void**>(&v), D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(v->c, 0xFFFF0000u);
    ASSERT_EQ(vb->Unlock(), D3D_OK);

    m_dev->SetStreamSource(0, nullptr, 0, 0);
    m_dev->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(D3D9Buffer, BadCreatesAndLocksAreRefused) {
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(m_dev->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb, nullptr);
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(m_dev->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &ib, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(m_dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* p = nullptr;
    // A range fits when offset plus size stays within 64: 60 + 4 passes, 60 + 8 = 68 does not. A
    // size of 0 is accepted up to and including offset 64, and refused at 65.
    const struct {
        UINT offset, size;
        HRESULT hr;
    } cases[] = {{0, 64, D3D_OK},
                 {60, 4, D3D_OK},
                 {60, 0, D3D_OK},
                 {60, 8, D3DERR_INVALIDCALL},
                 {65, 0, D3DERR_INVALIDCALL},
                 {64, 0, D3D_OK}};
    for (const auto& c : cases) {
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, 0), c.hr) << c.offset << "+" << c.size;
        // A granted lock must be given back here, or the next case would be refused for being a
        // second lock and not for its range.
        if (c.hr == D3D_OK) {
            EXPECT_EQ(vb->Unlock(), D3D_OK);
        }
    }
    EXPECT_EQ(vb->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
    vb->Release();
}

// A new buffer reads as zeros, a large one too (its memory is taken from the
// system only as it is written), and drawing from it uploads those zeros.
TEST_F(D3D9Buffer, NewBuffersHoldZeros) {
    for (const UINT bytes : {UINT(64), UINT(4u << 20)}) {
        SCOPED_TRACE(bytes);
        IDirect3DVertexBuffer9* vb = nullptr;
        ASSERT_EQ(m_dev->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
        D3DVERTEXBUFFER_DESC desc{};
        ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Size, bytes);
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
        const auto* bytesRead = static_cast<const uint8_t*>(p);
        EXPECT_EQ(std::count(bytesRead, bytesRead + bytes, uint8_t(0)), std::ptrdiff_t(bytes));
        EXPECT_EQ(vb->Unlock(), D3D_OK);
        // Zeros drawn: four degenerate vertices at the corner, nothing covered.
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.f, 0), D3D_OK);
        ASSERT_EQ(m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(m_dev->SetStreamSource(0, vb, 0, sizeof(V)), D3D_OK);
        EXPECT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
        const std::vector<D3DCOLOR> px = pixels();
        // Every pixel must still have the clear colour; a draw that read anything but zeros could
        // cover some of them.
        EXPECT_EQ(std::count(px.begin(), px.end(), D3DCOLOR(0xFF102030)), std::ptrdiff_t(px.size()));
        ASSERT_EQ(m_dev->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
        // The stream was unbound just before, so the test holds the last reference and the count
        // falls to 0.
        EXPECT_EQ(vb->Release(), 0u);
    }
}

TEST_F(D3D9Buffer, DefaultPoolBuffersBlockReset) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(m_dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 32;
    pp.hDeviceWindow = m_hwnd;
    // The same parameters are used twice, so the only difference between the refused and the
    // accepted Reset is the live default-pool buffer.
    EXPECT_EQ(m_dev->Reset(&pp), D3DERR_INVALIDCALL);
    vb->Release();
    EXPECT_EQ(m_dev->Reset(&pp), D3D_OK);
}

} // namespace
