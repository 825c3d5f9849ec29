// The D3DX line drawer: thick segments read back by pixels (width, alpha,
// placement on pixel edges), drawn between two sprite batches without
// disturbing their order or the device state, and across a device reset.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXLine.h"
#include "platform/d3dx9/D3DXSprite.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Each test draws lines into a 64x48 back buffer, reads the buffer back and compares single
// pixels, or the rows and columns that differ from the background, with worked-out positions. The
// fixture creates the window, device and line object and opens a scene that stays open until
// teardown, so tests can draw at once. The test that resets the device has to close that scene and
// open a new one itself. Expected pixels follow from pixel centres lying at half coordinates, so a
// span from 8 to 12 covers pixels 8 to 11.
constexpr UINT kLineW = 64, kLineH = 48;
constexpr D3DCOLOR kLineBlack = 0xFF000000, kLineRed = 0xFFFF0000, kLineBlue = 0xFF0000FF;

// Compares blue, green and red separately and ignores the alpha byte, which means nothing in an
// X8R8G8B8 target. The default tolerance absorbs blend rounding, so 0x7F passes for 0x80.
bool nearColour(D3DCOLOR a, D3DCOLOR b, int tolerance = 3) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

} // namespace

class D3DXLineTest : public ::testing::Test {
protected:
    static LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

    // A failed ASSERT leaves this method early, and gtest then skips the test body but still runs
    // TearDown. That is why the members start as null and are checked there.
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        WNDCLASSEXW wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = L"LINETEST";
        RegisterClassExW(&wc);
        m_hwnd = CreateWindowExW(0, L"LINETEST", L"lines", WS_POPUP, 0, 0, kLineW, kLineH, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        m_pp.BackBufferWidth = kLineW;
        m_pp.BackBufferHeight = kLineH;
        m_pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        m_pp.Windowed = TRUE;
        m_pp.hDeviceWindow = m_hwnd;
        // CreateDevice may write into the structure it is given, so it gets a copy and m_pp keeps
        // the parameters as requested for a later Reset.
        D3DPRESENT_PARAMETERS pp = m_pp;
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &pp, &m_dev),
                  D3D_OK);
        ASSERT_EQ(D3DXCreateLine(m_dev, &m_line), D3D_OK);
        m_dev->BeginScene();
    }
    // The line, sprite and texture go before the device, so that no object made from it can still
    // hold a reference when its count is checked.
    void TearDown() override {
        if (m_dev)
            m_dev->EndScene();
        if (m_line)
            m_line->Release();
        if (m_sprite)
            m_sprite->Release();
        if (m_texture)
            m_texture->Release();
        if (m_dev) {
            // Release returns the references that remain. Zero shows that neither the line nor a
            // surface fetched by read() still holds the device.
            EXPECT_EQ(m_dev->Release(), 0u) << "the line let go of the device";
        }
        if (m_d3d)
            m_d3d->Release();
        DestroyWindow(m_hwnd);
        win32::resetMessageQueue();
    }

    void clear(D3DCOLOR c) { m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.f, 0); }

    std::vector<D3DCOLOR> read() {
        IDirect3DSurface9* bb = nullptr;
        m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        std::vector<D3DCOLOR> px;
        UINT w = 0, h = 0;
        EXPECT_TRUE(m_dev->readPixels(bb, px, w, h));
        // GetBackBuffer hands out a reference. Keeping it would make the device's final count in
        // TearDown nonzero.
        bb->Release();
        EXPECT_EQ(w, kLineW);
        EXPECT_EQ(h, kLineH);
        // If the readback failed, the missing pixels become zero, so the callers' fixed indices
        // stay in range and the test ends with reported failures instead of a bad access.
        px.resize(size_t(kLineW) * kLineH);
        return px;
    }

    // A white 8x8 texture for the sprite batches.
    IDirect3DTexture9* whiteTexture() {
        // The texture is stored in m_texture for TearDown to release, so call this once per test;
        // a second call would overwrite the first pointer.
        EXPECT_EQ(m_dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_texture, nullptr), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(m_texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 8; ++y) {
            // Pitch counts bytes and may be larger than the 32 bytes of eight pixels, so the row
            // address is worked out in bytes before the cast.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
            for (int x = 0; x < 8; ++x)
                row[x] = 0xFFFFFFFF;
        }
        m_texture->UnlockRect(0);
        return m_texture;
    }

    // The rows (or columns) of a cross-section through the picture that differ from the background.
    static std::vector<int> inkedRows(const std::vector<D3DCOLOR>& px, int column, D3DCOLOR background) {
        // Rows are gathered from the top down, so the result can be compared directly with an
        // ascending list.
        std::vector<int> rows;
        for (int y = 0; y < int(kLineH); ++y)
            if (!nearColour(px[size_t(y) * kLineW + column], background))
                rows.push_back(y);
        return rows;
    }
    // The same scan along one row. The result ascends, so front() and back() are the left and
    // right ends of what was drawn.
    static std::vector<int> inkedColumns(const std::vector<D3DCOLOR>& px, int row, D3DCOLOR background) {
        std::vector<int> columns;
        for (int x = 0; x < int(kLineW); ++x)
            if (!nearColour(px[size_t(row) * kLineW + x], background))
                columns.push_back(x);
        return columns;
    }

    HWND m_hwnd = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_dev = nullptr;
    // The parameters as asked for, reused by the reset test.
    D3DPRESENT_PARAMETERS m_pp{};
    ID3DXLine* m_line = nullptr;
    ID3DXSprite* m_sprite = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
};

