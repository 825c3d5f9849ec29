/*
 * Turns DirectInput devices, or mouse window messages, into the signals and live tables of
 * m_state. init() takes over the parameters, hooks up the engine signals and opens keyboard, mouse
 * and game controllers; after that update() polls each of them once per call. Every poll compares
 * the new reading with the stored one, writes the tables first and then emits signals, so slots
 * see current values. In message mode onWindowMessage() only queues, and the queue is worked off
 * in the next mouse poll. The parameter block at the end reads its settings from XML and writes
 * the live values back.
 */
#include "engine/input/DirectInputInterface.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/EngineParams.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrel {
namespace {

// Acquires again while the device answers "input lost" (a few times at most,
// so a device lost for good cannot hang the frame), then reads once more.
template <class Read> HRESULT readReacquiring(IDirectInputDevice8W* device, Read read) {
    // The callback may run twice, so it must set its in/out arguments itself each time. The
    // buffered polls therefore reset their count inside the lambda.
    HRESULT hr = read();
    // DI_BUFFEROVERFLOW is a success code too, so a full event buffer returns here with the events
    // that were kept.
    if (SUCCEEDED(hr))
        return hr;
    // Any answer other than DIERR_INPUTLOST ends the loop, success and other failures alike; the
    // read that follows shows whether the device is usable.
    for (int i = 0; i < DirectInputInterface::kMaxReacquire && device->Acquire() == DIERR_INPUTLOST; ++i) {
    }
    return read();
}

// Maps a button message to its index: left 0, right 1, middle 2, the same order as rgbButtons.
// Anything else gives -1, which must not be used as an index; the caller's case labels let just
// these nine messages through.
int mouseButtonOf(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return 1;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return 2;
    default:
        return -1;
    }
}

} // namespace

void noOp() {}

// Set by the constructor and cleared by the destructor, so it can be tested without creating the
// service.
DirectInputInterface* DirectInputInterface::s_instance = nullptr;

DirectInputInterface* DirectInputInterface::getInstance() {
    // The engine first: its constructor takes this service, which must not
    // happen while this service's own construction is under way.
    OstrelEngine::getInstance();
    static DirectInputInterface instance;
    return &instance;
}

// Opens no device yet; that is left to init(). Both poll clocks start at the present tick, so the
// first poll waits for its full interval. DirectInput requires dwSize to be filled in before
// m_caps is handed to GetCapabilities.
DirectInputInterface::DirectInputInterface()
    : m_lastMousePoll(crt::getTickCount()), m_lastKeyboardPoll(crt::getTickCount()) {
    s_instance = this;
    m_caps.dwSize = sizeof(DIDEVCAPS);
    D3DInterface* d3d = D3DInterface::getInstance();
    d3d->sigAfterReset.connect(this, &DirectInputInterface::onDeviceReset);
    d3d->sigBeforeReset.connect(this, &DirectInputInterface::beforeReset);
}

DirectInputInterface::~DirectInputInterface() {
    s_instance = nullptr;
    releaseDevices();
}

// Used by the destructor and at the start of each init(), so it has to cope with a half-finished
// start: each pointer is tested and nulled after its release. Devices are unacquired and released
// before the DirectInput object that made them. The device, name and state lists share one index
// and are therefore emptied together.
void DirectInputInterface::releaseDevices() {
    if (m_directInput != nullptr) {
        if (m_keyboard != nullptr) {
            m_keyboard->Unacquire();
            m_keyboard->Release();
            m_keyboard = nullptr;
        }
        if (m_mouse != nullptr) {
            m_mouse->Unacquire();
            m_mouse->Release();
            m_mouse = nullptr;
        }
        for (Joystick& j : m_joystickDevices) {
            if (j.device != nullptr) {
                j.device->Unacquire();
                j.device->Release();
            }
        }
        m_joystickDevices.clear();
        m_directInput->Release();
        m_directInput = nullptr;
    }
    m_mouseMessages.clear();
    m_joystickNames.clear();
    m_state.m_joysticks.clear();
}

