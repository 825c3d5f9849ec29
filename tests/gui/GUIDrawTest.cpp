// Drawing, read back from the back buffer: layers, tint and alpha, draw
// modes, stencil clipping to a window's drawn shape (nested), and the render
// states restored after each clipping window.

#include "GUITestUtil.h"

#include "tests/support/Clock.h"

#include "graphics2d/EffectManager.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using PixelFn = std::function<D3DCOLOR(UINT x, UINT y)>;

// The device is fetched from the singleton at each call, so no test keeps a pointer of its own.
IDirect3DDevice9* device() {
    return D3DInterface::getInstance()->getDevice();
}

// A managed A8R8G8B8 texture registered under a name in the device's texture manager.
void addTexture(const std::wstring& name, UINT w, UINT h, const PixelFn& f) {
    // A name already registered is left as it is, which lets a test ask for its textures each time
    // it runs. A second call with another size or pattern under the same name therefore has no
    // effect.
    TextureManager* manager = D3DInterface::getInstance()->getTextureManager();
    if (manager->getTexture2D(name))
        return;
    auto* t = new Texture2D();
    t->setName(name);
    // One mip level is enough for these pictures. The managed pool allows the lock below and lets
    // the texture survive a device reset, which one of the tests performs. A failed ASSERT leaves
    // only this helper, not the calling test.
    ASSERT_TRUE(t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Pitch is the length of a row in bytes and may be more than w * 4, so each row is found
    // through a byte pointer before the cast to pixels.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = f(x, y);
    t->getD3DTextureRef()->UnlockRect(0);
    // The texture is registered only once it is filled and unlocked, so a failure above leaves no
    // half-made entry under the name.
    manager->addTexture(t, true);
}

// A copy of the back buffer, stored row after row with width as the stride, so it stays valid
// while later frames are drawn.
struct Image {
    std::vector<D3DCOLOR> px;
    UINT width = 0;
    UINT height = 0;
    // Alpha is masked off because the tests compare visible colour only. There is no range check:
    // x and y must lie inside the picture.
    D3DCOLOR at(int x, int y) const { return px[size_t(y) * width + size_t(x)] & 0x00FFFFFF; }
};

Image readBack() {
    Image img;
    IDirect3DSurface9* bb = nullptr;
    device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    EXPECT_TRUE(device()->readPixels(bb, img.px, img.width, img.height));
    // GetBackBuffer added a reference. Holding on to it would make a later Reset of the device
    // fail.
    bb->Release();
    return img;
}

// Compares blue, green and red one by one (shifts 0, 8 and 16). The tolerance absorbs rounding in
// blending: 0x7F against 0x80 differs by 1 and passes, while a channel that is off by 4 does not.
bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 3) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Six digits match the colours as the tests write them, with leading zeros kept, so green reads
// 00FF00.
std::string hex(D3DCOLOR c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", unsigned(c));
    return buf;
}

// A macro and not a function, so that a failure names the line of the test and the caller can
// append a message. On failure img is evaluated again for the text, so a call passed as img then
// runs a second time.
#define EXPECT_GUI_PIXEL(img, x, y, want)                                                                        \
    EXPECT_TRUE(near((img).at((x), (y)), (want)))                                                            \
        << "pixel (" << (x) << ", " << (y) << ") is " << hex((img).at((x), (y))) << ", want " << hex(want)

// The constants carry no alpha because Image::at has removed it from the pixel they are compared
// with.
constexpr D3DCOLOR kBlackRgb = 0x000000, kRedRgb = 0xFF0000, kGreenRgb = 0x00FF00, kBlueRgb = 0x0000FF, kWhiteRgb = 0xFFFFFF;

