// The D3DX font: DrawText layout (breaks, alignment, the calculated
// rectangle), glyphs drawn through a sprite and read back, the glyph cache
// across a device reset, and faces the platform refuses.

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXFont.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr UINT kW = 256, kH = 96;

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Box {
    int left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

// The back buffer's pixels, row by row.
std::vector<D3DCOLOR> backBufferPixels(IDirect3DDevice9* dev) {
    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    EXPECT_TRUE(bb && dev->readPixels(bb, px, w, h));
    if (bb)
        bb->Release();
    return px;
}

Box boxOf(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

class D3DXFontTest : public ::testing::Test {
protected:
    static LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

    void SetUp() override {
        gdi::setSystemFontFolders({});
        m_bytes = readBytes(std::string(OSTREL_RUN_DIR) + "/../gendata/fonts/LiberationSans-Regular.ttf");
        if (m_bytes.empty()) {
            m_bytes = readBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
        }
        ASSERT_FALSE(m_bytes.empty());
        DWORD count = 0;
        m_resource = AddFontMemResourceEx(m_bytes.data(), DWORD(m_bytes.size()), nullptr, &count);
        ASSERT_NE(m_resource, nullptr);

        ASSERT_TRUE(win32::initVideo());
        WNDCLASSEXW wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = L"FONTTEST";
        RegisterClassExW(&wc);
        m_hwnd = CreateWindowExW(0, L"FONTTEST", L"font", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        m_pp.BackBufferWidth = kW;
        m_pp.BackBufferHeight = kH;
        m_pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        m_pp.Windowed = TRUE;
        m_pp.EnableAutoDepthStencil = TRUE;
        m_pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        m_pp.hDeviceWindow = m_hwnd;
        D3DPRESENT_PARAMETERS pp = m_pp;
        ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &pp, &m_dev),
                  D3D_OK);
        ASSERT_EQ(D3DXCreateFontW(m_dev, 20, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, L"Arial", &m_font),
                  D3D_OK);
    }
    void TearDown() override {
        if (m_font)
            m_font->Release();
        if (m_dev) {
            EXPECT_EQ(m_dev->Release(), 0u) << "the font let go of the device";
        }
        if (m_d3d)
            m_d3d->Release();
        DestroyWindow(m_hwnd);
        win32::resetMessageQueue();
        RemoveFontMemResourceEx(m_resource);
        gdi::setSystemFontFolders({"/usr/share/fonts", "/usr/local/share/fonts"});
    }

    Box measure(const std::wstring& text, Box in, DWORD format) {
        RECT r{in.left, in.top, in.right, in.bottom};
        m_font->DrawTextW(nullptr, text.c_str(), -1, &r, format | DT_CALCRECT, 0xFFFFFFFF);
        return boxOf(r);
    }

    // Draws white text on black and reads the back buffer back.
    std::vector<D3DCOLOR> draw(const std::wstring& text, Box in, DWORD format, D3DCOLOR colour = 0xFFFFFFFF) {
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
        RECT r{in.left, in.top, in.right, in.bottom};
        m_font->DrawTextW(nullptr, text.c_str(), -1, &r, format, colour);
        return backBufferPixels(m_dev);
    }

    // The box around every pixel brighter than the threshold (right and bottom exclusive).
    static Box inkBox(const std::vector<D3DCOLOR>& px, int threshold = 0x60) {
        Box b{int(kW), int(kH), 0, 0};
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x)
                if (int(px[y * kW + x] & 0xFF) > threshold) {
                    b.left = std::min(b.left, int(x));
                    b.top = std::min(b.top, int(y));
                    b.right = std::max(b.right, int(x) + 1);
                    b.bottom = std::max(b.bottom, int(y) + 1);
                }
        return b;
    }

    std::vector<uint8_t> m_bytes;
    HANDLE m_resource = nullptr;
    HWND m_hwnd = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_dev = nullptr;
    D3DPRESENT_PARAMETERS m_pp;
    ID3DXFont* m_font = nullptr;
};

