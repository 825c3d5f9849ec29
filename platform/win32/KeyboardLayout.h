#pragma once
// The host keyboard layout. Keys are named by their DirectInput number (the
// set-1 scan code, 0x80 added for E0-prefixed keys; see Keyboard.h).
//
// The characters a key types come from SDL's layout-aware key mapping. SDL
// only reports the unshifted character of each key, so the Shift and AltGr
// characters are taken from a built-in reference layout ("us" or "de",
// whichever agrees with the host on more keys) for every key whose unshifted
// character matches that reference; other letters get their upper case with
// Shift and nothing with AltGr, other keys nothing. Keys SDL has no character
// for (keypad, Return, ...) take the reference layout's characters. Dead keys
// type nothing. Without a video driver SDL knows no layout, and the "us"
// table is used. Tests pin a reference layout with win32::pinKeyboardLayout.

#include "platform/win32/Win32Types.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

struct HKL__;
using HKL = HKL__*;

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;

constexpr DWORD CT_CTYPE1 = 0x0001;
constexpr WORD C1_UPPER = 0x0001;
constexpr WORD C1_LOWER = 0x0002;
constexpr WORD C1_DIGIT = 0x0004;
constexpr WORD C1_SPACE = 0x0008;
constexpr WORD C1_PUNCT = 0x0010;
constexpr WORD C1_CNTRL = 0x0020;
constexpr WORD C1_BLANK = 0x0040;
constexpr WORD C1_XDIGIT = 0x0080;
constexpr WORD C1_ALPHA = 0x0100;

// The layout of the calling thread (there is one per process here).
HKL GetKeyboardLayout(DWORD threadId);

// MAPVK_VSC_TO_VK: a scan code below 0x80 to its virtual key, left and right
// keys folded (VK_SHIFT, VK_CONTROL, VK_MENU); letter keys follow the layout;
// the keypad answers as with Num Lock on. Extended codes (0x80 and up) give 0.
// MAPVK_VSC_TO_VK_EX: the same, but extended codes and left/right keys are
// told apart. MAPVK_VK_TO_VSC: the scan code of a virtual key. 0 = no match.
UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL layout);

// The character a key types in the state given by keyState (bit 7 of the
// VK_SHIFT entry = Shift; VK_CONTROL and VK_MENU together = AltGr). Answers 1
// with the character in buffer[0], or 0 when the key types nothing (no
// virtual key, no character, dead key) or the buffer is empty.
int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE* keyState, wchar_t* buffer, int bufferSize,
              UINT flags);

// Character classes (C1_* bits) of count characters (-1: up to the
// terminating zero). Only CT_CTYPE1 is known; anything else answers FALSE.
BOOL GetStringTypeW(DWORD infoType, const wchar_t* source, int count, WORD* charTypes);

namespace win32 {

struct KeyChars {
    wchar_t normal = 0;
    wchar_t shift = 0;
    wchar_t altGr = 0;
};

// What the key with this DirectInput number types plain, with Shift and with AltGr.
KeyChars keyCharsForScanCode(uint8_t scanCode);

// Uses the named built-in layout ("us", "de") instead of the host's; an
// empty name returns to the host layout. Unknown names answer false.
bool pinKeyboardLayout(const std::string& name);
// "us" or "de": the reference layout in use (pinned, or the closest match).
std::string keyboardLayoutName();

} // namespace win32