// The fixture prepares the shared textures once and gives each test a black back buffer and an
// empty stencil. A test adds its roots, calls drawAll and checks single pixels of the returned
// picture.
class Drawing : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        // Static, so the archive, the effect and the textures are set up by the first test of the
        // process and reused by the rest.
        static bool prepared = false;
        if (!prepared) {
            prepared = true;
            guitest::openArchive();
            guitest::useShippedSpriteEffect();
            // Plain white takes on whatever MODULATE_COLOR multiplies it with, so one texture
            // serves for each solid colour.
            addTexture(L"T_WHITE", 8, 8, [](UINT, UINT) { return 0xFFFFFFFFu; });
            // Shapes of 100 x 100: the left half, and the top half.
            addTexture(L"T_LEFT", 100, 100, [](UINT x, UINT) { return x < 50 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
            // The part outside the shape is white too and differs only in alpha, so it is alpha
            // alone that cuts the shape.
            addTexture(L"T_TOP", 100, 100, [](UINT, UINT y) { return y < 50 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
            // Two red and two blue texels: repeated at original size, the pattern has a period of
            // 4 pixels.
            addTexture(L"T_STRIPES", 4, 1, [](UINT x, UINT) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
        }
        // The switch is global, and the tests that loop over it leave it true, so it is put back
        // before each test.
        guiQualityStencil() = false;
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    }

    // Draws one frame without clearing first. A test that draws more than once must clear by
    // itself wherever old pixels could mislead it.
    Image drawAll() {
        device()->BeginScene();
        GUISystem::getInstance()->draw();
        device()->EndScene();
        return readBack();
    }
};

// The option strings are pasted unchecked into the attribute lists of OPTIONS and DRAWOPTIONS, so
// a caller can pass further attributes or even close the element early. Children are placed after
// WINDOW_PARAMS, with positions relative to this window.
std::wstring windowXml(const std::wstring& name, float x, float y, float w, float h, const std::wstring& options,
                       const std::wstring& drawOptions, const std::wstring& children = L"") {
    return L"<WINDOW NAME=\"" + name + L"\"><WINDOW_PARAMS><MAX_SIZE X_REL=\"-1\" Y_REL=\"-1\"/>" +
           guitest::rectXml(x, y, w, h) + L"<OPTIONS " + options + L"/><DRAWOPTIONS " + drawOptions +
           L"/></WINDOW_PARAMS>" + children + L"</WINDOW>";
}

} // namespace

TEST_F(Drawing, LayersTintAndAlpha) {
    guitest::addRoot(windowXml(L"TINT", 10, 10, 40, 40, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\""));
    // QUARTER sits at (0, 50) inside HALF, so at (60, 60) on the screen, below its parent's 40
    // pixels of height. It is still drawn, as HALF does not clip. Over black the parent gives 255
    // * 0.5, about 0x80, and the child 255 * 0.25, about 0x40.
    guitest::addRoot(windowXml(L"HALF", 60, 10, 40, 40, L"", L"TEX_NORMAL=\"T_WHITE\" ALPHA=\"0.5\"",
                               windowXml(L"QUARTER", 0, 50, 40, 40, L"", L"TEX_NORMAL=\"T_WHITE\" ALPHA=\"0.5\"")));
    guitest::addRoot(windowXml(L"HIDDEN", 110, 10, 40, 40, L"VISIBLE=\"0\"", L"TEX_NORMAL=\"T_WHITE\""));
    const Image img = drawAll();
    EXPECT_GUI_PIXEL(img, 30, 30, kGreenRgb);
    EXPECT_GUI_PIXEL(img, 5, 5, kBlackRgb);
    EXPECT_GUI_PIXEL(img, 80, 30, 0x808080);
    EXPECT_GUI_PIXEL(img, 80, 80, 0x404040) << "alpha multiplies down the tree";
    EXPECT_GUI_PIXEL(img, 130, 30, kBlackRgb);
}

TEST_F(Drawing, DrawModesAndTruncation) {
    // The draw options close their own element early to get a DRAW_TYPE child in. The unfinished X
    // element at the end only takes up the closing characters that windowXml appends, so the XML
    // stays well formed.
    guitest::addRoot(windowXml(L"STRIPES", 0, 0, 16, 4, L"",
                               L"TEX_NORMAL=\"T_STRIPES\"><DRAW_TYPE X=\"REPEAT\" Y=\"SCALE\"/></DRAWOPTIONS><X "));
    // The left edge 20.7 becomes 20 and the right edge 20.7 + 10.2 = 30.9 becomes 30, so the
    // pixels 20 to 29 are painted and 30 is not.
    guitest::addRoot(windowXml(L"ROUNDED", 20.7f, 0, 10.2f, 4, L"", L"TEX_NORMAL=\"T_WHITE\" DRAW_USE_FRECT=\"0\""));
    const Image img = drawAll();
    // Red columns are those where x modulo 4 is 0 or 1, for example 13 = 3 * 4 + 1; the remainders
    // 2 and 3 are blue.
    for (int x : {0, 1, 4, 5, 8, 13})
        EXPECT_GUI_PIXEL(img, x, 2, kRedRgb);
    for (int x : {2, 3, 6, 7, 10, 14})
        EXPECT_GUI_PIXEL(img, x, 2, kBlueRgb);
    EXPECT_GUI_PIXEL(img, 20, 2, kWhiteRgb) << "edges truncated to whole pixels";
    EXPECT_GUI_PIXEL(img, 29, 2, kWhiteRgb);
    EXPECT_GUI_PIXEL(img, 30, 2, kBlackRgb);
}

TEST_F(Drawing, NestedStencilClippingToTheDrawnShape) {
    // OUTER clips to its left half; INNER (red) to its top half within that, and
    // its child G (green) covers INNER's left 30 pixels. AFTER is drawn after
    // OUTER's subtree and must not be clipped.
    const std::wstring grandchild =
        windowXml(L"G", 0, 0, 30, 100, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\"");
    const std::wstring inner = windowXml(L"INNER", 0, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"",
                                         L"TEX_SHAPE=\"T_TOP\" TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FFFF0000\"",
                                         grandchild);
    // OUTER has a shape but no picture of its own, so it only clips and adds no colour where
    // nothing inside it draws.
    const std::wstring outer =
        windowXml(L"OUTER", 0, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"", L"TEX_SHAPE=\"T_LEFT\"", inner);
    // AFTER begins at 60, to the right of the shape's edge at 50, and reaches to 160, past OUTER's
    // rectangle. Clipping left over from OUTER would blank it.
    const std::wstring after =
        windowXml(L"AFTER", 60, 0, 100, 100, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF0000FF\"");
    // The root is moved off the origin, so shapes and children must follow their window's place;
    // ox and oy below add the same 100.
    GUIWindow* root = guitest::addRoot(windowXml(L"ROOT", 100, 100, 300, 300, L"", L"", outer + after));
    const Image img = drawAll();
    const int ox = 100, oy = 100;
    EXPECT_GUI_PIXEL(img, ox + 15, oy + 25, kGreenRgb) << "inside both shapes";
    EXPECT_GUI_PIXEL(img, ox + 40, oy + 25, kRedRgb);
    EXPECT_GUI_PIXEL(img, ox + 15, oy + 75, kBlackRgb) << "G is clipped to INNER's shape";
    EXPECT_GUI_PIXEL(img, ox + 40, oy + 75, kBlackRgb) << "INNER's own layers too";
    EXPECT_GUI_PIXEL(img, ox + 55, oy + 25, kBlackRgb) << "outside OUTER's shape but inside its rectangle";
    EXPECT_GUI_PIXEL(img, ox + 75, oy + 50, kBlueRgb) << "the later sibling is not clipped";
    EXPECT_GUI_PIXEL(img, ox + 150, oy + 50, kBlueRgb);
    // Nested clips need a bit each, because a pixel inside INNER must pass both shapes. A window
    // that does not clip reports -1.
    EXPECT_EQ(root->findChild(L"OUTER")->getStencilBit(), 1);
    EXPECT_EQ(root->findChild(L"INNER")->getStencilBit(), 2);
    EXPECT_EQ(root->findChild(L"AFTER")->getStencilBit(), -1);
    // Both start with values opposite to the expected ones, so a query that wrote nothing would
    // fail the checks.
    DWORD stencil = 1, colourWrite = 0;
    device()->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    device()->GetRenderState(D3DRS_COLORWRITEENABLE, &colourWrite);
    EXPECT_EQ(stencil, DWORD(FALSE)) << "the batch's end restores the states found at its start";
    // 15 is the four channel bits together, 1 + 2 + 4 + 8, so colour is written in full again.
    EXPECT_EQ(colourWrite, 15u);
}

// Siblings are never open at the same time, so one bit can serve both in turn. With the quality
// switch on, each clipping window gets a bit of its own. The picture has to be the same either
// way.
TEST_F(Drawing, SiblingClipsShareABitUnlessQuality) {
    const std::wstring first =
        windowXml(L"FIRST", 0, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"", L"TEX_SHAPE=\"T_LEFT\"",
                  windowXml(L"FILL1", 0, 0, 100, 100, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\""));
    const std::wstring second =
        windowXml(L"SECOND", 100, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"", L"TEX_SHAPE=\"T_TOP\"",
                  windowXml(L"FILL2", 0, 0, 100, 100, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF0000FF\""));
    GUIWindow* root = guitest::addRoot(windowXml(L"ROOT", 0, 0, 400, 200, L"", L"", first + second));
    // The same tree is drawn twice, so the bits must be given out anew in each frame and not
    // remembered from the first.
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "quality" : "shared");
        guiQualityStencil() = quality;
        // The stencil is cleared along with the colour, so the second round cannot pass on marks
        // left by the first.
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        const Image img = drawAll();
        EXPECT_GUI_PIXEL(img, 25, 50, kGreenRgb);
        EXPECT_GUI_PIXEL(img, 75, 50, kBlackRgb);
        // SECOND starts at x = 100 and keeps its top half: y = 25 is inside the shape, y = 75 is
        // not.
        EXPECT_GUI_PIXEL(img, 125, 25, kBlueRgb);
        EXPECT_GUI_PIXEL(img, 125, 75, kBlackRgb);
        EXPECT_EQ(root->findChild(L"FIRST")->getStencilBit(), 1);
        EXPECT_EQ(root->findChild(L"SECOND")->getStencilBit(), quality ? 2 : 1);
    }
}

