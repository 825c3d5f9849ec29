// Story elements drawn headlessly into a window through the GUI's sprite
// renderer and read back: placement through the window and parents, the
// texture part, colour and window transparency, animation entries, hidden
// elements, and where an element's emitter starts.

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/D3DXSprite.h"
#include "graphics2d/Texture.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPartPart.h"
#include "engine/OstrelEngine.h"
#include "gui/fonts/FontInterface.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ShippedArchive.h"

#include <functional>
#include <memory>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

constexpr D3DCOLOR kStoryBlack = 0xFF000000;
constexpr D3DCOLOR kStoryRed = 0xFFFF0000;
constexpr D3DCOLOR kStoryBlue = 0xFF0000FF;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// A texture of the animation library and a one-frame animation over it,
// made once per process (the library keeps them).
void libraryPicture(const std::wstring& name, UINT w, UINT h, const std::function<D3DCOLOR(UINT, UINT)>& f) {
    using namespace Ostrel;
    // Later tests find the picture already made. A name therefore keeps the pixels of its first
    // call, and a different function passed for it later has no effect.
    if (AnimationLibrary::instance().findAnimation(name))
        return;
    auto* t = new Texture2D();
    ASSERT_TRUE(t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // The FRAMES entry below refers to the texture by this name, so the two must stay alike.
    t->setName(name + L"_TEX");
    IDirect3DTexture9* d3d = t->getD3DTextureRef();
    D3DLOCKED_RECT lr;
    ASSERT_EQ(d3d->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Rows are stepped by Pitch in bytes, since a locked row can be longer than w pixels; only
    // within a row is the memory indexed as colours.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = f(x, y);
    d3d->UnlockRect(0);
    // Registered before the animation that looks for it by name is loaded.
    AnimationLibrary::instance().getTextures().addTexture(t, true);
    XMLNode root;
    ASSERT_TRUE(root.load(L"<A><ANIMATION_2D NAME=\"" + name + L"\" ANIMSPEED=\"1\" PLAY=\"1\"><FRAMES TEXTUR=\"" +
                              name + L"_TEX\"><FRAME_PARAMS ANZ_FRAMES=\"1\" SPALTEN=\"1\"/></FRAMES></ANIMATION_2D></A>",
                          1));
    AnimationLibrary::instance().load(root);
}

// The story picture window at a given place and transparency.
class PictureWindow : public Ostrel::GUIWindow {
public:
    // Writes the rectangle and transparency straight into the base class's fields, so a test gets
    // a window at exact coordinates without setting up a GUI around it.
    PictureWindow(const FRECT& rect, double alpha) : Ostrel::GUIWindow(std::wstring(L"T_STORY_BILD")) {
        m_rect = rect;
        m_drawOptions.m_alpha = alpha;
    }
};

struct SceneDeleter {
    // A scene is reference counted, so the smart pointer gives up its reference instead of
    // deleting it, also when a failed ASSERT leaves the test early.
    void operator()(StoryPart* s) const { s->release(); }
};

// Compares blue, green and red and ignores alpha. The tolerance absorbs rounding in blending: a
// channel of 0x3F passes for 0x40, while a difference of 5 fails.
bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 4) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Gives each test a device, the two library pictures and its own sprite renderer set as the GUI's.
// Tests build a scene from XML, draw it into a window and check pixels of the back buffer.
class StoryDrawTest : public testsupport::EngineDeviceTest {
protected:
    void SetUp() override {
        // Must come first, since the textures and the sprite below need the device.
        testsupport::EngineDeviceTest::SetUp();
        libraryPicture(L"STORY_TEST_RB", 64, 32, [](UINT x, UINT) { return x < 32 ? kStoryRed : kStoryBlue; });
        libraryPicture(L"STORY_TEST_WHITE", 8, 8, [](UINT, UINT) { return kWhite; });
        m_sprite = std::make_unique<Ostrel::D3DXSprite>(Ostrel::D3DInterface::getInstance());
        ASSERT_TRUE(m_sprite->Create());
        // Fetched before the next line replaces it, so that TearDown() can put it back.
        m_previous = Ostrel::guiSpriteRenderer();
        Ostrel::setGuiSpriteRenderer(m_sprite.get());
    }
    void TearDown() override {
        // Restored before the sprite is destroyed; otherwise the GUI's global pointer would refer
        // to a deleted object.
        Ostrel::setGuiSpriteRenderer(m_previous);
        m_sprite.reset();
        // The manager is shared by the whole process, so emitters and templates left by a test are
        // dropped here.
        PartikelManager::instance().clear();
    }

    // Wraps the elements in a story part. A parse error is recorded but does not stop the test, so
    // a following failed lookup may be a result of it.
    std::unique_ptr<StoryPart, SceneDeleter> scene(const std::wstring& elements) {
        XMLNode n;
        EXPECT_TRUE(n.load(L"<STORY_PART NAME=\"DRAW\">" + elements + L"</STORY_PART>", 1));
        return std::unique_ptr<StoryPart, SceneDeleter>(new StoryPart(n, nullptr));
    }

    // Clears to black, draws the elements in list order, so later ones cover earlier ones, and
    // reads the picture back. End() has to come before the read because the sprite collects its
    // quads and sends them to the device only then.
    testsupport::Image draw(StoryPart& s, Ostrel::GUIWindow& window) {
        clear(kStoryBlack);
        EXPECT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr));
        for (StoryPartPart* e : s.getElements())
            e->draw(window);
        m_sprite->End();
        return readBackBuffer();
    }

    std::unique_ptr<Ostrel::D3DXSprite> m_sprite;
    // Not owned; only remembered for restoring.
    Ostrel::BaseSprite* m_previous = nullptr;
};

