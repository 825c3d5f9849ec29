/*
 * Takes the font tests from font data to checked pixels. startDevice must run first: it sets up
 * the display, adds the archive, writes the fixture files and creates the font system;
 * loadShippedFonts or loadFixedAtlas can then register fonts. A test clears the back buffer,
 * draws, copies the pixels into an Image and compares them through EXPECT_PIXEL or the ink bounds.
 * The start, the fixtures and both font loaders are guarded by static flags, so what they set up
 * stays for later tests in the same process.
 */
#pragma once
// Helpers of the font tests: the device interface started once per process
// at 1024 x 768 (so font heights are pixels) with the game's archive, font
// files from text, a fixed glyph atlas of solid cells, and back-buffer read-back.

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/SpriteSet.h"
#include "gui/fonts/FontInterface.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fonttest {

inline IDirect3DDevice9* device() {
    return Ostrel::D3DInterface::getInstance()->getDevice();
}

inline D3DDISPLAYMODE mode(UINT w, UINT h) {
    D3DDISPLAYMODE m;
    m.Width = w;
    m.Height = h;
    m.RefreshRate = 60;
    m.Format = D3DFMT_X8R8G8B8;
    return m;
}

// Writes under a name made unique by the process id, then renames it over the target, so test
// processes sharing the directory never read a half-written fixture. The result of mkdir is
// ignored because the directory may exist already.
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ::mkdir("fontfix", 0755);
    const std::string temp = path + "." + std::to_string(::getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr) << temp;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(std::rename(temp.c_str(), path.c_str()), 0) << path;
}

// fontfix/cells.png: 128 x 16 opaque white, the glyph cells of the fixed atlas.
inline void writeFixtures() {
    static bool written = false;
    if (written)
        return;
    written = true;
    // 8192 bytes, four per pixel; as all are 0xFF, the order of the channels makes no difference.
    std::vector<uint8_t> white(128 * 16 * 4, 0xFF);
    std::vector<uint8_t> png;
    std::string err;
    ASSERT_TRUE(d3dx::encodePng(white.data(), 128, 16, 128 * 4, true, png, err)) << err;
    writeFile("fontfix/cells.png", png);
    writeFile("fontfix/broken.ttf", std::vector<uint8_t>(3000, 0x5A));
}

inline void startDevice() {
    using namespace Ostrel;
    testsupport::DisplaySetup setup;
    setup.desktopWidth = 1920;
    setup.desktopHeight = 1200;
    setup.modes = {{1024, 768}, {1280, 720}, {1920, 1080}};
    setup.width = 1024;
    setup.height = 768;
    // Applied on every call, ahead of the flag; the archive, the fixtures and the font system
    // below are set up once.
    ASSERT_TRUE(testsupport::useDeviceInterface(setup));
    static bool started = false;
    if (started)
        return;
    started = true;
    GOBFile* gob = new GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
    ASSERT_NE(gob->getHandle(), nullptr) << "build the vexar_gob target first";
    GOBManager::instance()->addArchive(gob);
    GOBManager::instance()->buildDefaultOrder(0);
    writeFixtures();
    // The font system starts with the engine, before any font file.
    D3DXFontInterface::getInstance()->createAllFonts();
}

using testsupport::parse;

inline void loadFontText(const std::wstring& text) {
    Ostrel::XMLNode root = parse(text);
    Ostrel::D3DXFontInterface::getInstance()->loadFontFile(root);
}

inline void loadShippedFonts() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the loading, so a failed load is reported once and not tried again by later
    // tests.
    loaded = true;
    Ostrel::XMLNode texts;
    ASSERT_TRUE(texts.load(L"data\\texte.lng"));
    Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
    Ostrel::XMLNode fonts;
    ASSERT_TRUE(fonts.load(L"data\\font.fnt"));
    Ostrel::D3DXFontInterface::getInstance()->loadFontFile(fonts);
}

