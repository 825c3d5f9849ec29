/*
 * Answers the Win32 calls for keyboard layouts and character types from two built-in layouts, US
 * and German, and from what SDL reports about the host. A scan code becomes an SDL scancode, then
 * a set of characters for plain, Shift and AltGr, from which ToUnicode picks by key state. With a
 * layout pinned, its table alone decides; otherwise the built-in layout closest to the host is
 * used, and the host's own character takes over where the two differ. The pin is shared state
 * behind a mutex, and the layout tables are built on first use and then stay constant.
 */
#include "platform/win32/KeyboardLayout.h"

#include "platform/win32/Keyboard.h"

#include <array>
#include <locale.h>
#include <mutex>
#include <wctype.h>

namespace {

// Reference layouts: plain, Shift, AltGr per SDL scancode. Keys not listed
// type nothing. 0 in a column: nothing (dead keys are 0 as well).
struct CharRow {
    // Used directly as an index into Reference::chars, so it must be below SDL_NUM_SCANCODES.
    SDL_Scancode sdl;
    wchar_t normal, shift, altGr;
};

// The capital is 32 below the small letter (L'a' is 97, L'A' is 65), which holds for a to z only.
// Letters with an AltGr character need a written-out row.
#define LETTER(L, l)                                                                                         \
    { SDL_SCANCODE_##L, l, l - 32, 0 }
// Keys that type the same on both layouts.
constexpr CharRow kCommonRows[] = {
    LETTER(A, L'a'),
    LETTER(B, L'b'),
    LETTER(C, L'c'),
    LETTER(D, L'd'),
    LETTER(F, L'f'),
    LETTER(G, L'g'),
    LETTER(H, L'h'),
    LETTER(I, L'i'),
    LETTER(J, L'j'),
    LETTER(K, L'k'),
    LETTER(L, L'l'),
    LETTER(N, L'n'),
    LETTER(O, L'o'),
    LETTER(P, L'p'),
    LETTER(R, L'r'),
    LETTER(S, L's'),
    LETTER(T, L't'),
    LETTER(U, L'u'),
    LETTER(V, L'v'),
    LETTER(W, L'w'),
    LETTER(X, L'x'),
    {SDL_SCANCODE_RETURN, L'\r', L'\r', 0},
    {SDL_SCANCODE_ESCAPE, 0x1B, 0x1B, 0},
    {SDL_SCANCODE_BACKSPACE, L'\b', L'\b', 0},
    {SDL_SCANCODE_TAB, L'\t', L'\t', 0},
    {SDL_SCANCODE_SPACE, L' ', L' ', 0},
    {SDL_SCANCODE_KP_DIVIDE, L'/', L'/', 0},
    {SDL_SCANCODE_KP_MULTIPLY, L'*', L'*', 0},
    {SDL_SCANCODE_KP_MINUS, L'-', L'-', 0},
    {SDL_SCANCODE_KP_PLUS, L'+', L'+', 0},
    {SDL_SCANCODE_KP_ENTER, L'\r', L'\r', 0},
    {SDL_SCANCODE_KP_1, L'1', 0, 0},
    {SDL_SCANCODE_KP_2, L'2', 0, 0},
    {SDL_SCANCODE_KP_3, L'3', 0, 0},
    {SDL_SCANCODE_KP_4, L'4', 0, 0},
    {SDL_SCANCODE_KP_5, L'5', 0, 0},
    {SDL_SCANCODE_KP_6, L'6', 0, 0},
    {SDL_SCANCODE_KP_7, L'7', 0, 0},
    {SDL_SCANCODE_KP_8, L'8', 0, 0},
    {SDL_SCANCODE_KP_9, L'9', 0, 0},
    {SDL_SCANCODE_KP_0, L'0', 0, 0},
};

// Keys on which the two layouts differ in at least one column. E, M and Q are here because the
// German rows give them an AltGr character. A key added here usually needs a German row too.
constexpr CharRow kUsRows[] = {
    LETTER(E, L'e'),
    LETTER(M, L'm'),
    LETTER(Q, L'q'),
    LETTER(Y, L'y'),
    LETTER(Z, L'z'),
    {SDL_SCANCODE_1, L'1', L'!', 0},
    {SDL_SCANCODE_2, L'2', L'@', 0},
    {SDL_SCANCODE_3, L'3', L'#', 0},
    {SDL_SCANCODE_4, L'4', L'$', 0},
    {SDL_SCANCODE_5, L'5', L'%', 0},
    {SDL_SCANCODE_6, L'6', L'^', 0},
    {SDL_SCANCODE_7, L'7', L'&', 0},
    {SDL_SCANCODE_8, L'8', L'*', 0},
    {SDL_SCANCODE_9, L'9', L'(', 0},
    {SDL_SCANCODE_0, L'0', L')', 0},
    {SDL_SCANCODE_MINUS, L'-', L'_', 0},
    {SDL_SCANCODE_EQUALS, L'=', L'+', 0},
    {SDL_SCANCODE_LEFTBRACKET, L'[', L'{', 0},
    {SDL_SCANCODE_RIGHTBRACKET, L']', L'}', 0},
    {SDL_SCANCODE_BACKSLASH, L'\\', L'|', 0},
    {SDL_SCANCODE_NONUSHASH, L'\\', L'|', 0},
    {SDL_SCANCODE_SEMICOLON, L';', L':', 0},
    {SDL_SCANCODE_APOSTROPHE, L'\'', L'"', 0},
    {SDL_SCANCODE_GRAVE, L'`', L'~', 0},
    {SDL_SCANCODE_COMMA, L',', L'<', 0},
    {SDL_SCANCODE_PERIOD, L'.', L'>', 0},
    {SDL_SCANCODE_SLASH, L'/', L'?', 0},
    {SDL_SCANCODE_NONUSBACKSLASH, L'\\', L'|', 0},
    {SDL_SCANCODE_KP_PERIOD, L'.', 0, 0},
};

// Rows go by position, not by letter: the key at SDL_SCANCODE_Y types z, and the one at
// SDL_SCANCODE_Z types y.
constexpr CharRow kDeRows[] = {
    {SDL_SCANCODE_E, L'e', L'E', 0x20AC},
    {SDL_SCANCODE_M, L'm', L'M', 0x00B5},
    {SDL_SCANCODE_Q, L'q', L'Q', L'@'},
    {SDL_SCANCODE_Y, L'z', L'Z', 0},
    {SDL_SCANCODE_Z, L'y', L'Y', 0},
    {SDL_SCANCODE_1, L'1', L'!', 0},
    {SDL_SCANCODE_2, L'2', L'"', 0x00B2},
    {SDL_SCANCODE_3, L'3', 0x00A7, 0x00B3},
    {SDL_SCANCODE_4, L'4', L'$', 0},
    {SDL_SCANCODE_5, L'5', L'%', 0},
    {SDL_SCANCODE_6, L'6', L'&', 0},
    {SDL_SCANCODE_7, L'7', L'/', L'{'},
    {SDL_SCANCODE_8, L'8', L'(', L'['},
    {SDL_SCANCODE_9, L'9', L')', L']'},
    {SDL_SCANCODE_0, L'0', L'=', L'}'},
    {SDL_SCANCODE_MINUS, 0x00DF, L'?', L'\\'},
    {SDL_SCANCODE_EQUALS, 0, 0, 0}, // acute and grave accents: dead keys
    {SDL_SCANCODE_LEFTBRACKET, 0x00FC, 0x00DC, 0},
    {SDL_SCANCODE_RIGHTBRACKET, L'+', L'*', L'~'},
    {SDL_SCANCODE_BACKSLASH, L'#', L'\'', 0},
    {SDL_SCANCODE_NONUSHASH, L'#', L'\'', 0},
    {SDL_SCANCODE_SEMICOLON, 0x00F6, 0x00D6, 0},
    {SDL_SCANCODE_APOSTROPHE, 0x00E4, 0x00C4, 0},
    {SDL_SCANCODE_GRAVE, 0, 0x00B0, 0}, // circumflex: dead key
    {SDL_SCANCODE_COMMA, L',', L';', 0},
    {SDL_SCANCODE_PERIOD, L'.', L':', 0},
    {SDL_SCANCODE_SLASH, L'-', L'_', 0},
    {SDL_SCANCODE_NONUSBACKSLASH, L'<', L'>', L'|'},
    {SDL_SCANCODE_KP_PERIOD, L',', 0, 0},
};
#undef LETTER

// Opened once, on first use, and kept for the life of the process. A separate locale object makes
// the results independent of the locale the program has set. Null when the host has no C.UTF-8, so
// callers must test it.
locale_t utf8Locale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

// Classifies one character as CT_CTYPE1 flags. Up to U+00FF the answer is fixed here and the same
// on every host; above that the locale decides.
WORD c1Type(wchar_t c) {
    const uint32_t u = static_cast<uint32_t>(c);
    WORD t = 0;
    // Control characters return early because some are white space as well: tab gets control,
    // space and blank, carriage return control and space.
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
        t |= C1_CNTRL;
        if (u >= 0x09 && u <= 0x0D)
            t |= C1_SPACE;
        if (u == 0x09)
            t |= C1_BLANK;
        return t;
    }
    if (u == 0x20 || u == 0xA0)
        return C1_SPACE | C1_BLANK;
    if (u < 0x7F) {
        if (c >= L'0' && c <= L'9')
            return C1_DIGIT | C1_XDIGIT;
        // Only A to F, and a to f below, count as hexadecimal digits too.
        if (c >= L'A' && c <= L'Z')
            return C1_ALPHA | C1_UPPER | (c <= L'F' ? C1_XDIGIT : 0);
        if (c >= L'a' && c <= L'z')
            return C1_ALPHA | C1_LOWER | (c <= L'f' ? C1_XDIGIT : 0);
        return C1_PUNCT;
    }
    if (u <= 0xFF) {
        if (u == 0xB2 || u == 0xB3 || u == 0xB9) // superscript digits
            return C1_DIGIT | C1_PUNCT;
        if (u == 0xAA || u == 0xBA)
            return C1_ALPHA | C1_PUNCT;
        // The small letters must be tested first: the next test takes everything else from U+00C0
        // up. So U+00E4 is lower case and U+00C4 upper case, while the division and multiplication
        // signs (F7, D7) fall through to punctuation.
        if (u == 0xB5 || (u >= 0xDF && u != 0xF7))
            return C1_ALPHA | C1_LOWER;
        if (u >= 0xC0 && u != 0xD7)
            return C1_ALPHA | C1_UPPER;
        return C1_PUNCT;
    }
    const locale_t loc = utf8Locale();
    // Without the locale, characters above U+00FF can't be told apart, so all of them count as
    // punctuation.
    if (loc == static_cast<locale_t>(nullptr))
        return C1_PUNCT;
    const wint_t w = static_cast<wint_t>(c);
    if (iswalpha_l(w, loc)) {
        t |= C1_ALPHA;
        if (iswupper_l(w, loc))
            t |= C1_UPPER;
        if (iswlower_l(w, loc))
            t |= C1_LOWER;
    }
    if (iswdigit_l(w, loc))
        t |= C1_DIGIT;
    if (iswspace_l(w, loc))
        t |= C1_SPACE;
    if (iswblank_l(w, loc))
        t |= C1_BLANK;
    if (iswcntrl_l(w, loc))
        t |= C1_CNTRL;
    if (iswpunct_l(w, loc))
        t |= C1_PUNCT;
    return t;
}

// The a to z case needs no locale, so it works even where utf8Locale gives null; other characters
// then come back unchanged.
wchar_t toUpper(wchar_t c) {
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - 32);
    const locale_t loc = utf8Locale();
    if (loc == static_cast<locale_t>(nullptr))
        return c;
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc));
}

