/*
 * Translates keys between three numberings: SDL scancodes, PC set-1 scan codes (with their
 * DirectInput numbers) and Win32 virtual keys. One constant table, kKeys, holds a row per SDL key,
 * and the lookups walk it from the top. From an SDL scancode the row is found directly; the
 * reverse lookups return the first row that matches, so the order of the rows decides which key
 * stands for a shared number. Letters, top-row digits and the left and right modifiers get extra
 * handling, because their virtual key depends on the layout or on the side. Nothing here is
 * modified at run time, so the functions need no locking or setup.
 */
#include "platform/win32/Keyboard.h"

#include <array>

namespace win32 {
namespace {

// One physical key. The pair code and extended identifies it on the PC side: keypad Enter and
// Return share 0x1C and differ in extended alone.
struct KeyEntry {
    SDL_Scancode sdl;
    uint8_t code;
    bool extended;
    // Zero when the key has a scan code but no virtual key here, as in the SDL_SCANCODE_LANG1 row.
    // Shift, Control and Alt hold the side-neutral value; the side comes from
    // sideVirtualKeyFromSdl.
    int vk;
};

// Position keys: scan code and virtual key by SDL scancode.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_A, 0x1E, false, 'A'},
    {SDL_SCANCODE_B, 0x30, false, 'B'},
    {SDL_SCANCODE_C, 0x2E, false, 'C'},
    {SDL_SCANCODE_D, 0x20, false, 'D'},
    {SDL_SCANCODE_E, 0x12, false, 'E'},
    {SDL_SCANCODE_F, 0x21, false, 'F'},
    {SDL_SCANCODE_G, 0x22, false, 'G'},
    {SDL_SCANCODE_H, 0x23, false, 'H'},
    {SDL_SCANCODE_I, 0x17, false, 'I'},
    {SDL_SCANCODE_J, 0x24, false, 'J'},
    {SDL_SCANCODE_K, 0x25, false, 'K'},
    {SDL_SCANCODE_L, 0x26, false, 'L'},
    {SDL_SCANCODE_M, 0x32, false, 'M'},
    {SDL_SCANCODE_N, 0x31, false, 'N'},
    {SDL_SCANCODE_O, 0x18, false, 'O'},
    {SDL_SCANCODE_P, 0x19, false, 'P'},
    {SDL_SCANCODE_Q, 0x10, false, 'Q'},
    {SDL_SCANCODE_R, 0x13, false, 'R'},
    {SDL_SCANCODE_S, 0x1F, false, 'S'},
    {SDL_SCANCODE_T, 0x14, false, 'T'},
    {SDL_SCANCODE_U, 0x16, false, 'U'},
    {SDL_SCANCODE_V, 0x2F, false, 'V'},
    {SDL_SCANCODE_W, 0x11, false, 'W'},
    {SDL_SCANCODE_X, 0x2D, false, 'X'},
    {SDL_SCANCODE_Y, 0x15, false, 'Y'},
    {SDL_SCANCODE_Z, 0x2C, false, 'Z'},
    {SDL_SCANCODE_1, 0x02, false, '1'},
    {SDL_SCANCODE_2, 0x03, false, '2'},
    {SDL_SCANCODE_3, 0x04, false, '3'},
    {SDL_SCANCODE_4, 0x05, false, '4'},
    {SDL_SCANCODE_5, 0x06, false, '5'},
    {SDL_SCANCODE_6, 0x07, false, '6'},
    {SDL_SCANCODE_7, 0x08, false, '7'},
    {SDL_SCANCODE_8, 0x09, false, '8'},
    {SDL_SCANCODE_9, 0x0A, false, '9'},
    {SDL_SCANCODE_0, 0x0B, false, '0'},
    {SDL_SCANCODE_RETURN, 0x1C, false, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, 0x01, false, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false, VK_BACK},
    {SDL_SCANCODE_TAB, 0x0F, false, VK_TAB},
    {SDL_SCANCODE_SPACE, 0x39, false, VK_SPACE},
    {SDL_SCANCODE_MINUS, 0x0C, false, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, 0x0D, false, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, 0x27, false, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, 0x29, false, VK_OEM_3},
    {SDL_SCANCODE_COMMA, 0x33, false, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, 0x34, false, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, 0x35, false, VK_OEM_2},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false, VK_CAPITAL},
    {SDL_SCANCODE_F1, 0x3B, false, VK_F1},
    {SDL_SCANCODE_F2, 0x3C, false, VK_F2},
    {SDL_SCANCODE_F3, 0x3D, false, VK_F3},
    {SDL_SCANCODE_F4, 0x3E, false, VK_F4},
    {SDL_SCANCODE_F5, 0x3F, false, VK_F5},
    {SDL_SCANCODE_F6, 0x40, false, VK_F6},
    {SDL_SCANCODE_F7, 0x41, false, VK_F7},
    {SDL_SCANCODE_F8, 0x42, false, VK_F8},
    {SDL_SCANCODE_F9, 0x43, false, VK_F9},
    {SDL_SCANCODE_F10, 0x44, false, VK_F10},
    {SDL_SCANCODE_F11, 0x57, false, VK_F11},
    {SDL_SCANCODE_F12, 0x58, false, VK_F12},
    {SDL_SCANCODE_F13, 0x64, false, VK_F13},
    {SDL_SCANCODE_F14, 0x65, false, VK_F14},
    {SDL_SCANCODE_F15, 0x66, false, VK_F15},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, 0x45, true, VK_PAUSE},
    {SDL_SCANCODE_INSERT, 0x52, true, VK_INSERT},
    {SDL_SCANCODE_HOME, 0x47, true, VK_HOME},
    {SDL_SCANCODE_PAGEUP, 0x49, true, VK_PRIOR},
    {SDL_SCANCODE_DELETE, 0x53, true, VK_DELETE},
    {SDL_SCANCODE_END, 0x4F, true, VK_END},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true, VK_NEXT},
    {SDL_SCANCODE_RIGHT, 0x4D, true, VK_RIGHT},
    {SDL_SCANCODE_LEFT, 0x4B, true, VK_LEFT},
    {SDL_SCANCODE_DOWN, 0x50, true, VK_DOWN},
    {SDL_SCANCODE_UP, 0x48, true, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, VK_RETURN},
    {SDL_SCANCODE_KP_1, 0x4F, false, VK_NUMPAD1},
    {SDL_SCANCODE_KP_2, 0x50, false, VK_NUMPAD2},
    {SDL_SCANCODE_KP_3, 0x51, false, VK_NUMPAD3},
    {SDL_SCANCODE_KP_4, 0x4B, false, VK_NUMPAD4},
    {SDL_SCANCODE_KP_5, 0x4C, false, VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, 0x4D, false, VK_NUMPAD6},
    {SDL_SCANCODE_KP_7, 0x47, false, VK_NUMPAD7},
    {SDL_SCANCODE_KP_8, 0x48, false, VK_NUMPAD8},
    {SDL_SCANCODE_KP_9, 0x49, false, VK_NUMPAD9},
    {SDL_SCANCODE_KP_0, 0x52, false, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false, VK_DECIMAL},
    {SDL_SCANCODE_KP_EQUALS, 0x0D, true, VK_OEM_PLUS},
    {SDL_SCANCODE_KP_COMMA, 0x33, true, VK_SEPARATOR},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, VK_OEM_102},
    {SDL_SCANCODE_APPLICATION, 0x5D, true, VK_APPS},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73, false, 0xC1},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D, false, 0xDC},
    {SDL_SCANCODE_LCTRL, 0x1D, false, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, 0x2A, false, VK_SHIFT},
    {SDL_SCANCODE_LALT, 0x38, false, VK_MENU},
    {SDL_SCANCODE_LGUI, 0x5B, true, VK_LWIN},
    {SDL_SCANCODE_RCTRL, 0x1D, true, VK_CONTROL},
    {SDL_SCANCODE_RSHIFT, 0x36, false, VK_SHIFT},
    {SDL_SCANCODE_RALT, 0x38, true, VK_MENU},
    {SDL_SCANCODE_RGUI, 0x5C, true, VK_RWIN},
    {SDL_SCANCODE_SLEEP, 0x5F, true, VK_SLEEP},
    // Further keys with a scan code; where a code appears twice, the first row is its SDL key.
    {SDL_SCANCODE_F16, 0x67, false, VK_F16},
    {SDL_SCANCODE_F17, 0x68, false, VK_F17},
    {SDL_SCANCODE_F18, 0x69, false, VK_F18},
    {SDL_SCANCODE_F19, 0x6A, false, VK_F19},
    {SDL_SCANCODE_F20, 0x6B, false, VK_F20},
    {SDL_SCANCODE_F21, 0x6C, false, VK_F21},
    {SDL_SCANCODE_F22, 0x6D, false, VK_F22},
    {SDL_SCANCODE_F23, 0x6E, false, VK_F23},
    {SDL_SCANCODE_F24, 0x76, false, VK_F24},
    {SDL_SCANCODE_MENU, 0x5D, true, VK_APPS},
    {SDL_SCANCODE_POWER, 0x5E, true, 0},
    {SDL_SCANCODE_SYSREQ, 0x37, true, VK_SNAPSHOT},
    {SDL_SCANCODE_MODE, 0x38, true, VK_MENU},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70, false, VK_KANA},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79, false, VK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B, false, VK_NONCONVERT},
    {SDL_SCANCODE_LANG1, 0xF2, false, 0},
    {SDL_SCANCODE_LANG2, 0xF1, false, 0},
    {SDL_SCANCODE_LANG3, 0x78, false, 0},
    {SDL_SCANCODE_LANG4, 0x77, false, 0},
    {SDL_SCANCODE_MUTE, 0x20, true, VK_VOLUME_MUTE},
    {SDL_SCANCODE_VOLUMEUP, 0x30, true, VK_VOLUME_UP},
    {SDL_SCANCODE_VOLUMEDOWN, 0x2E, true, VK_VOLUME_DOWN},
    {SDL_SCANCODE_AUDIONEXT, 0x19, true, VK_MEDIA_NEXT_TRACK},
    {SDL_SCANCODE_AUDIOPREV, 0x10, true, VK_MEDIA_PREV_TRACK},
    {SDL_SCANCODE_AUDIOSTOP, 0x24, true, VK_MEDIA_STOP},
    {SDL_SCANCODE_AUDIOPLAY, 0x22, true, VK_MEDIA_PLAY_PAUSE},
    {SDL_SCANCODE_AUDIOMUTE, 0x20, true, VK_VOLUME_MUTE},
    {SDL_SCANCODE_MEDIASELECT, 0x6D, true, VK_LAUNCH_MEDIA_SELECT},
    {SDL_SCANCODE_WWW, 0x32, true, VK_BROWSER_HOME},
    {SDL_SCANCODE_MAIL, 0x6C, true, VK_LAUNCH_MAIL},
    {SDL_SCANCODE_CALCULATOR, 0x21, true, VK_LAUNCH_APP2},
    {SDL_SCANCODE_COMPUTER, 0x6B, true, VK_LAUNCH_APP1},
    {SDL_SCANCODE_AC_SEARCH, 0x65, true, VK_BROWSER_SEARCH},
    {SDL_SCANCODE_AC_HOME, 0x32, true, VK_BROWSER_HOME},
    {SDL_SCANCODE_AC_BACK, 0x6A, true, VK_BROWSER_BACK},
    {SDL_SCANCODE_AC_FORWARD, 0x69, true, VK_BROWSER_FORWARD},
    {SDL_SCANCODE_AC_STOP, 0x68, true, VK_BROWSER_STOP},
    {SDL_SCANCODE_AC_REFRESH, 0x67, true, VK_BROWSER_REFRESH},
    {SDL_SCANCODE_AC_BOOKMARKS, 0x66, true, VK_BROWSER_FAVORITES},
};