// A bitmap font of solid cells, 10 pixels high, not scaled: lower-case
// letters advance 6, "W" 10 (A 1, B 8, C 1), "i" 3 (A -1, B 4, cell 5),
// the blank, '-', '/' and '\' 4.
inline void loadFixedAtlas() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    std::wstring letters;
    // Left edge of the next cell. The blank takes 0 to 4 and the letters follow in steps of 6, so
    // "t" starts at 118 and leaves x at 124; that is over 120, and "u" starts again at 0. Reused
    // cells do no harm, as the whole texture is white.
    int x = 0;
    auto letter = [&](const std::wstring& type, int w, const wchar_t* abc = nullptr) {
        letters += L"<LETTER TYPE=\"" + type + L"\" L=\"" + std::to_wstring(x) + L"\" W=\"" + std::to_wstring(w) +
                   L"\" T=\"0\" H=\"10\"" + (abc ? std::wstring(L" ABC=\"") + abc + L"\"" : L"") + L"/>";
        x += w;
        if (x > 120)
            x = 0;
    };
    letter(L" ", 4);
    for (wchar_t c = L'a'; c <= L'z'; ++c)
        letter(std::wstring(1, c), 6);
    letter(L"W", 10, L"1 8 1");
    letter(L"-", 4);
    letter(L"/", 4);
    letter(L"\\", 4);
    letter(L"i", 5, L"-1 4 0"); // the second "i" wins over the lower-case run's
    loadFontText(L"<F><BITMAPFONT_DATA NAME=\"Cells\" TEXTUR=\"CELLS\" ZERO_SIZE=\"10\">"
                 L"<TEXTUREN><TEXTUR2D NAME=\"CELLS\"><FILE FILENAME=\"fontfix\\cells.png\"/></TEXTUR2D></TEXTUREN>" +
                 letters +
                 L"</BITMAPFONT_DATA>"
                 L"<BITMAPFONT NAME=\"Fixed\" BITMAPFONT_DATA=\"Cells\" HEIGHT=\"10\" SCALE_WITH_SCREEN=\"0\"/></F>");
}

struct Image {
    std::vector<D3DCOLOR> px;
    UINT width = 0;
    UINT height = 0;
    // Outside the image the result has alpha 0xDE, which no real pixel can have because alpha is
    // forced to 0xFF here. Negative values are tested before the casts, which would turn them into
    // huge unsigned ones.
    D3DCOLOR at(int x, int y) const {
        if (x < 0 || y < 0 || UINT(x) >= width || UINT(y) >= height)
            return 0xDEADBEEF;
        return px[size_t(y) * width + size_t(x)] | 0xFF000000;
    }
    // Bounds of the pixels whose channel (shift 16 red, 8 green, 0 blue)
    // exceeds the threshold; right and bottom exclusive.
    RECT ink(int shift = 8, int threshold = 0x60) const {
        // Starts inside out, so the first hit sets all four sides: a single pixel at (3, 5) gives
        // 3, 5, 4, 6. With no hit the rectangle stays inverted, left at the width and right at 0.
        RECT b{LONG(width), LONG(height), 0, 0};
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                if (int((px[size_t(y) * width + x] >> shift) & 0xFF) > threshold) {
                    b.left = std::min<LONG>(b.left, LONG(x));
                    b.top = std::min<LONG>(b.top, LONG(y));
                    b.right = std::max<LONG>(b.right, LONG(x) + 1);
                    b.bottom = std::max<LONG>(b.bottom, LONG(y) + 1);
                }
        return b;
    }
};

inline void clear(D3DCOLOR c = 0xFF000000) {
    // Only the colour target is cleared; the depth and stencil values are passed but not used.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.f, 0);
}

inline Image readBackBuffer() {
    Image img;
    IDirect3DSurface9* bb = nullptr;
    // GetBackBuffer adds a reference to the surface, which the Release below gives back. The check
    // between them is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    EXPECT_TRUE(device()->readPixels(bb, img.px, img.width, img.height));
    bb->Release();
    return img;
}

// Compares blue, green and red in turn and ignores alpha. The tolerance is inclusive: 0x80 against
// 0x88 passes, against 0x89 it fails.
inline bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 8) {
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

// A macro, so that a failure is reported at the line of the test. The image and the coordinates
// are evaluated again for the message, so they should have no side effects.
#define EXPECT_PIXEL(img, x, y, want)                                                                        \
    EXPECT_TRUE(fonttest::near((img).at((x), (y)), (want)))                                                  \
        << "pixel (" << (x) << ", " << (y) << ") is " << fonttest::hex((img).at((x), (y))) << ", want "      \
        << fonttest::hex(want)

} // namespace fonttest
