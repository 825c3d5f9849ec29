// The menu manager and menus: loading, the current menu and its history with
// the menu-changed signal, the state rules that switch menus off and on,
// goal overrides and the activation link.

#include "core/Logger.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuLinkN.h"
#include "gui/menus/MenuLabels.h"
#include "tests/gui/MenuTestUtil.h"

using namespace Ostrel;
using namespace menutest;

namespace {

// Screens W_A..W_D and the overlay window W_O, all hidden.
void addScreens() {
    for (const wchar_t* n : {L"W_A", L"W_B", L"W_C", L"W_D", L"W_O"}) {
        GUIWindow* w = guitest::addRoot(screenXml(n, 0, 0, 100, 100));
        w->setAnimationGoal(L"AUS");
    }
}

// Menus A, B, C, D (ids 1, 2, 4, 8: each replaces the others) and the overlay O (id 0).
std::wstring fourScreens(const std::wstring& extraA = L"", const std::wstring& extraO = L"") {
    return L"<MENUS><GUIMENUS>"
           L"<GUIMENU NAME=\"A\" MENU_ID=\"1\"><LINKED_GUI_WINDOWS>\"|W_A|\"</LINKED_GUI_WINDOWS>" +
           extraA +
           L"</GUIMENU>"
           L"<GUIMENU NAME=\"B\" MENU_ID=\"2\"><LINKED_GUI_WINDOWS>\"|W_B|\"</LINKED_GUI_WINDOWS></GUIMENU>"
           L"<GUIMENU NAME=\"C\" MENU_ID=\"4\"><LINKED_GUI_WINDOWS>\"|W_C|\"</LINKED_GUI_WINDOWS></GUIMENU>"
           L"<GUIMENU NAME=\"D\" MENU_ID=\"8\"><LINKED_GUI_WINDOWS>\"|W_D|\"</LINKED_GUI_WINDOWS></GUIMENU>"
           L"<GUIMENU NAME=\"O\" MENU_ID=\"0\"><LINKED_GUI_WINDOWS>\"|W_O|\"</LINKED_GUI_WINDOWS>" +
           extraO + L"</GUIMENU></GUIMENUS></MENUS>";
}

} // namespace

TEST_F(MenuTest, HistoryFollowsActivationsAndStepsWithTheSignal) {
    addScreens();
    loadMenus(fourScreens());
    MenuChanges changes;
    EXPECT_EQ(menus().getCurrentMenu(), nullptr);
    // Before any menu became current the history has nothing to step to.
    EXPECT_EQ(menus().stepHistory(-1, 0.0), nullptr);
    EXPECT_EQ(menus().getHistoryMenu(0), nullptr);
    EXPECT_TRUE(changes.m_log.empty());

    for (const wchar_t* n : {L"A", L"B", L"C"})
        EXPECT_TRUE(menus().activateMenu(n, 0.0));
    EXPECT_EQ(historyText(), L"A B C");
    EXPECT_EQ(menus().getHistoryIndex(), 2);
    EXPECT_EQ(goalOf(L"W_C"), L"AN");
    EXPECT_EQ(goalOf(L"W_A"), L"AUS");

    EXPECT_EQ(menus().stepHistory(-1, 0.0), menu(L"B"));
    EXPECT_EQ(goalOf(L"W_B"), L"AN");
    EXPECT_EQ(goalOf(L"W_C"), L"AUS");
    EXPECT_EQ(menus().getHistoryMenu(1), menu(L"C"));
    EXPECT_TRUE(menus().activateMenu(L"D", 0.0));
    EXPECT_EQ(historyText(), L"A B D");

    // Past either end the step stays on the last entry, and still announces it.
    EXPECT_EQ(menus().stepHistory(-10, 0.0), menu(L"A"));
    EXPECT_EQ(menus().getHistoryIndex(), 0);
    EXPECT_EQ(menus().stepHistory(-1, 0.0), menu(L"A"));
    EXPECT_EQ(menus().stepHistory(+7, 0.0), menu(L"D"));

    // Re-activating the current menu keeps the history and announces it as its own predecessor.
    EXPECT_TRUE(menus().activateMenu(L"D", 0.0));
    EXPECT_EQ(historyText(), L"A B D");
    EXPECT_FALSE(menus().activateMenu(L"NOPE", 0.0));

    const std::vector<std::wstring> expected = {L"A<-null", L"B<-A", L"C<-B", L"B<-C", L"D<-B",
                                                L"A<-D",    L"A<-A", L"D<-A", L"D<-D"};
    EXPECT_EQ(changes.m_log, expected);
}

