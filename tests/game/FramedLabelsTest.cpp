// The game's own drawing around windows, with the whole game on the shipped
// data and drawn headlessly: the nine-cell frames behind the game-name, help
// and statistics labels (the statistics label showing the running game's
// counters), and the four border strips around the table.

#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "game/MyGlobals.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
#include "gui/fonts/FontServices.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/Profil.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/Clock.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

namespace {

using namespace Ostrel;
using Solitaire::SolitaireGame2;

// The game with the table border's members open to the tests.
class FramesGame : public SolitaireGame2 {
public:
    using SolitaireGame2::m_borderCenterWindow;
    using SolitaireGame2::m_borderTextures;
};

// The mean is unweighted and ignores alpha, so a grey gives back its own level: 0xFFC0C0C0 yields
// 192. The plate tests can therefore compare it directly with an expected grey.
int luminance(uint32_t c) {
    return (int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF)) / 3;
}

// The frame drawn last, read from the current render target.
using gametest::readFrame;

// An opaque texture of one colour, owned by the caller.
Texture2D* solidTexture(D3DCOLOR colour) {
    // The managed pool lets the texture be locked and filled directly, without a staging copy. The
    // caller gets the one reference and must release it. A failed creation gives null, so the
    // result has to be checked before use.
    auto* t = new Texture2D();
    if (!t->create(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) {
        t->release();
        return nullptr;
    }
    D3DLOCKED_RECT lr;
    if (t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0) == D3D_OK) {
        // Rows are stepped by the lock's Pitch, not by 16 * 4 = 64 bytes, because the driver may
        // pad each row.
        for (UINT y = 0; y < 16; ++y)
            for (UINT x = 0; x < 16; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = colour;
        t->getD3DTextureRef()->UnlockRect(0);
    }
    return t;
}

// Runs its tests against one game that is started per suite and shared through s_start. Whatever a
// test changes in that game stays changed for the next one unless it is put back. Windows made
// with addWindow are tracked in m_windows and taken out after each test.
class FramedLabels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The ASSERTs in the beforeGame hook leave only the lambda when they fail. The wrapper
        // around start() is what notices such a failure and reports it here.
        ASSERT_NO_FATAL_FAILURE(s_start.start({
            .scratch = "framedlabels",
            .engine = [] { return gametest::startEngineAt(1024, 768); },
            .settings = gametest::GameSettingsAt::gameStart,
            .beforeGame =
                [] {
                    // The settings object brings the frame sheet the labels are framed with.
                    ASSERT_TRUE(s_start.globals->loadFrameRects(OstrelEngine::getInstance()->getParams()));
                    ASSERT_NE(s_start.globals->getFrameTexture(), nullptr);
                },
        }));
    }
    static void TearDownTestSuite() {
        gametest::profiles().clear();
        s_start.stop();
    }
    void SetUp() override {
        // game() dereferences the pointer unchecked, so a failed suite start has to end the test
        // here, before its body runs.
        ASSERT_NE(s_start.game, nullptr);
        ASSERT_TRUE(s_start.game->isLoaded());
    }
    // Runs after a failed assertion too, so a test that stops halfway leaves no root window behind
    // in the shared GUI.
    void TearDown() override {
        for (GUIWindow* w : m_windows) {
            GUISystem::getInstance()->removeRoot(w);
        }
        m_windows.clear();
    }

    static FramesGame& game() { return *s_start.game; }

    // A root window of the GUI built from its text, removed again after the test.
    GUIWindow* addWindow(const std::wstring& text) {
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. A failed load
        // therefore carries on to createWindow, and callers check the returned pointer.
        XMLNode node;
        EXPECT_TRUE(node.load(text, 1));
        GUIWindow* w = GUISystem::getInstance()->createWindow(node);
        // A null window is returned before it is added or tracked, so TearDown removes just those
        // windows that became roots.
        if (!w)
            return nullptr;
        GUISystem::getInstance()->addRoot(w);
        // Laid out at once because the tests measure and draw the window straight away, with no
        // GUI frame in between.
        w->updateLayout();
        m_windows.push_back(w);
        return w;
    }
    // The label covers (312, 284)-(712, 484), whose middle (512, 384) is the centre of the 1024 x
    // 768 screen. labelParams is pasted into the tag as it stands, so it must be complete
    // attributes such as TEXT="..." or TEXT_ID="...". The cast gives null both for a window that
    // was not created and for one of another type.
    GUILabel* addLabel(const std::wstring& name, const std::wstring& labelParams, float alpha = 1.0f) {
        return dynamic_cast<GUILabel*>(addWindow(
            L"<WINDOW TYPE=\"LABEL\" NAME=\"" + name +
            L"\"><WINDOW_PARAMS><GUIRECT><POS_TL X_OFF=\"312\" Y_OFF=\"284\"/><SIZE X_OFF=\"400\" "
            L"Y_OFF=\"200\"/></GUIRECT><DRAWOPTIONS ALPHA=\"" +
            std::to_wstring(alpha) + L"\"/></WINDOW_PARAMS><LABEL_PARAMS FONT_NAME=\"big\" " + labelParams +
            L" FLAGS=\"CENTER VCENTER\"/></WINDOW>"));
    }

    // `draw` into the GUI's sprite batch over a cleared target, read back.
    static testsupport::Image drawOver(D3DCOLOR background, const std::function<void()>& draw) {
        // The order matters: the callback's sprites must fall between the batch's Begin and End,
        // the batch must close before the scene does, and the target is read once the scene has
        // ended. The slots are handed no sprite, so the batch has to be open already when they
        // run.
        IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, background, 1.0f, 0);
        device->BeginScene();
        BaseSprite* sprite = guiSpriteRenderer();
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        draw();
        sprite->End();
        device->EndScene();
        return readFrame();
    }

    // A label drawn with its before-draw slot, as its window draws it.
    static testsupport::Image drawLabel(GUILabel& label, D3DCOLOR background,
                                        void (SolitaireGame2::*slot)(GUIWindow&, bool&, bool&)) {
        // The slot goes first and the label's own drawing second, so that the text lies over its
        // plate. The slot gets drawSelf by reference and could clear it, which would suppress the
        // text; the check makes sure it stays set.
        return drawOver(background, [&] {
            bool drawSelf = true, second = false;
            (game().*slot)(label, drawSelf, second);
            EXPECT_TRUE(drawSelf) << "the label's own drawing goes on";
            if (drawSelf)
                label.drawSelf();
        });
    }

    // Measures the text as laid out in the label, not the label's 400 x 200 window. The frames are
    // expected to follow this rectangle, so it must be taken while the label holds the text that
    // is drawn.
    static RECT textRect(GUILabel& label) {
        RECT r{};
        label.calcTextRect(r);
        return r;
    }

    std::vector<GUIWindow*> m_windows;
    // Derived fixtures share this one object, but googletest runs the suite set-up and tear-down
    // for each suite. TableBorder therefore starts and stops the game again for itself.
    static inline gametest::GameTestStart<FramesGame> s_start;
};