// A list's entry scrolled half out of its list, above which another list
// stands: whether or not the two share their stencil bit, the entry shows
// only inside its own list.
TEST_F(Drawing, AChildReachingPastItsClippingWindowStaysOutOfItsSiblingsArea) {
    // ABOVE draws nothing visible, but it marks the stencil over y 0 to 100, just the area the
    // entry below must not appear in.
    const std::wstring above = windowXml(L"ABOVE", 0, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"", L"TEX_SHAPE=\"T_WHITE\"");
    // ENTRY covers y 50 to 150 on the screen (100 - 50, then 100 high) and its list 100 to 200.
    // Only 100 to 150 may show, so 99 is black, 100 is green, and 160 is black because the entry
    // has ended.
    const std::wstring list =
        windowXml(L"LIST", 0, 100, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"", L"TEX_SHAPE=\"T_WHITE\"",
                  windowXml(L"ENTRY", 0, -50, 100, 100, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\""));
    guitest::addRoot(windowXml(L"ROOT", 0, 0, 200, 300, L"", L"", above + list));
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "quality" : "shared");
        guiQualityStencil() = quality;
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        const Image img = drawAll();
        EXPECT_GUI_PIXEL(img, 50, 75, kBlackRgb) << "the entry's part above its list";
        EXPECT_GUI_PIXEL(img, 50, 99, kBlackRgb);
        EXPECT_GUI_PIXEL(img, 50, 100, kGreenRgb) << "the entry's part inside its list";
        EXPECT_GUI_PIXEL(img, 50, 140, kGreenRgb);
        EXPECT_GUI_PIXEL(img, 50, 160, kBlackRgb);
    }
    // It starts as 1 so that the FALSE expected below must come from the device.
    DWORD scissor = 1;
    device()->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissor);
    EXPECT_EQ(scissor, DWORD(FALSE)) << "the cut ends with the window";
}