// A complete layout, indexed by SDL scancode. Keys without a row keep the empty entry.
struct Reference {
    const char* name;
    std::array<win32::KeyChars, SDL_NUM_SCANCODES> chars{};
};

// Lays the layout's own rows over the common ones, so a layout row would win for a key in both.
// The name is kept as a pointer and must outlive the result; string literals do.
Reference makeReference(const char* name, const CharRow* rows, size_t count) {
    Reference r{name, {}};
    for (const CharRow& c : kCommonRows)
        r.chars[c.sdl] = {c.normal, c.shift, c.altGr};
    for (size_t i = 0; i < count; ++i)
        r.chars[rows[i].sdl] = {rows[i].normal, rows[i].shift, rows[i].altGr};
    return r;
}

// The static lives until the program ends, so pointers to it, such as g_pinned, stay valid.
const Reference& usLayout() {
    static const Reference r = makeReference("us", kUsRows, std::size(kUsRows));
    return r;
}
const Reference& deLayout() {
    static const Reference r = makeReference("de", kDeRows, std::size(kDeRows));
    return r;
}

// Guards the pointer alone. The layouts it points to don't change once built, so they are read
// without the lock.
std::mutex g_pinMutex;
// Null means that no layout is pinned and the host is followed.
const Reference* g_pinned = nullptr;

