/*
 * Checks how a keyboard layout is put together and used: key names and characters start from the
 * host's keyboard layout and a fixed table, and KEY elements of an XML file then override single
 * items. On top of that come lookups by name and character, key types, and the editing of a text
 * by one key press. The fixture pins the German layout, since the expected characters depend on
 * it. TastaturLayoutManager is tested for loading, for the signals it sends when the active layout
 * changes, and for the references it holds. The last test switches the host layout and shows that
 * existing layouts change when they are told to read it again.
 */
#include "engine/input/TastaturLayout.h"
#include "core/files/File.h"
#include "core/NamedObject.h"
#include "core/data/XMLNode.h"
#include "engine/input/InputState.h"
#include "engine/input/KeyNames.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/KeyboardLayout.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

// The second argument makes load read the string as XML itself; the test of the shipped file
// leaves it out and passes a path. The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
XMLNode parse(const std::wstring& text) {
    XMLNode node;
    EXPECT_TRUE(node.load(text, 1));
    return node;
}

// Pins the German reference layout, so the tests do not depend on the host keyboard.
class LayoutTest : public ::testing::Test {
protected:
    // If the pin fails the test stops here, before it compares German characters with those of
    // some other keyboard.
    void SetUp() override { ASSERT_TRUE(win32::pinKeyboardLayout("de")); }
    void TearDown() override { win32::pinKeyboardLayout(""); }

    // Builds a layout from the given KEY and display elements. Layouts are reference counted, so
    // the pointer's deleter calls release and not delete. The XML node ends with this function, so
    // the layout must not depend on it afterwards.
    std::unique_ptr<TastaturLayout, void (*)(TastaturLayout*)> make(const std::wstring& body) {
        XMLNode node = parse(L"<TASTATUR_LAYOUT>" + body + L"</TASTATUR_LAYOUT>");
        return {new TastaturLayout(node), [](TastaturLayout* l) { l->release(); }};
    }

    // 0x80 is the high bit with which DirectInput marks a key as pressed.
    static KeyState keysDown(std::initializer_list<uint8_t> keys) {
        KeyState s;
        for (uint8_t k : keys)
            s.m_keys[k] = 0x80;
        return s;
    }
};

// Goes from code to name and back for the whole byte range, then checks chosen names and aliases.
// Where a key has several names, dikNameFromCode settles on one while dikCodeFromName accepts the
// others too: 0xC9 gives DIK_PGUP, yet DIK_PRIOR also leads to 0xC9.
TEST(KeyNames, EveryNamedCodeRoundTripsAndAliasesResolve) {
    int named = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        const uint8_t code = static_cast<uint8_t>(c);
        const std::wstring name = dikNameFromCode(code);
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(dikCodeFromName(name), code) << c;
    }
    // Codes without a name are skipped above, so a name dropped from the table would go unnoticed
    // without this count.
    EXPECT_EQ(named, 144);

    struct Case {
        uint8_t code;
        const wchar_t* name;
    };
    for (const Case& c : {Case{0x0E, L"DIK_BACK"},
                          Case{0x37, L"DIK_MULTIPLY"},
                          Case{0x38, L"DIK_LMENU"},
                          Case{0x3A, L"DIK_CAPSLOCK"},
                          Case{0x4A, L"DIK_SUBTRACT"},
                          Case{0x4E, L"DIK_ADD"},
                          Case{0x53, L"DIK_DECIMAL"},
                          Case{0x90, L"DIK_CIRCUMFLEX"},
                          Case{0xB5, L"DIK_DIVIDE"},
                          Case{0xB8, L"DIK_RMENU"},
                          Case{0xC8, L"DIK_UP"},
                          Case{0xC9, L"DIK_PGUP"},
                          Case{0xCB, L"DIK_LEFT"},
                          Case{0xCD, L"DIK_RIGHT"},
                          Case{0xD0, L"DIK_DOWN"},
                          Case{0xD1, L"DIK_PGDN"},
                          Case{0xED, L"DIK_MEDIASELECT"},
                          Case{0x00, L""},
                          Case{0x54, L""},
                          Case{0xEE, L""},
                          Case{0xFF, L""}})
        EXPECT_EQ(dikNameFromCode(c.code), c.name) << int(c.code);

    // The last three entries are not names: wrong case, a trailing space and nothing at all. They
    // give 0, so a result of 0 means "not found".
    for (const Case& c :
         {Case{0x0E, L"DIK_BACKSPACE"}, Case{0x37, L"DIK_NUMPADSTAR"}, Case{0x38, L"DIK_LALT"},
          Case{0x3A, L"DIK_CAPITAL"}, Case{0x4A, L"DIK_NUMPADMINUS"}, Case{0x4E, L"DIK_NUMPADPLUS"},
          Case{0x53, L"DIK_NUMPADPERIOD"}, Case{0x90, L"DIK_PREVTRACK"}, Case{0xB5, L"DIK_NUMPADSLASH"},
          Case{0xB8, L"DIK_RALT"}, Case{0xC8, L"DIK_UPARROW"}, Case{0xC9, L"DIK_PRIOR"},
          Case{0xCB, L"DIK_LEFTARROW"}, Case{0xCD, L"DIK_RIGHTARROW"}, Case{0xD0, L"DIK_DOWNARROW"},
          Case{0xD1, L"DIK_NEXT"}, Case{0, L"dik_back"}, Case{0, L"DIK_BACK "}, Case{0, L""}})
        EXPECT_EQ(dikCodeFromName(c.name), c.code) << std::string(c.name, c.name + wcslen(c.name));
}