// Returns false for null parameters, before anything changes, and when a required DirectInput step
// fails. The parameters are kept by pointer and read on each poll, so they must outlive the
// polling. Unsupported buffering is no failure; it switches that device to unbuffered polling.
bool DirectInputInterface::init(DInputInitParams* params) {
    if (params == nullptr)
        return false;
    m_params = params;
    DInputInitParams& p = *params;

    m_state.setSwapMouse(p.m_swapMouse);
    m_state.m_keyRepeatDelay = static_cast<uint32_t>(p.m_keyRepeatDelay);
    m_state.m_keyRepeatInterval = static_cast<uint32_t>(p.m_keyRepeatInterval);
    // The signals are emitted after the fields are stored, and on every init(), even if the value
    // is the same as before.
    m_state.sigKeyRepeatChanged.emit(m_state.m_keyRepeatDelay, m_state.m_keyRepeatInterval);
    m_state.m_keyboardPollInterval = static_cast<uint32_t>(p.m_keyboardPollInterval);
    m_state.sigKeyboardPollIntervalChanged.emit(m_state.m_keyboardPollInterval);
    m_state.m_mousePollInterval = static_cast<uint32_t>(p.m_mousePollInterval);
    m_state.sigMousePollIntervalChanged.emit(m_state.m_mousePollInterval);
    m_state.m_sensitivity = p.m_mouseSensitivity;
    // Pointer movement is scaled by this product, not by the setting alone: a base factor of 2 and
    // a sensitivity of 1.5 turn 10 raw counts into 30 pixels. The wheel is not scaled.
    m_state.m_effectiveSensitivity = m_state.m_baseFactor * m_state.m_sensitivity;
    m_state.sigSensitivityChanged.emit(m_state.m_sensitivity);

    // A start that failed before is begun afresh: its devices go, and the
    // slots are connected once however often the start is tried.
    releaseDevices();
    OstrelEngine* engine = OstrelEngine::getInstance();
    engine->sigWindowMessage.disconnect(this);
    engine->sigWindowMessage.connect(this, &DirectInputInterface::onWindowMessage);
    // The signal reports only later toggles, so the present console state has to be fetched once.
    m_inputBlocked = engine->isConsoleActive();
    engine->sigConsoleToggled.disconnect(this);
    engine->sigConsoleToggled.connect(this, &DirectInputInterface::setInputBlocked);

    // moveX() and moveY() clamp to this size, so it must be known before the first poll.
    readDisplaySize();

    void* di = nullptr;
    if (FAILED(DirectInput8Create(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8W, &di,
                                  nullptr)))
        return false;
    m_directInput = static_cast<IDirectInput8W*>(di);
    const HWND window = p.m_window ? p.m_window->getHandle() : nullptr;

    // Data format and cooperative level have to be set while the device is not acquired, hence
    // before Acquire(). The format delivers 256 bytes, one per key, with bit 0x80 set while the
    // key is down.
    if (FAILED(m_directInput->CreateDevice(GUID_SysKeyboard, &m_keyboard, nullptr)) ||
        FAILED(m_keyboard->SetDataFormat(&c_dfDIKeyboard)) ||
        FAILED(m_keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
        return false;
    if (p.m_bufferedKeyboard) {
        // DIPH_DEVICE with object 0 addresses the device as a whole. The 8 entries match the array
        // in pollKeyboard(). If the buffer is refused, the flag in the parameters is cleared,
        // which pollKeyboard() obeys and write() would save.
        DIPROPDWORD size;
        size.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
        size.dwData = 8;
        if (FAILED(m_keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph)))
            p.m_bufferedKeyboard = false;
    }
    // The result is not needed: a foreground device can be acquired only while its window is in
    // front, and readReacquiring() tries again when a read fails.
    m_keyboard->Acquire();

    // In message mode no mouse device is made and m_mouse stays null. Otherwise it is not acquired
    // here; the first read fails and readReacquiring() acquires it.
    if (!p.m_mouseFromWindowMessages) {
        if (FAILED(m_directInput->CreateDevice(GUID_SysMouse, &m_mouse, nullptr)) ||
            FAILED(m_mouse->SetDataFormat(&c_dfDIMouse2)) ||
            FAILED(m_mouse->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
            return false;
        if (p.m_bufferedMouse) {
            DIPROPDWORD size;
            size.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
            // The same size as the event array in pollMouseBuffered(); change both together.
            size.dwData = 256;
            if (FAILED(m_mouse->SetProperty(DIPROP_BUFFERSIZE, &size.diph)))
                p.m_bufferedMouse = false;
        }
    }

    // The callback runs inside this call, so both joystick lists are complete when the loop below
    // starts.
    if (FAILED(m_directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &DirectInputInterface::onJoystickFound, this,
                                          DIEDFL_ATTACHEDONLY)))
        return false;
    // The index is a member because onJoystickObject() gets only the object pointer as context and
    // finds the current device through it.
    for (m_enumJoystick = 0; m_enumJoystick < m_joystickDevices.size(); ++m_enumJoystick) {
        const Joystick& entry = m_joystickDevices[m_enumJoystick];
        m_state.m_joysticks.emplace_back();
        JoystickState& js = m_state.m_joysticks.back();
        // Even an entry without a device gets a state, so that index i means the same joystick in
        // all lists.
        if (entry.device == nullptr) {
            js.m_valid = 0;
            continue;
        }
        // DI_NOTATTACHED is a success code, so it has to be compared directly; FAILED() would not
        // catch it.
        js.m_valid = m_directInput->GetDeviceStatus(entry.instance) == DI_NOTATTACHED ? 0 : 1;
        js.m_name = m_joystickNames[m_enumJoystick];
        // m_caps is shared by all joysticks and ends up holding the capabilities of the last one.
        // EnumObjects calls onJoystickObject() for each object, which sets the axis ranges.
        if (FAILED(entry.device->SetDataFormat(&c_dfDIJoystick2)) ||
            FAILED(entry.device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND)) ||
            FAILED(entry.device->GetCapabilities(&m_caps)) ||
            FAILED(entry.device->EnumObjects(&DirectInputInterface::onJoystickObject, this, DIDFT_ALL)))
            return false;
    }
    return true;
}

// Device and name are added together, and only when the device could be created, which keeps the
// two lists aligned. A device that cannot be created is passed over and the enumeration goes on.
// The name is copied because the instance data belongs to DirectInput.
BOOL DirectInputInterface::onJoystickFound(const DIDEVICEINSTANCEW* instance, void* context) {
    auto* self = static_cast<DirectInputInterface*>(context);
    const std::wstring name = instance->tszProductName;
    IDirectInputDevice8W* device = nullptr;
    if (SUCCEEDED(self->m_directInput->CreateDevice(instance->guidInstance, &device, nullptr))) {
        self->m_joystickDevices.push_back({device, instance->guidInstance});
        self->m_joystickNames.push_back(name);
    }
    return DIENUM_CONTINUE;
}

// The enumeration delivers buttons and hats as well, so everything that is not an axis is skipped.
// Each axis gets the range -1000 to 1000, which puts its centre at 0; pollJoysticks() relies on
// this to tell a resting axis. A refused range ends the enumeration for this device.
BOOL DirectInputInterface::onJoystickObject(const DIDEVICEOBJECTINSTANCEW* object, void* context) {
    auto* self = static_cast<DirectInputInterface*>(context);
    if (!(object->dwType & (DIDFT_RELAXIS | DIDFT_ABSAXIS)))
        return DIENUM_CONTINUE;
    DIPROPRANGE range;
    range.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), object->dwType, DIPH_BYID};
    range.lMin = -1000;
    range.lMax = 1000;
    IDirectInputDevice8W* device = self->m_joystickDevices[self->m_enumJoystick].device;
    return SUCCEEDED(device->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_CONTINUE : DIENUM_STOP;
}

