// The menus of the game's secondary screens as the menu file ships them:
// each menu shows its screen, and the buttons and keys the menu file answers
// lead where the player expects.

#include "ControlTestUtil.h"
#include "MenuTestUtil.h"

#include "core/Logger.h"
#include "gui/controls/GUILabel.h"

#include <string>
#include <tuple>
#include <utility>

using namespace Ostrel;
using namespace controltest;

namespace {

// Cuts each wide character down to one char, which is enough for the plain ASCII names and digits
// that go into the failure messages.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

class GameScreenMenus : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        menutest::loadKeyboardLayout();
        menutest::menus().clear();
        XMLNode file;
        ASSERT_TRUE(file.load(L"data\\GUI\\menus.mnu"));
        // The capture covers the loading alone, so m_log holds what the menu file's load reported
        // and nothing from later frames.
        LogCapture log;
        menutest::menus().load(file);
        m_log = log.text();
    }
    void TearDown() override {
        // The menus go before the base class takes down what it set up, the reverse of the order
        // in SetUp.
        menutest::menus().clear();
        ControlTest::TearDown();
    }
    void frames(double seconds) {
        // The small margin absorbs the rounding of the summed steps, so 1.0 second is 60 frames
        // and not 61. The windows are updated before the menus in each frame.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            gui().update(1.0 / 60.0);
            menutest::menus().update(1.0 / 60.0);
        }
    }
    void open(const wchar_t* name) {
        // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
        // The second of frames afterwards lets the change of menu play out before anything is
        // checked.
        ASSERT_TRUE(menutest::menus().activateMenu(name, -1.0)) << narrow(name);
        frames(1.0);
    }
    void clickWindow(const wchar_t* name) {
        GUIWindow* w = gui().findWindow(name);
        ASSERT_NE(w, nullptr) << narrow(name);
        const FRECT r = w->getRect();
        // The click goes through the pointer at the middle of the window, not straight to the
        // window, so the button has to be reachable there.
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        frames(1.0);
    }
    static bool active(const wchar_t* name) {
        GUIMenuN* m = menutest::menu(name);
        return m && m->isActive();
    }
    static bool shown(const wchar_t* window) {
        // Reads the window's own visible option. A hidden parent or a zero alpha does not count
        // here, and a missing window counts as not shown.
        GUIWindow* w = gui().findWindow(window);
        return w && w->getOptions().m_visible;
    }
    std::wstring m_log;
};

} // namespace

TEST_F(GameScreenMenus, EachMenuShowsItsScreen) {
    const std::pair<const wchar_t*, const wchar_t*> screens[] = {
        {L"FREIESSPIELMENU", L"FG_FreiesSpielFrame"},      {L"AUSWERTUNGMENU", L"A_Auswertung"},
        {L"STATISTIKENMENU", L"ST_StatistikenFrame"},      {L"STATISTIKENGAMEMENU", L"STG_StatistikenGameFrame"},
        {L"HIGHSCOREEDITMENU", L"HSE_HighscoreEditFrame"}, {L"LEVELAUSWAHLMENU", L"LA_LEVELAUSWAHL"},
        {L"SHOPMENU", L"S_ShopFrame"},                     {L"MINIGAMEMENU", L"MG_MinigameFrame"},
        {L"ACHIVEMENTS_MENU", L"ACH_AchivementsFrame"},    {L"EXTRASMENU", L"EW_Extras"},
        {L"EXTRASMENUW_SAVED", L"EWS_ExtrasSavedFrame"},
    };
    for (const auto& [menuName, root] : screens) {
        SCOPED_TRACE(narrow(menuName));
        // The load log names a window that was dropped as "NAME"; left out, so the screen's root
        // must not appear in that form.
        EXPECT_EQ(m_log.find(std::wstring(L"\"") + root + L"\"; left out"), std::wstring::npos) << narrow(m_log);
        // The menus are opened one after another without going back in between, so every screen
        // has to replace the one still open from the pass before.
        open(menuName);
        EXPECT_TRUE(shown(root));
        // The screen before it is gone: one screen at a time.
        for (const auto& [other, otherRoot] : screens)
            if (other != menuName) {
                EXPECT_FALSE(shown(otherRoot)) << narrow(otherRoot);
            }
    }
}

