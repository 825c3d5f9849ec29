/*
 * Checks how scan codes turn into characters and virtual keys under a chosen keyboard layout, and
 * how characters are classified. `pinKeyboardLayout` fixes the layout for the whole process, and
 * an empty name hands the choice back to the host. The key lookups, `ToUnicode` and
 * `MapVirtualKeyExW` then answer from the layout in force, so tests must pin or unpin before they
 * query. Host lookups also depend on whether SDL video is running.
 */
#include "platform/win32/KeyboardLayout.h"
#include "platform/dinput/DInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

class PinnedLayout : public ::testing::Test {
protected:
    // The pin outlives the test that set it, so it is dropped here even after a failed assertion;
    // otherwise the host layout tests could see a leftover "de".
    void TearDown() override { win32::pinKeyboardLayout(""); }
};

TEST_F(PinnedLayout, GermanLayoutTypesItsCharactersInThreeStates) {
    ASSERT_TRUE(win32::pinKeyboardLayout("de"));
    EXPECT_EQ(win32::keyboardLayoutName(), "de");
    struct Case {
        BYTE dik;
        wchar_t normal, shift, altGr;
    };
    // DIK codes name key positions on a US keyboard, so `DIK_Y` types z on the German layout. A 0
    // means the key gives no character in that state, as for dead keys, function keys and shift
    // itself.
    for (const Case& c : {
             Case{DIK_Y, L'z', L'Z', 0},
             Case{DIK_Z, L'y', L'Y', 0},
             Case{DIK_Q, L'q', L'Q', L'@'},
             Case{DIK_E, L'e', L'E', 0x20AC},
             Case{DIK_2, L'2', L'"', 0x00B2},
             Case{DIK_7, L'7', L'/', L'{'},
             Case{DIK_MINUS, 0x00DF, L'?', L'\\'},
             Case{DIK_EQUALS, 0, 0, 0}, // dead key
             Case{DIK_GRAVE, 0, 0x00B0, 0},
             Case{DIK_SEMICOLON, 0x00F6, 0x00D6, 0},
             Case{DIK_OEM_102, L'<', L'>', L'|'},
             Case{DIK_RETURN, L'\r', L'\r', 0},
             Case{DIK_SPACE, L' ', L' ', 0},
             Case{DIK_NUMPAD7, L'7', 0, 0},
             Case{DIK_DECIMAL, L',', 0, 0},
             Case{DIK_F1, 0, 0, 0},
             Case{DIK_LSHIFT, 0, 0, 0},
         }) {
        const win32::KeyChars k = win32::keyCharsForScanCode(c.dik);
        // The cast prints the code as a number; a `BYTE` would be streamed as a character.
        EXPECT_EQ(k.normal, c.normal) << int(c.dik);
        EXPECT_EQ(k.shift, c.shift) << int(c.dik);
        EXPECT_EQ(k.altGr, c.altGr) << int(c.dik);
    }
}

TEST_F(PinnedLayout, ToUnicodePicksTheColumnFromTheKeyState) {
    ASSERT_TRUE(win32::pinKeyboardLayout("de"));
    BYTE plain[256] = {}, shift[256] = {}, altGr[256] = {};
    // The high bit of a key state entry means the key is held down.
    shift[VK_SHIFT] = 0x80;
    // AltGr is seen as Ctrl and Alt held together, so both entries are set.
    altGr[VK_CONTROL] = altGr[VK_MENU] = 0x80;
    const HKL hkl = GetKeyboardLayout(0);
    const UINT vk = MapVirtualKeyExW(DIK_Q, MAPVK_VSC_TO_VK, hkl);
    EXPECT_EQ(vk, UINT('Q'));
    wchar_t c = 0;
    EXPECT_EQ(ToUnicode(vk, DIK_Q, plain, &c, 1, 0), 1);
    EXPECT_EQ(c, L'q');
    EXPECT_EQ(ToUnicode(vk, DIK_Q, shift, &c, 1, 0), 1);
    EXPECT_EQ(c, L'Q');
    EXPECT_EQ(ToUnicode(vk, DIK_Q, altGr, &c, 1, 0), 1);
    EXPECT_EQ(c, L'@');
    // W has no AltGr character on this layout, so the result is 0 characters and `c` is not looked
    // at.
    EXPECT_EQ(ToUnicode(MapVirtualKeyExW(DIK_W, MAPVK_VSC_TO_VK, hkl), DIK_W, altGr, &c, 1, 0), 0);
    EXPECT_EQ(ToUnicode(0, DIK_Q, plain, &c, 1, 0), 0); // no virtual key, no character
}