// A macro rather than a function, so a failure is reported at the line of the check and a test can
// append its own text with <<.
#define EXPECT_STORY_PIXEL(img, x, y, want)                                                                          \
    EXPECT_TRUE(near((img).at((x), (y)), (want)))                                                               \
        << "pixel (" << (x) << ", " << (y) << ") is " << std::hex << (img).at((x), (y)) << ", want " << (want)

TEST_F(StoryDrawTest, ElementsArePlacedInTheWindowAndThroughTheirParents) {
    // The window is 400 by 300 at (100, 50): left 0.25 is 100 + 100 = 200 and top 0.5 is 50 + 150
    // = 200. The child measures from the frame, 200 by 150, so its left edge is 200 + 150 = 350
    // and its bottom 200 + 37.5 = 237.5.
    auto s = scene(L"<PART_PART NAME=\"Rahmen\" ANIMATION=\"STORY_TEST_RB\">"
                   L"<POSITION L=\"0.25\" T=\"0.5\" R=\"0.75\" B=\"1\"/></PART_PART>"
                   L"<PART_PART NAME=\"Ecke\" RELATIV_TO=\"Rahmen\" ANIMATION=\"STORY_TEST_WHITE\">"
                   L"<POSITION L=\"0.75\" R=\"1\" B=\"1 4\"/></PART_PART>");
    PictureWindow window(FRECT(100.0f, 50.0f, 500.0f, 350.0f), 1.0);
    const testsupport::Image img = draw(*s, window);
    // The frame fills (200, 200)-(400, 350): red on its left half, blue on its right.
    EXPECT_STORY_PIXEL(img, 210, 300, kStoryRed);
    // The colours meet at x = 300. The samples keep 10 pixels away on both sides, so filtering at
    // the seam cannot affect them.
    EXPECT_STORY_PIXEL(img, 290, 300, kStoryRed);
    EXPECT_STORY_PIXEL(img, 310, 300, kStoryBlue);
    EXPECT_STORY_PIXEL(img, 340, 240, kStoryBlue);
    // This and the next three samples lie 5 pixels outside the left, top, right and bottom edges
    // in turn.
    EXPECT_STORY_PIXEL(img, 195, 300, kStoryBlack);
    EXPECT_STORY_PIXEL(img, 300, 195, kStoryBlack);
    EXPECT_STORY_PIXEL(img, 405, 300, kStoryBlack);
    EXPECT_STORY_PIXEL(img, 300, 355, kStoryBlack);
    // Its child covers the top right quarter of its width, a quarter of its height.
    EXPECT_STORY_PIXEL(img, 360, 210, kWhite);
    EXPECT_STORY_PIXEL(img, 395, 232, kWhite);
    EXPECT_STORY_PIXEL(img, 340, 210, kStoryBlue);
    EXPECT_STORY_PIXEL(img, 360, 245, kStoryBlue);
    // The stored rectangle is in screen coordinates and keeps the half pixel, so it is not rounded
    // for drawing.
    const FRECT drawn = s->findElement(L"Ecke")->getDrawnRect();
    EXPECT_EQ(drawn.left, 350.0f);
    EXPECT_EQ(drawn.top, 200.0f);
    EXPECT_EQ(drawn.right, 400.0f);
    EXPECT_EQ(drawn.bottom, 237.5f);
}

