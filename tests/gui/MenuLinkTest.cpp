// Menu links: key combinations, clicks and wait timers through the manager's
// dispatch, priorities and conditions, and the link types (UNDO,
// CREATE_CLICK, BLENDGOAL, COMBINATION, SOUND).

#include "core/Logger.h"
#include "gui/menus/GUIMenuLinkN.h"
#include "gui/menus/GUIMenuLinkTypes.h"
#include "tests/gui/MenuTestUtil.h"

#include <memory>

using namespace Ostrel;
using namespace menutest;

namespace {

// Each event E<n> appends its name to a log when raised.
class Events : public sigslot::has_slots {
public:
    // Looks the events up in the loaded menus, so construct it after loadMenus. An unknown name
    // fails the test but is skipped, which avoids connecting through a null pointer.
    explicit Events(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* n : names) {
            GUIMenuEventN* e = menus().findEvent(n);
            EXPECT_NE(e, nullptr);
            if (!e)
                continue;
            // The signal is connected to the relay's address. Holding each relay through a
            // unique_ptr keeps that address fixed when the vector grows and moves its elements.
            m_relays.emplace_back(new Relay{this, n});
            e->sigEvent.connect(m_relays.back().get(), &Relay::on);
        }
    }
    // One relay stands for one event: the slot receives the link that fired, not the event's name,
    // so the name has to be kept here.
    struct Relay : sigslot::has_slots {
        Relay(Events* o, std::wstring n) : owner(o), name(std::move(n)) {}
        Events* owner;
        std::wstring name;
        // Puts a space before every name but the first, so ESC and then SAVE read as "ESC SAVE"
        // and the order of events can be compared as one string.
        void on(GUIMenuLinkN&) { owner->m_log += (owner->m_log.empty() ? L"" : L" ") + name; }
    };
    // Grows for as long as the object lives. Tests clear it between steps so that an expected text
    // covers just the last step.
    std::wstring m_log;
    // Owns the connected slots. They point back to this object, so it has to stay where it was
    // built for as long as events can be raised.
    std::vector<std::unique_ptr<Relay>> m_relays;
};

std::wstring menuFile(const std::wstring& body) {
    return L"<MENUS><GUIMENUS>" + body + L"</GUIMENUS></MENUS>";
}

// A button-like window of the root W_ROOT: its NAME, USER_ID (none when empty) and place.
std::wstring child(const std::wstring& name, const std::wstring& userId, float x, float y) {
    // An empty id leaves the attribute out altogether instead of writing an empty one. The click
    // test relies on this for a window that answers to its NAME.
    const std::wstring id = userId.empty() ? L"" : L" USER_ID=\"" + userId + L"\"";
    return L"<WINDOW NAME=\"" + name + L"\"" + id + L"><WINDOW_PARAMS>" + guitest::rectXml(x, y, 50, 20) +
           L"</WINDOW_PARAMS></WINDOW>";
}

// A press and release at a point through the GUI system's mouse routing.
void clickAt(float x, float y) {
    // Move, press and release use the same point, so a click is aimed at one window from start to
    // end. The press state differs from the other two by its button flag.
    GUISystem* gui = GUISystem::getInstance();
    MouseState move = guitest::mouseAt(x, y);
    gui->onMouseMove(move, ACHSE_X);
    MouseState down = guitest::mouseAt(x, y, true);
    gui->onMouseDown(down, MOUSE_LEFT);
    MouseState up = guitest::mouseAt(x, y);
    gui->onMouseUp(up, MOUSE_LEFT);
}

} // namespace

