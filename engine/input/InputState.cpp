/*
 * Answers queries about keys, mouse and joysticks from the raw device records, without touching a
 * device. Key queries first ask whether the console is open, axis queries share one rule for
 * splitting an axis into halves, and mouse buttons pass through the swap setting of the owning
 * InputState. That link is a plain back pointer, so constructing, copying and assigning an
 * InputState must each point it at the object itself.
 */
#include "engine/input/InputState.h"

#include "engine/OstrelEngine.h"
#include "platform/win32/Display.h"

#include <cstring>

namespace Ostrel {
namespace {

// The in-game console holds the keyboard: game key queries answer no.
bool consoleOpen() {
    // Looks the engine up without creating it, so a key query has no such side effect; with no
    // engine the console counts as closed.
    const OstrelEngine* engine = OstrelEngine::existingInstance();
    return engine != nullptr && engine->isConsoleActive();
}

bool systemSwapsButtons() {
    return GetSystemMetrics(SM_SWAPBUTTON) != 0;
}

// The halving rule of the axis queries.
double axisValue(LONG value, int part) {
    // Part 0 is the negative half, 1 the positive half, anything else the whole axis. A raw -250
    // gives -0.25, 0.0 and -0.25 in turn: the negative half keeps its sign.
    switch (part) {
    case 0:
        return value < 0 ? value / 1000.0 : 0.0;
    case 1:
        return value > 0 ? value / 1000.0 : 0.0;
    default:
        return value / 1000.0;
    }
}

} // namespace

KeyState::KeyState() {
    std::memset(m_keys, 0, sizeof(m_keys));
    std::memset(m_pressed, 0, sizeof(m_pressed));
    std::memset(m_repeatTick, 0, sizeof(m_repeatTick));
    std::memset(m_repeating, 0, sizeof(m_repeating));
}

bool KeyState::isKeyDown(const unsigned char& key, const bool& ignoreConsole) const {
    if (!ignoreConsole && consoleOpen())
        return false;
    return (m_keys[key] & 0x80) != 0;
}

bool KeyState::isComboDown(const std::vector<unsigned char>& keys, const bool& exact,
                           const bool& ignoreConsole) const {
    if (!ignoreConsole && consoleOpen())
        return false;
    // Equal counts together with the loop below prove that no unlisted key is down. Two listed
    // keys held along with a third fail here, 3 against 2. A key listed twice also fails, as it
    // counts once in the state but twice in the list; an empty list passes only when no key is
    // down.
    if (exact) {
        size_t down = 0;
        for (uint8_t k : m_keys)
            down += (k & 0x80) != 0;
        if (down != keys.size())
            return false;
    }
    for (unsigned char k : keys) {
        if (!(m_keys[k] & 0x80))
            return false;
    }
    return true;
}

unsigned KeyState::countPressed(const std::vector<unsigned char>& keys, const bool& ignoreConsole) const {
    if (!ignoreConsole && consoleOpen())
        return 0;
    unsigned n = 0;
    // Reads the flags for keys that went down, not the held state, so a key held since an earlier
    // poll adds nothing. A key listed twice counts twice.
    for (unsigned char k : keys)
        n += m_pressed[k] != 0;
    return n;
}

MouseState::MouseState()
    : m_relX(0), m_relY(0), m_pixelX(0), m_pixelY(0), m_unclampedX(0), m_unclampedY(0), m_deltaX(0),
      m_deltaY(0), m_deltaZ(0), m_accDeltaX(0), m_accDeltaY(0), m_accDeltaZ(0), m_historySpan(5000) {}

bool MouseState::isButtonDown(const OstrelMouseButton& button) const {
    if (button < 0 || button > 7)
        return false;
    int b = button;
    // The raw bytes keep the device's order and the exchange happens on reading: the XOR turns 0
    // into 1 and 1 into 0, while higher buttons are unaffected. A record without an owner is read
    // unswapped.
    if (m_owner != nullptr && m_owner->isMouseSwapped() && b <= 1)
        b ^= 1;
    return (m_raw.rgbButtons[b] & 0x80) != 0;
}

double MouseState::getAxis(const OstrelAchse& code) const {
    if (code < 0 || code > ACHSE_Z)
        return 0.0;
    const LONG values[3] = {m_raw.lX, m_raw.lY, m_raw.lZ};
    return axisValue(values[code / 3], code % 3);
}

// The raw record is not set here; while the valid flag is 0, both queries return before reading
// it.
JoystickState::JoystickState() : m_valid(0) {}

double JoystickState::getAxis(const OstrelAchse& code) const {
    if (!m_valid || code < 0 || code >= ACHSE_WHEEL_NEG)
        return 0.0;
    // Codes come in threes per axis, in this array's order. Code 12 (ACHSE_RY_NEG) gives index 4,
    // lRy, and part 0; the limit of 18 keeps the index within the six entries.
    const LONG values[6] = {m_raw.lX, m_raw.lY, m_raw.lZ, m_raw.lRx, m_raw.lRy, m_raw.lRz};
    return axisValue(values[code / 3], code % 3);
}

bool JoystickState::isButtonDown(const int& button) const {
    if (!m_valid || button < 0 || button > 127)
        return false;
    return (m_raw.rgbButtons[button] & 0x80) != 0;
}

InputState::InputState()
    : m_swapMouse(-1), m_effectiveSensitivity(1.0f), m_sensitivity(1.0f), m_baseFactor(1.0f),
      m_mousePollInterval(10), m_keyboardPollInterval(10), m_keyRepeatDelay(500), m_keyRepeatInterval(100) {
    m_mouseState.m_owner = this;
}

InputState::InputState(const InputState& other)
    : m_keyState(other.m_keyState), m_mouseState(other.m_mouseState), m_joysticks(other.m_joysticks),
      sigSensitivityChanged(other.sigSensitivityChanged), sigSwapChanged(other.sigSwapChanged),
      sigMousePollIntervalChanged(other.sigMousePollIntervalChanged),
      sigKeyboardPollIntervalChanged(other.sigKeyboardPollIntervalChanged),
      sigKeyRepeatChanged(other.sigKeyRepeatChanged), m_swapMouse(other.m_swapMouse),
      m_effectiveSensitivity(other.m_effectiveSensitivity), m_sensitivity(other.m_sensitivity),
      m_baseFactor(other.m_baseFactor), m_mousePollInterval(other.m_mousePollInterval),
      m_keyboardPollInterval(other.m_keyboardPollInterval), m_keyRepeatDelay(other.m_keyRepeatDelay),
      m_keyRepeatInterval(other.m_keyRepeatInterval) {
    // Copying the mouse record also copied its owner pointer. Left alone, this copy would follow
    // the other object's swap setting and dangle once that object is gone.
    m_mouseState.m_owner = this;
}

InputState& InputState::operator=(const InputState& other) {
    if (this == &other)
        return *this;
    m_keyState = other.m_keyState;
    m_mouseState = other.m_mouseState;
    m_mouseState.m_owner = this;
    // The five signals declared directly in InputState are left out of the assignment, so this
    // object keeps its own, unlike in the copy constructor.
    m_joysticks = other.m_joysticks;
    m_swapMouse = other.m_swapMouse;
    m_effectiveSensitivity = other.m_effectiveSensitivity;
    m_sensitivity = other.m_sensitivity;
    m_baseFactor = other.m_baseFactor;
    m_mousePollInterval = other.m_mousePollInterval;
    m_keyboardPollInterval = other.m_keyboardPollInterval;
    m_keyRepeatDelay = other.m_keyRepeatDelay;
    m_keyRepeatInterval = other.m_keyRepeatInterval;
    return *this;
}

bool InputState::isMouseSwapped() const {
    // While the setting is negative the system is asked on every call, so a change there shows at
    // the next query.
    return m_swapMouse < 0 ? systemSwapsButtons() : m_swapMouse != 0;
}

void InputState::setSwapMouse(const int& value) {
    m_swapMouse = value < 0 ? -1 : (value > 0 ? 1 : 0);
    // Resolved after storing, because the query reads the stored value. The signal goes out even
    // when the result is unchanged.
    const bool swapped = isMouseSwapped();
    sigSwapChanged.emit(swapped);
}

} // namespace Ostrel