// Ten clipping windows are nested, more than there are stencil bits to give out. Those that get
// none must still draw and stay inside the clips around them.
TEST_F(Drawing, DeepNestingOutrunsTheStencilBitsSafely) {
    std::wstring tree = windowXml(L"LEAF", 0, 0, 100, 100, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\"");
    // The tree is wrapped from the inside out, so CLIP0 ends up outermost. It alone has the half
    // shape; the others cover the full square and cannot be what blackens x = 75.
    for (int i = 9; i >= 0; --i)
        tree = windowXml(L"CLIP" + std::to_wstring(i), 0, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"",
                         i == 0 ? L"TEX_SHAPE=\"T_LEFT\"" : L"TEX_SHAPE=\"T_WHITE\"", tree);
    GUIWindow* root = guitest::addRoot(tree);
    const Image img = drawAll();
    EXPECT_GUI_PIXEL(img, 25, 50, kGreenRgb) << "the deepest window still draws";
    EXPECT_GUI_PIXEL(img, 75, 50, kBlackRgb) << "clipped by the outermost shape";
    // CLIP0 has bit 1, so CLIP6 has 7, the last one given out; from CLIP7 on the windows report
    // -1.
    EXPECT_EQ(root->findChild(L"CLIP6")->getStencilBit(), 7);
    EXPECT_EQ(root->findChild(L"CLIP7")->getStencilBit(), -1);
}

