// The help screen's text on the whole game object and the shipped data,
// headless: a text longer than its panel makes the label grow, the panel
// shows its scroll bar, the wheel and the arrows move the text (the drawn
// panel changes), and opening the screen again starts at the top.

#include "core/text/Language.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "game/MyGlobals.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/fonts/FontInterface.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "platform/win32/Window.h"
#include "progress/Profil.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/gui/GUITestUtil.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include "gui/fonts/Font.h"
#include "platform/d3dx9/D3DXFont.h"
#include "graphics2d/SpriteSet.h"
#include <string>

namespace {

using gametest::currentMenu;
using gametest::gui;
using gametest::menus;

using namespace Ostrel;
using Solitaire::MyGlobals;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireGame2;

using gametest::narrow;

float heightOf(const GUIWindow& w) {
    const FRECT r = w.getRect();
    return r.bottom - r.top;
}

// From one line of a label's text to the next, in the label's font.
float lineHeightOf(GUILabel& label) {
    auto measure = [&](const wchar_t* text) {
        FontStyle style = label.chooseStyle();
        RECT r{0, 0, 4096, 0};
        D3DXFontInterface::getInstance()->drawText(label.getFont(), text, r,
                                                   label.getFlags() | LABEL_CALCRECT | LABEL_NOCLIP, &style);
        return float(r.bottom - r.top);
    };
    RECT unused{};
    label.calcTextRect(unused);
    return measure(L"X\nX") - measure(L"X");
}

// The whole game at 1024 x 768, loaded once per process, with a returning
// player so the menus open without the new-player dialog.
class HelpScrollTest : public ::testing::Test {
protected:
    static void startGame() {
        if (s_start.game)
            return;
        ASSERT_NO_FATAL_FAILURE(s_start.start({
            .scratch = "helpscroll",
            .userDataInScratch = true,
            .settings = gametest::GameSettingsAt::engineStart,
            .leaveEffectCache = true,
        }));
        ASSERT_TRUE(s_start.game->isLoaded());
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(1024, 768));
        // Text is measured with the device's fonts, as on the screen.
        D3DXFontInterface::getInstance()->createAllFonts();
    }
    static void TearDownTestSuite() { s_start.stop(); }

    void SetUp() override {
        startGame();
        ASSERT_NE(s_start.game, nullptr);
        ProfilManager::instance()->clear();
        auto* profil = new Profil(L"Anna");
        profil->setShowTutorials(false);
        ProfilManager::instance()->addProfil(profil);
        ProfilManager::instance()->setActiveProfil(profil);
        open(L"HAUPTMENU");
    }

    static SolitaireGame2& game() { return *s_start.game; }