TEST_F(MenuTest, StateRulesSwitchOtherMenusByMaskAndName) {
    addScreens();
    loadMenus(
        L"<MENUS><GUIMENUS>"
        L"<GUIMENU NAME=\"A\" MENU_ID=\"1\"><LINKED_GUI_WINDOWS>\"|W_A|\"</LINKED_GUI_WINDOWS></GUIMENU>"
        L"<GUIMENU NAME=\"B\" MENU_ID=\"2\"><LINKED_GUI_WINDOWS>\"|W_B|\"</LINKED_GUI_WINDOWS>"
        L"  <IGNORE_STATE>\"|C|\"</IGNORE_STATE></GUIMENU>"
        L"<GUIMENU NAME=\"C\" MENU_ID=\"4\"><LINKED_GUI_WINDOWS>\"|W_C|\"</LINKED_GUI_WINDOWS>"
        L"  <INVERT_STATE ID_MASK=\"0\">\"|O|\"</INVERT_STATE></GUIMENU>"
        L"<GUIMENU NAME=\"O\" MENU_ID=\"0\"><LINKED_GUI_WINDOWS>\"|W_O|\"</LINKED_GUI_WINDOWS>"
        L"  <INVERT_STATE ID_MASK=\"0\"/><SAME_STATE>\"|D|\"</SAME_STATE></GUIMENU>"
        L"<GUIMENU NAME=\"D\" MENU_ID=\"0\"><LINKED_GUI_WINDOWS>\"|W_D|\"</LINKED_GUI_WINDOWS>"
        L"  <INVERT_STATE ID_MASK=\"0\">\"|O|\"</INVERT_STATE><SAME_STATE>\"|O|\"</SAME_STATE></GUIMENU>"
        L"</GUIMENUS></MENUS>");
    auto active = [] {
        std::wstring s;
        for (GUIMenuN* m : menus().getMenus())
            if (m->isActive())
                s += m->getName();
        return s;
    };
    menus().activateMenu(L"A", 0.0);
    EXPECT_EQ(active(), L"A");
    // O (id 0) is an overlay: the default mask leaves it alone, and its own
    // empty mask leaves A on. Its SAME_STATE brings D, whose rules would
    // switch O off again, but O is busy being activated.
    menus().activateMenu(L"O", 0.0);
    EXPECT_EQ(active(), L"AOD");
    EXPECT_EQ(goalOf(L"W_D"), L"AN");
    EXPECT_EQ(goalOf(L"W_O"), L"AN");
    // B's default mask switches A off; O and D have id 0 and stay.
    menus().activateMenu(L"B", 0.0);
    EXPECT_EQ(active(), L"BOD");
    // C names O and has an empty mask: O goes, B stays.
    menus().activateMenu(L"C", 0.0);
    EXPECT_EQ(active(), L"BCD");
    EXPECT_EQ(goalOf(L"W_O"), L"AUS");
    // B leaves C alone although its mask selects it.
    menus().activateMenu(L"B", 0.0);
    EXPECT_EQ(active(), L"BCD");
    EXPECT_EQ(menus().collectMenusByMask(0xFFFFFFFFu).size(), 3u);
    EXPECT_TRUE(menus().collectMenusByMask(0).empty());
}