TEST_F(D3DXFontTest, TheCalculatedRectangleFollowsBreaksAndAlignment) {
    const int lh = m_font->lineHeight();
    ASSERT_EQ(lh, 20);
    const int hallo = m_font->measureLine(L"Hallo");
    const int welt = m_font->measureLine(L"Welt");
    const int both = m_font->measureLine(L"Hallo Welt");
    const int blank = m_font->measureLine(L" ");
    ASSERT_GT(blank, 0);
    EXPECT_EQ(both, hallo + blank + welt);

    const Box in{10, 5, 210, 95};
    const struct {
        const wchar_t* text;
        Box in;
        DWORD format;
        Box want;
    } cases[] = {
        {L"Hallo Welt", in, 0, {10, 5, 10 + both, 5 + lh}},
        {L"Hallo  Welt", in, 0, {10, 5, 10 + both + blank, 5 + lh}},
        {L"Hallo\nWelt", in, 0, {10, 5, 10 + hallo, 5 + 2 * lh}},
        {L"Hallo\r\nWelt", in, 0, {10, 5, 10 + hallo, 5 + 2 * lh}},
        {L"Hallo\r\n\r\nWelt", in, 0, {10, 5, 10 + hallo, 5 + 3 * lh}},
        {L"Hallo\rWelt", in, 0, {10, 5, 10 + hallo, 5 + 2 * lh}},
        // Word breaks only with DT_WORDBREAK, at the blank, which is dropped.
        {L"Hallo Welt", {10, 5, 10 + both - 1, 95}, 0, {10, 5, 10 + both, 5 + lh}},
        {L"Hallo Welt", {10, 5, 10 + both - 1, 95}, DT_WORDBREAK, {10, 5, 10 + hallo, 5 + 2 * lh}},
        {L"Hallo Welt", {10, 5, 10 + both, 95}, DT_WORDBREAK, {10, 5, 10 + both, 5 + lh}},
        // A word wider than the rectangle stays whole.
        {L"Hallo", {10, 5, 20, 95}, DT_WORDBREAK, {10, 5, 10 + hallo, 5 + lh}},
        // Alignment.
        {L"Welt", in, DT_RIGHT, {210 - welt, 5, 210, 5 + lh}},
        {L"Welt", in, DT_CENTER, {10 + (200 - welt) / 2, 5, 10 + (200 - welt) / 2 + welt, 5 + lh}},
        {L"Welt", in, DT_BOTTOM, {10, 95 - lh, 10 + welt, 95}},
        {L"Welt", in, DT_VCENTER, {10, 5 + (90 - lh) / 2, 10 + welt, 5 + (90 - lh) / 2 + lh}},
        {L"Hallo\nWelt", in, DT_BOTTOM | DT_RIGHT, {210 - hallo, 95 - 2 * lh, 210, 95}},
        {L"", in, DT_CENTER, {10, 5, 10, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)) + " format " + std::to_string(c.format));
        EXPECT_EQ(measure(c.text, c.in, c.format), c.want);
    }
    // The return value is the height of the block.
    RECT r{0, 0, 200, 90};
    EXPECT_EQ(m_font->DrawTextW(nullptr, L"a\nb\nc", -1, &r, DT_CALCRECT, 0), 3 * lh);
    EXPECT_EQ(m_font->DrawTextW(nullptr, L"a\nb\nc", 1, &r, DT_CALCRECT, 0), lh) << "the count is honoured";
}

TEST_F(D3DXFontTest, DrawnTextLandsWhereItWasMeasured) {
    const Box in{8, 4, 248, 92};
    for (DWORD format : {DWORD(0), DT_RIGHT, DT_CENTER | DT_VCENTER, DT_BOTTOM, DT_RIGHT | DT_BOTTOM}) {
        SCOPED_TRACE(format);
        const Box want = measure(L"Hallo Welt", in, format);
        const Box ink = inkBox(draw(L"Hallo Welt", in, format));
        // Ink lies inside the measured box, less the side bearings and the descent.
        EXPECT_GE(ink.left, want.left);
        EXPECT_LE(ink.left, want.left + 3);
        EXPECT_LE(ink.right, want.right);
        EXPECT_GE(ink.right, want.right - 3);
        EXPECT_GE(ink.top, want.top);
        EXPECT_LE(ink.bottom, want.bottom);
        EXPECT_GT(ink.bottom - ink.top, 10);
    }
    // The colour tints the glyphs.
    const auto red = draw(L"HHHH", in, 0, 0xFFFF0000);
    int reds = 0, others = 0;
    for (D3DCOLOR c : red) {
        reds += ((c >> 16) & 0xFF) > 0xC0;
        others += (c & 0xFFFF) > 0x1010;
    }
    EXPECT_GT(reds, 40);
    EXPECT_EQ(others, 0);
}