TEST_F(Drawing, SignalsAndSkipRules) {
    // OUT lies at x 200, wholly outside the clipping ROOT of width 100, so it can be skipped.
    // SUPPRESSED and SHOWN share the inside.
    GUIWindow* root = guitest::addRoot(
        windowXml(L"ROOT", 0, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"", L"TEX_SHAPE=\"T_WHITE\"",
                  windowXml(L"OUT", 200, 0, 50, 50, L"", L"TEX_NORMAL=\"T_WHITE\"") +
                      windowXml(L"SUPPRESSED", 0, 0, 50, 50, L"", L"TEX_NORMAL=\"T_WHITE\"") +
                      windowXml(L"SHOWN", 50, 0, 50, 50, L"", L"TEX_NORMAL=\"T_WHITE\"")));
    struct Log : sigslot::has_slots {
        std::vector<std::wstring> events;
        // The slot may change its bool arguments, and the window reads them back: self set to
        // false drops the window's own layers.
        void before(GUIWindow& w, bool& self, bool&) {
            events.push_back(w.getName() + L" before");
            if (w.getName() == L"SUPPRESSED")
                self = false;
        }
        void drawn(GUIWindow& w, const bool& d) { events.push_back(w.getName() + (d ? L" drawn" : L" skipped")); }
    } log;
    // SHOWN gets no listener, so it is missing from the log although it is drawn.
    for (const wchar_t* name : {L"ROOT", L"OUT", L"SUPPRESSED"}) {
        GUIWindow* w = root->findChild(name);
        w->sigBeforeDraw.connect(&log, &Log::before);
        w->sigDrawn.connect(&log, &Log::drawn);
    }
    const Image img = drawAll();
    // ROOT reports drawn before its children are visited, so the signal does not mean that the
    // subtree is done. OUT is skipped without being asked before, while SUPPRESSED still counts as
    // drawn.
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"ROOT before", L"ROOT drawn", L"OUT skipped",
                                                     L"SUPPRESSED before", L"SUPPRESSED drawn"}));
    EXPECT_GUI_PIXEL(img, 25, 25, kBlackRgb) << "a listener may suppress the window's own layers";
    EXPECT_GUI_PIXEL(img, 75, 25, kWhiteRgb);
    EXPECT_GUI_PIXEL(img, 225, 25, kBlackRgb);
}

// The test resets the device itself, so it must also send the two signals around the reset that
// tell their listeners to let go of device objects and to take them up again.
TEST_F(Drawing, ClippingWindowsLetTheDeviceReset) {
    const std::wstring inner =
        windowXml(L"FILLING", 0, 0, 100, 100, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\"");
    guitest::addRoot(windowXml(L"CLIP", 0, 0, 100, 100, L"DRAW_IN_CLIENT_ONLY=\"1\"", L"TEX_SHAPE=\"T_LEFT\"", inner));
    // The first frame has to come before the reset, so that the windows really hold device objects
    // when it happens.
    EXPECT_GUI_PIXEL(drawAll(), 25, 50, kGreenRgb);
    // The windows' state blocks belong to the default pool: a reset fails while one is alive.
    D3DInterface* d3d = D3DInterface::getInstance();
    d3d->sigBeforeReset();
    // Reset takes a pointer it may write through, so it gets a copy and the stored parameters stay
    // as they are.
    D3DPRESENT_PARAMETERS pp = *d3d->getPresentParams();
    EXPECT_EQ(device()->Reset(&pp), D3D_OK);
    d3d->sigAfterReset();
    // The back buffer's contents are not kept across a reset, so both colour and stencil start
    // afresh.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    const Image img = drawAll();
    EXPECT_GUI_PIXEL(img, 25, 50, kGreenRgb);
    EXPECT_GUI_PIXEL(img, 75, 50, kBlackRgb);
}

TEST_F(Drawing, StateLayersHoverFadeAndDisabledPicture) {
    addTexture(L"T_RED", 4, 4, [](UINT, UINT) { return 0xFFFF0000u; });
    addTexture(L"T_GREEN", 4, 4, [](UINT, UINT) { return 0xFF00FF00u; });
    addTexture(L"T_BLUE", 4, 4, [](UINT, UINT) { return 0xFF0000FFu; });
    // The left half is opaque white and the right half fully transparent, so a pixel on either
    // side tells which layer lies on top.
    addTexture(L"T_HALF", 4, 4, [](UINT x, UINT) { return x < 2 ? 0xFFFFFFFFu : 0x00000000u; });
    const std::wstring layers = L"TEX_NORMAL=\"T_RED\" TEX_MARK=\"T_GREEN\" TEX_DISABLE=\"T_BLUE\"";
    // With CROSSBLEND the normal picture gives way as the mark comes in; without it the mark is
    // laid over a normal picture that stays at full strength.
    GUIWindow* cross = guitest::addRoot(windowXml(L"CROSS", 0, 0, 40, 40, L"", layers + L" CROSSBLEND=\"1\""));
    GUIWindow* over = guitest::addRoot(windowXml(L"OVER", 50, 0, 40, 40, L"", layers));
    guitest::addRoot(windowXml(L"OFF", 100, 0, 40, 40, L"ENABLED=\"0\"", layers));
    // The background texture is drawn last, over the state layer; the foreground first, under it.
    guitest::addRoot(windowXml(L"BACKGROUND", 150, 0, 40, 40, L"", L"TEX_NORMAL=\"T_RED\" TEX_BACKGROUND=\"T_HALF\""));
    guitest::addRoot(windowXml(L"FOREGROUND", 200, 0, 40, 40, L"", L"TEX_NORMAL=\"T_RED\" TEX_FOREGROUND=\"T_HALF\""));
    // The fade is set by hand, and no update runs before the draw, so the values reach the picture
    // unchanged.
    cross->getInputTimes().m_hoverBlend = 1.0;
    over->getInputTimes().m_hoverBlend = 0.5;
    const Image img = drawAll();
    EXPECT_GUI_PIXEL(img, 20, 20, kGreenRgb) << "cross-faded fully to the mark picture";
    // Half of the green over full red: red 255 * 0.5 gives 0x7F and green 0x80.
    EXPECT_GUI_PIXEL(img, 70, 20, 0x7F8000) << "the mark fades in over the normal picture";
    EXPECT_GUI_PIXEL(img, 120, 20, kBlueRgb) << "disabled: the disable picture, no fade";
    // The windows are 40 wide, so the seam lies 20 in. The points 5 and 35 pixels in keep clear of
    // any filtering there: white on the covered side, red where T_HALF is transparent.
    EXPECT_GUI_PIXEL(img, 155, 20, kWhiteRgb);
    EXPECT_GUI_PIXEL(img, 185, 20, kRedRgb);
    // The same covered side as at 155, but here the red picture lies over the white.
    EXPECT_GUI_PIXEL(img, 205, 20, kRedRgb);
}