// Does nothing until init() has stored parameters. Mouse and keyboard keep their own poll
// intervals; joysticks are read on every call.
void DirectInputInterface::update() {
    if (m_params == nullptr)
        return;
    pollMouse();
    pollKeyboard();
    pollJoysticks();
}

// ---------------------------------------------------------------------------
// Keyboard

void DirectInputInterface::keyWentDown(uint8_t key, uint32_t stamp) {
    KeyState& keys = m_state.m_keyState;
    // Starts the key's repeat clock at the press; with m_repeating at 0, repeatTest() waits for
    // the long first delay.
    keys.m_repeatTick[key] = stamp;
    keys.m_repeating[key] = 0;
    keys.sigKeyTypedUnblocked.emit(keys, key);
    // The block is tested after the unblocked signal, so a slot of that signal that toggles the
    // block already affects the other two signals of the same press.
    if (!m_inputBlocked) {
        keys.sigKeyPressed.emit(keys, key);
        keys.sigKeyTyped.emit(keys, key);
    }
}

void DirectInputInterface::repeatTest(uint8_t key, uint32_t now) {
    KeyState& keys = m_state.m_keyState;
    // With a delay of 500 and an interval of 50, a key pressed at tick 1000 and polled often
    // enough repeats at 1500, then at 1550, 1600 and so on. The first repeat sets m_repeating,
    // which switches from the delay to the interval.
    const uint32_t limit = static_cast<uint32_t>(keys.m_repeating[key] ? m_params->m_keyRepeatInterval
                                                                       : m_params->m_keyRepeatDelay);
    // Unsigned subtraction gives the right distance even when the tick counter has wrapped around.
    if (now - keys.m_repeatTick[key] < limit)
        return;
    // The next wait counts from this poll, not from when the repeat was due, so a late poll delays
    // the following repeats instead of causing a burst.
    keys.m_repeatTick[key] = now;
    keys.m_repeating[key] = 1;
    keys.sigKeyTypedUnblocked.emit(keys, key);
    if (!m_inputBlocked)
        keys.sigKeyTyped.emit(keys, key);
}

