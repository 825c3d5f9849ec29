// The label editor link: typed keys edit bound labels through the German
// keyboard layout (umlauts, Shift), with the first key clearing a
// placeholder, a length limit, cursor moves, two labels with their own
// cursors, re-arming the clearing and the blinking cursor.

#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuEditLabelN.h"
#include "gui/menus/GUIMenuLinkTypes.h"
#include "gui/menus/MenuLabels.h"
#include "tests/gui/ControlTestUtil.h"
#include "tests/gui/MenuTestUtil.h"

using namespace Ostrel;
using namespace menutest;

namespace {

class EditLabelTest : public MenuTest {
protected:
    void SetUp() override {
        controltest::prepare();
        MenuTest::SetUp();
    }
};

GUILabel* label(const wchar_t* name) {
    return menuLabelOf(GUISystem::getInstance()->findWindow(name));
}

void addLabel(const std::wstring& name, const std::wstring& params, float y) {
    guitest::addRoot(L"<WINDOW TYPE=\"LABEL\" NAME=\"" + name + L"\"><WINDOW_PARAMS>" +
                     guitest::rectXml(0, y, 300, 30) + L"</WINDOW_PARAMS><LABEL_PARAMS " + params +
                     L"/></WINDOW>");
}

// The menu "M" with one EDIT_LABEL link of the given attributes over the given labels,
// and a link on the left Windows key that raises "OTHER".
void loadEditor(const std::wstring& attributes, const std::wstring& labels) {
    loadMenus(
        L"<MENUS><GUIMENUS><GUIMENU NAME=\"M\" MENU_ID=\"1\">"
        L"<GUIMENULINK NAME=\"EDIT\" TYPE=\"EDIT_LABEL\" PRIORITY=\"5\" " +
        attributes + L"><LABELS>" + labels +
        L"</LABELS></GUIMENULINK>"
        L"<GUIMENULINK NAME=\"OTHER_KEYS\"><TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|LWIN|\"</TRIGGER_KEYCOMBO>"
        L"<TRIGGER_KEYCOMBO>\"|HOME|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
        L"<CALL_EVENTS>\"|OTHER|\"</CALL_EVENTS></GUIMENULINK>"
        L"</GUIMENU><GUIMENU NAME=\"N\" MENU_ID=\"2\"/><GUIEVENT NAME=\"OTHER\"/></GUIMENUS></MENUS>");
    menus().activateMenu(L"M", 0.0);
}

GUIMenuEditLabelN* editor() {
    return static_cast<GUIMenuEditLabelN*>(menu(L"M")->findLink(L"EDIT"));
}

// Types keys as a player does: each is a scan code, Shift held where asked.
void type(Keys& keys, std::initializer_list<std::pair<uint8_t, bool>> strokes) {
    for (const auto& [code, shift] : strokes) {
        if (shift)
            keys.down(DIK_LSHIFT);
        keys.down(code);
        keys.up(code);
        if (shift)
            keys.up(DIK_LSHIFT);
    }
}

struct Other : sigslot::has_slots {
    int count = 0;
    void on(GUIMenuLinkN&) { ++count; }
};

} // namespace

