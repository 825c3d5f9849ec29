#pragma once
// The engine's input device layer: DirectInput for the keyboard (and the
// mouse, unless it comes from the main window's messages) and for every game
// controller. Each poll writes the live InputState and emits its signals in a
// fixed order: the mouse, then the keyboard, then each joystick.

#include "core/Sigslot.h"
#include "engine/input/InputState.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/Win32Types.h"

#include <deque>
#include <string>
#include <vector>

namespace Ostrel {

struct DInputInitParams;

// The engine's shared empty operation.
void noOp();

class DirectInputInterface : public sigslot::has_slots {
public:
    // Device acquisitions tried per read while a device answers "input lost".
    static constexpr int kMaxReacquire = 3;

    static DirectInputInterface* getInstance();
    // The instance when it exists, without creating it.
    static DirectInputInterface* existingInstance() { return s_instance; }
    ~DirectInputInterface() override;
    DirectInputInterface(const DirectInputInterface&) = delete;
    DirectInputInterface& operator=(const DirectInputInterface&) = delete;

    InputState* getInputState() { return &m_state; }
    InputState* getState() { return &m_state; }
    // The start parameters given to init (null before).
    const DInputInitParams* getParams() const { return m_params; }

    // Opens the devices; false at the first DirectInput call that fails.
    bool init(DInputInitParams* params);
    // One poll of all devices with all their signals.
    void update();
    // The DirectInput object once started (null before).
    IDirectInput8W* getDirectInputObject() const { return m_directInput; }

    // Slot of the engine's window-message signal.
    void onWindowMessage(HWND& window, UINT& message, WPARAM& wParam, LPARAM& lParam);
    // Slot of the console's toggle signal: while open, game key signals are blocked.
    void setInputBlocked(const bool& open);
    // Slot of the device's after-reset signal: the display size may have changed.
    void onDeviceReset();
    // The pointer to the middle of the window, without moving the system cursor.
    void centerMouse();
    // From a mouse move in the client area until the next one outside it.
    bool isSystemCursorHidden() const { return !m_pointerOutside; }

    // Declared for devices attached and removed while running; not emitted.
    sigslot::signal2<IDirectInputDevice8W*&, const std::wstring&> sigDeviceAdded;
    sigslot::signal2<IDirectInputDevice8W*&, const std::wstring&> sigDeviceRemoved;

private:
    struct Joystick {
        IDirectInputDevice8W* device;
        GUID instance;
    };
    struct QueuedMessage {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    DirectInputInterface();
    static DirectInputInterface* s_instance;

    static BOOL onJoystickFound(const DIDEVICEINSTANCEW* instance, void* context);
    static BOOL onJoystickObject(const DIDEVICEOBJECTINSTANCEW* object, void* context);
    void beforeReset() { noOp(); }

    void pollMouse();
    void pollMouseMessages();
    void pollMouseImmediate();
    void pollMouseBuffered();
    void pollKeyboard();
    void pollJoysticks();

    void keyWentDown(uint8_t key, uint32_t stamp);
    void repeatTest(uint8_t key, uint32_t now);
    void moveX(float dx);
    void moveY(float dy);
    void emitAxis(MouseState& mouse, OstrelAchse negative, float value);
    void emitButton(uint32_t button, bool down);
    void readDisplaySize();
    // Gives back the DirectInput object and its devices.
    void releaseDevices();

    InputState m_state;
    DInputInitParams* m_params = nullptr;
    uint32_t m_displayWidth = 0;
    uint32_t m_displayHeight = 0;
    uint32_t m_lastMousePoll;
    uint32_t m_lastKeyboardPoll;
    IDirectInput8W* m_directInput = nullptr;
    IDirectInputDevice8W* m_mouse = nullptr;
    IDirectInputDevice8W* m_keyboard = nullptr;
    std::vector<Joystick> m_joystickDevices;
    std::vector<std::wstring> m_joystickNames;
    std::deque<QueuedMessage> m_mouseMessages;
    DIDEVCAPS m_caps;
    bool m_inputBlocked = false;
    bool m_pointerOutside = true;
    size_t m_enumJoystick = 0; // the joystick whose objects are being enumerated
};

} // namespace Ostrel