TEST_F(MenuTest, KeyCombinationsFireOnPressAndOnRepeatOnlyWhenContinuous) {
    // ONCE and HELD share Escape and both set BREAK_AFTER_AKTION to 0, otherwise the first to
    // react would keep the key from the other. SAVE names two keys inside one TRIGGER_KEYCOMBO,
    // which makes them one chord; separate elements would be alternatives.
    loadMenus(menuFile(L"<GUIMENU NAME=\"M\" MENU_ID=\"1\">"
                       L" <GUIMENULINK NAME=\"ONCE\" BREAK_AFTER_AKTION=\"0\"><TRIGGER_KEYS>"
                       L"  <TRIGGER_KEYCOMBO>\"|ESCAPE|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                       L"  <CALL_EVENTS>\"|ESC|\"</CALL_EVENTS></GUIMENULINK>"
                       L" <GUIMENULINK NAME=\"HELD\" BREAK_AFTER_AKTION=\"0\" CONTINUOUS_KEY_TRIGGER=\"1\">"
                       L"  <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|ESCAPE|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                       L"  <CALL_EVENTS>\"|ESC_HELD|\"</CALL_EVENTS></GUIMENULINK>"
                       L" <GUIMENULINK NAME=\"SAVE\"><TRIGGER_KEYS>"
                       L"  <TRIGGER_KEYCOMBO>\"|LCONTROL|\" \"|S|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                       L"  <CALL_EVENTS>\"|SAVE|\"</CALL_EVENTS></GUIMENULINK>"
                       L"</GUIMENU>"
                       L"<GUIEVENT NAME=\"ESC\"/><GUIEVENT NAME=\"ESC_HELD\"/><GUIEVENT NAME=\"SAVE\"/>"));
    menus().activateMenu(L"M", 0.0);
    Events events{L"ESC", L"ESC_HELD", L"SAVE"};
    Keys keys;
    // One press and two repeats: ONCE reacts to the press alone, HELD to all three. That gives one
    // ESC and three ESC_HELD, and the release adds nothing.
    keys.down(DIK_ESCAPE);
    keys.repeat(DIK_ESCAPE);
    keys.repeat(DIK_ESCAPE);
    keys.up(DIK_ESCAPE);
    EXPECT_EQ(events.m_log, L"ESC ESC_HELD ESC_HELD ESC_HELD");

    events.m_log.clear();
    // Ctrl+S fires when S goes down while Ctrl is held, not with a third key held.
    keys.down(DIK_LCONTROL);
    // This press completes the chord and gives the first SAVE. The next press of S comes with
    // Shift held too and gives none.
    keys.down(DIK_S);
    keys.up(DIK_S);
    keys.down(DIK_LSHIFT);
    keys.down(DIK_S);
    // Lets go of Ctrl, Shift and S together, so the reversed order below starts with no key held.
    keys.releaseAll();
    // Pressing Ctrl while S is held counts as well: any listed key went down in this poll.
    keys.down(DIK_S);
    keys.down(DIK_LCONTROL);
    keys.releaseAll();
    // One SAVE comes from S pressed last and one from Ctrl pressed last. A third would mean that
    // the press with Shift had counted.
    EXPECT_EQ(events.m_log, L"SAVE SAVE");
}

TEST_F(MenuTest, PriorityOrdersLinksAndBreakAfterActionStopsTheRest) {
    struct Case {
        // The value goes to the link L2, which raises HIGH. The field names follow the events and
        // not the running order: the third case gives L2 the smaller number.
        const wchar_t* highPriority;
        const wchar_t* lowPriority;
        // Applies to L2 alone. L1 sets no BREAK_AFTER_AKTION, and the third case shows that a link
        // without the attribute stops the ones after it.
        const wchar_t* breakHigh;
        const wchar_t* expected;
    };
    // In the first two cases L2 runs first with priority 5. With the break on, L1 is not reached
    // and the log is HIGH; with it off, L1 follows and the log is HIGH LOW.
    const Case cases[] = {
        {L"5", L"1", L"1", L"HIGH"},
        {L"5", L"1", L"0", L"HIGH LOW"},
        {L"1", L"5", L"0", L"LOW"}, // the first in order breaks
        // Priorities compare unsigned: -1 comes before 100.
        {L"-1", L"100", L"0", L"HIGH LOW"},
    };
    for (const Case& c : cases) {
        // Each round loads a menu M and events of the same names again, so the previous set has to
        // go first. The Events object of a round is already destroyed by then.
        menus().clear();
        // The file declares L1 before L2. A log of "HIGH LOW" therefore comes from the priorities
        // and cannot come from the order in the file.
        loadMenus(menuFile(std::wstring(L"<GUIMENU NAME=\"M\" MENU_ID=\"1\">"
                                        L"<GUIMENULINK NAME=\"L1\" PRIORITY=\"") +
                           c.lowPriority +
                           L"\"><TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|X|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                           L"<CALL_EVENTS>\"|LOW|\"</CALL_EVENTS></GUIMENULINK>"
                           L"<GUIMENULINK NAME=\"L2\" PRIORITY=\"" +
                           c.highPriority + L"\" BREAK_AFTER_AKTION=\"" + c.breakHigh +
                           L"\"><TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|X|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                           L"<CALL_EVENTS>\"|HIGH|\"</CALL_EVENTS></GUIMENULINK></GUIMENU>"
                           L"<GUIEVENT NAME=\"LOW\"/><GUIEVENT NAME=\"HIGH\"/>"));
        menus().activateMenu(L"M", 0.0);
        Events events{L"LOW", L"HIGH"};
        Keys keys;
        keys.press(DIK_X);
        EXPECT_EQ(events.m_log, c.expected) << "priorities " << c.highPriority << "/" << c.lowPriority;
    }
}