TEST_F(MenuTest, IgnoreFlagsFollowTheWindowsFoundAndOverridesChangeGoals) {
    addScreens();
    auto extraWindow = [](const wchar_t* name, const std::wstring& goals) {
        GUIWindow* w =
            guitest::addRoot(L"<WINDOW NAME=\"" + std::wstring(name) + L"\"><WINDOW_PARAMS>" +
                             guitest::rectXml(0, 0, 10, 10) + goals + L"</WINDOW_PARAMS></WINDOW>");
        w->setAnimationGoal(L"AUS");
    };
    extraWindow(L"W_X", L"<ANIMATION_GOAL NAME=\"AN\"/><ANIMATION_GOAL NAME=\"AUS\"/>"
                        L"<ANIMATION_GOAL NAME=\"HALB\"/><ANIMATION_GOAL NAME=\"WEG\"/>");
    extraWindow(L"W_Y",
                L"<ANIMATION_GOAL NAME=\"AN\"/><ANIMATION_GOAL NAME=\"AUS\"/><ANIMATION_GOAL NAME=\"WEG\"/>");
    LogCapture log;
    loadMenus(L"<MENUS><GUIMENUS>"
              L"<GUIMENU NAME=\"A\" MENU_ID=\"1\">"
              L"  <LINKED_GUI_WINDOWS>\"|W_A|\" \"|MISSING|\" \"|W_B|\" \"|W_Y|\""
              L"    <IGNORE_ON_ACTIVATE>\"|0|\" \"|1|\" \"|0|\" \"|1|\"</IGNORE_ON_ACTIVATE>"
              L"  </LINKED_GUI_WINDOWS></GUIMENU>"
              L"<GUIMENU NAME=\"B\" MENU_ID=\"2\" ACTIVATE_GOAL=\"HALB\">"
              L"  <LINKED_GUI_WINDOWS>\"|W_X|\" \"|W_C|\"</LINKED_GUI_WINDOWS>"
              L"  <USE_DEACTIVATE_GOAL MENU=\"A\" GOAL=\"WEG\"/></GUIMENU>"
              L"<GUIMENU NAME=\"C\" MENU_ID=\"4\"><USE_ACTIVATE_GOAL MENU=\"B\" GOAL=\"\"/>"
              L"  <USE_DEACTIVATE_GOAL MENU=\"B\" GOAL=\"WEG\"/></GUIMENU>"
              L"</GUIMENUS></MENUS>");
    EXPECT_TRUE(log.contains(L"MISSING")) << "a menu naming a missing window is logged";
    ASSERT_EQ(menu(L"A")->getLinkedWindows().size(), 3u);
    menus().activateMenu(L"A", 0.0);
    // The second flag was meant for the missing window: it now holds W_B
    // back, and the fourth, meant for W_Y, belongs to no window.
    EXPECT_EQ(goalOf(L"W_A"), L"AN");
    EXPECT_EQ(goalOf(L"W_B"), L"AUS");
    EXPECT_EQ(goalOf(L"W_Y"), L"AN");

    // W_X has B's goal HALB, W_C lacks it and takes "AN". B's override sends
    // A's windows to WEG where they have it, else to "AUS".
    menus().activateMenu(L"B", 0.0);
    EXPECT_EQ(goalOf(L"W_X"), L"HALB");
    EXPECT_EQ(goalOf(L"W_C"), L"AN");
    EXPECT_EQ(goalOf(L"W_A"), L"AUS");
    EXPECT_EQ(goalOf(L"W_Y"), L"WEG");

    // C's overrides: B's windows leave for WEG; B's activate goal is its configured one again.
    menus().activateMenu(L"C", 0.0);
    EXPECT_EQ(goalOf(L"W_X"), L"WEG");
    EXPECT_EQ(goalOf(L"W_C"), L"AUS");
    EXPECT_EQ(menu(L"B")->getCurrentActivateGoal(), L"HALB");
    EXPECT_EQ(menu(L"B")->getCurrentDeactivateGoal(), L"WEG");
}