TEST_F(D3DXFontTest, GlyphsAreCutAtTheRectangleUnlessNoClip) {
    const Box half{10, 10, 30, 20}; // half a line high, narrower than the text
    const Box clipped = inkBox(draw(L"HHHHHH", half, 0));
    EXPECT_GE(clipped.left, 10);
    EXPECT_LE(clipped.right, 30);
    EXPECT_GE(clipped.top, 10);
    EXPECT_LE(clipped.bottom, 20);
    EXPECT_GT(clipped.right - clipped.left, 15) << "partly covered glyphs keep their inside part";
    const Box free = inkBox(draw(L"HHHHHH", half, DT_NOCLIP));
    EXPECT_GT(free.right, 60);
    EXPECT_GT(free.bottom, 20);
}

TEST_F(D3DXFontTest, TheCacheSurvivesAResetAndTheOwnSpriteIsRebuilt) {
    EXPECT_EQ(m_font->PreloadTextW(L"Grüße", -1), D3D_OK);
    EXPECT_EQ(m_font->cachedGlyphCount(), 5u);
    EXPECT_EQ(m_font->pageCount(), 1u);
    const Box before = inkBox(draw(L"Grüße", {0, 0, 256, 96}, DT_CENTER | DT_VCENTER));
    const size_t cached = m_font->cachedGlyphCount(); // and the blank the layout looks up

    EXPECT_EQ(m_font->OnLostDevice(), D3D_OK);
    D3DPRESENT_PARAMETERS pp = m_pp;
    ASSERT_EQ(m_dev->Reset(&pp), D3D_OK) << "the font holds nothing of the default pool";
    EXPECT_EQ(m_font->OnResetDevice(), D3D_OK);
    EXPECT_EQ(m_font->cachedGlyphCount(), cached);
    EXPECT_EQ(inkBox(draw(L"Grüße", {0, 0, 256, 96}, DT_CENTER | DT_VCENTER)), before);

    // Many glyphs spill over into further pages.
    m_font->PreloadCharacters(0x20, 0x24F);
    EXPECT_GT(m_font->cachedGlyphCount(), 500u);
    EXPECT_GE(m_font->pageCount(), 2u);
}

TEST_F(D3DXFontTest, UnknownFacesAreRefused) {
    ID3DXFont* font = nullptr;
    EXPECT_LT(D3DXCreateFontW(m_dev, 15, 0, FW_NORMAL, 1, FALSE, 1, 0, 0, 0, L"Nonexistent Face", &font), 0);
    EXPECT_EQ(font, nullptr);
    EXPECT_LT(D3DXCreateFontW(nullptr, 15, 0, FW_NORMAL, 1, FALSE, 1, 0, 0, 0, L"Arial", &font), 0);
    D3DXFONT_DESCW desc;
    ASSERT_EQ(m_font->GetDescW(&desc), D3D_OK);
    EXPECT_EQ(desc.Height, 20);
    EXPECT_EQ(std::wstring(desc.FaceName), L"Arial");
    EXPECT_EQ(m_font->familyName(), L"Liberation Sans");
}

namespace {

// Clears to a blue-grey, draws and reads the back buffer back.
template <typename Draw>
std::vector<D3DCOLOR> drawnOver(IDirect3DDevice9* dev, Draw&& draw) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3A6EA5, 1.f, 0);
    ID3DXSprite* sprite = nullptr;
    EXPECT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    draw(*sprite);
    sprite->End();
    sprite->Release();
    return backBufferPixels(dev);
}

} // namespace