// A box hidden on a goal of layer 0 and shown on a goal of a higher layer is
// drawn, and hit, over a whole-screen root of layer 0 that came after it, as
// a tip's box over the screen it explains.
TEST_F(Drawing, ARootShownOnAHigherLayerIsDrawnOverTheScreensBelowIt) {
    // The same string serves the window and its goal AN, so both agree on colour and layer; AUS is
    // the one that leaves the layer out.
    const std::wstring shown = L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FFFF0000\" EBENE=\"15\"";
    GUIWindow* box = guitest::addRoot(
        L"<WINDOW NAME=\"BOX\"><WINDOW_PARAMS ANIMATION_GOAL=\"AUS\"><MAX_SIZE X_REL=\"-1\" Y_REL=\"-1\"/>" +
        guitest::rectXml(20, 20, 60, 30) + L"<DRAWOPTIONS " + shown + L"/>" +
        L"<ANIMATION_GOAL NAME=\"AN\" SPEED=\"4\">" + guitest::rectXml(20, 20, 60, 30) +
        L"<DRAWOPTIONS ALPHA=\"1\" " + shown + L"/></ANIMATION_GOAL>" +
        L"<ANIMATION_GOAL NAME=\"AUS\" SPEED=\"4\"><OPTIONS VISIBLE=\"0\"/><DRAWOPTIONS ALPHA=\"0\"/>"
        L"</ANIMATION_GOAL></WINDOW_PARAMS></WINDOW>");
    ASSERT_EQ(box->getDrawOptions().m_layer, 0) << "hidden on its goal of layer 0";
    // Added later on the same layer 0, the screen goes above the hidden box, so only the change to
    // layer 15 can bring the box to the top.
    GUIWindow* screen = guitest::addRoot(windowXml(L"SCREEN", 0, 0, 200, 100, L"",
                                                   L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\""));
    Image img = drawAll();
    EXPECT_GUI_PIXEL(img, 50, 35, kGreenRgb);

    box->blendToAnimationGoal(L"AN", 1.0, false);
    // Two seconds in all, far more than a goal of SPEED 4 needs, so the blend has ended before the
    // layer is checked.
    for (int i = 0; i < 20; ++i)
        GUISystem::getInstance()->update(0.1);
    ASSERT_EQ(box->getDrawOptions().m_layer, 15);
    // No clear is needed between the pictures: SCREEN is opaque and repaints the area that the
    // checks read.
    img = drawAll();
    EXPECT_GUI_PIXEL(img, 50, 35, kRedRgb) << "the shown box lies under the screen";
    EXPECT_GUI_PIXEL(img, 150, 35, kGreenRgb);
    EXPECT_EQ(GUISystem::getInstance()->windowAt(D3DXVECTOR2(50.0f, 35.0f), HITTEST_INPUT), box);
    EXPECT_EQ(GUISystem::getInstance()->windowAt(D3DXVECTOR2(150.0f, 35.0f), HITTEST_INPUT), screen);

    // Hidden again, it goes back under the screen, which keeps its place.
    box->blendToAnimationGoal(L"AUS", 1.0, false);
    // The blend back must run to its end too, as the box takes over layer 0 and its hidden state
    // from AUS.
    for (int i = 0; i < 20; ++i)
        GUISystem::getInstance()->update(0.1);
    img = drawAll();
    EXPECT_GUI_PIXEL(img, 50, 35, kGreenRgb);
}

