/*
 * Builds SDL events for one window and queues them, with a pump that later delivers them as window
 * messages. setWindow turns the window into an SDL id once, and each event made afterwards carries
 * that id. Keys, text and mouse events alike end in push, where a refused event fails the running
 * test. Only moveTo remembers a position.
 */
#include "tests/support/Input.h"

#include "platform/win32/Keyboard.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace testsupport {

namespace {

// SDL_PushEvent returns 1 when the event is queued, 0 when an event filter drops it and a negative
// value on error, so a dropped event fails the test too.
void push(SDL_Event& e) {
    EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushKey(uint32_t windowId, uint8_t dik, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = win32::sdlFromDik(dik);
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    // The expectation does not stop the call: an unknown code marks the test as failed and the
    // event is pushed all the same.
    EXPECT_NE(e.key.keysym.scancode, SDL_SCANCODE_UNKNOWN) << "no key has the code " << int(dik);
    push(e);
}

} // namespace

ScriptedInput::ScriptedInput(HWND window) {
    setWindow(window);
}

void ScriptedInput::setWindow(HWND window) {
    m_window = window;
    SDL_Window* sdl = window ? win32::sdlWindow(window) : nullptr;
    m_windowId = sdl ? SDL_GetWindowID(sdl) : 0;
}

void ScriptedInput::keyDown(uint8_t dik) {
    pushKey(m_windowId, dik, true);
}

void ScriptedInput::keyUp(uint8_t dik) {
    pushKey(m_windowId, dik, false);
}

void ScriptedInput::press(uint8_t dik) {
    keyDown(dik);
    keyUp(dik);
}

void ScriptedInput::type(const std::wstring& text) {
    for (wchar_t c : text) {
        // One character per event, in UTF-8.
        char utf8[8] = {};
        // 0x20AC (the euro sign) takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, so
        // E2 82 AC. At most four of the eight bytes are filled, which leaves a zero to end the
        // text.
        const uint32_t cp = uint32_t(c);
        if (cp < 0x80) {
            utf8[0] = char(cp);
        } else if (cp < 0x800) {
            utf8[0] = char(0xC0 | (cp >> 6));
            utf8[1] = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            utf8[0] = char(0xE0 | (cp >> 12));
            utf8[1] = char(0x80 | ((cp >> 6) & 0x3F));
            utf8[2] = char(0x80 | (cp & 0x3F));
        } else {
            utf8[0] = char(0xF0 | (cp >> 18));
            utf8[1] = char(0x80 | ((cp >> 12) & 0x3F));
            utf8[2] = char(0x80 | ((cp >> 6) & 0x3F));
            utf8[3] = char(0x80 | (cp & 0x3F));
        }
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = m_windowId;
        std::memcpy(e.text.text, utf8, sizeof utf8);
        push(e);
    }
}

void ScriptedInput::moveTo(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = m_windowId;
    e.motion.x = x;
    e.motion.y = y;
    // Worked out before the stored position changes: from (10, 20) to (13, 18) gives (3, -2).
    e.motion.xrel = x - m_x;
    e.motion.yrel = y - m_y;
    m_x = x;
    m_y = y;
    push(e);
}

void ScriptedInput::buttonDown(Button button, int x, int y, int clicks) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = m_windowId;
    e.button.button = Uint8(button);
    e.button.state = SDL_PRESSED;
    e.button.clicks = Uint8(clicks);
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void ScriptedInput::buttonUp(Button button, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = m_windowId;
    e.button.button = Uint8(button);
    e.button.state = SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

// The move goes first because button events leave the stored position alone; the next moveTo then
// measures from the clicked point.
void ScriptedInput::click(int x, int y, Button button) {
    moveTo(x, y);
    buttonDown(button, x, y);
    buttonUp(button, x, y);
}

void ScriptedInput::wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = m_windowId;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
}

void ScriptedInput::pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace testsupport