// Scan codes stand for positions named after the US keyboard, virtual keys for what the layout
// puts there. With the German layout DIK_Y therefore gives 'Z' and DIK_Z gives 'Y'. Left Shift
// yields the general VK_SHIFT, while the Alt keys and right Control keep their side; the keypad's
// Enter has no virtual key here and gives 0.
TEST_F(LayoutTest, VirtualKeysOfScanCodes) {
    struct Case {
        uint32_t code, vk;
    };
    for (const Case& c :
         {Case{DIK_UP, VK_UP}, Case{DIK_PGUP, VK_PRIOR}, Case{DIK_PGDN, VK_NEXT}, Case{DIK_LMENU, VK_LMENU},
          Case{DIK_RMENU, VK_RMENU}, Case{DIK_RCONTROL, VK_RCONTROL}, Case{DIK_DIVIDE, VK_DIVIDE},
          Case{DIK_Y, 'Z'}, Case{DIK_Z, 'Y'}, Case{DIK_A, 'A'}, Case{DIK_LSHIFT, VK_SHIFT},
          Case{DIK_NUMPADENTER, 0}, Case{DIK_F1, VK_F1}})
        EXPECT_EQ(virtualKeyFromScanCode(c.code), c.vk) << c.code;
}

// With no KEY elements the names come from the built-in sources alone. Letters appear in upper
// case, and several spellings may lead to the same key.
TEST_F(LayoutTest, NamesFromTheHostLayoutAndTheFixedTable) {
    auto layout = make(L"");
    EXPECT_EQ(layout->getName(), std::to_wstring(layout->getId())); // no name of its own
    EXPECT_EQ(layout->getKeyName(DIK_ESCAPE), L"ESCAPE");
    EXPECT_EQ(layout->getKeyName(DIK_A), L"A");
    EXPECT_EQ(layout->getKeyName(DIK_SEMICOLON), std::wstring(1, 0x00F6)); // not upper-cased beyond ASCII
    // The name of F1 is one NUL character and not an empty string, so the comparison needs a
    // string of length 1.
    EXPECT_EQ(layout->getKeyName(DIK_F1), std::wstring(1, L'\0'));

    struct Case {
        const wchar_t* name;
        uint8_t code;
    };
    // DIK_Y and DIK_Z both lead to the code DIK_Y: the first is its DirectInput name, the second
    // comes from the letter z that the key types in German. The lookup has to match the spelling
    // exactly, as the "shift" below shows.
    for (const Case& c :
         {Case{L"Shift", DIK_LSHIFT}, Case{L"CRTL", DIK_LCONTROL}, Case{L"Strg", DIK_LCONTROL},
          Case{L"R Shift", DIK_RSHIFT}, Case{L"ALT GR", DIK_RMENU}, Case{L"Bild_Runter", DIK_PGDN},
          Case{L"DIK_Y", DIK_Y}, Case{L"DIK_Z", DIK_Y}, // slot 7 of the key typing z
          Case{L"DIK_RETURN", DIK_RETURN}, Case{L"Q", DIK_Q}, Case{L"DIK_Q", DIK_Q}}) {
        // Starts with a value that is not expected in any case, so a lookup that returns true
        // without setting the code is caught.
        uint8_t code = 0xFF;
        EXPECT_TRUE(layout->findKeyByName(c.name, code)) << std::string(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(code, c.code);
    }
    // A failed lookup must leave the caller's variable as it was, hence the odd starting value
    // that is checked again.
    uint8_t code = 0x42;
    EXPECT_FALSE(layout->findKeyByName(L"shift", code));
    EXPECT_EQ(code, 0x42);
    ASSERT_TRUE(layout->findKeyByName(L"", code)); // the empty DirectInput name of code 0
    EXPECT_EQ(code, 0);
}

// Which character a key gives depends on the Shift and right Alt keys in the key state. The type
// follows from that character, so one key can have several types.
TEST_F(LayoutTest, CharactersTypesAndTheModifierRule) {
    auto layout = make(L"");
    const KeyState none;
    // The right Shift is used here and the left one in the combined state below, so both count as
    // Shift.
    const KeyState shift = keysDown({DIK_RSHIFT});
    const KeyState altGr = keysDown({DIK_RMENU});
    const KeyState both = keysDown({DIK_LSHIFT, DIK_RMENU});
    wchar_t c = 0;
    ASSERT_TRUE(layout->getChar(DIK_Q, c, &none));
    EXPECT_EQ(c, L'q');
    ASSERT_TRUE(layout->getChar(DIK_Q, c, &shift));
    EXPECT_EQ(c, L'Q');
    ASSERT_TRUE(layout->getChar(DIK_Q, c, &altGr));
    EXPECT_EQ(c, L'@');
    ASSERT_TRUE(layout->getChar(DIK_Q, c, &both)); // Shift wins over right Alt
    EXPECT_EQ(c, L'Q');
    ASSERT_TRUE(layout->getChar(DIK_Q, c, nullptr)); // no key state: plain
    EXPECT_EQ(c, L'q');
    // AltGr+W has no character in the German layout. The call returns false and does not fall back
    // to the plain w.
    EXPECT_FALSE(layout->getChar(DIK_W, c, &altGr));
    EXPECT_FALSE(layout->getChar(DIK_F5, c, nullptr));

    struct Case {
        uint8_t code;
        const KeyState* keys;
        uint32_t type;
    };
    // The 1 key is KT_NUMBER alone but KT_SATZ with Shift, where it types an exclamation mark.
    // AltGr+W has no character and falls to KT_REST. So does the keypad's Enter, although the main
    // Return key is KT_STEUER.
    for (const Case& t : {Case{DIK_A, nullptr, KT_LETTER}, Case{DIK_1, nullptr, KT_NUMBER},
                          Case{DIK_1, &shift, KT_SATZ}, Case{DIK_2, &altGr, KT_NUMBER}, // superscript two
                          Case{DIK_E, &altGr, KT_SATZ},                                 // euro sign
                          Case{DIK_COMMA, nullptr, KT_SATZ}, Case{DIK_SPACE, nullptr, KT_SONDER},
                          Case{DIK_RETURN, nullptr, KT_STEUER}, Case{DIK_BACK, nullptr, KT_STEUER},
                          Case{DIK_ESCAPE, nullptr, KT_STEUER}, Case{DIK_F1, nullptr, KT_STEUER},
                          Case{DIK_DELETE, nullptr, KT_STEUER}, Case{DIK_LEFT, nullptr, KT_STEUER},
                          Case{DIK_LCONTROL, nullptr, KT_STEUER}, Case{DIK_W, &altGr, KT_REST},
                          Case{DIK_NUMPADENTER, nullptr, KT_REST}, Case{DIK_LWIN, nullptr, KT_REST},
                          Case{0, nullptr, KT_REST}})
        EXPECT_EQ(layout->getKeyType(t.code, t.keys), t.type) << int(t.code);

    uint8_t code = 0;
    // The search covers the characters typed with modifiers too: @ is found at AltGr+Q, and the
    // capital Y at DIK_Z, where the German layout has y.
    ASSERT_TRUE(layout->findKeyByChar(L'@', code));
    EXPECT_EQ(code, DIK_Q);
    ASSERT_TRUE(layout->findKeyByChar(L'Y', code));
    EXPECT_EQ(code, DIK_Z);
    ASSERT_TRUE(layout->findKeyByChar(0, code)); // the first key without a character
    EXPECT_EQ(code, 0);
    // A character that no key types gives false.
    EXPECT_FALSE(layout->findKeyByChar(L'\x263A', code));

    // Collects the characters of the keys with their modifiers. A character that sits on two keys
    // appears twice, and control characters such as the return of the Return key are left out.
    const std::wstring typeable = layout->getTypeableChars();
    EXPECT_EQ(std::count(typeable.begin(), typeable.end(), L'7'), 2); // top row and keypad
    EXPECT_NE(typeable.find(L'@'), std::wstring::npos);
    EXPECT_NE(typeable.find(L' '), std::wstring::npos);
    EXPECT_NE(typeable.find(wchar_t(0x20AC)), std::wstring::npos);
    EXPECT_EQ(typeable.find(L'\r'), std::wstring::npos);
    EXPECT_EQ(typeable.find(wchar_t(0x1B)), std::wstring::npos);
    EXPECT_LT(typeable.find(L'1'), typeable.find(L'!')); // code order, then plain, Shift, AltGr
}

// The keywords work with and without the KT_ prefix. Case and spaces count, and whatever does not
// match gives 32, the value of KT_REST, so a mistyped keyword in a layout file raises no error
// here.
TEST_F(LayoutTest, KeyTypeKeywords) {
    struct Case {
        const wchar_t* word;
        uint32_t type;
    };
    for (const Case& c :
         {Case{L"KT_LETTER", 1}, Case{L"LETTER", 1}, Case{L"KT_NUMBER", 2}, Case{L"NUMBER", 2},
          Case{L"KT_SATZ", 4}, Case{L"SATZ", 4}, Case{L"KT_SONDER", 8}, Case{L"SONDER", 8},
          Case{L"KT_STEUER", 16}, Case{L"STEUER", 16}, Case{L"KT_REST", 32}, Case{L"REST", 32},
          Case{L"KT_BACKSPACE", 64}, Case{L"BACKSPACE", 64}, Case{L"KT_DEL", 128}, Case{L"DEL", 128},
          Case{L"letter", 32}, Case{L"", 32}, Case{L"KT_LETTER ", 32}})
        EXPECT_EQ(TastaturLayout::keyTypeFromName(c.word), c.type);
}

// Follows single items from the file into the finished layout. An item that a KEY does not mention
// keeps its value from the host layout.
TEST_F(LayoutTest, KeyElementsCorrectTheHostLayout) {
    // The key C shows the order of precedence: CHAR_SHIFT is x as attribute, but the child gives
    // "!?" and its first character wins. The quotes and bars around a child's text are not part of
    // the value, so "|Zeh|" arrives as Zeh.
    auto layout = make(LR"(
        <KEY KEY_NAME="DIK_A" STRING="A-Taste" CHAR_SHIFT="Ä" KEY_TYPE="SONDER"/>
        <KEY KEY_NAME="DIK_B" CHAR_NORMAL="" />
        <KEY KEY_NAME="DIK_C" CHAR_SHIFT="x" STRING="attr">
            <CHAR_SHIFT KEY_TYPE="SATZ">"|!?|"</CHAR_SHIFT>
            <CHAR_ALTGR KEY_TYPE="NUMBER"></CHAR_ALTGR>
            <STRING>"|Zeh|"</STRING>
        </KEY>
        <KEY KEY_NAME="DIK_D" CHAR_NORMAL="1"/>
        <KEY KEY_NAME="DIK_D" STRING="Dee"/>
        <KEY STRING="Null"/>
        <KEY KEY_NAME="FOO" CHAR_NORMAL="f"/>
        <KEY KEY_NAME="DIK_BACK" KEY_TYPE="BACKSPACE"/>
    )");
    wchar_t c = 0;
    const KeyState shift = keysDown({DIK_LSHIFT});
    EXPECT_EQ(layout->getKeyName(DIK_A), L"A-Taste");
    ASSERT_TRUE(layout->getChar(DIK_A, c, &shift));
    EXPECT_EQ(c, L'\xC4');
    // KEY_TYPE on the KEY element applies to the key with and without Shift, replacing the type
    // that the characters would give.
    EXPECT_EQ(layout->getKeyType(DIK_A, nullptr), KT_SONDER);
    EXPECT_EQ(layout->getKeyType(DIK_A, &shift), KT_SONDER);

    EXPECT_FALSE(layout->getChar(DIK_B, c, nullptr)); // an empty value removes the character
    // Removing the plain character leaves the one with Shift in place.
    ASSERT_TRUE(layout->getChar(DIK_B, c, &shift));
    EXPECT_EQ(c, L'B');

    // A child overrides the attribute of the same name; an empty child changes nothing.
    ASSERT_TRUE(layout->getChar(DIK_C, c, &shift));
    EXPECT_EQ(c, L'!');
    // KEY_TYPE inside a child holds for that modifier alone: with Shift the key is KT_SATZ, plain
    // it is still a letter.
    EXPECT_EQ(layout->getKeyType(DIK_C, &shift), KT_SATZ);
    EXPECT_EQ(layout->getKeyType(DIK_C, nullptr), KT_LETTER);
    EXPECT_EQ(layout->getKeyType(DIK_C, &shift), KT_SATZ);
    EXPECT_EQ(layout->getKeyName(DIK_C), L"Zeh");

    // A later KEY for the same code overrides item by item.
    ASSERT_TRUE(layout->getChar(DIK_D, c, nullptr));
    // The character comes from the first KEY for D and the name from the second, which leaves out
    // CHAR_NORMAL and so does not reset it.
    EXPECT_EQ(c, L'1');
    EXPECT_EQ(layout->getKeyName(DIK_D), L"Dee");
    uint8_t code = 0xFF;
    ASSERT_TRUE(layout->findKeyByName(L"D", code)); // changed characters keep the built names
    EXPECT_EQ(code, DIK_D);

    // Without a name, or with an unknown one, scan code 0 changes.
    EXPECT_EQ(layout->getKeyName(0), L"Null");
    ASSERT_TRUE(layout->getChar(0, c, nullptr));
    EXPECT_EQ(c, L'f');
    // The unknown name can be looked up afterwards and leads to the code that its KEY changed.
    ASSERT_TRUE(layout->findKeyByName(L"FOO", code));
    EXPECT_EQ(code, 0);

    EXPECT_EQ(layout->getKeyType(DIK_BACK, nullptr), KT_BACKSPACE);
}

// These names have no built-in source: buttons without an entry give an empty string, and so does
// an index far out of range such as 99. An unknown axis name ends up at ACHSE_X_NEG. A button name
// that is missing or not recognised, such as JOY_064, ends up at button 0.
TEST_F(LayoutTest, DisplayTablesComeOnlyFromTheFile) {
    auto layout = make(LR"(
        <MOUSE_AXIS AXIS_NAME="W+" STRING="Rad vor"/>
        <MOUSE_AXIS AXIS_NAME="bogus" STRING="X links"/>
        <JOY_AXIS AXIS_NAME="Y2" STRING="Drehung Y"/>
        <JOY_BUTTON BUTTON_NAME="JOY_12" STRING="Knopf 12"/>
        <JOY_BUTTON BUTTON_NAME="JOY_064" STRING="falsch"/>
        <MOUSE_BUTTON BUTTON_NAME="MB_1" STRING="Rechts"/>
        <MOUSE_BUTTON STRING="Links"/>
    )");
    EXPECT_EQ(layout->getMouseAxisName(ACHSE_WHEEL_POS), L"Rad vor");
    EXPECT_EQ(layout->getMouseAxisName(ACHSE_X_NEG), L"X links");
    EXPECT_EQ(layout->getJoystickAxisName(ACHSE_RY), L"Drehung Y");
    EXPECT_EQ(layout->getJoystickButtonName(12), L"Knopf 12");
    EXPECT_EQ(layout->getJoystickButtonName(0), L"falsch");
    EXPECT_EQ(layout->getMouseButtonName(1), L"Rechts");
    EXPECT_EQ(layout->getMouseButtonName(0), L"Links");
    EXPECT_EQ(layout->getMouseButtonName(2), L"");
    EXPECT_EQ(layout->getMouseButtonName(99), L"");
}

// Applies one key press per case to a fresh EditText and compares the return value, the text and
// the cursor.
TEST_F(LayoutTest, EditTextAppliesOneKey) {
    // Backspace needs its type from the file here, as the built-in layout gives it KT_STEUER. X is
    // given the type DEL to show that a printable key keeps typing its character under it.
    auto layout = make(L"<KEY KEY_NAME=\"DIK_BACK\" KEY_TYPE=\"BACKSPACE\"/><KEY KEY_NAME=\"DIK_X\" "
                       L"KEY_TYPE=\"DEL\"/>");
    const KeyState shift = keysDown({DIK_LSHIFT});
    // handled is the expected return value of editText. It is false when the key changed neither
    // text nor cursor, as with Left at position 0.
    struct Case {
        const wchar_t* text;
        uint32_t cursor, maxLength;
        bool movable;
        uint8_t key;
        const KeyState* keys;
        bool handled;
        const wchar_t* result;
        uint32_t newCursor;
    };
    // The second case traced: "ab" with the cursor at 1 is split into "a" and "b", Shift+C is
    // added to the first part, and the result is "aCb" with the cursor at 2. Return inserts a line
    // feed and counts against the limit like a printable key. Keys that remove text or move the
    // cursor work in a full field too.
    const Case cases[] = {
        {L"ab", 2, 10, true, DIK_C, nullptr, true, L"abc", 3},
        {L"ab", 1, 10, true, DIK_C, &shift, true, L"aCb", 2},
        {L"ab", 2, 2, true, DIK_C, nullptr, false, L"ab", 2}, // full: printable refused
        {L"ab", 2, 2, true, DIK_RETURN, nullptr, false, L"ab", 2},
        {L"ab", 1, 10, true, DIK_RETURN, nullptr, true, L"a\nb", 2},
        {L"abc", 3, 2, true, DIK_C, nullptr, true, L"abcc", 4}, // longer than the limit is not "full"
        {L"ab", 2, 2, true, DIK_BACK, nullptr, true, L"a", 1},  // Backspace of type BACKSPACE
        {L"ab", 0, 2, true, DIK_BACK, nullptr, false, L"ab", 0},
        {L"ab", 0, 2, true, DIK_DELETE, nullptr, true, L"b", 0},
        {L"ab", 2, 2, true, DIK_DELETE, nullptr, false, L"ab", 2},
        {L"ab", 2, 2, true, DIK_LEFT, nullptr, true, L"ab", 1},
        {L"ab", 0, 2, true, DIK_RIGHT, nullptr, true, L"ab", 1},
        {L"ab", 1, 2, true, DIK_HOME, nullptr, true, L"ab", 0},
        {L"ab", 1, 2, true, DIK_END, nullptr, true, L"ab", 2},
        {L"ab", 1, 10, false, DIK_LEFT, nullptr, false, L"ab", 1}, // cursor keys need cursorMovable
        {L"ab", 1, 10, false, DIK_RIGHT, nullptr, false, L"ab", 1},
        {L"ab", 1, 10, false, DIK_HOME, nullptr, false, L"ab", 1},
        {L"ab", 1, 10, false, DIK_END, nullptr, false, L"ab", 1},
        {L"ab", 0, 10, true, DIK_LEFT, nullptr, false, L"ab", 0},
        {L"ab", 2, 10, true, DIK_ESCAPE, nullptr, false, L"ab", 2}, // control key without an edit
        {L"ab", 2, 10, true, DIK_F3, nullptr, false, L"ab", 2},
        {L"ab", 2, 10, true, DIK_LWIN, nullptr, false, L"ab", 2}, // REST
        {L"ab", 2, 10, true, DIK_X, nullptr, true, L"abx", 3},    // DEL edits like a printable key
        {L"ab", 2, 10, true, DIK_SPACE, nullptr, true, L"ab ", 3},
        {L"ab", 9, 10, true, DIK_C, nullptr, true, L"abc", 3}, // cursor past the end: at the end
    };
    for (const Case& c : cases) {
        EditText e(c.text, L'_', c.cursor, c.maxLength, c.movable);
        EXPECT_EQ(layout->editText(e, c.key, c.keys), c.handled) << int(c.key);
        EXPECT_EQ(e.getText(false), c.result) << int(c.key);
        // The text is kept in two parts, before and after the cursor, so the length of the first
        // part is the cursor position.
        EXPECT_EQ(e.m_textBefore.size(), c.newCursor) << int(c.key);
    }
    // With true the cursor character is inserted at the cursor position for display. The text
    // itself does not contain it, as the call with false shows.
    EditText e(L"abc", L'|', 1, 10, true);
    EXPECT_EQ(e.getText(true), L"a|bc");
    EXPECT_EQ(e.getText(false), L"abc");
}

// Loads several files into one manager, recording each signal, and then looks at who keeps a
// layout alive.
TEST_F(LayoutTest, ManagerLoadsLayoutsAndSwitchesTheActiveOne) {
    // sigslot can connect to objects derived from has_slots; the base class also breaks the
    // connection when the listener is destroyed.
    struct Listener : sigslot::has_slots {
        std::vector<std::pair<TastaturLayout*, TastaturLayout*>> changes;
        void onChanged(TastaturLayout* old, TastaturLayout* now) { changes.emplace_back(old, now); }
    } listener;
    TastaturLayoutManager manager;
    // Connected before the first load, so the list of changes is complete from the start.
    manager.sigActiveLayoutChanged.connect(&listener, &Listener::onChanged);

    XMLNode empty = parse(L"<LAYOUTS/>");
    // With nothing to load there is no active layout, and no signal is sent either.
    manager.load(empty);
    EXPECT_EQ(manager.getActiveLayout(), nullptr);
    EXPECT_TRUE(listener.changes.empty());

    XMLNode two = parse(L"<LAYOUTS ACTIVE_LAYOUT=\"nobody\"><TASTATUR_LAYOUT/><TASTATUR_LAYOUT/></LAYOUTS>");
    manager.load(two);
    ASSERT_EQ(manager.getLayouts().size(), 2u);
    // Plain pointers without a reference of their own: they are valid as long as the manager keeps
    // the layouts.
    TastaturLayout* first = manager.getLayouts()[0];
    TastaturLayout* second = manager.getLayouts()[1];
    EXPECT_EQ(manager.getActiveLayout(), first); // no match leaves the first active
    // One signal, from no layout to the first. The name "nobody" matches nothing and so causes no
    // second one.
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0].first, nullptr);
    EXPECT_EQ(listener.changes[0].second, first);
    // Neither layout has a NAME, so each goes by its id written as text, which is enough to tell
    // them apart.
    EXPECT_EQ(manager.findLayout(second->getName()), second);
    EXPECT_EQ(manager.findLayout(L"nobody"), nullptr);

    // A second load appends, activates the first layout ever loaded, then ACTIVE_LAYOUT.
    XMLNode again =
        parse(L"<LAYOUTS ACTIVE_LAYOUT=\"" + second->getName() + L"\"><TASTATUR_LAYOUT/></LAYOUTS>");
    manager.load(again);
    ASSERT_EQ(manager.getLayouts().size(), 3u);
    EXPECT_EQ(manager.getActiveLayout(), second);
    // One signal from the first load and two from this one: first to first, then first to second
    // through ACTIVE_LAYOUT. A listener must therefore cope with old and new being the same.
    ASSERT_EQ(listener.changes.size(), 3u);
    EXPECT_EQ(listener.changes[1].first, first);
    EXPECT_EQ(listener.changes[1].second, first); // emitted even when it changes nothing
    EXPECT_EQ(listener.changes[2].second, second);

    // Destroying a manager releases its references; a layout held elsewhere lives on.
    struct Watch : sigslot::has_slots {
        int destroyed = 0;
        void onDestroyed(NamedObject*) { ++destroyed; }
    } watch;
    TastaturLayout* kept = nullptr;
    {
        TastaturLayoutManager scoped;
        // The root element is called L here and LAYOUTS elsewhere: the layouts are found below it
        // whatever its name is.
        XMLNode one = parse(L"<L><TASTATUR_LAYOUT/></L>");
        scoped.load(one);
        kept = scoped.getActiveLayout();
        ASSERT_NE(kept, nullptr);
        // Has to happen while the manager is still alive. Without this reference the layout would
        // go with the manager at the end of the block, and the checks below would use a dead
        // pointer.
        kept->addRef();
        kept->sigDestroyed.connect(&watch, &Watch::onDestroyed);
    }
    EXPECT_EQ(watch.destroyed, 0);
    // The manager has given up its reference and the test's own is the last one. The release below
    // therefore destroys the layout, and kept must not be used after it.
    EXPECT_EQ(kept->getRefCount(), 1u);
    kept->release();
    EXPECT_EQ(watch.destroyed, 1);
}