// The host's unshifted character of a key, or 0 when SDL knows none.
wchar_t hostChar(SDL_Scancode sc) {
    const SDL_Keycode key = SDL_GetKeyFromScancode(sc);
    // SDL marks keys without a character by SDLK_SCANCODE_MASK, keypad keys among them, so their
    // characters come from the reference layout. Delete has a plain keycode but types nothing, and
    // values above 0xFFFF don't fit one UTF-16 unit.
    if (key <= 0 || (key & SDLK_SCANCODE_MASK) || key == SDLK_DELETE || key > 0xFFFF)
        return 0;
    return static_cast<wchar_t>(key);
}

// Counts the keys whose plain character agrees with the host. Common keys score for both, so the
// differing ones decide: z at SDL_SCANCODE_Z is a point for US, y one for German. It is worked out
// anew on each call, so a changed host layout is noticed.
const Reference& closestReference() {
    int us = 0, de = 0;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const wchar_t h = hostChar(static_cast<SDL_Scancode>(sc));
        // Without this, empty entries would count as matches, and the German dead keys would gain
        // points from keys the host says nothing about.
        if (h == 0)
            continue;
        us += usLayout().chars[sc].normal == h;
        de += deLayout().chars[sc].normal == h;
    }
    // A tie, including a host that reports no characters at all, goes to US.
    return de > us ? deLayout() : usLayout();
}