TEST_F(D3DXLineTest, ThickLinesStraddleTheEdgeTheyAreDrawnOn) {
    // A line on coordinate c covers width/2 pixels either side of the edge
    // between pixel c-1 and pixel c, as the cell edges of the field do.
    struct Case {
        float width;
        float at;
        // The pixels expected across the line, used as rows for the horizontal line and as columns
        // for the vertical one.
        std::vector<int> covered;
    };
    // Width 4 at 10 spans 8 to 12 and so covers pixels 8 to 11. Width 4 at 1 spans -1 to 3, of
    // which only 0, 1 and 2 lie in the target.
    const Case cases[] = {
        {2.f, 10.f, {9, 10}},
        {4.f, 10.f, {8, 9, 10, 11}},
        {2.f, 31.f, {30, 31}},
        {4.f, 1.f, {0, 1, 2}}, // cut by the top of the target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " at " << c.at);
        ASSERT_EQ(m_line->SetWidth(c.width), D3D_OK);
        EXPECT_EQ(m_line->GetWidth(), c.width);

        clear(kLineBlack);
        const D3DXVECTOR2 across[2] = {D3DXVECTOR2(4.f, c.at), D3DXVECTOR2(60.f, c.at)};
        ASSERT_EQ(m_line->Begin(), D3D_OK);
        ASSERT_EQ(m_line->Draw(across, 2, kLineRed), D3D_OK);
        ASSERT_EQ(m_line->End(), D3D_OK);
        std::vector<D3DCOLOR> px = read();
        EXPECT_EQ(inkedRows(px, 30, kLineBlack), c.covered) << "a horizontal line";
        EXPECT_TRUE(nearColour(px[size_t(c.covered.back()) * kLineW + 30], kLineRed));
        // Along its length it runs from its first point to its last, ends not capped.
        std::vector<int> along = inkedColumns(px, c.covered.back(), kLineBlack);
        // front() and back() are undefined on an empty vector, so the test stops here if nothing
        // was drawn.
        ASSERT_FALSE(along.empty());
        // The line runs from x 4 to x 60. The first pixel centre inside is 4.5 and the last is
        // 59.5, hence columns 4 and 59; a cap would widen this range.
        EXPECT_EQ(along.front(), 4);
        EXPECT_EQ(along.back(), 59);

        clear(kLineBlack);
        const D3DXVECTOR2 down[2] = {D3DXVECTOR2(c.at, 2.f), D3DXVECTOR2(c.at, 40.f)};
        ASSERT_EQ(m_line->Draw(down, 2, kLineRed), D3D_OK) << "outside a Begin/End pair it opens its own";
        EXPECT_FALSE(m_line->isBegun());
        px = read();
        EXPECT_EQ(inkedColumns(px, 20, kLineBlack), c.covered) << "a vertical line";
    }
}