// --- framed labels -----------------------------------------------------------------

TEST_F(FramedLabels, ThePlateBehindALabelFollowsItsTextItsGrowthAndItsAlpha) {
    // The plate values are white times the frame's alpha times the label's alpha, over black: 255
    // * 0.5 = 128 and half of that 64; 255 * 0.75 = 191 and half of that 96.
    struct Case {
        const char* what;
        void (SolitaireGame2::*slot)(GUIWindow&, bool&, bool&);
        float alpha;
        LONG grow;
        int plate; // the plate's grey over black
        bool outline;
    };
    const Case cases[] = {
        {"game name: white at half alpha, grown by 10", &SolitaireGame2::drawGameNameFrame, 1.0f, 10, 128, false},
        {"game name faded to half", &SolitaireGame2::drawGameNameFrame, 0.5f, 10, 64, false},
        {"help: white at three quarters with a black outline, grown by 20", &SolitaireGame2::drawHelpFrame, 1.0f,
         20, 191, true},
        {"help faded to half", &SolitaireGame2::drawHelpFrame, 0.5f, 20, 96, true},
    };
    // Keeps the window names distinct, as labels of earlier cases stay roots until TearDown. They
    // do not disturb later pictures, because drawLabel draws a single label. The increment comes
    // before the picture is saved, so FRAMED_0 belongs to framed-label-1.png.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUILabel* label = addLabel(L"FRAMED_" + std::to_wstring(n++), L"TEXT=\"Klondike\"", c.alpha);
        ASSERT_NE(label, nullptr);
        const RECT t = textRect(*label);
        // Guards the samples below: with an empty text rectangle they would measure a frame that
        // is nothing but its growth.
        ASSERT_GT(t.right - t.left, 20);
        const testsupport::Image img = drawLabel(*label, 0xFF000000, c.slot);
        img.savePng(std::string("framed-label-") + std::to_string(n) + ".png");
        // The growth is added on each side. A text at (400, 360)-(624, 408) grown by 10 would give
        // a frame of (390, 350)-(634, 418).
        const RECT f{t.left - c.grow, t.top - c.grow, t.right + c.grow, t.bottom + c.grow};
        // Above the text, inside the plate: the first layer's colour over black.
        const int px = int(f.left + f.right) / 2, py = int(f.top) + int(c.grow) / 2;
        EXPECT_NEAR(luminance(img.at(px, py)), c.plate, 6) << testsupport::hex(img.at(px, py));
        // Nothing beyond the grown rectangle.
        const int my = int(f.top + f.bottom) / 2;
        // Right and bottom are exclusive, so +2 there is the third pixel outside, just as -3 is on
        // the left and top.
        for (const auto& [x, y] : {std::pair{int(f.left) - 3, my}, {int(f.right) + 2, my},
                                   {int(f.left + f.right) / 2, int(f.top) - 3},
                                   {int(f.left + f.right) / 2, int(f.bottom) + 2}})
            EXPECT_PIXEL_NEAR(img, x, y, 0xFF000000, 0);
        // The plate reaches out by the growth: a few pixels inside its edge it is lit.
        int lit = 0;
        // The brightest of eight pixels is taken, so the test does not depend on how the sheet's
        // edge fades in. A third of the plate is enough: above 42 for a plate of 128, above 21 for
        // one of 64.
        for (int x = int(f.left); x < int(f.left) + 8; ++x)
            lit = std::max(lit, luminance(img.at(x, my)));
        EXPECT_GT(lit, c.plate / 3) << "the plate's left edge";
        // Over a light ground a black outline shows as a dark line near the top edge.
        const testsupport::Image light = drawLabel(*label, 0xFFC0C0C0, c.slot);
        // The ground is grey 192. Without an outline nothing may fall below it, and 185 leaves a
        // little room for rounding; a black outline has to pull at least one of the twelve rows
        // under 160.
        int darkest = 255;
        for (int y = int(f.top); y < int(f.top) + 12; ++y)
            darkest = std::min(darkest, luminance(light.at(int(f.left + f.right) / 2, y)));
        // White over the light grey only lightens it; black darkens it.
        if (c.outline)
            EXPECT_LT(darkest, 160) << "an outline in the second colour";
        else
            EXPECT_GT(darkest, 185) << "no second colour";
    }
}