TEST_F(MenuTest, ConditionsBlockLinksAndAreTakenAtTheMomentOfTheEvent) {
    guitest::addRoot(screenXml(L"HOVER_ME", 0, 0, 100, 100));
    // The menu O has the id 16, which is the mask in CANT_TRIGGER_IF_ACTIVE of BLOCKED_BY_O, so F3
    // is blocked while O is active. Some lists also hold a name that does not exist, to show that
    // one good name beside it is enough.
    loadMenus(menuFile(
        L"<GUIMENU NAME=\"M\" MENU_ID=\"1\">"
        // Closes the overlay; tested before the action of OPEN_TOO switches it off.
        L" <GUIMENULINK NAME=\"CLOSE\" PRIORITY=\"9\" BREAK_AFTER_AKTION=\"0\">"
        L"  <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|F2|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
        L"  <CAN_TRIGGER_IF_ACTIVE>\"|O|\"</CAN_TRIGGER_IF_ACTIVE><ACTIVATE_MENUS>\"|M|\"</ACTIVATE_MENUS>"
        L"  <CALL_EVENTS>\"|CLOSED|\"</CALL_EVENTS></GUIMENULINK>"
        L" <GUIMENULINK NAME=\"NEEDS_O\" PRIORITY=\"1\" BREAK_AFTER_AKTION=\"0\">"
        L"  <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|F2|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
        L"  <CAN_TRIGGER_IF_ACTIVE>\"|O|\" \"|NOT_A_MENU|\"</CAN_TRIGGER_IF_ACTIVE>"
        L"  <CALL_EVENTS>\"|STILL_FIRED|\"</CALL_EVENTS></GUIMENULINK>"
        L" <GUIMENULINK NAME=\"BLOCKED_BY_O\">"
        L"  <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|F3|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
        L"  <CANT_TRIGGER_IF_ACTIVE ID_MASK=\"16\"/><CALL_EVENTS>\"|F3|\"</CALL_EVENTS></GUIMENULINK>"
        L" <GUIMENULINK NAME=\"OVER\">"
        L"  <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|F4|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
        L"  <MOUSE_OVER>\"|GONE|\" "
        L"\"|HOVER_ME|\"</MOUSE_OVER><CALL_EVENTS>\"|F4|\"</CALL_EVENTS></GUIMENULINK>"
        L" <GUIMENULINK NAME=\"NEVER\">"
        L"  <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|F5|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
        L"  <MOUSE_OVER>\"|GONE|\"</MOUSE_OVER><CALL_EVENTS>\"|F5|\"</CALL_EVENTS></GUIMENULINK>"
        L"</GUIMENU>"
        L"<GUIMENU NAME=\"O\" MENU_ID=\"16\"><INVERT_STATE ID_MASK=\"0\"/></GUIMENU>"
        L"<GUIEVENT NAME=\"CLOSED\"/><GUIEVENT NAME=\"STILL_FIRED\"/><GUIEVENT NAME=\"F3\"/>"
        L"<GUIEVENT NAME=\"F4\"/><GUIEVENT NAME=\"F5\"/>"));
    menus().activateMenu(L"M", 0.0);
    Events events{L"CLOSED", L"STILL_FIRED", L"F3", L"F4", L"F5"};
    Keys keys;
    // CLOSE and NEEDS_O both list O under CAN_TRIGGER_IF_ACTIVE, so F2 leaves nothing in the log.
    // F3 works because its condition is the opposite one.
    keys.press(DIK_F2); // O is not active: both need it
    keys.press(DIK_F3); // nothing with id 16 is active
    EXPECT_EQ(events.m_log, L"F3");

    events.m_log.clear();
    menus().activateMenu(L"O", 0.0);
    // The steps below need M and O active side by side. If opening O had switched M off, the links
    // of M could not react and the later checks would mean nothing.
    ASSERT_TRUE(menu(L"M")->isActive());
    keys.press(DIK_F3); // blocked by the active overlay
    // M is no longer current, but active: its links still react. CLOSE
    // switches O off by making M current; NEEDS_O was tested before and fires.
    keys.press(DIK_F2);
    // CLOSE runs first with priority 9 and its action switches O off. Testing each condition just
    // before its own link ran would find O gone and log CLOSED alone. F3 left no entry.
    EXPECT_EQ(events.m_log, L"CLOSED STILL_FIRED");
    EXPECT_FALSE(menu(L"O")->isActive());

    events.m_log.clear();
    // Nothing is hovered yet, so both MOUSE_OVER conditions fail and the log stays empty.
    keys.press(DIK_F4);
    keys.press(DIK_F5);
    EXPECT_EQ(events.m_log, L"");
    GUIWindow* hover = GUISystem::getInstance()->findWindow(L"HOVER_ME");
    // Sets the hover state on the window directly, without mouse routing. OVER lists the missing
    // window GONE before HOVER_ME, and the F4 below shows that the missing name does not spoil the
    // condition.
    hover->setHover(true, nullptr);
    keys.press(DIK_F4);
    keys.press(DIK_F5); // its only window does not exist: never
    EXPECT_EQ(events.m_log, L"F4");
    hover->setHover(false, nullptr);
}