TEST_F(D3DXLineTest, TheColourIsBlendedByItsAlpha) {
    struct Case {
        D3DCOLOR colour;
        D3DCOLOR expected;
    };
    // With alpha 0x40, white over blue gives red and green about 64, while blue gets 64 from the
    // line and 191 from the target, which is 255 again.
    const Case cases[] = {
        {0xFFFF0000, 0xFFFF0000},
        {0x80FF0000, 0xFF800080}, // half red over blue
        {0x40FFFFFF, 0xFF4040FF},
        {0x00FF0000, kLineBlue}, // fully transparent leaves the target alone
    };
    ASSERT_EQ(m_line->SetWidth(4.f), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        clear(kLineBlue);
        const D3DXVECTOR2 points[2] = {D3DXVECTOR2(8.f, 20.f), D3DXVECTOR2(56.f, 20.f)};
        ASSERT_EQ(m_line->Draw(points, 2, c.colour), D3D_OK);
        const std::vector<D3DCOLOR> px = read();
        // Width 4 at y 20 covers rows 18 to 21, so row 19 lies inside the line and row 24 well
        // below it.
        EXPECT_TRUE(nearColour(px[size_t(19) * kLineW + 30], c.expected))
            << std::hex << px[size_t(19) * kLineW + 30] << " want " << c.expected;
        EXPECT_TRUE(nearColour(px[size_t(24) * kLineW + 30], kLineBlue)) << "below the line";
    }
}

TEST_F(D3DXLineTest, LinesBetweenBeginAndEndAreOneDrawAndKeepTheirOrder) {
    // Two half-transparent crossing lines of two widths: where they cross,
    // the later one lies over the earlier one.
    clear(kLineBlack);
    // Read after the clear, so the difference counts only what happens from Begin to End.
    const uint64_t before = m_dev->stats().draws;
    ASSERT_EQ(m_line->Begin(), D3D_OK);
    ASSERT_EQ(m_line->SetWidth(4.f), D3D_OK);
    const D3DXVECTOR2 across[2] = {D3DXVECTOR2(8.f, 20.f), D3DXVECTOR2(56.f, 20.f)};
    ASSERT_EQ(m_line->Draw(across, 2, 0x80FF0000), D3D_OK);
    // The width changes while the pair is open and must affect only later lines: the first keeps
    // its four rows and the second gets two columns.
    ASSERT_EQ(m_line->SetWidth(2.f), D3D_OK);
    const D3DXVECTOR2 down[2] = {D3DXVECTOR2(30.f, 4.f), D3DXVECTOR2(30.f, 44.f)};
    ASSERT_EQ(m_line->Draw(down, 2, 0x800000FF), D3D_OK);
    ASSERT_EQ(m_line->End(), D3D_OK);
    // Two lines of different width and colour still have to reach the device as a single draw
    // call.
    EXPECT_EQ(m_dev->stats().draws - before, 1u);
    const std::vector<D3DCOLOR> px = read();
    // Red first at half: 0x80 red; then blue at half over it.
    EXPECT_TRUE(nearColour(px[size_t(19) * kLineW + 29], 0xFF400080)) << std::hex << px[size_t(19) * kLineW + 29];
    // Column 40 is away from the crossing and shows red alone; row 10 below does the same for
    // blue. At the crossing the red of 0x80 is halved to 0x40 under the blue, and the reverse
    // order would give 0x800040.
    EXPECT_TRUE(nearColour(px[size_t(19) * kLineW + 40], 0xFF800000)) << std::hex << px[size_t(19) * kLineW + 40];
    EXPECT_TRUE(nearColour(px[size_t(10) * kLineW + 29], 0xFF000080)) << std::hex << px[size_t(10) * kLineW + 29];
    EXPECT_EQ(inkedRows(px, 40, kLineBlack), (std::vector<int>{18, 19, 20, 21}));
    EXPECT_EQ(inkedColumns(px, 10, kLineBlack), (std::vector<int>{29, 30}));
}