// A panel entering as the screens' panels enter: from 64 pixels below its
// place it rises, runs on past its place by 15 % of the way and settles, all
// within 0.375 seconds of frames of 1/60 s, and takes clicks while it moves.
TEST_F(Drawing, APanelEnteringWithOvershootRisesPastItsPlaceAndSettles) {
    // The centre is at (512, 384) of the 1024 x 768 screen, so with a height of 100 the panel's
    // top edge rests at 334.
    const std::wstring rest = L"<GUIRECT><POS_CC X_REL=\"0.5\" Y_REL=\"0.5\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/></GUIRECT>";
    // The same rectangle moved down by 64, which puts the top edge at 398.
    const std::wstring below =
        L"<GUIRECT><POS_CC X_REL=\"0.5\" Y_REL=\"0.5\" Y_OFF=\"64\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/></GUIRECT>";
    // With both switched off, the goals move the rectangle only, and the panel keeps its white
    // texture although neither goal names one.
    const std::wstring keep = L"INTERPOLATE_OPTIONS=\"0\" INTERPOLATE_DRAWOPTIONS=\"0\"";
    guitest::addRoot(
        L"<WINDOW NAME=\"SCREEN\"><WINDOW_PARAMS><GUIRECT><POS_TL/><SIZE X_REL=\"1\" Y_REL=\"1\"/></GUIRECT>"
        L"</WINDOW_PARAMS><WINDOW NAME=\"PANEL\"><WINDOW_PARAMS ANIMATION_GOAL=\"AUS\">" +
        rest + L"<DRAWOPTIONS TEX_NORMAL=\"T_WHITE\"/><ANIMATION_GOAL NAME=\"AN\" SPEED=\"4\" UEBERSCHWING_PERC=\"15\" "
               L"UEBERSCHWING_TIME=\"0.5\" " + keep + L">" + rest +
        L"</ANIMATION_GOAL><ANIMATION_GOAL NAME=\"AUS\" SPEED=\"4\" " + keep + L">" + below +
        L"</ANIMATION_GOAL></WINDOW_PARAMS></WINDOW></WINDOW>");
    GUIWindow* panel = GUISystem::getInstance()->findWindow(L"PANEL");
    ASSERT_NE(panel, nullptr);
    // The top edge of the white panel in the middle column.
    auto topEdge = [&]() {
        // Without this clear, white left by an earlier frame would be taken for the panel once it
        // moves down again.
        device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        const Image img = drawAll();
        // Scans downward through x = 512, the panel's middle column, so the first white pixel is
        // the top edge; -1 means no panel between 200 and 499.
        for (int y = 200; y < 500; ++y)
            if (near(img.at(512, y), kWhiteRgb))
                return y;
        return -1;
    };
    EXPECT_EQ(topEdge(), 398) << "waiting below its place";

    panel->blendToAnimationGoal(L"AN", 1.0, false);
    testsupport::TestClock clock;
    std::vector<int> tops;
    bool tookAClickMoving = false;
    // Thirty frames make half a second, which leaves some frames after the settling to show that
    // the panel stays put.
    for (int frame = 0; frame < 30; ++frame) {
        // The step is taken as the difference of two clock readings, as a frame loop would do it,
        // and turned from microseconds into seconds.
        const uint64_t before = clock.micros();
        clock.advanceUs(16667);
        GUISystem::getInstance()->update(double(clock.micros() - before) / 1e6);
        tops.push_back(topEdge());
        // Asked only while the blend runs. The parent SCREEN covers the whole screen, so an
        // outdated rectangle for the panel would return the parent. One hit in any moving frame is
        // enough.
        if (panel->isBlending()) {
            const FRECT r = panel->getRect();
            const D3DXVECTOR2 middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            tookAClickMoving |= GUISystem::getInstance()->windowAt(middle, HITTEST_INPUT) == panel;
        }
    }
    std::string track;
    for (int y : tops)
        track += std::to_string(y) + " ";
    SCOPED_TRACE("top edge per frame: " + track);
    // Rising: every frame higher than the last until the place is passed.
    size_t peak = 0;
    // The y axis points down, so the highest position is the smallest value. The strict comparison
    // keeps the first of several equal frames.
    for (size_t i = 1; i < tops.size(); ++i)
        if (tops[i] < tops[peak])
            peak = i;
    for (size_t i = 1; i <= peak; ++i)
        EXPECT_LT(tops[i], tops[i - 1]) << "frame " << i;
    // The overshoot shows: the panel stands 7 to 10 pixels above its place
    // (15 % of 64 is 9.6), past the first quarter second, and comes back down.
    EXPECT_GE(tops[peak], 334 - 10);
    EXPECT_LE(tops[peak], 334 - 7);
    // tops[14] follows the 15th update, and 15 * 16667 microseconds is a quarter second, the
    // length of a blend at SPEED 4. The overshoot adds half of that again, which makes 0.375 s.
    EXPECT_GE(peak, 14u) << "the place is reached at a quarter second, then passed";
    // Equal values are allowed on the way down, since slow movement can stay on the same whole
    // pixel for two frames.
    for (size_t i = peak + 1; i < tops.size(); ++i)
        EXPECT_GE(tops[i], tops[i - 1]) << "frame " << i;
    // At rest at its place from 0.375 s on, well under half a second.
    for (size_t i = 23; i < tops.size(); ++i)
        EXPECT_EQ(tops[i], 334) << "frame " << i;
    // The panel must also report the end of its blend; a position that merely stopped changing
    // would not be enough.
    EXPECT_FALSE(panel->isBlending());
    EXPECT_TRUE(tookAClickMoving) << "the moving panel is under the pointer where it is drawn";
}