TEST_F(MenuTest, ClicksAnswerToTheUserIdThroughTheGuiSystem) {
    // The children are 50 by 20 and start at y 10, 50 and 90. The clicks below at x 20 and y 15,
    // 55 and 95 each land inside one of them.
    guitest::addRoot(screenXml(L"W_ROOT", 0, 0, 400, 300, L"",
                               child(L"OK_BUTTON", L"BTN_OK", 10, 10) + child(L"PLAIN", L"", 10, 50) +
                                   child(L"RIGHT", L"BTN_RIGHT", 10, 90)));
    // BY_NAME lists both OK_BUTTON and PLAIN, so a window that answered to its NAME despite having
    // a USER_ID would show up as an extra NAME in the log.
    loadMenus(
        menuFile(L"<GUIMENU NAME=\"M\" MENU_ID=\"1\">"
                 L" <GUIMENULINK NAME=\"BY_ID\"><TRIGGER_WINDOW_LCLICK>\"|BTN_OK|\"</TRIGGER_WINDOW_LCLICK>"
                 L"  <CALL_EVENTS>\"|OK|\"</CALL_EVENTS></GUIMENULINK>"
                 L" <GUIMENULINK NAME=\"BY_NAME\"><TRIGGER_WINDOW_LCLICK>\"|OK_BUTTON|\" \"|PLAIN|\""
                 L"  </TRIGGER_WINDOW_LCLICK><CALL_EVENTS>\"|NAME|\"</CALL_EVENTS></GUIMENULINK>"
                 L" <GUIMENULINK NAME=\"R\"><TRIGGER_WINDOW_RCLICK>\"|BTN_RIGHT|\"</TRIGGER_WINDOW_RCLICK>"
                 L"  <CALL_EVENTS>\"|R|\"</CALL_EVENTS></GUIMENULINK>"
                 L"</GUIMENU><GUIEVENT NAME=\"OK\"/><GUIEVENT NAME=\"NAME\"/><GUIEVENT NAME=\"R\"/>"));
    menus().activateMenu(L"M", 0.0);
    Events events{L"OK", L"NAME", L"R"};
    clickAt(20, 15); // OK_BUTTON: its USER_ID answers, not its NAME
    clickAt(20, 55); // PLAIN: no USER_ID, so its NAME is its id
    clickAt(20, 95); // a left click on the right-click target
    // Two entries for three clicks: the first window raises OK but not NAME, the second raises
    // NAME, and the left click on RIGHT raises nothing.
    EXPECT_EQ(events.m_log, L"OK NAME");
    GUIWindow* right = GUISystem::getInstance()->findWindow(L"RIGHT");
    // clickAt makes left clicks, so the right click is raised straight from the window's signal,
    // which is what the menu link listens to.
    right->sigRightClicked.emit(*right);
    EXPECT_EQ(events.m_log, L"OK NAME R");
}