// Reads the real layout file through the same path as the tests above, to catch entries that the
// code does not understand.
TEST_F(LayoutTest, ShippedLayoutFileLoadsFromTheArchive) {
    // Set up before the load, since the relative path below is meant to be found in the archive.
    // If it is not available the test fails instead of being skipped.
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\tastaturlayout.lay"));
    TastaturLayoutManager manager;
    manager.load(root);
    TastaturLayout* layout = manager.getActiveLayout();
    ASSERT_NE(layout, nullptr);
    uint8_t code = 0;
    ASSERT_TRUE(layout->findKeyByName(L"F5", code));
    EXPECT_EQ(code, DIK_F5);
    // ESCAPE is the name the layout has without any file, and loading the file must not take it
    // away.
    ASSERT_TRUE(layout->findKeyByName(L"ESCAPE", code)); // the built-in names stay
    EXPECT_EQ(code, DIK_ESCAPE);
    EXPECT_EQ(layout->getMouseButtonName(0), L"Linke Maustaste");
    EXPECT_EQ(layout->getMouseAxisName(ACHSE_WHEEL_NEG), L"Mausrad zur\u00FCck");
    // The editing keys of the console and the edit fields.
    EXPECT_EQ(layout->getKeyType(DIK_BACK, nullptr), uint32_t(KT_BACKSPACE));
    // Without the file both keys are KT_STEUER, as the test of the character types shows. The
    // types here come from entries in the file.
    EXPECT_EQ(layout->getKeyType(DIK_DELETE, nullptr), uint32_t(KT_DEL));
}

} // namespace

