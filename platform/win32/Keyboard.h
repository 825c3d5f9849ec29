#pragma once
// Key identities: SDL scancodes to PC set-1 scan codes (the values DirectInput
// calls DIK_*) and to Win32 virtual keys.

#include "platform/win32/Win32Types.h"

#include <SDL2/SDL.h>

namespace win32 {

struct ScanCode {
    uint8_t code = 0;      // set-1 make code without the E0 prefix; 0 when the key has none
    bool extended = false; // E0-prefixed (right Ctrl/Alt, arrows, keypad Enter and divide, ...)
    // The DirectInput key number: the code, with bit 7 set for extended keys.
    uint8_t dik() const { return uint8_t(code | (extended ? 0x80 : 0)); }
};

ScanCode scanCodeFromSdl(SDL_Scancode scancode);
// The SDL scancode of a DirectInput key number; SDL_SCANCODE_UNKNOWN when none.
SDL_Scancode sdlFromDik(uint8_t dik);

// The virtual key a key event carries on Windows: letters and digits follow
// the layout (the SDL keycode), the other keys their position. Shift,
// Control and Alt give VK_SHIFT, VK_CONTROL and VK_MENU; sideVirtualKey
// gives VK_LSHIFT/VK_RSHIFT and the like for those.
int virtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode);
int sideVirtualKeyFromSdl(SDL_Scancode scancode);
// The SDL scancode that produces a virtual key (for key-state queries); for
// VK_SHIFT, VK_CONTROL and VK_MENU the left key.
SDL_Scancode sdlFromVirtualKey(int virtualKey);

} // namespace win32