TEST_F(D3DXLineTest, AStripJoinsItsPointsAndDiagonalsKeepTheirWidth) {
    ASSERT_EQ(m_line->SetWidth(2.f), D3D_OK);
    clear(kLineBlack);
    // Three points make two segments that share the corner at (50, 10). One is checked at column
    // 30 and the other at row 25, both clear of the corner.
    const D3DXVECTOR2 strip[3] = {D3DXVECTOR2(10.f, 10.f), D3DXVECTOR2(50.f, 10.f), D3DXVECTOR2(50.f, 40.f)};
    ASSERT_EQ(m_line->Draw(strip, 3, kLineRed), D3D_OK);
    std::vector<D3DCOLOR> px = read();
    EXPECT_EQ(inkedRows(px, 30, kLineBlack), (std::vector<int>{9, 10}));
    EXPECT_EQ(inkedColumns(px, 25, kLineBlack), (std::vector<int>{49, 50}));

    clear(kLineBlack);
    const D3DXVECTOR2 diagonal[2] = {D3DXVECTOR2(4.f, 4.f), D3DXVECTOR2(44.f, 44.f)};
    ASSERT_EQ(m_line->Draw(diagonal, 2, kLineRed), D3D_OK);
    px = read();
    // Across a 45-degree line of width 2 a row holds about 2*sqrt(2) pixels.
    const std::vector<int> row = inkedColumns(px, 24, kLineBlack);
    // Row 24 has its centre at y 24.5, where the line reaches about 1.41 to either side of x 24.5.
    // That covers the centres of columns 23, 24 and 25, and the bounds allow one pixel more or
    // less.
    ASSERT_GE(row.size(), 2u);
    EXPECT_LE(row.size(), 4u);
    EXPECT_LE(row.front(), 24);
    EXPECT_GE(row.back(), 23);

    EXPECT_EQ(m_line->Draw(diagonal, 1, kLineRed), D3DERR_INVALIDCALL) << "one point is no line";
    EXPECT_EQ(m_line->Draw(nullptr, 2, kLineRed), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_line->SetWidth(0.f), D3DERR_INVALIDCALL);
    // The refused width of 0 leaves the earlier one in place.
    EXPECT_EQ(m_line->GetWidth(), 2.f);
    EXPECT_EQ(m_line->End(), D3DERR_INVALIDCALL) << "End without Begin";
}