// The player switches the keyboard layout while the game runs: the keys type
// the new layout's characters, and the layout file's own entries still hold.
TEST_F(LayoutTest, ASwitchedHostLayoutIsReadAgain) {
    // Stands alone and belongs to no manager, so the notice sent to the manager further down does
    // not reach it.
    auto layout = make(LR"(<KEY KEY_NAME="DIK_A" CHAR_SHIFT="@"/>)");
    wchar_t c = 0;
    ASSERT_TRUE(layout->getChar(DIK_Y, c, nullptr));
    EXPECT_EQ(c, L'z') << "German: the key right of T types z";

    // The characters were read when the layout was built. Changing the host layout does not touch
    // them, so the key still types z.
    ASSERT_TRUE(win32::pinKeyboardLayout("us"));
    ASSERT_TRUE(layout->getChar(DIK_Y, c, nullptr));
    EXPECT_EQ(c, L'z') << "kept until the switch is announced";

    TastaturLayoutManager manager;
    XMLNode root;
    ASSERT_TRUE(root.load(LR"(<LAYOUTS><TASTATUR_LAYOUT NAME="L"><KEY KEY_NAME="DIK_A" CHAR_SHIFT="@"/></TASTATUR_LAYOUT></LAYOUTS>)", 1));
    // Back to German before loading, so that the manager's layout also starts with z and the later
    // change to y can be seen.
    ASSERT_TRUE(win32::pinKeyboardLayout("de"));
    manager.load(root);
    TastaturLayout* active = manager.getActiveLayout();
    ASSERT_NE(active, nullptr);
    ASSERT_TRUE(active->getChar(DIK_Y, c, nullptr));
    EXPECT_EQ(c, L'z');

    ASSERT_TRUE(win32::pinKeyboardLayout("us"));
    // Makes the manager's layouts read the host again. The entries of the file have to be applied
    // once more on top, otherwise Shift+A would turn back into A.
    manager.hostLayoutChanged();
    ASSERT_TRUE(active->getChar(DIK_Y, c, nullptr));
    EXPECT_EQ(c, L'y') << "English: the same key types y";
    const KeyState shift = keysDown({DIK_LSHIFT});
    ASSERT_TRUE(active->getChar(DIK_A, c, &shift));
    EXPECT_EQ(c, L'@') << "the file's entry over the host's key";

    // A layout without a manager has to be refreshed by its owner. Until this call it still holds
    // the German characters from its construction, although the host has been switched twice
    // since.
    layout->refreshFromHost();
    ASSERT_TRUE(layout->getChar(DIK_Y, c, nullptr));
    EXPECT_EQ(c, L'y');
}
