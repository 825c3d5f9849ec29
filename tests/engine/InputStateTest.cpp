/*
 * Checks the key, mouse and joystick tables by writing raw values into them and asking the query
 * methods. The queries add rules on top of the raw data: an open console hides keys, a swap
 * setting exchanges two mouse buttons, and an invalid joystick reports nothing. The last test
 * covers copying a whole input state, where signal connections come along but the mouse must
 * follow the copy's own setting. Console flag and test display are global and are set back after
 * use.
 */
#include "engine/input/InputState.h"
#include "engine/OstrelEngine.h"
#include "platform/win32/Display.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Ostrel;

namespace {

struct KeyListener : sigslot::has_slots {
    std::vector<int> keys;
    void onKey(KeyState&, const unsigned char& key) { keys.push_back(key); }
};

struct SwapListener : sigslot::has_slots {
    std::vector<bool> values;
    void onSwap(const bool& v) { values.push_back(v); }
};

// The second argument of isComboDown demands that no other key is down; the third looks past an
// open console.
TEST(KeyState, CombinationsAndPressedCounts) {
    KeyState k;
    k.m_keys[DIK_LCONTROL] = 0x80;
    k.m_keys[DIK_S] = 0x80;
    k.m_keys[DIK_LSHIFT] = 0x80;
    k.m_pressed[DIK_S] = 1;
    const std::vector<unsigned char> ctrlS = {DIK_LCONTROL, DIK_S};
    EXPECT_FALSE(k.isComboDown(ctrlS, true, false)); // Shift is down as well
    EXPECT_TRUE(k.isComboDown(ctrlS, false, false));
    EXPECT_TRUE(k.isComboDown({DIK_LCONTROL, DIK_S, DIK_LSHIFT}, true, false));
    EXPECT_FALSE(k.isComboDown({DIK_LCONTROL, DIK_A}, false, false));
    EXPECT_TRUE(k.isComboDown({}, false, false));
    // An empty combination is trivially down, but in the exact form it holds only when no key at
    // all is down, as in the fresh state on the next line.
    EXPECT_FALSE(k.isComboDown({}, true, false));
    EXPECT_TRUE(KeyState().isComboDown({}, true, false));

    EXPECT_EQ(k.countPressed(ctrlS, false), 1u);
    // Counts are added up per list entry, so a key named twice counts twice: 1 + 1 = 2.
    EXPECT_EQ(k.countPressed({DIK_S, DIK_S}, false), 2u);
    EXPECT_EQ(k.countPressed({}, false), 0u);

    EXPECT_TRUE(k.isKeyDown(DIK_S, false));
    // 0x7F sets each bit except bit 7, so a test for "not zero" would wrongly see the key as down.
    k.m_keys[DIK_S] = 0x7F; // only bit 7 counts
    EXPECT_FALSE(k.isKeyDown(DIK_S, true));
}

// Opens and closes the engine's in-game console the way its key handling does.
struct ConsoleSwitchLog : OstrelEngine {
    static void set(bool open) { OstrelEngine::getInstance()->*(&ConsoleSwitchLog::m_consoleOpen) = open; }
};

TEST(KeyState, OpenConsoleHidesGameKeys) {
    KeyState k;
    k.m_keys[DIK_W] = 0x80;
    k.m_pressed[DIK_W] = 1;
    // Held keys and press counts are both hidden while the flag is set, yet the tables keep their
    // values, as the queries with true show.
    ConsoleSwitchLog::set(true);
    EXPECT_FALSE(k.isKeyDown(DIK_W, false));
    EXPECT_TRUE(k.isKeyDown(DIK_W, true));
    EXPECT_FALSE(k.isComboDown({DIK_W}, false, false));
    EXPECT_TRUE(k.isComboDown({DIK_W}, false, true));
    EXPECT_EQ(k.countPressed({DIK_W}, false), 0u);
    EXPECT_EQ(k.countPressed({DIK_W}, true), 1u);
    // The flag lives in the engine singleton and would otherwise hide keys from later tests.
    ConsoleSwitchLog::set(false);
    EXPECT_TRUE(k.isKeyDown(DIK_W, false));
}

TEST(MouseState, AxesAreTheRawValuesInThousandths) {
    MouseState m;
    m.m_raw.lX = -250;
    m.m_raw.lY = 500;
    m.m_raw.lZ = 120;
    struct Case {
        OstrelAchse code;
        double value;
    };
    // The one-sided codes give 0 for the other direction, and the negative one keeps its sign:
    // -250 reads as -0.25, not 0.25. Codes the mouse has no value for, even -1, give 0.
    for (const Case& c :
         {Case{ACHSE_X, -0.25}, Case{ACHSE_X_POS, 0.0}, Case{ACHSE_X_NEG, -0.25}, Case{ACHSE_Y_POS, 0.5},
          Case{ACHSE_Y_NEG, 0.0}, Case{ACHSE_Z, 0.12}, Case{ACHSE_RX, 0.0}, Case{ACHSE_WHEEL, 0.0},
          Case{ACHSE_WHEEL_POS, 0.0}, Case{OstrelAchse(-1), 0.0}})
        EXPECT_DOUBLE_EQ(m.getAxis(c.code), c.value) << int(c.code);
}

TEST(InputState, SwappedButtonsReadTheOtherByte) {
    InputState s;
    SwapListener listener;
    s.sigSwapChanged.connect(&listener, &SwapListener::onSwap);
    // Raw byte 1 is the right button and byte 0 stays up, so left and right give different answers
    // and a swap is visible.
    s.m_mouseState.m_raw.rgbButtons[1] = 0x80;
    s.m_mouseState.m_raw.rgbButtons[2] = 0x80;
    s.setSwapMouse(0);
    EXPECT_FALSE(s.m_mouseState.isButtonDown(MOUSE_LEFT));
    EXPECT_TRUE(s.m_mouseState.isButtonDown(MOUSE_RIGHT));
    // Positive settings are stored as 1 and negative ones as -1, hence 7 becomes 1 and -5 becomes
    // -1.
    s.setSwapMouse(7);
    EXPECT_EQ(s.m_swapMouse, 1);
    EXPECT_TRUE(s.m_mouseState.isButtonDown(MOUSE_LEFT));
    EXPECT_FALSE(s.m_mouseState.isButtonDown(MOUSE_RIGHT));
    EXPECT_TRUE(s.m_mouseState.isButtonDown(MOUSE_MIDDLE)); // others unchanged
    // The raw mouse state has eight buttons, 0 to 7, so index 8 is answered with false instead of
    // reading past the array.
    EXPECT_FALSE(s.m_mouseState.isButtonDown(OstrelMouseButton(8)));
    s.setSwapMouse(-5);
    EXPECT_EQ(s.m_swapMouse, -1);
    EXPECT_FALSE(s.isMouseSwapped()); // the system does not swap
    // The signal carries the effective state, not the stored number: -1 arrives as false because
    // the system does not swap.
    EXPECT_EQ(listener.values, (std::vector<bool>{false, true, false}));

    // -1 asks the system at every query.
    win32::TestDisplay display;
    display.desktop = {1920, 1080, 60, 32};
    display.swapButtons = 1;
    win32::setTestDisplay(display);
    EXPECT_TRUE(s.isMouseSwapped());
    EXPECT_TRUE(s.m_mouseState.isButtonDown(MOUSE_LEFT));
    // The setting was already -1, yet the signal comes again and now reports the system's new
    // answer.
    s.setSwapMouse(-1);
    EXPECT_EQ(listener.values.back(), true);
    win32::setTestDisplay(std::nullopt);
    EXPECT_FALSE(s.isMouseSwapped());
}

TEST(JoystickState, InvalidJoystickAnswersNothing) {
    JoystickState j;
    j.m_raw.lX = -400;
    j.m_raw.lRz = 1000;
    j.m_raw.rgbButtons[5] = 0x80;
    EXPECT_DOUBLE_EQ(j.getAxis(ACHSE_X_NEG), 0.0);
    EXPECT_FALSE(j.isButtonDown(5));
    // The same raw values count from here on; only the valid flag has changed.
    j.m_valid = 1;
    EXPECT_DOUBLE_EQ(j.getAxis(ACHSE_X_NEG), -0.4);
    EXPECT_DOUBLE_EQ(j.getAxis(ACHSE_X), -0.4);
    EXPECT_DOUBLE_EQ(j.getAxis(ACHSE_X_POS), 0.0);
    EXPECT_DOUBLE_EQ(j.getAxis(ACHSE_RZ_POS), 1.0);
    EXPECT_DOUBLE_EQ(j.getAxis(ACHSE_WHEEL), 0.0);
    EXPECT_TRUE(j.isButtonDown(5));
    // The button table holds 128 entries, so 127 is the last index; 128 and -1 are both refused.
    EXPECT_FALSE(j.isButtonDown(128));
    EXPECT_FALSE(j.isButtonDown(-1));
}

TEST(InputState, CopiesCarryTablesSettingsAndConnections) {
    KeyListener listener;
    auto live = std::make_unique<InputState>();
    live->m_keyState.sigKeyPressed.connect(&listener, &KeyListener::onKey);
    live->m_keyState.m_keys[DIK_A] = 0x80;
    live->m_mouseState.m_history.push_back({10, 1.0f, 2.0f, 0.0f});
    live->m_joysticks.resize(2);
    live->m_keyRepeatDelay = 333;
    live->setSwapMouse(1);

    {
        InputState copy(*live);
        EXPECT_TRUE(copy.m_keyState.isKeyDown(DIK_A, true));
        EXPECT_EQ(copy.m_mouseState.m_history.size(), 1u);
        EXPECT_EQ(copy.m_joysticks.size(), 2u);
        EXPECT_EQ(copy.m_keyRepeatDelay, 333u);
        const unsigned char key = DIK_B;
        // Emitting on the copy reaches the listener that was connected to the original, so the
        // connection was copied too.
        copy.m_keyState.sigKeyPressed.emit(copy.m_keyState, key);
        EXPECT_EQ(listener.keys, std::vector<int>{DIK_B});
        // The copy's mouse follows the copy's own setting.
        copy.setSwapMouse(0);
        // The original is swapped and the copy is not. If the copy's mouse still asked the
        // original, left would read byte 1 and be up.
        copy.m_mouseState.m_raw.rgbButtons[0] = 0x80;
        EXPECT_TRUE(copy.m_mouseState.isButtonDown(MOUSE_LEFT));
        EXPECT_TRUE(live->isMouseSwapped());
    }
    // Destroying the copy left the original's connection alone.
    const unsigned char key = DIK_C;
    live->m_keyState.sigKeyPressed.emit(live->m_keyState, key);
    // The key sent by the original arrives exactly once, after the copy is gone.
    EXPECT_EQ(listener.keys, (std::vector<int>{DIK_B, DIK_C}));
    live.reset();
    // Destroying the last state removes its connection from the listener as well, so no entry for
    // a dead signal remains.
    EXPECT_EQ(listener.connected_signal_count(), 0u);
}

} // namespace