const Reference* pinned() {
    std::lock_guard<std::mutex> lock(g_pinMutex);
    return g_pinned;
}

// The central lookup behind both ToUnicode and MapVirtualKeyExW.
win32::KeyChars charsForSdl(SDL_Scancode sc) {
    // The scancode indexes an array below, so values outside it must stop here.
    if (sc <= SDL_SCANCODE_UNKNOWN || sc >= SDL_NUM_SCANCODES)
        return {};
    if (const Reference* p = pinned())
        return p->chars[sc];
    const Reference& ref = closestReference();
    const win32::KeyChars& r = ref.chars[sc];
    const wchar_t h = hostChar(sc);
    // Where the host agrees or is silent, the whole reference row applies, with its Shift and
    // AltGr characters.
    if (h == 0 || h == r.normal)
        return r;
    // The host types something else, so the reference's Shift and AltGr characters don't belong to
    // this key. On a French host the key at SDL_SCANCODE_Q types a: the result is a with Shift A.
    // For a character that isn't a letter, Shift is left empty.
    win32::KeyChars out;
    out.normal = h;
    if (c1Type(h) & C1_ALPHA)
        out.shift = toUpper(h);
    return out;
}

} // namespace

// The thread argument is ignored. With nothing pinned, the handle follows the host and can change
// between calls.
HKL GetKeyboardLayout(DWORD) {
    // A stable non-null handle; the language id as Windows would give it.
    const bool de = win32::keyboardLayoutName() == "de";
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(de ? 0x04070407u : 0x04090409u));
}