void DirectInputInterface::pollKeyboard() {
    const uint32_t now = crt::getTickCount();
    // Until the interval has passed, the key tables stay as the last poll left them. An interval
    // of 0 polls on every update.
    if (now - m_lastKeyboardPoll < m_state.m_keyboardPollInterval)
        return;
    m_lastKeyboardPoll = now;
    KeyState& keys = m_state.m_keyState;
    // The table before this poll is the reference for telling fresh presses from keys already
    // down.
    uint8_t previous[256];
    std::memcpy(previous, keys.m_keys, sizeof(previous));

    if (m_params->m_bufferedKeyboard) {
        DIDEVICEOBJECTDATA data[8];
        DWORD count = 8;
        const HRESULT hr = readReacquiring(m_keyboard, [&] {
            count = 8;
            return m_keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &count, 0);
        });
        // With nothing read, no event is replayed, but the loop over all keys still runs, so keys
        // that were down go on being held and repeating.
        if (FAILED(hr))
            count = 0;
        // A key that goes down counts as pressed while its signals run, so
        // that key combinations tested from them see it (as unbuffered
        // polling does); the whole table is settled after the loop.
        std::memset(keys.m_pressed, 0, sizeof(keys.m_pressed));
        for (DWORD i = 0; i < count; ++i) {
            // With the keyboard data format the offset of an event is the key code, and the low
            // byte of its data is the new state, 0x80 for down and 0 for up.
            const uint8_t key = static_cast<uint8_t>(data[i].dwOfs & 0xFF);
            const uint8_t value = static_cast<uint8_t>(data[i].dwData & 0xFF);
            keys.m_keys[key] = value;
            if (value != 0) {
                keys.m_pressed[key] = (previous[key] & 0x80) ? 0 : 1;
                // The event's own time is passed on, so the repeat delay runs from the actual
                // press rather than from this poll.
                keyWentDown(key, data[i].dwTimeStamp);
            }
            else if (!m_inputBlocked)
                keys.sigKeyReleased.emit(keys, key);
        }
        // Settles m_pressed from the state before and after the whole batch. A key tapped within
        // one batch has emitted its press and release above, but is up at the end, so its
        // m_pressed goes back to 0 and it gets neither hold nor repeat here.
        for (int k = 0; k < 256; ++k) {
            const uint8_t key = static_cast<uint8_t>(k);
            const bool down = (keys.m_keys[k] & 0x80) != 0;
            keys.m_pressed[k] = !(previous[k] & 0x80) && down ? 1 : 0;
            if (!down)
                continue;
            if (!m_inputBlocked)
                keys.sigKeyHeld.emit(keys, key);
            repeatTest(key, now);
        }
        return;
    }

    uint8_t current[256];
    const HRESULT hr =
        readReacquiring(m_keyboard, [&] { return m_keyboard->GetDeviceState(sizeof(current), current); });
    // If the read fails, m_keys still equals the previous table: no key is seen as pressed or
    // released, and those down stay held.
    if (SUCCEEDED(hr))
        std::memcpy(keys.m_keys, current, sizeof(current));
    for (int k = 0; k < 256; ++k) {
        const uint8_t key = static_cast<uint8_t>(k);
        const bool was = (previous[k] & 0x80) != 0;
        const bool down = (keys.m_keys[k] & 0x80) != 0;
        // m_keys is complete by now, so slots can test any key's state. m_pressed is filled in as
        // the loop advances, so for higher key codes it still holds the last poll's value. A
        // release while input is blocked emits nothing.
        if (was && !down && !m_inputBlocked)
            keys.sigKeyReleased.emit(keys, key);
        // Must be set before keyWentDown(), whose slots may ask whether the key was just pressed.
        keys.m_pressed[k] = !was && down ? 1 : 0;
        if (keys.m_pressed[k])
            keyWentDown(key, now);
        if (down) {
            if (!m_inputBlocked)
                keys.sigKeyHeld.emit(keys, key);
            // For a key pressed in this very poll the elapsed time is 0, so any delay above 0
            // prevents an immediate repeat.
            repeatTest(key, now);
        }
    }
}

// ---------------------------------------------------------------------------
// Mouse

void DirectInputInterface::emitAxis(MouseState& mouse, OstrelAchse negative, float value) {
    // Axis identifiers lie in groups of three: negative half, positive half, whole axis. Each
    // movement is reported twice, first for its half and then for the whole axis, so a value of 5
    // with ACHSE_X_NEG reports ACHSE_X_NEG + 1 and ACHSE_X_NEG + 2. Only the sign of the value
    // counts; the amount is read from the mouse state.
    const OstrelAchse half = value > 0 ? OstrelAchse(negative + 1) : negative;
    mouse.sigAxisMoved.emit(mouse, half);
    const OstrelAchse whole = OstrelAchse(negative + 2);
    mouse.sigAxisMoved.emit(mouse, whole);
}

// Keeps two positions: one held on the display and one that runs on freely. At width 800, moving
// from 790 by 20 gives a pixel position of 800 and a relative one of 1.0, while an unclamped
// position of 790 becomes 810. A width of 0 gives a relative position of 0 instead of a division
// by zero.
void DirectInputInterface::moveX(float dx) {
    MouseState& m = m_state.m_mouseState;
    m.m_pixelX += dx;
    m.m_unclampedX += dx;
    m.m_pixelX = std::clamp(m.m_pixelX, 0.0f, static_cast<float>(m_displayWidth));
    m.m_relX = m_displayWidth ? m.m_pixelX / static_cast<float>(m_displayWidth) : 0.0f;
}

void DirectInputInterface::moveY(float dy) {
    MouseState& m = m_state.m_mouseState;
    m.m_pixelY += dy;
    m.m_unclampedY += dy;
    m.m_pixelY = std::clamp(m.m_pixelY, 0.0f, static_cast<float>(m_displayHeight));
    m.m_relY = m_displayHeight ? m.m_pixelY / static_cast<float>(m_displayHeight) : 0.0f;
}

void DirectInputInterface::emitButton(uint32_t button, bool down) {
    MouseState& m = m_state.m_mouseState;
    const OstrelMouseButton id = static_cast<OstrelMouseButton>(button);
    if (down)
        m.sigButtonDown.emit(m, id);
    else
        m.sigButtonUp.emit(m, id);
}

// Runs exactly one of the three readers, chosen by the parameters. Each reader leaves the total
// movement of the poll in the m_accDelta fields, which are then recorded here.
void DirectInputInterface::pollMouse() {
    const uint32_t now = crt::getTickCount();
    if (now - m_lastMousePoll < m_state.m_mousePollInterval)
        return;
    m_lastMousePoll = now;
    if (m_params->m_mouseFromWindowMessages)
        pollMouseMessages();
    else if (m_params->m_bufferedMouse)
        pollMouseBuffered();
    else
        pollMouseImmediate();

    MouseState& m = m_state.m_mouseState;
    // One entry is added per poll, even without movement. With a span of 100 and the tick at 1000,
    // an entry from 899 is dropped and one from 900 stays; the new entry has age 0 and so remains.
    m.m_history.push_back({now, m.m_accDeltaX, m.m_accDeltaY, m.m_accDeltaZ});
    while (!m.m_history.empty() && now - m.m_history.front().tick > m.m_historySpan)
        m.m_history.pop_front();
}