TEST_F(MenuTest, WaitTimersRunOnlyWhileTheLinkMayReact) {
    // LATER is declared outside the menus and reaches M through its GUIMENULINKS list. TWO and
    // NONE are listed by no menu and are driven by hand below. MAX_PARALLEL bounds the pending
    // timers: 1 for LATER, no limit at -1, none at 0.
    loadMenus(menuFile(L"<GUIMENU NAME=\"M\" MENU_ID=\"1\"><GUIMENULINKS>\"|LATER|\"</GUIMENULINKS></GUIMENU>"
                       L"<GUIMENU NAME=\"N\" MENU_ID=\"2\"/>"
                       L"<GUIMENULINK NAME=\"LATER\" WAITTIMER=\"0.5\" MAX_PARALLEL=\"1\">"
                       L" <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|T|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                       L" <CALL_EVENTS>\"|DONE|\"</CALL_EVENTS></GUIMENULINK>"
                       L"<GUIMENULINK NAME=\"TWO\" WAITTIMER=\"0.5\" MAX_PARALLEL=\"-1\">"
                       L" <CALL_EVENTS>\"|DONE|\"</CALL_EVENTS></GUIMENULINK>"
                       L"<GUIMENULINK NAME=\"NONE\" WAITTIMER=\"0.5\" MAX_PARALLEL=\"0\"/>"
                       L"<GUIEVENT NAME=\"DONE\"/>"));
    menus().activateMenu(L"M", 0.0);
    Events events{L"DONE"};
    Keys keys;
    keys.press(DIK_T);
    // The wait is 0.5: after 0.3 and 0.1 the timer stands at 0.4 and the log is still empty. The
    // next 0.1 reaches 0.5, and reaching it is enough to fire.
    menus().update(0.3);
    keys.press(DIK_T); // MAX_PARALLEL 1: dropped
    menus().update(0.1);
    EXPECT_EQ(events.m_log, L"");
    menus().update(0.1);
    EXPECT_EQ(events.m_log, L"DONE");
    // A timer started by the second key press, at 0.3, would run out at 0.8. This step goes well
    // past that, so a log with one DONE proves the press was dropped.
    menus().update(1.0);
    EXPECT_EQ(events.m_log, L"DONE");

    // A pending timer stands still while no current or active menu lists its link.
    events.m_log.clear();
    keys.press(DIK_T);
    // N does not list LATER. The 5.0 that follow are ten times the wait, yet the timer does not
    // move.
    menus().activateMenu(L"N", 0.0);
    menus().update(5.0);
    EXPECT_EQ(events.m_log, L"");
    menus().activateMenu(L"M", 0.0);
    // No time had counted before the switch to N, so the whole 0.5 is still due after the return
    // to M.
    menus().update(0.5);
    EXPECT_EQ(events.m_log, L"DONE");

    // Without a limit every firing gets its timer; several expire in one frame.
    GUIMenuLinkN* two = menus().findLink(L"TWO");
    // TWO belongs to no menu, so it is fired and updated directly; the manager's update does not
    // run timers of links that no active menu lists.
    EXPECT_TRUE(two->fire());
    EXPECT_TRUE(two->fire());
    EXPECT_EQ(two->getPendingCount(), 2u);
    // Both timers of 0.5 run out within this single step of 1.0 and add two DONE to the one
    // already logged.
    two->update(1.0);
    EXPECT_EQ(events.m_log, L"DONE DONE DONE");
    GUIMenuLinkN* none = menus().findLink(L"NONE");
    // With a limit of 0 the firing gets no timer at all, so nothing is left pending.
    none->fire();
    EXPECT_EQ(none->getPendingCount(), 0u);
}

TEST_F(MenuTest, ActivateMenusRunsFromTheLastNameSoTheFirstEndsUpCurrent) {
    loadMenus(
        menuFile(L"<GUIMENU NAME=\"A\" MENU_ID=\"1\"/><GUIMENU NAME=\"B\" MENU_ID=\"2\"/>"
                 L"<GUIMENU NAME=\"S\" MENU_ID=\"4\"/>"
                 L"<GUIMENULINK NAME=\"GO\"><ACTIVATE_MENUS>\"|A|\" \"|GHOST|\" \"|B|\"</ACTIVATE_MENUS>"
                 L"</GUIMENULINK>"));
    menus().activateMenu(L"S", 0.0);
    menus().findLink(L"GO")->fire();
    // The list A, GHOST, B is worked from its end: B is activated, GHOST is passed over as
    // unknown, then A. The history reads oldest first, with S from the start.
    EXPECT_EQ(historyText(), L"S B A");
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"A"));
}