TEST_F(PinnedLayout, ScanCodeToVirtualKeyFollowsTheLayoutForLetters) {
    // The handle is fetched once, before any pin, and used for both layouts: the mapping follows
    // the current pin, not the moment the handle was taken.
    const HKL hkl = GetKeyboardLayout(0);
    ASSERT_TRUE(win32::pinKeyboardLayout("us"));
    EXPECT_EQ(MapVirtualKeyExW(DIK_Y, MAPVK_VSC_TO_VK, hkl), UINT('Y'));
    ASSERT_TRUE(win32::pinKeyboardLayout("de"));
    EXPECT_EQ(MapVirtualKeyExW(DIK_Y, MAPVK_VSC_TO_VK, hkl), UINT('Z'));
    EXPECT_EQ(MapVirtualKeyExW(DIK_Z, MAPVK_VSC_TO_VK, hkl), UINT('Y'));
    // `vk` is the expected result in all rows, so for the two `MAPVK_VK_TO_VSC` rows it holds a
    // scan code instead.
    struct Case {
        UINT code, type, vk;
    };
    // The plain mapping merges left and right into `VK_SHIFT` or `VK_CONTROL`, and gives 0 for
    // extended keys such as the arrows. The `_EX` mapping keeps the sides apart and knows the
    // extended keys.
    for (const Case& c :
         {Case{DIK_LSHIFT, MAPVK_VSC_TO_VK, VK_SHIFT}, Case{DIK_RSHIFT, MAPVK_VSC_TO_VK, VK_SHIFT},
          Case{DIK_LCONTROL, MAPVK_VSC_TO_VK, VK_CONTROL}, Case{DIK_LSHIFT, MAPVK_VSC_TO_VK_EX, VK_LSHIFT},
          Case{DIK_ESCAPE, MAPVK_VSC_TO_VK, VK_ESCAPE}, Case{DIK_F12, MAPVK_VSC_TO_VK, VK_F12},
          Case{DIK_NUMPAD7, MAPVK_VSC_TO_VK, VK_NUMPAD7}, Case{DIK_CAPITAL, MAPVK_VSC_TO_VK, VK_CAPITAL},
          Case{DIK_UP, MAPVK_VSC_TO_VK, 0}, Case{DIK_NUMPADENTER, MAPVK_VSC_TO_VK, 0},
          Case{DIK_UP, MAPVK_VSC_TO_VK_EX, VK_UP}, Case{DIK_RCONTROL, MAPVK_VSC_TO_VK_EX, VK_RCONTROL},
          Case{0x00, MAPVK_VSC_TO_VK, 0}, Case{VK_ESCAPE, MAPVK_VK_TO_VSC, DIK_ESCAPE},
          Case{VK_SHIFT, MAPVK_VK_TO_VSC, DIK_LSHIFT}})
        EXPECT_EQ(MapVirtualKeyExW(c.code, c.type, hkl), c.vk) << c.code << " " << c.type;
}

TEST(KeyboardLayout, HostLayoutWithoutVideoIsTheUsTable) {
    // SDL knows no keymap before video starts; the reference table answers.
    win32::pinKeyboardLayout("");
    EXPECT_EQ(win32::keyboardLayoutName(), "us");
    EXPECT_EQ(win32::keyCharsForScanCode(DIK_2).shift, L'@');
    EXPECT_EQ(win32::keyCharsForScanCode(DIK_Z).normal, L'z');
}