// Replays the queued messages in order and derives movement from absolute positions. Neither
// sensitivity nor button swapping is applied here. The m_delta fields describe only the latest
// event, while the m_accDelta fields add up the whole poll.
void DirectInputInterface::pollMouseMessages() {
    MouseState& m = m_state.m_mouseState;
    m.m_deltaX = m.m_deltaY = m.m_deltaZ = 0;
    m.m_accDeltaX = m.m_accDeltaY = m.m_accDeltaZ = 0;
    m.m_raw.lX = m.m_raw.lY = m.m_raw.lZ = 0;
    // A slot may pump messages; those wait for the next poll.
    std::deque<QueuedMessage> queue;
    queue.swap(m_mouseMessages);
    for (const QueuedMessage& q : queue) {
        switch (q.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: {
            const int b = mouseButtonOf(q.message);
            const OstrelMouseButton id = static_cast<OstrelMouseButton>(b);
            // A button event carries no movement, so its slots must not see the deltas of an
            // earlier message.
            m.m_deltaX = m.m_deltaY = m.m_deltaZ = 0;
            m.m_raw.lX = m.m_raw.lY = m.m_raw.lZ = 0;
            if (q.message == WM_LBUTTONUP || q.message == WM_RBUTTONUP || q.message == WM_MBUTTONUP) {
                m.m_raw.rgbButtons[b] = 0;
                m.sigButtonUp.emit(m, id);
            } else if (q.message == WM_LBUTTONDBLCLK || q.message == WM_RBUTTONDBLCLK ||
                       q.message == WM_MBUTTONDBLCLK) {
                // 0x80 is the bit DirectInput uses for a pressed button, so the table reads the
                // same in every mouse mode.
                m.m_raw.rgbButtons[b] = 0x80;
                m.sigDoubleClick.emit(m, id);
            } else {
                m.m_raw.rgbButtons[b] = 0x80;
                m.sigButtonDown.emit(m, id);
            }
            break;
        }
        case WM_MOUSEWHEEL: {
            // The wheel amount is the signed upper half of wParam: 0xFF88 has to become -120, not
            // 65416.
            const int d = static_cast<int16_t>(HIWORD(q.wParam));
            if (d == 0)
                break;
            m.m_raw.lZ = d;
            m.m_raw.lX = m.m_raw.lY = 0;
            m.m_deltaZ = static_cast<float>(d);
            m.m_deltaX = m.m_deltaY = 0;
            m.m_accDeltaZ += m.m_deltaZ;
            emitAxis(m, ACHSE_WHEEL_NEG, m.m_deltaZ);
            break;
        }
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: {
            POINT p{GET_X_LPARAM(q.lParam), GET_Y_LPARAM(q.lParam)};
            // Moves over the frame come in screen coordinates.
            if (q.message == WM_NCMOUSEMOVE)
                ScreenToClient(q.window, &p);
            const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
            // The two axes are reported one after the other, each with the other deltas at 0.
            // Going from (100, 50) to (104, 53) emits X with 4, then Y with 3; afterwards m_deltaX
            // is 0, and only m_accDeltaX still holds the 4.
            const bool xDiffers = x != m.m_pixelX, yDiffers = y != m.m_pixelY;
            if (xDiffers) {
                const float dx = x - m.m_pixelX;
                m.m_raw.lX = static_cast<LONG>(dx);
                m.m_raw.lY = m.m_raw.lZ = 0;
                m.m_deltaX = dx;
                m.m_deltaY = m.m_deltaZ = 0;
                m.m_accDeltaX += dx;
                moveX(dx);
                emitAxis(m, ACHSE_X_NEG, dx);
            }
            if (yDiffers) {
                const float dy = y - m.m_pixelY;
                m.m_raw.lY = static_cast<LONG>(dy);
                m.m_raw.lX = m.m_raw.lZ = 0;
                m.m_deltaY = dy;
                m.m_deltaX = m.m_deltaZ = 0;
                m.m_accDeltaY += dy;
                moveY(dy);
                emitAxis(m, ACHSE_Y_NEG, dy);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Takes one snapshot per poll: movement since the last read, and the buttons as they stand.
// Movement is applied and reported before the buttons, so button slots see the new pointer
// position. A button pressed and released between two polls goes unnoticed.
void DirectInputInterface::pollMouseImmediate() {
    MouseState& m = m_state.m_mouseState;
    // Copied before m_raw is overwritten; the button changes at the end are found against it.
    const DIMOUSESTATE2 previous = m.m_raw;
    DIMOUSESTATE2 s;
    const HRESULT hr = readReacquiring(m_mouse, [&] { return m_mouse->GetDeviceState(sizeof(s), &s); });
    if (SUCCEEDED(hr)) {
        m.m_raw = s;
    } else {
        // Nothing was read: no movement (the last one must not repeat), buttons as they stand.
        m.m_raw.lX = m.m_raw.lY = m.m_raw.lZ = 0;
    }
    const float sensitivity = m_state.m_effectiveSensitivity;
    m.m_deltaX = static_cast<float>(m.m_raw.lX) * sensitivity;
    m.m_deltaY = static_cast<float>(m.m_raw.lY) * sensitivity;
    m.m_deltaZ = static_cast<float>(m.m_raw.lZ);
    m.m_accDeltaX = m.m_deltaX;
    m.m_accDeltaY = m.m_deltaY;
    m.m_accDeltaZ = m.m_deltaZ;
    moveX(m.m_deltaX);
    moveY(m.m_deltaY);
    // The raw count decides here because only its sign matters to emitAxis(); the scaled amount is
    // already in the mouse state.
    if (m.m_raw.lX != 0)
        emitAxis(m, ACHSE_X_NEG, static_cast<float>(m.m_raw.lX));
    if (m.m_raw.lY != 0)
        emitAxis(m, ACHSE_Y_NEG, static_cast<float>(m.m_raw.lY));
    if (m.m_raw.lZ != 0)
        emitAxis(m, ACHSE_WHEEL_NEG, static_cast<float>(m.m_raw.lZ));
    const bool swapped = m_state.isMouseSwapped();
    for (uint32_t b = 0; b < 8; ++b) {
        // b ^ 1 exchanges 0 and 1, the left and right buttons; higher buttons keep their number.
        // Only the reported identifier is swapped, m_raw keeps the physical order.
        const uint32_t id = swapped && b <= 1 ? b ^ 1 : b;
        const bool down = (m.m_raw.rgbButtons[b] & 0x80) != 0;
        const bool was = (previous.rgbButtons[b] & 0x80) != 0;
        if (down != was)
            emitButton(id, down);
    }
}

// Replays the device's events in order, so a click between two movements is reported at the
// position the pointer had at that moment. Short clicks between polls are kept as well. If the
// read fails, the deltas stay 0 and the buttons as they were.
void DirectInputInterface::pollMouseBuffered() {
    MouseState& m = m_state.m_mouseState;
    m.m_deltaX = m.m_deltaY = m.m_deltaZ = 0;
    m.m_accDeltaX = m.m_accDeltaY = m.m_accDeltaZ = 0;
    m.m_raw.lX = m.m_raw.lY = m.m_raw.lZ = 0;
    std::vector<DIDEVICEOBJECTDATA> data(256);
    DWORD count = 0;
    HRESULT hr = readReacquiring(m_mouse, [&] {
        count = 256;
        return m_mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data.data(), &count, 0);
    });
    if (FAILED(hr))
        return;
    const float sensitivity = m_state.m_effectiveSensitivity;
    const bool swapped = m_state.isMouseSwapped();
    for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& d = data[i];
        const LONG value = static_cast<LONG>(d.dwData);
        switch (d.dwOfs) {
        case DIMOFS_X:
            m.m_raw.lX = value;
            m.m_raw.lY = m.m_raw.lZ = 0;
            m.m_deltaX = static_cast<float>(value) * sensitivity;
            m.m_accDeltaX += m.m_deltaX;
            moveX(m.m_deltaX);
            emitAxis(m, ACHSE_X_NEG, static_cast<float>(value));
            break;
        case DIMOFS_Y:
            m.m_raw.lY = value;
            m.m_raw.lX = m.m_raw.lZ = 0;
            m.m_deltaY = static_cast<float>(value) * sensitivity;
            m.m_accDeltaY += m.m_deltaY;
            moveY(m.m_deltaY);
            emitAxis(m, ACHSE_Y_NEG, static_cast<float>(value));
            break;
        case DIMOFS_Z:
            m.m_raw.lZ = value;
            m.m_deltaZ = static_cast<float>(value);
            m.m_accDeltaZ += m.m_deltaZ;
            emitAxis(m, ACHSE_WHEEL_NEG, static_cast<float>(value));
            break;
        default:
            // The eight button offsets follow one another, so the difference to the first is the
            // index into rgbButtons.
            if (d.dwOfs >= DIMOFS_BUTTON0 && d.dwOfs <= DIMOFS_BUTTON7) {
                const uint32_t b = d.dwOfs - DIMOFS_BUTTON0;
                m.m_raw.rgbButtons[b] = static_cast<BYTE>(d.dwData & 0xFF);
                emitButton(swapped && b <= 1 ? b ^ 1 : b, (d.dwData & 0x80) != 0);
            }
            break;
        }
    }
    // Without events the deltas are already 0 and the stored buttons still hold.
    if (count == 0)
        return;
    DIMOUSESTATE2 s;
    hr = readReacquiring(m_mouse, [&] { return m_mouse->GetDeviceState(sizeof(s), &s); });
    if (FAILED(hr))
        return;
    // Brings m_raw and the single deltas in line with the device after the batch. This moves no
    // pointer and emits no signal; the sums in m_accDelta are left alone for the history.
    m.m_raw = s;
    m.m_deltaX = static_cast<float>(s.lX) * sensitivity;
    m.m_deltaY = static_cast<float>(s.lY) * sensitivity;
    m.m_deltaZ = static_cast<float>(s.lZ);
}

// ---------------------------------------------------------------------------
// Joysticks

void DirectInputInterface::pollJoysticks() {
    for (size_t i = 0; i < m_joystickDevices.size() && i < m_state.m_joysticks.size(); ++i) {
        JoystickState& js = m_state.m_joysticks[i];
        // If the read fails, m_raw stays equal to this copy: buttons change nothing, but those
        // down are still reported as held and deflected axes as moved.
        const DIJOYSTATE2 previous = js.m_raw;
        if (IDirectInputDevice8W* device = m_joystickDevices[i].device) {
            DIJOYSTATE2 s;
            if (SUCCEEDED(readReacquiring(device, [&] { return device->GetDeviceState(sizeof(s), &s); })))
                js.m_raw = s;
        }
        // A joystick marked invalid by init() still has its raw state refreshed, but emits no
        // signals.
        if (!js.m_valid)
            continue;
        for (int b = 0; b < 128; ++b) {
            const bool was = (previous.rgbButtons[b] & 0x80) != 0;
            const bool down = (js.m_raw.rgbButtons[b] & 0x80) != 0;
            if (was && !down)
                js.sigButtonReleased.emit(js, b);
            if (!was && down)
                js.sigButtonPressed.emit(js, b);
            if (down)
                js.sigButtonHeld.emit(js, b);
        }
        const LONG axes[6] = {js.m_raw.lX,  js.m_raw.lY,  js.m_raw.lZ,
                              js.m_raw.lRx, js.m_raw.lRy, js.m_raw.lRz};
        for (int k = 0; k < 6; ++k) {
            // 0 is the centre of the range set in onJoystickObject(). A deflected axis is reported
            // on every poll, not just when it changes.
            if (axes[k] == 0)
                continue;
            // Three identifiers per axis, as for the mouse: lY is axis 1, so -400 reports 3 for
            // the negative half and then 5 for the whole axis.
            const OstrelAchse half = OstrelAchse(3 * k + (axes[k] > 0 ? 1 : 0));
            js.sigAxisMoved.emit(js, half);
            const OstrelAchse whole = OstrelAchse(3 * k + 2);
            js.sigAxisMoved.emit(js, whole);
        }
    }
}

// ---------------------------------------------------------------------------
// Window messages, console, display

void DirectInputInterface::onWindowMessage(HWND& window, UINT& message, WPARAM& wParam, LPARAM& lParam) {
    // Only message mode needs this slot. It emits no input signals itself; it adjusts the cursor
    // and queues the message for pollMouseMessages().
    if (m_params == nullptr || !m_params->m_mouseFromWindowMessages)
        return;
    // The pointer has come back from the window frame. ShowCursor() changes a counter and the
    // cursor is hidden only below 0, so it is called until that is reached. The flag limits this
    // to one run per crossing.
    if (message == WM_MOUSEMOVE && m_pointerOutside) {
        if (m_params->m_hardwareCursor)
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        else
            while (ShowCursor(FALSE) >= 0) {
            }
        m_pointerOutside = false;
    }
    // The reverse on reaching the frame: the system cursor is counted up until it shows. With a
    // hardware cursor there is nothing to do.
    if (message == WM_NCMOUSEMOVE && !m_pointerOutside) {
        if (!m_params->m_hardwareCursor)
            while (ShowCursor(TRUE) < 0) {
            }
        m_pointerOutside = true;
    }
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        m_mouseMessages.push_back({window, message, wParam, lParam});
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (m_params->m_reportDoubleClicks) {
            m_mouseMessages.push_back({window, message, wParam, lParam});
        } else {
            // As two single clicks: the button's up, then its down.
            const UINT up = message == WM_LBUTTONDBLCLK   ? WM_LBUTTONUP
                            : message == WM_RBUTTONDBLCLK ? WM_RBUTTONUP
                                                          : WM_MBUTTONUP;
            // Windows sends a double click in place of the second button-down. The down message is
            // one below the up message: WM_RBUTTONUP is 0x0205, and 0x0204 is WM_RBUTTONDOWN.
            m_mouseMessages.push_back({window, up, wParam, lParam});
            m_mouseMessages.push_back({window, static_cast<UINT>(up - 1), wParam, lParam});
        }
        break;
    default:
        break;
    }
}

// Follows the console: open means blocked. Only keyboard signals are held back, except
// sigKeyTypedUnblocked; mouse and joysticks go on reporting, and the key tables are still kept up
// to date.
void DirectInputInterface::setInputBlocked(const bool& open) {
    m_inputBlocked = open;
}

void DirectInputInterface::readDisplaySize() {
    D3DInterface* d3d = D3DInterface::getInstance();
    m_displayWidth = static_cast<uint32_t>(d3d->getWidth());
    m_displayHeight = static_cast<uint32_t>(d3d->getHeight());
}

// The display may have a new size after a reset. The pointer is not touched here; its position is
// clamped and its relative value recomputed at the next movement.
void DirectInputInterface::onDeviceReset() {
    readDisplaySize();
}

// Changes only the stored position; the system cursor is not moved and no signal is emitted. A
// window screen size of 1024 x 768 gives 512 and 384. In message mode the next movement is
// measured from this point.
void DirectInputInterface::centerMouse() {
    if (m_params == nullptr || m_params->m_window == nullptr)
        return;
    MouseState& m = m_state.m_mouseState;
    m.m_pixelX = m.m_unclampedX = static_cast<float>(m_params->m_window->getScreenWidth()) / 2.0f;
    m.m_pixelY = m.m_unclampedY = static_cast<float>(m_params->m_window->getScreenHeight()) / 2.0f;
    m.m_relX = m.m_relY = 0.5f;
}

} // namespace Ostrel

// ---------------------------------------------------------------------------
// "DINPUTINITPARAMS"

namespace Ostrel {

// A missing attribute leaves its field as it is, so values set beforehand serve as defaults.
bool DInputInitParams::read(XMLNode& node) {
    auto readBool = [&](const wchar_t* key, bool& field) {
        if (const XMLAttribute* a = node.findAttribute(key))
            field = a->asBool();
    };
    auto readInt = [&](const wchar_t* key, int32_t& field) {
        if (const XMLAttribute* a = node.findAttribute(key))
            field = a->asInt();
    };
    if (const XMLAttribute* a = node.findAttribute(L"MOUSE_SENSITIVITY")) {
        // Too large for a float it would move the pointer to infinity, and it
        // would be written as "inf", which reads back as 0.
        const float sensitivity = a->asFloat();
        if (std::isfinite(sensitivity))
            m_mouseSensitivity = sensitivity;
        else
            logWarning(L"MOUSE_SENSITIVITY \"" + a->getValue() + L"\" is no usable number; it is left as it was.");
    }
    readBool(L"SCAN_DBL_CLICKS", m_reportDoubleClicks);
    readBool(L"USE_WINAPI", m_mouseFromWindowMessages);
    readBool(L"USE_HW_CURSOR", m_hardwareCursor);
    readBool(L"BUFFERED_KEYBOARD", m_bufferedKeyboard);
    readBool(L"BUFFERED_MOUSE", m_bufferedMouse);
    readInt(L"SWAP_MOUSE", m_swapMouse);
    readInt(L"MAX_POLL_RATE_KEYBOARD", m_keyboardPollInterval);
    readInt(L"MAX_POLL_RATE_MOUSE", m_mousePollInterval);
    if (XMLAttribute* a = node.findAttribute(L"KEY_REPEAT_RATE")) {
        // "500 50" gives a delay of 500 and an interval of 50. A single "300" sets both to 300,
        // since the first number goes to both fields and a second one then replaces the interval.
        XMLSplitList values = a->split(L" ");
        if (const XMLProperty* first = values.get(0))
            m_keyRepeatDelay = m_keyRepeatInterval = first->asInt();
        if (const XMLProperty* second = values.get(1))
            m_keyRepeatInterval = second->asInt();
    }
    return true;
}

bool DInputInitParams::write(XMLNode& node) {
    // The live settings go back into the parameters first; before the input
    // layer started with these parameters there are none, and the read values stay.
    DirectInputInterface* input = DirectInputInterface::existingInstance();
    // Only the block the input layer is running with takes the live values; any other block writes
    // its own.
    if (input != nullptr && input->getParams() == this) {
        const InputState& live = *input->getInputState();
        m_mouseSensitivity = live.m_sensitivity;
        m_swapMouse = live.m_swapMouse;
        m_keyboardPollInterval = static_cast<int32_t>(live.m_keyboardPollInterval);
        m_mousePollInterval = static_cast<int32_t>(live.m_mousePollInterval);
        m_keyRepeatDelay = static_cast<int32_t>(live.m_keyRepeatDelay);
        m_keyRepeatInterval = static_cast<int32_t>(live.m_keyRepeatInterval);
    }

    node.addAttribute(new XMLAttribute(L"MOUSE_SENSITIVITY", m_mouseSensitivity));
    node.addAttribute(new XMLAttribute(L"SWAP_MOUSE", m_swapMouse));
    node.addAttribute(new XMLAttribute(L"USE_WINAPI", m_mouseFromWindowMessages));
    node.addAttribute(new XMLAttribute(L"USE_HW_CURSOR", m_hardwareCursor));
    node.addAttribute(new XMLAttribute(L"SCAN_DBL_CLICKS", m_reportDoubleClicks));
    node.addAttribute(new XMLAttribute(L"BUFFERED_KEYBOARD", m_bufferedKeyboard));
    node.addAttribute(new XMLAttribute(L"BUFFERED_MOUSE", m_bufferedMouse));
    node.addAttribute(new XMLAttribute(L"MAX_POLL_RATE_KEYBOARD", m_keyboardPollInterval));
    node.addAttribute(new XMLAttribute(L"MAX_POLL_RATE_MOUSE", m_mousePollInterval));
    // Both numbers go into one attribute with a space between them, the form read() splits: 500
    // and 50 become "500 50".
    node.addAttribute(new XMLAttribute(L"KEY_REPEAT_RATE", std::to_wstring(m_keyRepeatDelay) + L" " +
                                                               std::to_wstring(m_keyRepeatInterval)));
    return true;
}

} // namespace Ostrel