// The layout handle is ignored; the current layout, pinned or closest, applies.
UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL) {
    switch (mapType) {
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX: {
        // The plain mapping takes 1 to 0x7F; the extended one goes up to 0xFF, where bit 7 marks
        // an extended key as in sdlFromDik.
        if (code == 0 || code > 0xFF || (mapType == MAPVK_VSC_TO_VK && code >= 0x80))
            return 0;
        const SDL_Scancode sc = win32::sdlFromDik(static_cast<uint8_t>(code));
        if (sc == SDL_SCANCODE_UNKNOWN)
            return 0;
        // Only the extended mapping tells the sides apart: 0x2A gives VK_LSHIFT here and VK_SHIFT
        // in the plain mapping.
        if (mapType == MAPVK_VSC_TO_VK_EX) {
            if (const int side = win32::sideVirtualKeyFromSdl(sc))
                return static_cast<UINT>(side);
        }
        // Letter keys are named by what they type in the layout.
        const wchar_t c = charsForSdl(sc).normal;
        // For a to z the SDL keycode equals the character. With German pinned, 0x15 is
        // SDL_SCANCODE_Y, types z and gives 'Z'. Any other key passes 0, which makes
        // virtualKeyFromSdl go by position.
        const SDL_Keycode key = (c >= L'a' && c <= L'z') ? SDL_Keycode(c) : SDL_Keycode(0);
        return static_cast<UINT>(win32::virtualKeyFromSdl(sc, key));
    }
    case MAPVK_VK_TO_VSC: {
        const SDL_Scancode sc = win32::sdlFromVirtualKey(static_cast<int>(code));
        // The extended flag is dropped, so VK_LCONTROL and VK_RCONTROL both give 0x1D.
        return sc == SDL_SCANCODE_UNKNOWN ? 0 : win32::scanCodeFromSdl(sc).code;
    }
    default:
        return 0;
    }
}

// The scan code picks the key; the virtual key is only checked for zero. Bit 7 marks extended
// keys, so 0x35 is the slash key and 0xB5 keypad divide. Codes above 0xFF are refused because the
// cast below would cut them down to another key.
int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE* keyState, wchar_t* buffer, int bufferSize, UINT) {
    if (virtualKey == 0 || buffer == nullptr || bufferSize < 1 || scanCode > 0xFF)
        return 0;
    const win32::KeyChars chars = win32::keyCharsForScanCode(static_cast<uint8_t>(scanCode));
    wchar_t c = chars.normal;
    if (keyState != nullptr) {
        // The high bit of a key state means the key is down. Shift is tested first and so wins
        // over Control with Alt, the pair that stands for AltGr. Without a key state the plain
        // character is used.
        if (keyState[VK_SHIFT] & 0x80)
            c = chars.shift;
        else if ((keyState[VK_CONTROL] & 0x80) && (keyState[VK_MENU] & 0x80))
            c = chars.altGr;
    }
    if (c == 0)
        return 0;
    // One character at most is written, without a terminating zero; callers must go by the
    // returned count.
    buffer[0] = c;
    return 1;
}

// Serves CT_CTYPE1 alone. The caller provides one WORD per character.
BOOL GetStringTypeW(DWORD infoType, const wchar_t* source, int count, WORD* charTypes) {
    if (infoType != CT_CTYPE1 || source == nullptr || charTypes == nullptr || count == 0 || count < -1)
        return FALSE;
    // A count of -1 means a zero-terminated string, and the terminator is classified too: for "ab"
    // three entries are written, so charTypes needs room for it.
    if (count == -1) {
        int i = 0;
        for (; source[i] != 0; ++i)
            charTypes[i] = c1Type(source[i]);
        charTypes[i] = c1Type(0);
        return TRUE;
    }
    for (int i = 0; i < count; ++i)
        charTypes[i] = c1Type(source[i]);
    return TRUE;
}

namespace win32 {

// A number that belongs to no key becomes SDL_SCANCODE_UNKNOWN, for which charsForSdl gives an
// empty result.
KeyChars keyCharsForScanCode(uint8_t scanCode) {
    return charsForSdl(sdlFromDik(scanCode));
}

// An empty name removes the pin. An unknown name returns false and leaves the earlier pin in
// place; names are compared exactly, so "US" is unknown.
bool pinKeyboardLayout(const std::string& name) {
    const Reference* r = nullptr;
    if (name == "us")
        r = &usLayout();
    else if (name == "de")
        r = &deLayout();
    else if (!name.empty())
        return false;
    // Taken after the layout has been built, so the lock covers just the pointer's change.
    std::lock_guard<std::mutex> lock(g_pinMutex);
    g_pinned = r;
    return true;
}

// Makes the same choice as charsForSdl, so the name fits the characters that keys produce.
std::string keyboardLayoutName() {
    if (const Reference* p = pinned())
        return p->name;
    return closestReference().name;
}

} // namespace win32