// A text and its layers (a shadow, an outline ring, the text, in colours
// that let the background through) composed into one picture: drawn once it
// gives what the layers give drawn glyph by glyph, pixel for pixel within two
// levels, cut at the rectangle as the glyphs are, and moved with it.
TEST_F(D3DXFontTest, TextPicturesGiveWhatTheirLayersGiveGlyphByGlyph) {
    const std::vector<D3DXTextLayer> layers = {
        {2, 2, 0xA0000000},  {1, 0, 0xC0301808}, {-1, 0, 0xC0301808},
        {0, 1, 0xC0301808},  {0, -1, 0xC0301808}, {0, 0, 0xE0FFE27A},
    };
    const struct {
        const wchar_t* text;
        RECT rect;
        DWORD format;
    } cases[] = {
        {L"Grüße, Welt!", {8, 4, 248, 92}, 0},
        {L"Zuordnen", {8, 4, 248, 92}, DT_CENTER | DT_VCENTER},
        {L"Hallo Welt und mehr", {20, 10, 120, 92}, DT_WORDBREAK | DT_RIGHT},
        {L"HHHHHH", {10, 10, 30, 20}, 0}, // cut at the rectangle
        {L"AVAVWA", {30, 30, 200, 80}, DT_NOCLIP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)) + " format " + std::to_string(c.format));
        const auto glyphs = drawnOver(m_dev, [&](ID3DXSprite& sprite) {
            std::vector<D3DXGlyphQuad> quads;
            RECT r = c.rect;
            m_font->LayoutTextW(c.text, -1, &r, c.format, quads);
            for (const D3DXTextLayer& layer : layers)
                for (const D3DXGlyphQuad& q : quads) {
                    const D3DXVECTOR3 at(float(q.x + layer.dx), float(q.y + layer.dy), 0.f);
                    sprite.Draw(q.page, &q.source, nullptr, &at, layer.colour);
                }
        });
        D3DXTextImage image;
        EXPECT_FALSE(m_font->TextImageW(c.text, -1, c.rect, c.format, layers.data(), layers.size(), image))
            << "a text seen once stays with its glyphs";
        ASSERT_TRUE(m_font->TextImageW(c.text, -1, c.rect, c.format, layers.data(), layers.size(), image));
        const auto picture = drawnOver(m_dev, [&](ID3DXSprite& sprite) {
            const D3DXVECTOR3 at(float(image.x), float(image.y), 0.f);
            sprite.Draw(image.texture, &image.source, nullptr, &at, 0xFFFFFFFF);
        });
        int changed = 0, worst = 0;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            changed += (glyphs[i] & 0xFFFFFF) != 0x3A6EA5;
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int((glyphs[i] >> s) & 0xFF) - int((picture[i] >> s) & 0xFF)));
        }
        EXPECT_GT(changed, 60) << "the text shows";
        EXPECT_LE(worst, 2);

        // The same text in a rectangle of the same size elsewhere takes the
        // same picture, moved.
        const RECT moved{c.rect.left + 7, c.rect.top - 3, c.rect.right + 7, c.rect.bottom - 3};
        D3DXTextImage again;
        ASSERT_TRUE(m_font->TextImageW(c.text, -1, moved, c.format, layers.data(), layers.size(), again));
        EXPECT_EQ(again.texture, image.texture);
        EXPECT_EQ(again.x, image.x + 7);
        EXPECT_EQ(again.y, image.y - 3);
    }
    // Another colour, another size or other flags make a new picture.
    std::vector<D3DXTextLayer> other = layers;
    other.back().colour = 0xFFFFFFFF;
    D3DXTextImage image;
    EXPECT_FALSE(m_font->TextImageW(L"Zuordnen", -1, {8, 4, 248, 92}, DT_CENTER | DT_VCENTER, other.data(),
                                    other.size(), image));
    EXPECT_FALSE(m_font->TextImageW(L"Zuordnen", -1, {8, 4, 249, 92}, DT_CENTER | DT_VCENTER, layers.data(),
                                    layers.size(), image));
    EXPECT_FALSE(m_font->TextImageW(L"Zuordnen", -1, {8, 4, 248, 92}, DT_CENTER, layers.data(), layers.size(), image));
    // Nothing to compose: no picture, however often asked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(m_font->TextImageW(L"   ", -1, {0, 0, 100, 40}, 0, layers.data(), layers.size(), image));
        EXPECT_FALSE(m_font->TextImageW(L"", -1, {0, 0, 100, 40}, 0, layers.data(), layers.size(), image));
        EXPECT_FALSE(m_font->TextImageW(L"ab", -1, {0, 0, 100, 40}, DT_CALCRECT, layers.data(), layers.size(), image));
    }
}

