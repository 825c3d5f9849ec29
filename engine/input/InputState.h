#pragma once
// The records through which the program sees the keyboard, the mouse and the
// joysticks. DirectInputInterface fills the one live InputState on every poll
// and emits the signals declared here; the records do no device work.
//
// Keys are DirectInput scan codes (DIK_*); times are tick-count milliseconds.

#include "core/Sigslot.h"
#include "platform/dinput/DInput.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Ostrel {

// Axis directions: per axis its negative half, its positive half and the whole axis.
enum OstrelAchse : int32_t {
    ACHSE_X_NEG = 0,
    ACHSE_X_POS = 1,
    ACHSE_X = 2,
    ACHSE_Y_NEG = 3,
    ACHSE_Y_POS = 4,
    ACHSE_Y = 5,
    ACHSE_Z_NEG = 6,
    ACHSE_Z_POS = 7,
    ACHSE_Z = 8,
    ACHSE_RX_NEG = 9,
    ACHSE_RX_POS = 10,
    ACHSE_RX = 11,
    ACHSE_RY_NEG = 12,
    ACHSE_RY_POS = 13,
    ACHSE_RY = 14,
    ACHSE_RZ_NEG = 15,
    ACHSE_RZ_POS = 16,
    ACHSE_RZ = 17,
    ACHSE_WHEEL_NEG = 18,
    ACHSE_WHEEL_POS = 19,
    ACHSE_WHEEL = 20,
};

// Mouse buttons as DIMOUSESTATE2 numbers them.
enum OstrelMouseButton : int32_t {
    MOUSE_LEFT = 0,
    MOUSE_RIGHT = 1,
    MOUSE_MIDDLE = 2,
    MOUSE_BUTTON3 = 3,
    MOUSE_BUTTON4 = 4,
    MOUSE_BUTTON5 = 5,
    MOUSE_BUTTON6 = 6,
    MOUSE_BUTTON7 = 7,
};

class InputState;

class KeyState {
public:
    KeyState();

    // Bit 7 of the key's byte; false while the in-game console is open unless ignoreConsole.
    bool isKeyDown(const unsigned char& key, const bool& ignoreConsole = false) const;
    // Every listed key down (an empty list is); with exact, also no other key down.
    bool isComboDown(const std::vector<unsigned char>& keys, const bool& exact,
                     const bool& ignoreConsole) const;
    // How many listed keys went down in the last keyboard poll.
    unsigned countPressed(const std::vector<unsigned char>& keys, const bool& ignoreConsole) const;

    uint8_t m_keys[256];        // DirectInput form: bit 7 = down
    uint8_t m_pressed[256];     // 1: went down in the last poll
    uint32_t m_repeatTick[256]; // last press or auto-repeat

    sigslot::signal2<KeyState&, const unsigned char&> sigKeyHeld;
    sigslot::signal2<KeyState&, const unsigned char&> sigKeyPressed;
    sigslot::signal2<KeyState&, const unsigned char&> sigKeyTyped;
    sigslot::signal2<KeyState&, const unsigned char&> sigKeyReleased;
    sigslot::signal2<KeyState&, const unsigned char&> sigKeyTypedUnblocked;

    uint8_t m_repeating[256]; // 1 once the key has auto-repeated since it went down
};

class MouseState {
public:
    struct HistoryRecord {
        uint32_t tick;
        float deltaX, deltaY, deltaZ;
    };

    MouseState();

    // Left and right are exchanged while the owning InputState swaps them.
    bool isButtonDown(const OstrelMouseButton& button) const;
    // Axis codes 0..8 from the raw lX, lY, lZ divided by 1000; others 0.
    double getAxis(const OstrelAchse& code) const;

    float m_relX, m_relY;             // pixel position / display size
    float m_pixelX, m_pixelY;         // clamped to the display
    float m_unclampedX, m_unclampedY; // the same movements without the clamp
    float m_deltaX, m_deltaY, m_deltaZ;
    float m_accDeltaX, m_accDeltaY, m_accDeltaZ; // sums over the last mouse poll
    DIMOUSESTATE2 m_raw;
    uint32_t m_historySpan;
    std::deque<HistoryRecord> m_history; // oldest first

    sigslot::signal2<MouseState&, const OstrelMouseButton&> sigButtonDown;
    sigslot::signal2<MouseState&, const OstrelMouseButton&> sigButtonUp;
    sigslot::signal2<MouseState&, const OstrelAchse&> sigAxisMoved;
    sigslot::signal2<MouseState&, const OstrelMouseButton&> sigDoubleClick;

private:
    friend class InputState;
    const InputState* m_owner = nullptr;
};

class JoystickState {
public:
    JoystickState();

    // 0.0 unless valid; axis codes 0..17 by the halving rule, value / 1000.
    double getAxis(const OstrelAchse& code) const;
    bool isButtonDown(const int& button) const;

    DIJOYSTATE2 m_raw;
    uint8_t m_valid;
    std::wstring m_name;

    sigslot::signal2<JoystickState&, const OstrelAchse&> sigAxisMoved;
    sigslot::signal2<JoystickState&, const int&> sigButtonHeld;
    sigslot::signal2<JoystickState&, const int&> sigButtonReleased;
    sigslot::signal2<JoystickState&, const int&> sigButtonPressed;
};

class InputState {
public:
    InputState();
    InputState(const InputState& other);
    InputState& operator=(const InputState& other);

    // The stored setting, or the system's when it is -1.
    bool isMouseSwapped() const;
    // Negative: follow the system (-1); else 0 or 1. Emits sigSwapChanged with the resulting state.
    void setSwapMouse(const int& value);

    KeyState m_keyState;
    MouseState m_mouseState;
    std::vector<JoystickState> m_joysticks;

    sigslot::signal1<const float&> sigSensitivityChanged;
    sigslot::signal1<const bool&> sigSwapChanged;
    sigslot::signal1<const uint32_t&> sigMousePollIntervalChanged;
    sigslot::signal1<const uint32_t&> sigKeyboardPollIntervalChanged;
    sigslot::signal2<const uint32_t&, const uint32_t&> sigKeyRepeatChanged; // delay, interval

    int32_t m_swapMouse;
    float m_effectiveSensitivity; // base factor x sensitivity
    float m_sensitivity;
    float m_baseFactor;
    uint32_t m_mousePollInterval;
    uint32_t m_keyboardPollInterval;
    uint32_t m_keyRepeatDelay;
    uint32_t m_keyRepeatInterval;
};

} // namespace Ostrel