// The game name, framed, shows only when the game names a campaign level's
// game in it; before that its text is only the template "%s".
TEST_F(FramedLabels, TheShippedGameNameStartsHidden) {
    auto* name = dynamic_cast<GUILabel*>(GUISystem::getInstance()->findWindow(L"I_GameName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getLastGoal().getName(), L"AUS");
    EXPECT_FALSE(name->getOptions().m_visible);
}

// The plain window takes the same place as the test labels, and the three frame slots are run on
// it in one picture. The sample points are its centre and two spots just inside opposite corners.
TEST_F(FramedLabels, OnlyLabelsGetAFrame) {
    GUIWindow* plain = addWindow(L"<WINDOW NAME=\"NOT_A_LABEL\"><WINDOW_PARAMS><GUIRECT><POS_TL X_OFF=\"312\" "
                                 L"Y_OFF=\"284\"/><SIZE X_OFF=\"400\" Y_OFF=\"200\"/></GUIRECT></WINDOW_PARAMS>"
                                 L"</WINDOW>");
    ASSERT_NE(plain, nullptr);
    const testsupport::Image img = drawOver(0xFF000000, [&] {
        bool drawSelf = true, second = false;
        game().drawGameNameFrame(*plain, drawSelf, second);
        game().drawHelpFrame(*plain, drawSelf, second);
        game().drawStatisticsFrame(*plain, drawSelf, second);
    });
    for (const auto& [x, y] : {std::pair{512, 384}, {320, 290}, {700, 480}})
        EXPECT_PIXEL_NEAR(img, x, y, 0xFF000000, 0);
}

TEST_F(FramedLabels, TheStatisticsLabelShowsTheRunningGamesCountersInItsFrame) {
    // A variant has to be selected and started before the record is fetched, because the slot
    // reads the running game's counters. The test then writes into that record directly.
    ASSERT_TRUE(Solitaire::SolitaireManager::instance()->selectVariant(L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1"));
    ASSERT_TRUE(Solitaire::SolitaireManager::instance()->startVariant());
    Solitaire::Statistik* record = Solitaire::SolitaireManager::instance()->getGameStatistik();
    ASSERT_NE(record, nullptr);
    // The integer counters shown get different values, so two swapped places in the text would
    // show up. The other two are converted: 1500 pixels appear as "0,40 m", and 95 seconds as
    // "1:35", one minute and 35 seconds.
    record->m_mouseKm = 1500;
    record->m_clicks = 12;
    record->m_doubleClicks = 3;
    record->m_failedDoubleClicks = 1;
    record->m_undos = 4;
    record->m_time = 95.0f;
    record->m_tipps = 2;
    record->m_moved = 40;
    Text* text = OstrelEngine::getInstance()->getLanguageManager()->getText(L"I_STATISTIKEN");
    ASSERT_NE(text, nullptr);
    // The record counts pixels; the panel shows the distance and the time as a player reads them.
    const std::wstring expected = text->format(8, std::wstring(L"0,40 m"), 12u, 3u, 1u, 4u, std::wstring(L"1:35"), 2u, 40u);
    // Checks the shipped template itself: if it did not print its first argument, the comparison
    // with the label's text would say nothing about the distance.
    EXPECT_NE(expected.find(L"0,40 m"), std::wstring::npos) << "mouse travel in metres";

    GUILabel* label = addLabel(L"STATS_LABEL", L"TEXT_ID=\"I_STATISTIKEN\"");
    ASSERT_NE(label, nullptr);
    const testsupport::Image img = drawLabel(*label, 0xFF000000, &SolitaireGame2::drawStatisticsFrame);
    EXPECT_EQ(label->getText(), expected);
    EXPECT_EQ(label->getTextId(), L"I_STATISTIKEN") << "the template stays for the next frame";
    // Measured after drawing, because the slot replaces the label's text with the filled-in one. A
    // rectangle taken earlier would belong to different text.
    const RECT t = textRect(*label);
    const RECT f{t.left - 20, t.top - 20, t.right + 20, t.bottom + 20};
    // The point lies in the 20 pixel margin around the text, far enough in to miss the rounded
    // corner and the outline. 191 is white at three quarters over black.
    EXPECT_NEAR(luminance(img.at(int(f.left) + 14, int(f.top) + 10)), 191, 6) << "the help plate";
    EXPECT_PIXEL_NEAR(img, int(f.left) - 3, int(f.top + f.bottom) / 2, 0xFF000000, 0);

    // The next frame shows the counters as they are then.
    record->m_clicks = 13;
    // The picture is not needed here; drawing is what makes the slot fill the template again, now
    // with 13 clicks.
    drawLabel(*label, 0xFF000000, &SolitaireGame2::drawStatisticsFrame);
    EXPECT_EQ(label->getText(), text->format(8, std::wstring(L"0,40 m"), 13u, 3u, 1u, 4u, std::wstring(L"1:35"), 2u, 40u));

    // A text id without a text: no text set and no frame.
    GUILabel* unknown = addLabel(L"STATS_UNKNOWN", L"TEXT_ID=\"NO_SUCH_TEXT_ID\"");
    ASSERT_NE(unknown, nullptr);
    // A known text is set first, so that an overwritten or emptied text would be noticed. The slot
    // is then called without the label's own drawing.
    unknown->setText(L"x");
    const testsupport::Image none = drawOver(0xFF000000, [&] {
        bool drawSelf = true, second = false;
        game().drawStatisticsFrame(*unknown, drawSelf, second);
    });
    EXPECT_EQ(unknown->getText(), L"x");
    EXPECT_PIXEL_NEAR(none, 330, 384, 0xFF000000, 0);
}

// --- the table border ----------------------------------------------------------------

class TableBorder : public FramedLabels {
protected:
    // Swaps the shared game's strips and centre window for the test's own, saving the old ones
    // first. The strips are ordered left, right, top, bottom, here red, green, blue and white, so
    // a sampled colour tells which strip drew it.
    void SetUp() override {
        FramedLabels::SetUp();
        m_saved = game().m_borderTextures;
        m_savedCentre = game().m_borderCenterWindow;
        const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        for (size_t i = 0; i < 4; ++i) {
            m_strips[i] = solidTexture(colours[i]);
            ASSERT_NE(m_strips[i], nullptr);
        }
        // The game borrows these pointers; the fixture keeps the references and releases them in
        // TearDown.
        game().m_borderTextures = m_strips;
        // The outer window at (100, 100)-(900, 700), the table inside it at (200, 150)-(800, 650).
        m_outer = addWindow(L"<WINDOW NAME=\"BORDER_OUTER\"><WINDOW_PARAMS><GUIRECT><POS_TL X_OFF=\"100\" "
                            L"Y_OFF=\"100\"/><SIZE X_OFF=\"800\" Y_OFF=\"600\"/></GUIRECT><DRAWOPTIONS "
                            L"MODULATE_COLOR=\"FFFFFFFF\"/></WINDOW_PARAMS><WINDOW NAME=\"BORDER_INNER\">"
                            L"<WINDOW_PARAMS><GUIRECT><POS_TL X_OFF=\"100\" Y_OFF=\"50\"/><SIZE X_OFF=\"600\" "
                            L"Y_OFF=\"500\"/></GUIRECT></WINDOW_PARAMS></WINDOW></WINDOW>");
        ASSERT_NE(m_outer, nullptr);
        // The inner window's offset counts from its parent: 100 + 100 = 200 across and 100 + 50 =
        // 150 down. With a size of 600 x 500 it ends at (800, 650).
        game().m_borderCenterWindow = m_outer->findChild(L"BORDER_INNER");
        ASSERT_NE(game().m_borderCenterWindow, nullptr);
    }
    void TearDown() override {
        // The game gets its own pointers back before the strips are released and the test windows
        // removed, so it is not left pointing at either. Strips may be null if SetUp stopped
        // early, hence the check in the loop.
        game().m_borderTextures = m_saved;
        game().m_borderCenterWindow = m_savedCentre;
        for (Texture2D* t : m_strips)
            if (t)
                t->release();
        FramedLabels::TearDown();
    }
    testsupport::Image draw(bool visible) {
        return drawOver(0xFF000000, [&] { game().afterDrawTableBorder(*m_outer, visible); });
    }

    std::array<Texture2D*, 4> m_saved{}, m_strips{};
    GUIWindow* m_savedCentre = nullptr;
    GUIWindow* m_outer = nullptr;
};

TEST_F(TableBorder, FourStripsOverlapTheTableByOnePixelAndReachPastTheWindow) {
    const testsupport::Image img = draw(true);
    img.savePng("table-border.png");
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF,
                   none = 0xFF000000;
    // Points one pixel apart fix each inner edge. The table's columns run from 200 to 799, so the
    // left strip must end with column 200 and the right one begin at 799; rows 150 and 649 do the
    // same for top and bottom. The last two points show that side strips do not extend above or
    // below the window, nor top and bottom strips beyond its sides.
    const struct {
        int x, y;
        uint32_t want;
        const char* what;
    } points[] = {
        {500, 400, none, "the table stays clear"},
        {200, 400, red, "the left strip covers the table's first column"},
        {201, 400, none, "and no more"},
        {150, 400, red, "between the window's edge and the table"},
        {20, 400, red, "past the window's left edge"},
        {799, 400, green, "the right strip covers the table's last column"},
        {798, 400, none, "and no more"},
        {1000, 400, green, "past the window's right edge"},
        {500, 150, blue, "the top strip covers the table's first row"},
        {500, 151, none, "and no more"},
        {500, 10, blue, "past the window's top edge"},
        {150, 120, blue, "the top strip lies over the left one in the corner"},
        {500, 649, white, "the bottom strip covers the table's last row"},
        {500, 648, none, "and no more"},
        {500, 760, white, "past the window's bottom edge"},
        {50, 50, none, "beyond the window on both axes nothing is drawn"},
        {1000, 740, none, "nor in the opposite corner"},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        EXPECT_PIXEL_NEAR(img, p.x, p.y, p.want, 2);
    }
}

TEST_F(TableBorder, StripsTakeTheWindowsColourAndAlpha) {
    // The colour multiplies the strip and the alpha then blends it over black. White becomes 255 *
    // 0.5 = 128 in red and blue and 255 * 0.5 * 0.5 = 64 in green, which is 0x804080. The red
    // strip has no green to lose and ends at 0x800000.
    m_outer->getDrawOptions().m_modulateColor = D3DXCOLOR(1.0f, 0.5f, 1.0f, 1.0f);
    m_outer->getDrawOptions().m_alpha = 0.5f;
    const testsupport::Image img = draw(true);
    // White at half alpha, with half its green, over black.
    EXPECT_PIXEL_NEAR(img, 500, 700, 0xFF804080, 3);
    // Red keeps its red at half alpha.
    EXPECT_PIXEL_NEAR(img, 150, 400, 0xFF800000, 3);
}

TEST_F(TableBorder, NothingWhenHiddenWithoutTheTableOrForAMissingStrip) {
    EXPECT_PIXEL_NEAR(draw(false), 150, 400, 0xFF000000, 0);

    // Only the game's entry is cleared. m_strips still holds the red texture, so TearDown releases
    // it as usual.
    game().m_borderTextures[0] = nullptr;
    const testsupport::Image noLeft = draw(true);
    EXPECT_PIXEL_NEAR(noLeft, 150, 400, 0xFF000000, 0) << "no left strip";
    EXPECT_PIXEL_NEAR(noLeft, 850, 400, 0xFF00FF00, 2) << "the others still drawn";

    // Sampled where the right strip was just seen to draw, so black here can only come from the
    // missing centre window.
    game().m_borderCenterWindow = nullptr;
    EXPECT_PIXEL_NEAR(draw(true), 850, 400, 0xFF000000, 0);
}

} // namespace