TEST_F(GameScreenMenus, BackButtonsAndEscapeReturnAndTheMapLeavesForTheMainScreen) {
    // The main menu is opened first so that the back button has somewhere to return to.
    open(L"HAUPTMENU");
    open(L"STATISTIKENMENU");
    clickWindow(L"ST_BACK");
    EXPECT_TRUE(active(L"HAUPTMENU"));

    open(L"ACHIVEMENTS_MENU");
    clickWindow(L"ACH_EXTRAS");
    EXPECT_TRUE(active(L"EXTRASMENU"));
    EXPECT_TRUE(shown(L"EXTRAS_WALLPAPER_1"));
    clickWindow(L"EW_BACK");
    EXPECT_TRUE(active(L"ACHIVEMENTS_MENU"));

    // This opens on top of the achievements menu, yet closing the map must lead to the main menu
    // and not to the screen that was open before.
    open(L"LEVELAUSWAHLMENU");
    clickWindow(L"LA_CLOSE");
    EXPECT_TRUE(active(L"HAUPTMENU"));
    EXPECT_FALSE(active(L"LEVELAUSWAHLMENU"));

    open(L"FREIESSPIELMENU");
    {
        menutest::Keys keys;
        keys.press(DIK_ESCAPE);
    }
    frames(1.0);
    EXPECT_TRUE(active(L"HAUPTMENU"));
    EXPECT_FALSE(active(L"FREIESSPIELMENU"));
}

TEST_F(GameScreenMenus, TheGameNumberIsTypedIntoItsField) {
    open(L"FREIESSPIELMENU");
    auto* seed = dynamic_cast<GUILabel*>(gui().findWindow(L"FG_SEED"));
    ASSERT_NE(seed, nullptr);
    {
        menutest::Keys keys;
        keys.press(DIK_4);
        keys.press(DIK_2);
    }
    frames(0.1);
    // Only the start of the text is compared, so the field may hold more than was typed. The order
    // counts: 4 and then 2 must read 42.
    EXPECT_EQ(seed->getText().substr(0, 2), L"42") << narrow(seed->getText());
}

TEST_F(GameScreenMenus, AResetIsAskedForOnceMoreAndEitherAnswerReturns) {
    // Resetting deletes every player's best scores: the screens' reset buttons only ask, and the yes buttons
    // the game answers (ST_RESET, STG_RESET) stand on the question's screen.
    for (const auto& [screen, ask, question, questionRoot, yes, no] :
         {std::tuple{L"STATISTIKENMENU", L"ST_RESET_FRAGEN", L"ST_RESET_FRAGE", L"ST_ResetFrage", L"ST_RESET",
                     L"ST_RESET_NEIN"},
          std::tuple{L"STATISTIKENGAMEMENU", L"STG_RESET_FRAGEN", L"STG_RESET_FRAGE", L"STG_ResetFrage", L"STG_RESET",
                     L"STG_RESET_NEIN"}}) {
        SCOPED_TRACE(narrow(screen));
        // Starting each pass from the main menu gives both screens the same way in.
        open(L"HAUPTMENU");
        open(screen);
        EXPECT_FALSE(shown(questionRoot));
        clickWindow(ask);
        EXPECT_TRUE(active(question));
        EXPECT_TRUE(shown(questionRoot));
        clickWindow(no);
        EXPECT_TRUE(active(screen));
        EXPECT_FALSE(active(question));
        // The no closed the question, so it is asked again for the yes. What is checked is the
        // path through the menus; the deleting itself is not looked at here.
        clickWindow(ask);
        clickWindow(yes);
        EXPECT_TRUE(active(screen));
        EXPECT_FALSE(active(question));
    }
}
