#pragma once
// Scripted mouse and keyboard: the events a player's hands make, pushed into
// the window system's queue as the real devices would, aimed at one window.
// Keys are named by their DirectInput codes (DIK_*), positions in client
// pixels. Nothing is delivered until the message queue is pumped; pump()
// reads the events and runs the window's message queue dry, as the main
// loop does.

#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>

namespace testsupport {

class ScriptedInput {
public:
    enum Button { LEFT = 1, MIDDLE = 2, RIGHT = 3 };

    // The window the events are for (null: the window with the focus).
    explicit ScriptedInput(HWND window = nullptr);
    void setWindow(HWND window);

    void keyDown(uint8_t dik);
    void keyUp(uint8_t dik);
    // Down, then up.
    void press(uint8_t dik);
    // Characters typed (after a key-down they join it, else they arrive on their own).
    void type(const std::wstring& text);

    // A move to (x, y); the relative motion is taken from the last position.
    void moveTo(int x, int y);
    void buttonDown(Button button, int x, int y, int clicks = 1);
    void buttonUp(Button button, int x, int y);
    // A move there, then down and up.
    void click(int x, int y, Button button = LEFT);
    // Wheel notches, positive away from the player.
    void wheel(int notches);

    // Reads the pushed events into the queue and dispatches every message.
    static void pump();

private:
    HWND m_window = nullptr;
    uint32_t m_windowId = 0;
    int m_x = 0;
    int m_y = 0;
};

} // namespace testsupport