TEST(KeyboardLayout, HostLayoutUnderTheOffscreenDriverIsSdlsDefaultKeymap) {
    // Once video is up SDL has a keymap of its own, so the lookups below no longer depend on the
    // reference table.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    win32::pinKeyboardLayout("");
    EXPECT_EQ(win32::keyboardLayoutName(), "us");
    const win32::KeyChars a = win32::keyCharsForScanCode(DIK_A);
    EXPECT_EQ(a.normal, L'a');
    EXPECT_EQ(a.shift, L'A');
    EXPECT_EQ(win32::keyCharsForScanCode(DIK_SLASH).shift, L'?');
    EXPECT_EQ(win32::keyCharsForScanCode(DIK_NUMPAD3).normal, L'3');
    // Delete types no character here, although Windows programs may expect 0x7F for some key
    // combinations.
    EXPECT_EQ(win32::keyCharsForScanCode(DIK_DELETE).normal, 0);
    // Stops video again, because the test for the host layout without video relies on SDL having
    // no keymap.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(KeyboardLayout, CharacterClassesAsWindowsReportsThem) {
    // All bits in `must` have to be set and none in `mustNot`; bits in neither mask are left open.
    struct Case {
        wchar_t c;
        WORD must;
        WORD mustNot;
    };
    for (const Case& c : {
             Case{L'a', C1_ALPHA | C1_LOWER, C1_DIGIT | C1_PUNCT}, Case{L'Z', C1_ALPHA | C1_UPPER, C1_LOWER},
             Case{L'7', C1_DIGIT, C1_ALPHA}, Case{L'!', C1_PUNCT, C1_ALPHA},
             Case{L' ', C1_SPACE | C1_BLANK, C1_PUNCT | C1_CNTRL}, Case{L'\r', C1_CNTRL, C1_PUNCT},
             Case{L'\b', C1_CNTRL, 0}, Case{0x1B, C1_CNTRL, 0},
             Case{0x00E4, C1_ALPHA | C1_LOWER, 0}, // a umlaut
             Case{0x00C4, C1_ALPHA | C1_UPPER, 0}, // A umlaut
             Case{0x00DF, C1_ALPHA, C1_PUNCT},     // sharp s
             Case{0x00A7, C1_PUNCT, C1_ALPHA},     // section sign
             Case{0x00B0, C1_PUNCT, C1_ALPHA},     // degree
             Case{0x00B2, C1_DIGIT, C1_ALPHA},     // superscript two
             Case{0x00D7, C1_PUNCT, C1_ALPHA},     // multiplication sign
             Case{0x20AC, C1_PUNCT, C1_ALPHA},     // euro
             Case{0x0416, C1_ALPHA | C1_UPPER, 0}, // Cyrillic Zhe
         }) {
        WORD t = 0;
        ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, &c.c, 1, &t));
        EXPECT_EQ(t & c.must, c.must) << std::hex << int(c.c);
        EXPECT_EQ(t & c.mustNot, 0) << std::hex << int(c.c);
    }
    // A length of -1 means the string is null-terminated and the terminator is classified too, so
    // "a1" fills three entries.
    WORD t[3];
    EXPECT_TRUE(GetStringTypeW(CT_CTYPE1, L"a1", -1, t));
    EXPECT_EQ(t[1] & C1_DIGIT, C1_DIGIT);
    // Only the `CT_CTYPE1` classes are answered; type 2 asks for another kind of information and
    // is refused.
    EXPECT_FALSE(GetStringTypeW(2, L"a", 1, t));
}

TEST(KeyboardLayout, UnknownLayoutNameIsRefused) {
    EXPECT_FALSE(win32::pinKeyboardLayout("xx"));
    // The empty name is not an unknown layout: it is the request to drop the pin, and it succeeds.
    EXPECT_TRUE(win32::pinKeyboardLayout(""));
}

} // namespace