TEST_F(StoryDrawTest, TexturePartColourAndWindowTransparency) {
    auto s = scene(L"<PART_PART NAME=\"Bild\" ANIMATION=\"STORY_TEST_RB\">"
                   L"<POSITION R=\"1\" B=\"1\"/><TEX_RECT/><TEX_RECT L=\"0.5\"/>"
                   L"<COLOR/><COLOR COLOR=\"80ffffff\"/><COLOR COLOR=\"ff80ff80\"/></PART_PART>");
    StoryPartPart& e = *s->findElement(L"Bild");
    PictureWindow window(FRECT(0.0f, 0.0f, 640.0f, 480.0f), 1.0);
    // Entries count from 0 in file order, so 1 selects the part starting at 0.5. The blue half is
    // then stretched over the whole element.
    e.useTexRect(1, 0.0f);
    testsupport::Image img = draw(*s, window);
    EXPECT_STORY_PIXEL(img, 20, 240, kStoryBlue) << "only the right half of the frame is shown";
    EXPECT_STORY_PIXEL(img, 620, 240, kStoryBlue);

    // Half-transparent colour in a half-transparent window: a quarter of the blue.
    e.useColor(1, 0.0f);
    // Both transparencies multiply: 128/255 times 0.5 is about 0.251, and over black that leaves
    // 255 * 0.251 = 64, or 0x40, of the blue.
    PictureWindow faded(FRECT(0.0f, 0.0f, 640.0f, 480.0f), 0.5);
    img = draw(*s, faded);
    EXPECT_STORY_PIXEL(img, 320, 240, D3DCOLOR(0xFF000040));

    // The colour tints each channel: half red and half blue.
    e.useColor(2, 0.0f);
    // Back to the whole frame, so the tint can be checked on red and blue. The tint's full green
    // stays invisible because the picture has none.
    e.useTexRect(0, 0.0f);
    img = draw(*s, window);
    EXPECT_STORY_PIXEL(img, 100, 240, D3DCOLOR(0xFF800000));
    EXPECT_STORY_PIXEL(img, 540, 240, D3DCOLOR(0xFF000080));

    // A hidden element draws nothing.
    e.setVisible(false);
    // Each draw() starts from black, so a black pixel here proves that nothing was drawn, not that
    // an older picture was left.
    img = draw(*s, window);
    EXPECT_STORY_PIXEL(img, 320, 240, kStoryBlack);
}

TEST_F(StoryDrawTest, AnimationEntriesDrawInsideTheElementAfterIt) {
    // The entry's position is relative to the element, not to the window: 0.5 of the 320 by 240
    // element gives the width 160 and the top 120. The second entry names an animation the library
    // lacks; it must not disturb the rest.
    auto s = scene(L"<PART_PART NAME=\"Bild\" ANIMATION=\"STORY_TEST_RB\">"
                   L"<POSITION L=\"0.5\" R=\"1\" B=\"0.5\"/>"
                   L"<ANIMATION ANIMATION=\"STORY_TEST_WHITE\">"
                   L"<POSITION L=\"0\" T=\"0.5\" R=\"0.5\" B=\"1\"/></ANIMATION>"
                   L"<ANIMATION ANIMATION=\"NOT_IN_THE_LIBRARY\"/></PART_PART>");
    PictureWindow window(FRECT(0.0f, 0.0f, 640.0f, 480.0f), 1.0);
    const testsupport::Image img = draw(*s, window);
    // Element (320, 0)-(640, 240); the entry its bottom-left quarter (320, 120)-(480, 240).
    EXPECT_STORY_PIXEL(img, 330, 130, kWhite);
    EXPECT_STORY_PIXEL(img, 470, 230, kWhite);
    // Just above the entry the element's own red still shows. The entry covers only the lower part
    // of the red half, so white in that part means it was drawn later.
    EXPECT_STORY_PIXEL(img, 330, 100, kStoryRed);
    EXPECT_STORY_PIXEL(img, 500, 200, kStoryBlue);
    EXPECT_STORY_PIXEL(img, 300, 200, kStoryBlack);
}

