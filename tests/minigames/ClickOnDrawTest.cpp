// The click-in-order game drawn headlessly and read back: its items over the
// field, a done item's cover over it, the help screen over the dimmed game.

#include "MinigameHarness.h"

#include "minigames/ClickInReihenfolge.h"
#include "tests/gui/ControlTestUtil.h"

using namespace minitest;
using Solitaire::ClickInReihenfolge;

namespace {

// A window with a texture and goals AN and AUS that keep it.
std::wstring paintedWindow(const std::wstring& name, const std::wstring& type, float x, float y, float w, float h,
                           const std::wstring& texture, bool shown, const std::wstring& extra = L"",
                           int layer = 0) {
    auto n = [](float v) { return std::to_wstring(v); };
    // The element is left open on purpose. It is used three times below, closed at once for the
    // window itself and with an ALPHA added for each goal, so that the window keeps its texture
    // and layer whichever goal it goes to.
    const std::wstring draw = L"<DRAWOPTIONS TEX_NORMAL=\"" + texture + L"\" EBENE=\"" + std::to_wstring(layer) + L"\"";
    return L"<WINDOW TYPE=\"" + type + L"\" NAME=\"" + name + L"\"><WINDOW_PARAMS ANIMATION_GOAL=\"" +
           (shown ? L"AN" : L"AUS") + L"\"><GUIRECT><POS_TL X_OFF=\"" + n(x) + L"\" Y_OFF=\"" + n(y) +
           L"\"/><SIZE X_OFF=\"" + n(w) + L"\" Y_OFF=\"" + n(h) + L"\"/></GUIRECT>" + draw +
           L"/><ANIMATION_GOAL NAME=\"AN\" SPEED=\"4\" INTERPOLATE_GUIRECTS=\"0\">" + draw +
           L" ALPHA=\"1\"/></ANIMATION_GOAL><ANIMATION_GOAL NAME=\"AUS\" SPEED=\"4\" INTERPOLATE_GUIRECTS=\"0\">"
           L"<OPTIONS VISIBLE=\"0\"/>" +
           draw + L" ALPHA=\"0\"/></ANIMATION_GOAL></WINDOW_PARAMS>" + extra + L"</WINDOW>";
}

class ClickOnDrawn : public MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
    }

    // Builds the whole screen from painted windows, so that a pixel's colour tells which window
    // lies on top. The layers decide this: items on 0, their covers on 2, the dimming overlay on
    // 10 and the help on 20.
    ClickInReihenfolge* buildDrawnGame() {
        std::wstring t = paintedWindow(L"CLICKON_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"T_BLUE", false);
        for (int i = 1; i <= 2; ++i) {
            const float x = 200.0f * float(i);
            t += paintedWindow(L"CLICKON_CLICK_" + std::to_wstring(i), L"WINDOW", x, 300, 100, 100, L"T_RED", true);
            // The cover has the same rectangle as the item, so it needs the higher layer to hide
            // it.
            t += paintedWindow(L"CLICKON_COVER_UP_" + std::to_wstring(i), L"WINDOW", x, 300, 100, 100, L"T_GREEN",
                               false, L"", 2);
        }
        // The game's own windows go in as templates under VORLAGEN, the manager's screens as
        // windows beside them. The overlay is white here, which no other window uses, so it can be
        // told apart in the picture.
        Ostrel::XMLNode guiFile = testsupport::parse(
            L"<GUI><VORLAGEN>" + t + L"</VORLAGEN>" +
            paintedWindow(L"MINISPIEL_SCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true,
                          paintedWindow(L"MINISPIEL_GAMESCREEN_DUNKEL", L"WINDOW", 0, 0, 1024, 768, L"T_WHITE",
                                        false, L"", 10)) +
            paintedWindow(L"MINISPIEL_GAMESCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true) +
            paintedWindow(L"MINISPIEL_Hilfemenue", L"WINDOW", 312, 184, 400, 400, L"T_RED", false,
                          paintedWindow(L"MINISPIEL_H_OKButton", L"BUTTON", 100, 300, 200, 60, L"T_GREEN", true), 20) +
            L"</GUI>");
        gui().loadGui(guiFile);
        Ostrel::XMLNode root = testsupport::parse(L"<R><MINISPIEL TYPE=\"CLICKON\" NAME=\"G\">"
                                                  L"<CAN_CLICK NR=\"0\">\"|1|\" \"|2|\"</CAN_CLICK></MINISPIEL></R>");
        manager().load(root);
        manager().initGUI();
        settle();
        return dynamic_cast<ClickInReihenfolge*>(manager().findByName(L"G"));
    }
};

} // namespace

TEST_F(ClickOnDrawn, ItemsShowTheirCoversOnceDoneAndTheHelpLiesOverTheDimmedGame) {
    ClickInReihenfolge* game = buildDrawnGame();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(start(L"G"));
    // The help covers 312 to 711 across and 184 to 583 down. Its button is placed relative to it,
    // at 412 to 611 and 484 to 543, so (500, 530) hits the button and (350, 250) the help beside
    // it.
    testsupport::Image help = controltest::drawFrame();
    EXPECT_PIXEL(help, 350, 250, 0xFFFF0000) << "the help screen";
    EXPECT_PIXEL(help, 500, 530, 0xFF00FF00) << "its OK button";
    EXPECT_PIXEL(help, 100, 100, 0xFFFFFFFF) << "the dark overlay stands where the game is";

    clickWindow(L"MINISPIEL_H_OKButton");
    // The windows fade between their goals, so the picture is pure in colour only after settling.
    settle();
    testsupport::Image playing = controltest::drawFrame();
    EXPECT_PIXEL(playing, 100, 100, 0xFF0000FF) << "the game's main window";
    EXPECT_PIXEL(playing, 250, 350, 0xFFFF0000) << "item 1";
    EXPECT_PIXEL(playing, 450, 350, 0xFFFF0000) << "item 2";
    // One pixel inside and outside the item's edge.
    EXPECT_PIXEL(playing, 200, 300, 0xFFFF0000);
    // Item 1 starts at x = 200, so 199 is the last column that still shows the main window.
    EXPECT_PIXEL(playing, 199, 300, 0xFF0000FF);

    click(*game->getClickWindows()[0]);
    settle();
    testsupport::Image done = controltest::drawFrame();
    // List 0 allows both items, so doing the first leaves the second uncovered and the game
    // unsolved.
    EXPECT_PIXEL(done, 250, 350, 0xFF00FF00) << "item 1's cover";
    EXPECT_PIXEL(done, 450, 350, 0xFFFF0000) << "item 2 still to do";
}