TEST_F(MenuTest, UndoStepsBackSkipsMenusAndStopsWhereItCannotMove) {
    // BACK, the link fired from this first set, has no UNDOS and no menus to skip, so it shows the
    // plain case of one step back.
    loadMenus(
        menuFile(L"<GUIMENU NAME=\"A\" MENU_ID=\"1\"/><GUIMENU NAME=\"B\" MENU_ID=\"2\"/>"
                 L"<GUIMENU NAME=\"C\" MENU_ID=\"4\"/>"
                 L"<GUIMENULINK NAME=\"BACK\" TYPE=\"UNDO\"/>"
                 L"<GUIMENULINK NAME=\"BACK_SKIP_B\" TYPE=\"UNDO\"><SKIP_MENUES>\"|B|\"</SKIP_MENUES>"
                 L" <CALL_EVENTS>\"|UNDONE|\"</CALL_EVENTS><ACTIVATE_MENUS>\"|C|\"</ACTIVATE_MENUS>"
                 L"</GUIMENULINK>"
                 L"<GUIMENULINK NAME=\"AGAIN\" TYPE=\"UNDO\" UNDOS=\"1\"/>"
                 L"<GUIMENULINK NAME=\"STUCK\" TYPE=\"UNDO\" UNDOS=\"0\"><SKIP_MENUES>\"|C|\"</SKIP_MENUES>"
                 L"</GUIMENULINK>"
                 L"<GUIMENULINK NAME=\"BACK_SKIP_A\" TYPE=\"UNDO\"><SKIP_MENUES>\"|A|\"</SKIP_MENUES>"
                 L"</GUIMENULINK>"
                 L"<GUIEVENT NAME=\"UNDONE\"/>"));
    // Leaves C current with A and B behind it, the starting point for both parts of the test.
    auto history = [] {
        for (const wchar_t* n : {L"A", L"B", L"C"})
            menus().activateMenu(n, 0.0);
    };
    history();
    MenuChanges changes;
    menus().findLink(L"BACK")->fire();
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"B"));

    // Drops the menus together with their history. Without this the activations of the first part
    // would still be in the history that is compared below.
    menus().clear();
    loadMenus(
        menuFile(L"<GUIMENU NAME=\"A\" MENU_ID=\"1\"/><GUIMENU NAME=\"B\" MENU_ID=\"2\"/>"
                 L"<GUIMENU NAME=\"C\" MENU_ID=\"4\"/>"
                 L"<GUIMENULINK NAME=\"BACK_SKIP_B\" TYPE=\"UNDO\"><SKIP_MENUES>\"|B|\"</SKIP_MENUES>"
                 L" <CALL_EVENTS>\"|UNDONE|\"</CALL_EVENTS><ACTIVATE_MENUS>\"|C|\"</ACTIVATE_MENUS>"
                 L"</GUIMENULINK>"
                 L"<GUIMENULINK NAME=\"AGAIN\" TYPE=\"UNDO\" UNDOS=\"1\"/>"
                 L"<GUIMENULINK NAME=\"STUCK\" TYPE=\"UNDO\" UNDOS=\"0\"><SKIP_MENUES>\"|A|\"</SKIP_MENUES>"
                 L"</GUIMENULINK>"
                 L"<GUIMENULINK NAME=\"BACK_SKIP_A\" TYPE=\"UNDO\"><SKIP_MENUES>\"|A|\"</SKIP_MENUES>"
                 L"</GUIMENULINK>"
                 L"<GUIEVENT NAME=\"UNDONE\"/>"));
    history();
    MenuChanges steps;
    Events events{L"UNDONE"};
    // B is skipped on the way (and announced); ACTIVATE_MENUS plays no part in UNDO.
    menus().findLink(L"BACK_SKIP_B")->fire();
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"A"));
    EXPECT_EQ(events.m_log, L"UNDONE");
    // Each entry reads new menu, arrow, old menu. The walk from C passes through B and goes on to
    // A, so two changes are announced although one link fired.
    const std::vector<std::wstring> expected = {L"B<-C", L"A<-B"};
    EXPECT_EQ(steps.m_log, expected);
    // Undo moves the position within the history and removes no entries: A is current again, but B
    // and C can still be reached forward.
    EXPECT_EQ(historyText(), L"A B C");

    // At the first entry, a menu to skip cannot be left: the walk stops there.
    menus().findLink(L"BACK_SKIP_A")->fire();
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"A"));
    // UNDOS 0 on a menu to skip: one step, no walk.
    menus().findLink(L"STUCK")->fire();
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"A"));

    // UNDOS 1 at the end of the history re-activates the current menu and announces it.
    menus().stepHistory(+2, 0.0);
    steps.m_log.clear();
    // A positive UNDOS steps forward. There is nothing after C, so C is activated once more and
    // the entry names it on both sides.
    menus().findLink(L"AGAIN")->fire();
    const std::vector<std::wstring> again = {L"C<-C"};
    EXPECT_EQ(steps.m_log, again);
}