// Pixels brighter than the ground inside and outside a rectangle.
struct Ink {
    int inside = 0, outside = 0;
};
// Counts any pixel that is not black, ignoring alpha. The right and bottom edges are exclusive, as
// usual for a RECT, so adjoining rectangles would not count a pixel twice.
Ink inkAround(const testsupport::Image& img, const RECT& r) {
    Ink ink;
    for (int y = 0; y < int(img.height); ++y)
        for (int x = 0; x < int(img.width); ++x)
            if ((img.at(x, y) & 0xFFFFFF) != 0)
                (x >= r.left && x < r.right && y >= r.top && y < r.bottom ? ink.inside : ink.outside)++;
    return ink;
}

// The shipped texts and fonts, once per process; the faces are read from the
// archive when drawn.
void loadShippedTexts() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before loading, so a failed load is not tried again; tests that come later then fail at
    // their own checks for the text or font.
    loaded = true;
    XMLNode texts, fonts;
    // The path is found through the shipped archive, so the caller must have opened it before
    // calling this.
    ASSERT_TRUE(texts.load(L"data\\texte.lng"));
    Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
    ASSERT_TRUE(fonts.load(L"data\\font.fnt"));
    Ostrel::D3DXFontInterface::getInstance()->loadFontFile(fonts);
    Ostrel::D3DXFontInterface::getInstance()->createAllFonts();
}

TEST_F(StoryDrawTest, TextIsWrittenIntoItsRectangleInTheElementsColour) {
    // Stays alive to the end of the test because the font faces are read from the archive during
    // drawing, not only while loading.
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    loadShippedTexts();
    // Checked first, so that a missing text or font is reported as such and not as an empty
    // picture.
    ASSERT_FALSE(Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getString(L"STORY_ANFANG_3").empty());
    ASSERT_NE(Ostrel::D3DXFontInterface::getInstance()->findFont(L"default"), nullptr);
    // "Fremd" fills the top left corner and "Leer" the top right, both outside the text rectangle.
    // Anything they drew would be counted as outside ink.
    auto s = scene(L"<PART_PART NAME=\"Text\" TEXT_ID=\"STORY_ANFANG_3\" FONT_STYLE=\"default\">"
                   L"<POSITION L=\"0.25\" T=\"0.25\" R=\"0.75\" B=\"0.75\"/><TEXT_RECT L=\"0.5\"/>"
                   L"<COLOR/><COLOR COLOR=\"00ffffff\"/></PART_PART>"
                   L"<PART_PART NAME=\"Fremd\" TEXT_ID=\"STORY_ANFANG_3\" FONT_STYLE=\"NO_SUCH_STYLE\">"
                   L"<POSITION R=\"0.25\" B=\"0.25\"/></PART_PART>"
                   L"<PART_PART NAME=\"Leer\" TEXT_ID=\"NO_SUCH_TEXT\"><POSITION L=\"0.75\" R=\"1\" B=\"0.25\"/></PART_PART>");
    PictureWindow window(FRECT(0.0f, 0.0f, 640.0f, 480.0f), 1.0);
    // The element is (160, 120)-(480, 360), its text the right half of it.
    const RECT textRect{320, 120, 480, 360};
    testsupport::Image img = draw(*s, window);
    Ink ink = inkAround(img, textRect);
    // A loose lower bound: the exact number of pixels depends on the shapes of the letters.
    EXPECT_GT(ink.inside, 100) << "the text is drawn";
    EXPECT_EQ(ink.outside, 0) << "only inside its rectangle; an unknown style or text draws nothing";

    // A transparent element writes no visible text.
    s->findElement(L"Text")->useColor(1, 0.0f);
    // The chosen colour has alpha 0, so even the faint edges of the letters must vanish and the
    // count is exactly 0.
    img = draw(*s, window);
    EXPECT_EQ(inkAround(img, textRect).inside, 0);
}