TEST_F(MenuTest, ActivationLinkRunsOnEveryActivationAndCanReplaceTheCurrentMenu) {
    addScreens();
    loadMenus(L"<MENUS><GUIMENUS ACTIVE_MENU=\"A\" DEACTIVATE_ACTIVATE_START_SPEED=\"-1\">"
              L"<GUIMENU NAME=\"A\" MENU_ID=\"1\" ON_ACTIVATE_LINK=\"COUNT\">"
              L"  <LINKED_GUI_WINDOWS>\"|W_A|\"</LINKED_GUI_WINDOWS>"
              L"  <GUIMENULINK NAME=\"COUNT\"><CALL_EVENTS>\"|A_ON|\"</CALL_EVENTS></GUIMENULINK></GUIMENU>"
              L"<GUIMENU NAME=\"M\" MENU_ID=\"2\" ON_ACTIVATE_LINK=\"TO_X\"/>"
              L"<GUIMENU NAME=\"X\" MENU_ID=\"4\"/>"
              L"<GUIMENULINK NAME=\"TO_X\"><ACTIVATE_MENUS>\"|X|\"</ACTIVATE_MENUS></GUIMENULINK>"
              L"<GUIEVENT NAME=\"A_ON\"/>"
              L"</GUIMENUS></MENUS>");
    // Loading made A current once; the start speed ran A's activation (and its link) again.
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"A"));
    EXPECT_EQ(historyText(), L"A");
    int fired = 0;
    struct Counter : sigslot::has_slots {
        int* n;
        void on(GUIMenuLinkN&) { ++*n; }
    } counter;
    counter.n = &fired;
    menus().findEvent(L"A_ON")->sigEvent.connect(&counter, &Counter::on);
    menus().activateMenu(L"A", 0.0);
    EXPECT_EQ(fired, 1);

    // M's activation link makes X current from inside M's activation.
    MenuChanges changes;
    menus().activateMenu(L"M", 0.0);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"X"));
    EXPECT_EQ(historyText(), L"A X X");
    const std::vector<std::wstring> expected = {L"X<-M", L"M<-A"};
    EXPECT_EQ(changes.m_log, expected);
    EXPECT_TRUE(menu(L"X")->isActive());
    EXPECT_TRUE(menu(L"M")->isActive()) << "M was busy being activated when X's rules ran";
}

TEST_F(MenuTest, HostileMenuFilesAreLoggedAndLoadWhatTheyCan) {
    addScreens();
    LogCapture log;
    loadMenus(
        L"<MENUS><GUI FILE=\"data\\GUI\\no_such_file.gui\"/><GUI/>"
        L"<GUIMENUS ACTIVE_MENU=\"GHOST\">"
        L"<GUIMENU NAME=\"A\" MENU_ID=\"1\" ON_ACTIVATE_LINK=\"PING\">"
        L"  <LINKED_GUI_WINDOWS>\"|W_A|\" \"|FROM_MISSING_FILE|\"</LINKED_GUI_WINDOWS></GUIMENU>"
        L"<GUIMENU NAME=\"B\" MENU_ID=\"2\" ON_ACTIVATE_LINK=\"PONG\"/>"
        // Two menus whose activation links activate each other, and a
        // link whose wait time is zero: each runs at once, the cycle ends
        // at the busy menu.
        L"<GUIMENULINK NAME=\"PING\" WAITTIMER=\"0\"><ACTIVATE_MENUS>\"|B|\"</ACTIVATE_MENUS></GUIMENULINK>"
        L"<GUIMENULINK NAME=\"PONG\"><ACTIVATE_MENUS>\"|A|\"</ACTIVATE_MENUS></GUIMENULINK>"
        L"<GUIMENULINK NAME=\"ODD\" TYPE=\"NO_SUCH_TYPE\" PRIORITY=\"x\" WAITTIMER=\"-3\"/>"
        L"</GUIMENUS></MENUS>");
    EXPECT_TRUE(log.contains(L"no_such_file.gui"));
    EXPECT_TRUE(log.contains(L"FROM_MISSING_FILE"));
    EXPECT_TRUE(log.contains(L"GHOST"));
    EXPECT_EQ(menus().getCurrentMenu(), nullptr);
    ASSERT_NE(menus().findLink(L"ODD"), nullptr);
    EXPECT_EQ(menus().findLink(L"ODD")->getPriority(), 0u);

    EXPECT_TRUE(menus().activateMenu(L"A", 0.0));
    // A -> PING -> B -> PONG -> A (busy: nothing) ; B is current, then A's own activation completes.
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"A"));
    EXPECT_LE(menus().getHistory().size(), 4u);
    // A menu file without GUIMENUS loads nothing and breaks nothing.
    loadMenus(L"<MENUS/>");
    EXPECT_EQ(menus().getMenus().size(), 2u);
}

namespace {

// A left click in the middle of a window through the GUI system's mouse routing.
void clickWindow(const wchar_t* name) {
    GUIWindow* w = GUISystem::getInstance()->findWindow(name);
    ASSERT_NE(w, nullptr);
    const FRECT r = w->getRect();
    const float x = (r.left + r.right) / 2.0f;
    const float y = (r.top + r.bottom) / 2.0f;
    GUISystem* gui = GUISystem::getInstance();
    MouseState move = guitest::mouseAt(x, y);
    gui->onMouseMove(move, ACHSE_X);
    MouseState down = guitest::mouseAt(x, y, true);
    gui->onMouseDown(down, MOUSE_LEFT);
    MouseState up = guitest::mouseAt(x, y);
    gui->onMouseUp(up, MOUSE_LEFT);
}

// One frame of the program: the GUI and the menus with the same real frame time.
void frame(double dt) {
    GUISystem::getInstance()->update(dt);
    menus().update(dt);
}

} // namespace