TEST_F(MenuTest, CreateClickPressesWindowsAndCutsClickCycles) {
    guitest::addRoot(screenXml(L"W_ROOT", 0, 0, 400, 300, L"",
                               child(L"TARGET", L"", 10, 10) + child(L"SELF", L"", 10, 50)));
    // Has to exist before the file is loaded and stay until the checks below, which look for the
    // message about N_TIMES -1 and later for the one about SELF.
    LogCapture log;
    loadMenus(
        menuFile(L"<GUIMENU NAME=\"M\" MENU_ID=\"1\">"
                 L" <GUIMENULINK NAME=\"TWICE\" TYPE=\"CREATE_CLICK\" N_TIMES=\"2\">"
                 L"  <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|C|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                 L"  <CREATE_LCLICK>\"|TARGET|\" \"|GHOST|\"</CREATE_LCLICK>"
                 L"  <CREATE_RCLICK>\"|TARGET|\"</CREATE_RCLICK>"
                 L"  <ACTIVATE_MENUS>\"|N|\"</ACTIVATE_MENUS></GUIMENULINK>"
                 L" <GUIMENULINK NAME=\"COUNT\"><TRIGGER_WINDOW_LCLICK>\"|TARGET|\"</TRIGGER_WINDOW_LCLICK>"
                 L"  <CALL_EVENTS>\"|CLICKED|\"</CALL_EVENTS></GUIMENULINK>"
                 // The made right click is a right click, though released at once.
                 L" <GUIMENULINK NAME=\"RCOUNT\"><TRIGGER_WINDOW_RCLICK>\"|TARGET|\"</TRIGGER_WINDOW_RCLICK>"
                 L"  <CALL_EVENTS>\"|RCLICKED|\"</CALL_EVENTS></GUIMENULINK>"
                 // Clicking SELF runs a link that clicks SELF again.
                 L" <GUIMENULINK NAME=\"LOOP\" TYPE=\"CREATE_CLICK\">"
                 L"  <TRIGGER_WINDOW_LCLICK>\"|SELF|\"</TRIGGER_WINDOW_LCLICK>"
                 L"  <CREATE_LCLICK>\"|SELF|\"</CREATE_LCLICK></GUIMENULINK>"
                 L" <GUIMENULINK NAME=\"NEG\" TYPE=\"CREATE_CLICK\" N_TIMES=\"-1\"/>"
                 L" <GUIMENULINK NAME=\"HUGE\" TYPE=\"CREATE_CLICK\" N_TIMES=\"100000\"/>"
                 L"</GUIMENU><GUIMENU NAME=\"N\" MENU_ID=\"2\"/><GUIEVENT NAME=\"CLICKED\"/>"
                 L"<GUIEVENT NAME=\"RCLICKED\"/>"));
    menus().activateMenu(L"M", 0.0);
    Events events{L"CLICKED", L"RCLICKED"};
    Keys keys;
    keys.press(DIK_C);
    // N_TIMES 2 repeats the whole set of clicks: left and right, then left and right again.
    // Repeating each kind by itself would log CLICKED twice in a row. GHOST adds nothing.
    EXPECT_EQ(events.m_log, L"CLICKED RCLICKED CLICKED RCLICKED");
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"M")) << "CREATE_CLICK keeps no ACTIVATE_MENUS";

    int selfClicks = 0;
    // Counts on the window's own signal, so the real click and those made by LOOP are all
    // included. The pointer n has no value until it is set below, which must happen before the
    // first click.
    struct Counter : sigslot::has_slots {
        int* n;
        void on(GUIWindow&) { ++*n; }
    } counter;
    counter.n = &selfClicks;
    GUIWindow* self = GUISystem::getInstance()->findWindow(L"SELF");
    self->sigClicked.connect(&counter, &Counter::on);
    EXPECT_TRUE(log.contains(L"N_TIMES -1"));
    // Empties the capture so that the message naming SELF, checked below, must come from the click
    // cycle and not from loading.
    log.clear();
    clickAt(20, 55);
    // The real click at depth zero is the extra one; the links then nest kMaxClickDepth more
    // before the cycle is cut. Without that bound LOOP would recurse without end.
    EXPECT_EQ(selfClicks, GUIMenuManagerN::kMaxClickDepth + 1);
    EXPECT_TRUE(log.contains(L"SELF"));
    // A negative count becomes 0 instead of wrapping to a huge unsigned number, and 100000 is held
    // down to kMaxTimes.
    EXPECT_EQ(static_cast<GUIMenuCreateClickN*>(menu(L"M")->findLink(L"NEG"))->getTimes(), 0u);
    EXPECT_EQ(static_cast<GUIMenuCreateClickN*>(menu(L"M")->findLink(L"HUGE"))->getTimes(),
              GUIMenuCreateClickN::kMaxTimes);
}