// Linear search by SDL key. The pointer leads into the constant table, so it stays valid and
// nobody frees it.
const KeyEntry* findEntry(SDL_Scancode scancode) {
    for (const KeyEntry& e : kKeys) {
        if (e.sdl == scancode) {
            return &e;
        }
    }
    // Callers must test for null: SDL defines more scancodes than the table has rows.
    return nullptr;
}

} // namespace

// The reverse of sdlFromDik, except where keys share a number: SDL_SCANCODE_NONUSHASH gives 0x2B,
// which sdlFromDik turns into SDL_SCANCODE_BACKSLASH.
ScanCode scanCodeFromSdl(SDL_Scancode scancode) {
    const KeyEntry* e = findEntry(scancode);
    // An unlisted key gives the default ScanCode, whose dik() is 0, the number that sdlFromDik
    // reads as no key.
    return e ? ScanCode{e->code, e->extended} : ScanCode{};
}

// Compares the combined number, so the extended flag takes part: 0x1C finds Return, while 0x9C
// (0x1C with bit 7 set) finds keypad Enter.
SDL_Scancode sdlFromDik(uint8_t dik) {
    // Zero is the number of a key without a scan code, so it must not name a key.
    if (dik == 0) {
        return SDL_SCANCODE_UNKNOWN;
    }
    for (const KeyEntry& e : kKeys) {
        // The first match wins. Print Screen and SysReq both give 0xB7, and Print Screen is
        // returned because its row stands higher; a new row that repeats a number belongs below
        // the one that should be found.
        if (ScanCode{e.code, e.extended}.dik() == dik) {
            return e.sdl;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

// Tries the layout's letter, then the layout's digit, then the position in the table. Passing
// keycode 0 skips the first two steps and asks for the position alone.
int virtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode) {
    // SDL names letter keys by their lower-case character, while virtual keys use the capital. On
    // a German layout the key at SDL_SCANCODE_Z has keycode 'y' and so gives 'Y'.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return int(keycode - SDLK_a) + 'A';
    }
    // SDL numbers the top row 1 to 9 and then 0, so this range covers exactly those ten keys. The
    // scancode test keeps a digit typed elsewhere from becoming a top-row key; the keypad must
    // reach its VK_NUMPAD rows.
    if (keycode >= SDLK_0 && keycode <= SDLK_9 && scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return int(keycode - SDLK_0) + '0';
    }
    // Reached for keys that type neither a Latin letter nor a top-row digit. A letter key whose
    // layout gives another script still answers by position, so SDL_SCANCODE_A gives 'A'.
    const KeyEntry* e = findEntry(scancode);
    // Zero covers both a key without a row and a row that has no virtual key.
    return e ? e->vk : 0;
}

// Adds the side that the table leaves out, going by position alone.
int sideVirtualKeyFromSdl(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT:
        return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL:
        return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
        return VK_RCONTROL;
    case SDL_SCANCODE_LALT:
        return VK_LMENU;
    case SDL_SCANCODE_RALT:
        return VK_RMENU;
    default:
        // Zero tells the caller that the key has no side variant, so the plain virtual key
        // applies.
        return 0;
    }
}

// Goes back to a physical key by position; the layout is not consulted.
SDL_Scancode sdlFromVirtualKey(int virtualKey) {
    // The side-specific values appear in no table row, so they have to be handled before the
    // search.
    switch (virtualKey) {
    case VK_LSHIFT:
        return SDL_SCANCODE_LSHIFT;
    case VK_RSHIFT:
        return SDL_SCANCODE_RSHIFT;
    case VK_LCONTROL:
        return SDL_SCANCODE_LCTRL;
    case VK_RCONTROL:
        return SDL_SCANCODE_RCTRL;
    case VK_LMENU:
        return SDL_SCANCODE_LALT;
    case VK_RMENU:
        return SDL_SCANCODE_RALT;
    default:
        break;
    }
    // Several keys can share a virtual key, and the higher row is taken: VK_RETURN gives the main
    // Return key rather than keypad Enter, and VK_SHIFT gives left Shift.
    for (const KeyEntry& e : kKeys) {
        if (e.vk == virtualKey) {
            return e.sdl;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

} // namespace win32