TEST_F(D3DXLineTest, LinesBetweenTwoSpriteBatchesKeepTheDrawingOrderAndState) {
    IDirect3DTexture9* white = whiteTexture();
    ASSERT_EQ(D3DXCreateSprite(m_dev, &m_sprite), D3D_OK);
    ASSERT_EQ(m_line->SetWidth(4.f), D3D_OK);
    clear(kLineBlack);

    // First batch: a blue square; then a red line across it; then a
    // second batch whose white square covers the line's right end.
    ASSERT_EQ(m_sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    // The square covers 8 to 15 both ways. The line covers rows 10 to 13 and columns 4 to 39, so
    // it sticks out to the left of the square and ends under the second one, which covers columns
    // 32 to 39.
    const D3DXVECTOR3 first(8.f, 8.f, 0.f);
    ASSERT_EQ(m_sprite->Draw(white, nullptr, nullptr, &first, kLineBlue), D3D_OK);
    ASSERT_EQ(m_sprite->End(), D3D_OK);

    const D3DXVECTOR2 points[2] = {D3DXVECTOR2(4.f, 12.f), D3DXVECTOR2(40.f, 12.f)};
    ASSERT_EQ(m_line->Begin(), D3D_OK);
    ASSERT_EQ(m_line->Draw(points, 2, kLineRed), D3D_OK);
    ASSERT_EQ(m_line->End(), D3D_OK);

    ASSERT_EQ(m_sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    const D3DXVECTOR3 second(32.f, 8.f, 0.f);
    ASSERT_EQ(m_sprite->Draw(white, nullptr, nullptr, &second, 0xFFFFFFFF), D3D_OK);
    const D3DXVECTOR3 third(48.f, 8.f, 0.f);
    ASSERT_EQ(m_sprite->Draw(white, nullptr, nullptr, &third, 0x80FFFFFF), D3D_OK);
    ASSERT_EQ(m_sprite->End(), D3D_OK);

    const std::vector<D3DCOLOR> px = read();
    auto at = [&](int x, int y) { return px[size_t(y) * kLineW + x]; };
    // Row 9 is inside the square but just above the line's first row, 10.
    EXPECT_TRUE(nearColour(at(9, 9), kLineBlue)) << "the first square outside the line";
    EXPECT_TRUE(nearColour(at(12, 11), kLineRed)) << "the line over the first square";
    EXPECT_TRUE(nearColour(at(5, 11), kLineRed)) << "the line over the background";
    EXPECT_TRUE(nearColour(at(34, 11), 0xFFFFFFFF)) << "the second batch over the line";
    EXPECT_TRUE(nearColour(at(34, 15), 0xFFFFFFFF));
    // Half-transparent white over black gives 0x80 grey, which shows that the second batch set up
    // its own blending after the line had drawn.
    EXPECT_TRUE(nearColour(at(50, 11), 0xFF808080)) << "the second batch still blends: " << std::hex << at(50, 11);
    // Row 8 lies above the line, so column 31 is still background there.
    EXPECT_TRUE(nearColour(at(31, 8), kLineBlack)) << "the second square starts on its own pixel";
    EXPECT_TRUE(nearColour(at(32, 8), 0xFFFFFFFF));

    // The line put back the state it found.
    DWORD blend = 1, z = 7;
    m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    m_dev->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(blend, DWORD(FALSE));
    EXPECT_NE(z, 7u);
}

TEST_F(D3DXLineTest, TheLineDrawsAgainAfterADeviceReset) {
    ASSERT_EQ(m_line->SetWidth(2.f), D3D_OK);
    // The pair is left open on purpose, so that OnLostDevice has something to drop.
    ASSERT_EQ(m_line->Begin(), D3D_OK);
    m_dev->EndScene();
    // Must come before Reset, which in Direct3D 9 fails while resources in the default pool are
    // still held.
    ASSERT_EQ(m_line->OnLostDevice(), D3D_OK);
    EXPECT_FALSE(m_line->isBegun()) << "a pair open at the loss is dropped";
    D3DPRESENT_PARAMETERS pp = m_pp;
    ASSERT_EQ(m_dev->Reset(&pp), D3D_OK);
    ASSERT_EQ(m_line->OnResetDevice(), D3D_OK);
    // Replaces the scene closed before the reset, both for the drawing below and for the EndScene
    // in TearDown.
    m_dev->BeginScene();

    clear(kLineBlack);
    const D3DXVECTOR2 points[2] = {D3DXVECTOR2(0.f, 20.f), D3DXVECTOR2(64.f, 20.f)};
    ASSERT_EQ(m_line->Begin(), D3D_OK);
    ASSERT_EQ(m_line->Draw(points, 2, kLineRed), D3D_OK);
    ASSERT_EQ(m_line->End(), D3D_OK);
    EXPECT_EQ(inkedRows(read(), 30, kLineBlack), (std::vector<int>{19, 20}));
    EXPECT_EQ(m_line->GetWidth(), 2.f) << "the width outlives the reset";
}