TEST_F(MenuTest, ShippedMenusSwitchScreensByTimerKeysAndClicks) {
    XMLNode file;
    ASSERT_TRUE(file.load(L"data\\GUI\\showcase.mnu"));
    LogCapture log;
    menus().load(file);
    EXPECT_FALSE(log.contains(L"Menu")) << std::string(log.text().begin(), log.text().end());
    ASSERT_EQ(menus().getCurrentMenu(), menu(L"STARTMENU"));
    MenuChanges changes;
    struct Quit : sigslot::has_slots {
        int count = 0;
        void on(GUIMenuLinkN&) { ++count; }
    } quit;
    menus().findEvent(L"QUIT")->sigEvent.connect(&quit, &Quit::on);

    // The start screen moves on by itself after three seconds.
    for (int i = 0; i < 29; ++i)
        frame(0.1);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"STARTMENU"));
    frame(0.11);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    frame(1.0);
    EXPECT_EQ(goalOf(L"MS_START"), L"AUS");
    EXPECT_EQ(goalOf(L"MS_MAIN"), L"AN");

    clickWindow(L"HM_Optionen");
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"OPTIONENMENU"));
    frame(1.0);
    Keys keys;
    keys.press(DIK_ESCAPE);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    frame(1.0);

    // F1 lays the showcase over the main screen; the options link is blocked meanwhile.
    keys.press(DIK_F1);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"SHOWCASE"));
    EXPECT_TRUE(menu(L"HAUPTMENU")->isActive());
    frame(1.0);
    EXPECT_EQ(goalOf(L"SHOWCASE"), L"AN");
    keys.press(DIK_O);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"SHOWCASE"));
    keys.press(DIK_F1);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    EXPECT_FALSE(menu(L"SHOWCASE")->isActive());
    frame(1.0);
    EXPECT_EQ(goalOf(L"SHOWCASE"), L"AUS");

    keys.press(DIK_O);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"OPTIONENMENU"));
    frame(1.0);
    // The name field takes typed keys; its placeholder goes with the first.
    GUILabel* name = menuLabelOf(GUISystem::getInstance()->findWindow(L"MS_OPTIONS_NAME"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->usesTextId());
    keys.down(DIK_LSHIFT);
    keys.press(DIK_J);
    keys.up(DIK_LSHIFT);
    for (uint8_t k : {DIK_LBRACKET, DIK_R, DIK_G, DIK_E, DIK_N})
        keys.press(k);
    EXPECT_EQ(name->getText(), L"Jürgen");
    clickWindow(L"MS_OPTIONS_BACK");
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    frame(1.0);
    clickWindow(L"H_Exit");
    EXPECT_EQ(quit.count, 1);

    const std::vector<std::wstring> expected = {L"HAUPTMENU<-STARTMENU",    L"OPTIONENMENU<-HAUPTMENU",
                                                L"HAUPTMENU<-OPTIONENMENU", L"SHOWCASE<-HAUPTMENU",
                                                L"HAUPTMENU<-SHOWCASE",     L"OPTIONENMENU<-HAUPTMENU",
                                                L"HAUPTMENU<-OPTIONENMENU"};
    EXPECT_EQ(changes.m_log, expected);
    EXPECT_EQ(historyText(), L"STARTMENU HAUPTMENU OPTIONENMENU");
}

TEST_F(MenuTest, StartScreenAnswersToEnterBeforeItsTimer) {
    XMLNode file;
    ASSERT_TRUE(file.load(L"data\\GUI\\showcase.mnu"));
    menus().load(file);
    frame(1.0);
    Keys keys;
    keys.press(DIK_RETURN);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    // The start screen's timer stands still now that its menu is off.
    for (int i = 0; i < 50; ++i)
        frame(0.1);
    EXPECT_EQ(historyText(), L"STARTMENU HAUPTMENU");
}