// Texts that change all the time (a clock, a counter) fill the store only up
// to its bounds; a text asked for in every frame keeps its picture meanwhile.
TEST_F(D3DXFontTest, TextPicturesStayWithinTheirBounds) {
    const D3DXTextLayer layers[] = {{1, 1, 0xA0000000}, {0, 0, 0xFFFFFFFF}};
    const RECT label{0, 0, 240, 40};
    D3DXTextImage kept;
    m_font->TextImageW(L"Punkte", -1, label, 0, layers, 2, kept);
    ASSERT_TRUE(m_font->TextImageW(L"Punkte", -1, label, 0, layers, 2, kept));
    size_t mostPictures = 0, mostTexels = 0;
    for (int n = 0; n < 3000; ++n) {
        const std::wstring counter = L"Zeit " + std::to_wstring(n / 2) + L" s";
        D3DXTextImage image;
        m_font->TextImageW(counter.c_str(), -1, label, 0, layers, 2, image);
        D3DXTextImage label2;
        ASSERT_TRUE(m_font->TextImageW(L"Punkte", -1, label, 0, layers, 2, label2));
        EXPECT_EQ(label2.texture, kept.texture);
        mostPictures = std::max(mostPictures, m_font->textImageCount());
        mostTexels = std::max(mostTexels, m_font->textImageTexels());
    }
    EXPECT_GT(mostPictures, 20u) << "changing texts shown twice are composed";
    EXPECT_LE(mostPictures, 192u);
    EXPECT_LE(mostTexels, size_t(1) << 18);
}

// The texts of every font lie on shared pages, so a screen's texts draw
// together: two fonts' pictures share a texture, apart by the gutter.
TEST_F(D3DXFontTest, TextPicturesOfEveryFontShareAPage) {
    ID3DXFont* other = nullptr;
    ASSERT_EQ(D3DXCreateFontW(m_dev, 32, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, L"Arial", &other), D3D_OK);
    const D3DXTextLayer layers[] = {{2, 2, 0x80000000}, {0, 0, 0xFFFFE080}};
    const RECT label{0, 0, 300, 60};
    D3DXTextImage a, b;
    m_font->TextImageW(L"Punkte", -1, label, 0, layers, 2, a);
    other->TextImageW(L"Zeit", -1, label, 0, layers, 2, b);
    ASSERT_TRUE(m_font->TextImageW(L"Punkte", -1, label, 0, layers, 2, a));
    ASSERT_TRUE(other->TextImageW(L"Zeit", -1, label, 0, layers, 2, b));
    EXPECT_EQ(a.texture, b.texture);
    const LONG gap = d3dx::TextPicturePages::kGutter;
    const bool apart = a.source.right + gap <= b.source.left || b.source.right + gap <= a.source.left ||
                       a.source.bottom + gap <= b.source.top || b.source.bottom + gap <= a.source.top;
    EXPECT_TRUE(apart) << "pictures keep a gutter between them";
    other->Release();
}

// A full page is made anew only when that frees room: a picture is refused
// while every page is in use. The page's old texture outlives the frames that
// may still have queued its pictures; its pictures are composed again.
TEST_F(D3DXFontTest, APageMadeAnewOutlivesTheFramesThatQueuedIt) {
    using Pages = d3dx::TextPicturePages;
    Pages pages(m_dev);
    const UINT w = 500, h = 100; // four to a page
    const std::vector<D3DCOLOR> texels(size_t(w) * h, 0xFF336699u);
    std::vector<D3DXTextImage> placed(4 * Pages::kMaxPages);
    for (D3DXTextImage& image : placed)
        ASSERT_TRUE(pages.place(w, h, texels.data(), image));
    EXPECT_EQ(pages.pageCount(), Pages::kMaxPages);
    IDirect3DTexture9* queued = placed.front().texture;
    queued->AddRef(); // as long as this test looks at it
    D3DXTextImage more;
    EXPECT_FALSE(pages.place(w, h, texels.data(), more)) << "every page is in use";
    EXPECT_EQ(pages.refusals(), 1u);
    // Only the last page's pictures are drawn for a while.
    for (uint64_t n = 0; n < Pages::kMinAge; ++n)
        ASSERT_TRUE(pages.use(placed.back().place));
    ASSERT_TRUE(pages.place(w, h, texels.data(), more));
    EXPECT_EQ(more.source.left, 0);
    EXPECT_EQ(more.source.top, 0) << "placed on the page made anew";
    EXPECT_NE(more.texture, queued);
    EXPECT_FALSE(pages.use(placed.front().place)) << "the old pictures are gone with their page";
    EXPECT_TRUE(pages.use(placed.back().place));
    EXPECT_EQ(queued->AddRef(), 3u) << "the old texture is still the pages'";
    queued->Release();
    for (uint64_t n = 0; n < Pages::kMinAge; ++n)
        pages.use(more.place);
    pages.place(8, 8, texels.data(), more);
    EXPECT_EQ(queued->Release(), 0u) << "let go once no batch can hold it";
    // Larger than a page: never placed.
    EXPECT_FALSE(pages.place(Pages::kWidth, 8, texels.data(), more));
}