    static void settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            menus().update(0.25);
            gui().update(0.25);
        }
        gui().updateAllLayouts();
    }

    static void open(const std::wstring& menu) {
        menus().activateMenu(menu, 0.0);
        settle();
        ASSERT_EQ(currentMenu(), menu);
    }

    static GUIScrollPanel* panel() { return dynamic_cast<GUIScrollPanel*>(gui().findWindow(L"HILFE_PANEL")); }
    static GUILabel* label() { return dynamic_cast<GUILabel*>(gui().findWindow(L"H_HilfeLabel")); }

    // The wheel turned once over the middle of a window, through the game's
    // own mouse slot.
    static void wheel(const GUIWindow& over, int axis) {
        const FRECT r = over.getRect();
        MouseState m = guitest::mouseAt((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
        game().onMouseMove(m, ACHSE_X);
        game().onMouseMove(m, OstrelAchse(axis));
    }

    static testsupport::Image drawScreen() {
        IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        gui().draw();
        device->EndScene();
        return testsupport::readBackBuffer(device);
    }

    static inline gametest::GameTestStart<> s_start;
};

// The shipped help text is longer than its panel in both languages: the
// label grows to the text's height, the panel shows its bar, the wheel and
// the down arrow move the text (the drawn panel changes), and opening the
// screen again starts at the top.
TEST_F(HelpScrollTest, LongTextGrowsAndScrollsInBothLanguages) {
    LanguageManager* languages = OstrelEngine::getInstance()->getLanguageManager();
    open(L"HILFEMENU");
    ASSERT_NE(label(), nullptr);
    const std::wstring shipped = label()->getText();
    for (const wchar_t* language : {L"DE", L"EN"}) {
        SCOPED_TRACE(narrow(language));
        Text* text = languages->getOrCreateLanguage(language).findText(L"H_HILFE_TEXT");
        ASSERT_NE(text, nullptr);
        // The game shows the texts of one language, chosen at its start: the
        // label takes the other language's text as it stands.
        label()->setText(text->getText());
        open(L"HAUPTMENU");
        open(L"HILFEMENU");
        GUIScrollPanel* p = panel();
        GUILabel* l = label();
        ASSERT_TRUE(p && l);
        EXPECT_EQ(l->getText(), text->getText());
        GUIWindow* content = p->getPanel();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(l->getParent(), content) << "the label is the panel's content";

        RECT measured{};
        l->calcTextRect(measured);
        const float needed = float(measured.bottom - measured.top);
        EXPECT_GT(needed, 2.0f * heightOf(*content)) << "the help text is the full text, not a short one";
        const float line = lineHeightOf(*l);
        ASSERT_GT(line, 0.0f);
        EXPECT_NEAR(heightOf(*l), needed, line) << "the label is as tall as its text, in whole lines";
        EXPECT_GT(heightOf(*l), heightOf(*content));
        ASSERT_TRUE(p->isVerticalShown()) << "a text taller than the panel shows the bar";
        EXPECT_TRUE(p->getButtonDown() && p->getButtonDown()->getParent() == p);
        // The panel keeps the text's top edge at its own.
        EXPECT_FLOAT_EQ(l->getRect().top, content->getRect().top) << "the text starts at the top";
        const float topPosition = p->getScrollPosition().y;

        const testsupport::Image top = drawScreen();
        const FRECT area = content->getRect();

        // One wheel step down: the text moves up (smoothly, on the frames).
        const float startTop = l->getRect().top;
        wheel(*content, ACHSE_WHEEL_NEG);
        settle(8);
        const float afterWheel = l->getRect().top;
        EXPECT_LT(afterWheel, startTop) << "the wheel moves the text";

        // The down arrow moves it further; the up arrow back.
        p->getButtonDown()->sigClicked.emit(*p->getButtonDown());
        settle(8);
        const float afterDown = l->getRect().top;
        EXPECT_LT(afterDown, afterWheel) << "the down arrow moves the text";
        p->getButtonUp()->sigClicked.emit(*p->getButtonUp());
        settle(8);
        EXPECT_GT(l->getRect().top, afterDown) << "the up arrow moves it back";
        p->getButtonDown()->sigClicked.emit(*p->getButtonDown());
        settle(8);

        // What is drawn inside the panel is different now; the rest is not.
        const testsupport::Image scrolled = drawScreen();
        ASSERT_EQ(top.width, scrolled.width);
        int changedInside = 0;
        for (int y = int(area.top) + 1; y < int(area.bottom) - 1; ++y)
            for (int x = int(area.left) + 1; x < int(area.right) - 1; ++x)
                changedInside += testsupport::near(top.at(x, y), scrolled.at(x, y), 8) ? 0 : 1;
        EXPECT_GT(changedInside, 200) << "the drawn text moved";
        const int titleX = 512, titleY = int(area.top) - 400 > 0 ? int(area.top) - 400 : 10;
        EXPECT_TRUE(testsupport::near(top.at(titleX, titleY), scrolled.at(titleX, titleY), 8))
            << "outside the panel nothing changes";
        if (HasFailure()) {
            top.savePng("help-scroll-top.png");
            scrolled.savePng("help-scroll-down.png");
        }

        // The text never leaves the panel's edges however far it scrolls.
        for (int i = 0; i < 60; ++i)
            wheel(*content, ACHSE_WHEEL_NEG);
        settle(16);
        EXPECT_NEAR(l->getRect().bottom, content->getRect().bottom, 1.0f) << "scrolled to the end";

        // The screen opened again starts at the top of the text.
        open(L"HAUPTMENU");
        open(L"HILFEMENU");
        EXPECT_FLOAT_EQ(panel()->getScrollPosition().y, topPosition);
        EXPECT_FLOAT_EQ(label()->getRect().top, panel()->getPanel()->getRect().top) << "opened again";
    }
    label()->setText(shipped);
}

// The help text shows whole lines only: its window is as tall as a whole
// number of lines, and the arrows and the wheel move it by whole lines, so
// no line is cut at the window's top or bottom edge, down to the end; at the
// smallest screen and at a larger one, whose fonts are larger.
TEST_F(HelpScrollTest, TextScrollsByWholeLinesWithoutCutLines) {
    for (const auto& [width, height] : {std::pair{1024u, 768u}, std::pair{1280u, 1024u}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(width, height));
        D3DXFontInterface::getInstance()->createAllFonts();
        open(L"HAUPTMENU");
        open(L"HILFEMENU");
        GUIScrollPanel* p = panel();
        GUILabel* l = label();
        ASSERT_TRUE(p && l);
        GUIWindow* content = p->getPanel();
        ASSERT_NE(content, nullptr);
        const float line = lineHeightOf(*l);
        ASSERT_GT(line, 8.0f);
        const float shown = heightOf(*content);
        EXPECT_GE(shown, 3.0f * line) << "the window holds a few lines";
        EXPECT_NEAR(std::remainder(shown, line), 0.0f, 0.01f) << "the window holds whole lines: " << shown;
        EXPECT_NEAR(std::remainder(heightOf(*l), line), 0.0f, 0.01f) << "the text ends on a whole line";
        ASSERT_TRUE(p->isVerticalShown());

        // The text's offset in its window, in lines, after each way of scrolling.
        auto offsetInLines = [&] { return (content->getRect().top - l->getRect().top) / line; };
        EXPECT_NEAR(offsetInLines(), 0.0f, 0.01f) << "the first line at the top";
        float last = 0.0f;
        for (int step = 0; step < 40; ++step) {
            if (step % 3 == 2)
                wheel(*content, ACHSE_WHEEL_NEG);
            else
                p->getButtonDown()->sigClicked.emit(*p->getButtonDown());
            settle(12);
            const float at = offsetInLines();
            EXPECT_NEAR(at, std::round(at), 0.01f) << "step " << step << " ends between two lines";
            EXPECT_GE(at, last) << "step " << step;
            last = at;
        }
        EXPECT_NEAR(l->getRect().bottom, content->getRect().bottom, 0.5f) << "the end reached on a whole line";
        p->getButtonUp()->sigClicked.emit(*p->getButtonUp());
        settle(12);
        EXPECT_NEAR(offsetInLines(), std::round(offsetInLines()), 0.01f) << "back up by a line";
        EXPECT_LT(offsetInLines(), last);
    }
    ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(1024, 768));
    D3DXFontInterface::getInstance()->createAllFonts();
}

// A short text keeps the label inside the panel and shows no bar.
TEST_F(HelpScrollTest, ShortTextShowsNoBar) {
    open(L"HILFEMENU");
    GUIScrollPanel* p = panel();
    GUILabel* l = label();
    ASSERT_TRUE(p && l);
    const std::wstring shipped = l->getText();
    l->setText(L"Kurz.");
    game().layoutHelpLabel(*l);
    settle();
    EXPECT_LE(heightOf(*l), heightOf(*p->getPanel()));
    EXPECT_FALSE(p->isVerticalShown());
    l->setText(shipped);
    game().layoutHelpLabel(*l);
    settle();
    EXPECT_TRUE(p->isVerticalShown()) << "the long text brings the bar back";
}

} // namespace