// A frame that redraws a part of the back buffer skips the windows that
// cannot reach it; what others draw for a window (a listener) is still
// asked for, and a picture drawn into a texture meanwhile is drawn whole.
TEST_F(Drawing, APartOfTheBackBufferDrawsOnlyTheWindowsThatReachIt) {
    // LISTENED has no picture at all, so its only reason to be visited is the listener connected
    // below.
    GUIWindow* root = guitest::addRoot(
        windowXml(L"PART_ROOT", 0, 0, 400, 100, L"", L"",
                  windowXml(L"INSIDE", 0, 0, 40, 40, L"", L"TEX_NORMAL=\"T_WHITE\" MODULATE_COLOR=\"FF00FF00\"") +
                      windowXml(L"AWAY", 200, 0, 40, 40, L"", L"TEX_NORMAL=\"T_WHITE\"") +
                      windowXml(L"LISTENED", 300, 0, 40, 40, L"", L"")));
    struct Log : sigslot::has_slots {
        std::vector<std::wstring> events;
        void drawn(GUIWindow& w, const bool& d) { events.push_back(w.getName() + (d ? L" drawn" : L" skipped")); }
    } log;
    root->findChild(L"INSIDE")->sigSubWindowsDrawn.connect(&log, &Log::drawn);
    // AWAY is watched through sigSubWindowsDrawn and not sigDrawn, because a listener on sigDrawn
    // keeps a window from being left out, as LISTENED shows.
    root->findChild(L"AWAY")->sigSubWindowsDrawn.connect(&log, &Log::drawn);
    root->findChild(L"LISTENED")->sigDrawn.connect(&log, &Log::drawn);
    // INSIDE (0 to 40) lies within this part, while AWAY starts at 200 and LISTENED at 300.
    const RECT part{0, 0, 60, 60};
    // The part stays set on the device until it is cleared with nullptr, so it also holds during
    // the drawing into the texture below.
    device()->setBackBufferClip(&part);
    const Image img = drawAll();
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"INSIDE drawn", L"AWAY skipped", L"LISTENED drawn"}));
    EXPECT_GUI_PIXEL(img, 20, 20, kGreenRgb);
    EXPECT_GUI_PIXEL(img, 220, 20, kBlackRgb) << "outside the part the back buffer keeps what it had";

    // Into a texture while the part is set: every window.
    log.events.clear();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device()->CreateTexture(400, 100, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                      nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* back = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    // The back buffer is fetched before the target changes, so that it can be put back afterwards.
    device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device()->SetRenderTarget(0, surface);
    device()->BeginScene();
    // drawAll is not used here: it would read the back buffer, and what counts in this pass is the
    // log.
    GUISystem::getInstance()->draw();
    device()->EndScene();
    // The target is switched back before the texture is released, so the device does not go on
    // drawing into it.
    device()->SetRenderTarget(0, back);
    // Left set, the part would also limit the whole frame below and the tests that follow.
    device()->setBackBufferClip(nullptr);
    // Each of the three calls that returned a pointer added a reference. The texture is in the
    // default pool, so one left over would also block a later device reset.
    back->Release();
    surface->Release();
    texture->Release();
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"INSIDE drawn", L"AWAY drawn", L"LISTENED drawn"}));

    // A whole frame draws them all too.
    log.events.clear();
    const Image whole = drawAll();
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"INSIDE drawn", L"AWAY drawn", L"LISTENED drawn"}));
    // AWAY was black at this very pixel in the partial frame; now it is white, so it was really
    // drawn and not just reported.
    EXPECT_GUI_PIXEL(whole, 220, 20, kWhiteRgb);
}