// A text on a picture of the same scene (the paper panel's text) is drawn
// over it: it joins the batch the picture waits in.
TEST_F(StoryDrawTest, TextOverAPictureOfTheSceneShows) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    loadShippedTexts();
    // The text is listed after the panel and placed relative to it; being drawn later is what puts
    // it on top.
    auto s = scene(L"<PART_PART NAME=\"Tafel\" ANIMATION=\"STORY_TEST_WHITE\"><POSITION R=\"1\" B=\"1\"/></PART_PART>"
                   L"<PART_PART NAME=\"Text\" RELATIV_TO=\"Tafel\" TEXT_ID=\"STORY_ANFANG_3\" FONT_STYLE=\"dark\">"
                   L"<POSITION L=\"0.1\" T=\"0.25\" R=\"0.9\" B=\"0.75\"/></PART_PART>");
    PictureWindow window(FRECT(0.0f, 0.0f, 640.0f, 480.0f), 1.0);
    const testsupport::Image img = draw(*s, window);
    int dark = 0;
    // Scans exactly the text's rectangle: 0.1 and 0.9 of 640 are 64 and 576, 0.25 and 0.75 of 480
    // are 120 and 360. The panel is white there, so a blue byte below 0x80 can only come from the
    // text.
    for (int y = 120; y < 360; ++y)
        for (int x = 64; x < 576; ++x)
            dark += (img.at(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 100) << "the dark text shows on the white picture";
    // Also guards the count above: without the panel the black ground itself would be counted as
    // dark text.
    EXPECT_STORY_PIXEL(img, 20, 20, kWhite);
}

TEST_F(StoryDrawTest, EmitterStartsAtItsPlaceInTheLastDrawnWindow) {
    XMLNode particles;
    ASSERT_TRUE(particles.load(L"<P><PARTIKEL_VORLAGE NAME=\"dot\" LIFETIME=\"10\"/>"
                               L"<EMITTER_VORLAGE NAME=\"STORY_FUNKEN\" LIFETIME=\"5\" PPS=\"1\"><PARTIKEL>\"|dot|\"</PARTIKEL>"
                               L"</EMITTER_VORLAGE></P>",
                               1));
    PartikelManager::instance().load(particles);
    // The start position "1 1" is the bottom right corner of the element, which fills the window,
    // so the expected point is the window's own corner.
    auto s = scene(L"<PART_PART NAME=\"A\" PARTIKEL_EMITTER=\"STORY_FUNKEN\" PARTIKEL_START_POS=\"1 1\"><POSITION R=\"1\" B=\"1\"/></PART_PART>"
                   L"<PART_PART NAME=\"B\" PARTIKEL_EMITTER=\"NO_SUCH_EMITTER\"/>");
    StoryPartPart& a = *s->findElement(L"A");
    // Never drawn: at the corner of an empty window.
    a.startEmitter();
    ASSERT_NE(a.getRunningEmitter(), nullptr);
    // Before the first draw no window rectangle is known, so the corner of an empty one, (0, 0),
    // is used.
    EXPECT_EQ(a.getRunningEmitter()->getPosition(), D3DXVECTOR2(0.0f, 0.0f));
    PictureWindow window(FRECT(100.0f, 50.0f, 900.0f, 650.0f), 1.0);
    // The picture is not needed; drawing is what makes the element remember the window.
    draw(*s, window);
    SolPartikel* first = a.getRunningEmitter();
    // Holds the first emitter while the second is made. If it were freed, the new one could land
    // at the same address and the comparison of pointers below would fail by chance.
    first->addRef();
    a.startEmitter();
    EXPECT_NE(a.getRunningEmitter(), first);
    // The new start uses the window drawn in between: its right and bottom edges, 900 and 650.
    EXPECT_EQ(a.getRunningEmitter()->getPosition(), D3DXVECTOR2(900.0f, 650.0f));
    first->release();
    a.stopEmitter();
    EXPECT_EQ(a.getRunningEmitter(), nullptr);
    // An unknown emitter name is no error; the element simply has no running emitter.
    s->findElement(L"B")->startEmitter();
    EXPECT_EQ(s->findElement(L"B")->getRunningEmitter(), nullptr);
}

} // namespace