TEST_F(EditLabelTest, TypesThroughTheLayoutWithUmlautsClearingAndLimits) {
    addLabel(L"NAME", L"TEXT_ID=\"NEUES_PROFIL\"", 0);
    loadEditor(L"FIRST_CLEAR=\"1\" MAX_LENGTH=\"8\"", L"\"|NAME|\"");
    ASSERT_EQ(editor()->getEntries().size(), 1u);
    Other other;
    menus().findEvent(L"OTHER")->sigEvent.connect(&other, &Other::on);
    EXPECT_EQ(label(L"NAME")->getText(), L"Name eingeben");
    Keys keys;
    // The first key replaces the placeholder; the German layout types the umlaut.
    type(keys, {{DIK_J, true},
                {DIK_LBRACKET, false},
                {DIK_R, false},
                {DIK_G, false},
                {DIK_E, false},
                {DIK_N, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"Jürgen");
    EXPECT_FALSE(label(L"NAME")->usesTextId());
    type(keys, {{DIK_APOSTROPHE, true}, {DIK_MINUS, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"JürgenÄß");
    // Full: a ninth character is refused, Enter too; Backspace still works.
    type(keys, {{DIK_X, false}, {DIK_RETURN, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"JürgenÄß");
    type(keys, {{DIK_BACK, false}, {DIK_RETURN, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"JürgenÄ\n");
    // A key of a type the editor does not take reaches the other links.
    EXPECT_EQ(other.count, 0);
    type(keys, {{DIK_LWIN, false}});
    EXPECT_EQ(other.count, 1);
    // A control key is always the editor's: Home moves the cursor and the
    // lower link does not get it.
    type(keys, {{DIK_BACK, false}, {DIK_HOME, false}, {DIK_Y, false}});
    EXPECT_EQ(other.count, 1);
    EXPECT_EQ(label(L"NAME")->getText(), L"zJürgenÄ") << "the German layout types z on the Y key";
    EXPECT_EQ(editor()->getEntries()[0].m_cursorPos, 1);
}

TEST_F(EditLabelTest, TwoLabelsKeepTheirOwnCursors) {
    addLabel(L"FIRST", L"TEXT=\"ab\"", 0);
    guitest::addRoot(L"<WINDOW TYPE=\"BUTTON\" NAME=\"SECOND\"><WINDOW_PARAMS>" +
                     guitest::rectXml(0, 40, 300, 30) +
                     L"</WINDOW_PARAMS><BUTTON_PARAMS><LABEL_PARAMS TEXT=\"xyz\"/></BUTTON_PARAMS></WINDOW>");
    addLabel(L"NOT_BOUND", L"TEXT=\"\"", 80);
    loadEditor(L"", L"\"|FIRST|\" \"|SECOND|\" \"|MISSING|\"");
    ASSERT_EQ(editor()->getEntries().size(), 2u);
    Keys keys;
    type(keys, {{DIK_1, false}});
    EXPECT_EQ(label(L"FIRST")->getText(), L"ab1");
    EXPECT_EQ(label(L"SECOND")->getText(), L"xyz1");
    type(keys, {{DIK_LEFT, false}, {DIK_LEFT, false}, {DIK_LEFT, false}, {DIK_LEFT, false}, {DIK_2, false}});
    EXPECT_EQ(label(L"FIRST")->getText(), L"2ab1") << "the cursor stops at the start";
    EXPECT_EQ(label(L"SECOND")->getText(), L"2xyz1");
    // A change from outside puts that label's cursor after its new text.
    label(L"FIRST")->setText(L"hallo");
    type(keys, {{DIK_BACK, false}});
    EXPECT_EQ(label(L"FIRST")->getText(), L"hall");
    EXPECT_EQ(label(L"SECOND")->getText(), L"xyz1");
}

TEST_F(EditLabelTest, ClearingIsReArmedByTheMenuAndByLanguageTexts) {
    addLabel(L"NAME", L"TEXT_ID=\"NEUES_PROFIL\"", 0);
    loadEditor(L"FIRST_CLEAR=\"1\" RESET_CLEAR=\"1\"", L"\"|NAME|\"");
    Keys keys;
    type(keys, {{DIK_A, false}, {DIK_B, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"ab");
    EXPECT_FALSE(editor()->isClearPending());
    menus().activateMenu(L"M", 0.0);
    EXPECT_TRUE(editor()->isClearPending());
    type(keys, {{DIK_C, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"c");
    label(L"NAME")->setText(L"literal");
    EXPECT_FALSE(editor()->isClearPending());
    label(L"NAME")->setTextId(L"NEUES_PROFIL");
    EXPECT_TRUE(editor()->isClearPending());
    // Any executed key ends the pending clear, also one the editing ignores.
    type(keys, {{DIK_UP, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"");
    EXPECT_FALSE(editor()->isClearPending());
}

TEST_F(EditLabelTest, CursorMovesAndBlinking) {
    struct Case {
        const wchar_t* attributes;
        const wchar_t* afterLeft; // typing "ab", Left, "c"
    };
    const Case cases[] = {
        {L"", L"acb"},                                          // moves allowed without a shown cursor
        {L"MANIPULATE_CURSOR=\"1\"", L"abc"},                   // moves need a shown cursor
        {L"MANIPULATE_CURSOR=\"1\" SHOW_CURSOR=\"1\"", L"acb"}, // and then work
    };
    for (const Case& c : cases) {
        menus().clear();
        GUISystem::getInstance()->clear();
        addLabel(L"NAME", L"TEXT=\"\"", 0);
        loadEditor(c.attributes, L"\"|NAME|\"");
        Keys keys;
        type(keys, {{DIK_A, false}, {DIK_B, false}, {DIK_LEFT, false}, {DIK_C, false}});
        EXPECT_EQ(label(L"NAME")->getText(), c.afterLeft) << c.attributes;
    }

    menus().clear();
    GUISystem::getInstance()->clear();
    addLabel(L"NAME", L"TEXT=\"\"", 0);
    loadEditor(L"SHOW_CURSOR=\"1\" CURSOR_BLINK_FREQ=\"0.5\" CURSOR_ON=\"|\" CURSOR_OFF=\"\"", L"\"|NAME|\"");
    GUILabel* l = label(L"NAME");
    std::wstring seen;
    for (int i = 0; i < 8; ++i) {
        menus().update(0.25);
        seen += l->isCursorVisible() ? l->getCursorChar() : L'-';
    }
    EXPECT_EQ(seen, L"-||  || ") << "changes every half second; an empty CURSOR_OFF keeps the blank";

    menus().clear();
    GUISystem::getInstance()->clear();
    addLabel(L"NAME", L"TEXT=\"\"", 0);
    loadEditor(L"CURSOR_ON=\"#\"", L"\"|NAME|\"");
    l = label(L"NAME");
    menus().update(1.0);
    EXPECT_FALSE(l->isCursorVisible()) << "no SHOW_CURSOR: no blinking";
    l->setText(L"abc");
    EXPECT_TRUE(l->isCursorVisible());
    EXPECT_EQ(l->getCursorChar(), L' ');
    EXPECT_EQ(l->getCursorPos(), 3);
}

TEST_F(EditLabelTest, EditorInACombinationIsNeverBound) {
    addLabel(L"NAME", L"TEXT=\"x\"", 0);
    loadMenus(L"<MENUS><GUIMENUS><GUIMENU NAME=\"M\" MENU_ID=\"1\">"
              L"<GUIMENULINK NAME=\"C\" "
              L"TYPE=\"COMBINATION\"><TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|A|\"</TRIGGER_KEYCOMBO>"
              L"</TRIGGER_KEYS><GUIMENULINK NAME=\"E\" "
              L"TYPE=\"EDIT_LABEL\"><LABELS>\"|NAME|\"</LABELS></GUIMENULINK>"
              L"</GUIMENULINK></GUIMENU></GUIMENUS></MENUS>");
    menus().activateMenu(L"M", 0.0);
    auto* combo = static_cast<GUIMenuCombinationN*>(menu(L"M")->findLink(L"C"));
    ASSERT_EQ(combo->getSubLinks().size(), 1u);
    EXPECT_TRUE(static_cast<GUIMenuEditLabelN*>(combo->getSubLinks()[0])->getEntries().empty());
    Keys keys;
    type(keys, {{DIK_A, false}});
    EXPECT_EQ(label(L"NAME")->getText(), L"x");
}

TEST_F(EditLabelTest, KeyCombinationsNamingWindowsFollowTheirCaption) {
    guitest::addRoot(
        L"<WINDOW TYPE=\"BUTTON\" NAME=\"HOTKEY_BUTTON\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 200, 30) +
        L"</WINDOW_PARAMS><BUTTON_PARAMS><LABEL_PARAMS TEXT=\"Optionen\"/></BUTTON_PARAMS></WINDOW>");
    addLabel(L"PLAIN_LABEL", L"TEXT=\"ärger\"", 40);
    loadMenus(
        L"<MENUS><GUIMENUS><GUIMENU NAME=\"M\" MENU_ID=\"1\">"
        L"<GUIMENULINK NAME=\"HOT\"><TRIGGER_KEYS><TRIGGER_KEYCOMBO>\"|HOTKEY_BUTTON|\"</TRIGGER_KEYCOMBO>"
        L"<TRIGGER_KEYCOMBO>\"|PLAIN_LABEL|\" \"|GONE|\"</TRIGGER_KEYCOMBO></TRIGGER_KEYS>"
        L"<CALL_EVENTS>\"|OTHER|\"</CALL_EVENTS></GUIMENULINK>"
        L"</GUIMENU><GUIEVENT NAME=\"OTHER\"/></GUIMENUS></MENUS>");
    menus().activateMenu(L"M", 0.0);
    Other other;
    menus().findEvent(L"OTHER")->sigEvent.connect(&other, &Other::on);
    Keys keys;
    // "O" from the caption (the layout finds O by its Shift character);
    // the label's first character is the umlaut key.
    type(keys, {{DIK_O, false}, {DIK_P, false}, {DIK_APOSTROPHE, false}});
    EXPECT_EQ(other.count, 2);
    // A new caption moves the hot key: on the German layout Z is on the Y key.
    menuLabelOf(GUISystem::getInstance()->findWindow(L"HOTKEY_BUTTON"))->setText(L"Zurück");
    type(keys, {{DIK_O, false}, {DIK_Y, false}});
    EXPECT_EQ(other.count, 3);
}