TEST_F(MenuTest, BlendGoalTogglesThroughItsGoals) {
    GUIWindow* w = guitest::addRoot(screenXml(L"PANEL", 0, 0, 100, 100));
    // Starts the panel at AN, so the three firings of TOGGLE give AUS, AN and AUS.
    w->setAnimationGoal(L"AN");
    // TOGGLE also carries an entry for a window that does not exist and one that names no goal.
    // Neither may keep the first entry from working.
    loadMenus(menuFile(L"<GUIMENULINK NAME=\"TOGGLE\" TYPE=\"BLENDGOAL\">"
                       L" <BLENDGOAL GUIWINDOW=\"PANEL\" BLENDGOAL=\"AN\" TOGGLE=\"1\">\"|AUS|\"</BLENDGOAL>"
                       L" <BLENDGOAL GUIWINDOW=\"MISSING\" BLENDGOAL=\"AN\" TOGGLE=\"1\"/>"
                       L" <BLENDGOAL GUIWINDOW=\"PANEL\"/></GUIMENULINK>"
                       L"<GUIMENULINK NAME=\"SLOW\" TYPE=\"BLENDGOAL\">"
                       L" <BLENDGOAL GUIWINDOW=\"PANEL\" SPEED=\"0.5\">\"|AN|\"</BLENDGOAL></GUIMENULINK>"));
    GUIMenuLinkN* toggle = menus().findLink(L"TOGGLE");
    toggle->fire();
    EXPECT_EQ(w->getCurrentGoal().m_name, L"AUS") << "no SPEED: a jump";
    EXPECT_FALSE(w->isBlending());
    toggle->fire();
    EXPECT_EQ(w->getCurrentGoal().m_name, L"AN");
    toggle->fire();
    EXPECT_EQ(w->getCurrentGoal().m_name, L"AUS");

    menus().findLink(L"SLOW")->fire();
    // SPEED 0.5 makes a gradual blend out of the jump. It is still under way here, while the goal
    // already reads as AN.
    EXPECT_TRUE(w->isBlending());
    EXPECT_EQ(goalOf(L"PANEL"), L"AN");
}

TEST_F(MenuTest, CombinationFiresSubLinksWithTheirOwnTimers) {
    // BOTH is listed by M and by DONE because firing it makes DONE current. If DONE did not list
    // it, no active menu would, and the wait of SOON would stand still. SOON also has an unknown
    // TYPE and still raises its event.
    loadMenus(
        menuFile(L"<GUIMENU NAME=\"M\" MENU_ID=\"1\"><GUIMENULINKS>\"|BOTH|\"</GUIMENULINKS></GUIMENU>"
                 L"<GUIMENU NAME=\"DONE\" MENU_ID=\"2\"><GUIMENULINKS>\"|BOTH|\"</GUIMENULINKS></GUIMENU>"
                 L"<GUIMENULINK NAME=\"BOTH\" TYPE=\"COMBINATION\">"
                 L" <TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|K|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
                 L" <GUIMENULINK NAME=\"NOW\"><CALL_EVENTS>\"|FIRST|\"</CALL_EVENTS></GUIMENULINK>"
                 L" <GUIMENULINK NAME=\"SOON\" TYPE=\"WHATEVER\" WAITTIMER=\"1\">"
                 L"  <CALL_EVENTS>\"|SECOND|\"</CALL_EVENTS></GUIMENULINK>"
                 L" <ACTIVATE_MENUS>\"|DONE|\"</ACTIVATE_MENUS><CALL_EVENTS>\"|COMBO|\"</CALL_EVENTS>"
                 L"</GUIMENULINK>"
                 L"<GUIEVENT NAME=\"FIRST\"/><GUIEVENT NAME=\"SECOND\"/><GUIEVENT NAME=\"COMBO\"/>"));
    menus().activateMenu(L"M", 0.0);
    Events events{L"FIRST", L"SECOND", L"COMBO"};
    Keys keys;
    keys.press(DIK_K);
    // NOW has no wait and fires at once, before the combination's own COMBO event. SECOND is held
    // back by the timer of SOON alone and delays neither of them.
    EXPECT_EQ(events.m_log, L"FIRST COMBO");
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"DONE"));
    // The wait of SOON is 1: the first 0.6 is too short, and the second brings the total to 1.2
    // and releases SECOND.
    menus().update(0.6);
    EXPECT_EQ(events.m_log, L"FIRST COMBO");
    menus().update(0.6);
    EXPECT_EQ(events.m_log, L"FIRST COMBO SECOND");
    // Sub-links belong to no menu: their keys and names are not reachable.
    EXPECT_EQ(menus().findLink(L"NOW"), nullptr);
}

TEST_F(MenuTest, SoundLinkWithoutItsBankStillActivatesMenus) {
    // PLING is listed by no menu and has no trigger, so the test fires it directly. The failed
    // sound must not cut the action short before ACTIVATE_MENUS, or B would not become current.
    loadMenus(menuFile(L"<GUIMENU NAME=\"A\" MENU_ID=\"1\"/><GUIMENU NAME=\"B\" MENU_ID=\"2\"/>"
                       L"<GUIMENULINK NAME=\"PLING\" TYPE=\"SOUND\" SOUNDBANK=\"NO_BANK\" CUE=\"KLICK\">"
                       L" <ACTIVATE_MENUS>\"|B|\"</ACTIVATE_MENUS></GUIMENULINK>"));
    menus().activateMenu(L"A", 0.0);
    menus().findLink(L"PLING")->fire();
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"B"));
}
