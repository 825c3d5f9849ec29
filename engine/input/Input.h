#pragma once
// Input bindings: one logical control fed by keys, mouse buttons and axes and
// joystick buttons and axes, with a value, a short history of activations and
// started/continued/ended signals. The manager evaluates every binding once
// per update step.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "engine/input/InputState.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Ostrel {

class Input;
class PerfTimer;

// Source kinds, as the evaluation mask and the record's kind fields use them.
enum InputSourceKind : uint32_t {
    INPUT_KEYS = 1,
    INPUT_MOUSE_BUTTONS = 2,
    INPUT_MOUSE_AXES = 4,
    INPUT_JOYSTICK_BUTTONS = 8,
    INPUT_JOYSTICK_AXES = 16,
    INPUT_ALL = 31,
};

// One activation of a binding, open while its active kinds are not 0.
struct InputRecord {
    uint32_t activeKinds = 0;
    uint32_t firstKinds = 0;
    double lowest = 0.0;
    double highest = 0.0;
    double last = 0.0;
    uint32_t activationTick = 0; // when the binding was found active at opening
    uint32_t stampTick = 0;      // start of the opening evaluation; the release time once closed
    double heldTime = 0.0;       // seconds of real frame time while it stayed active
    uint8_t analog = 0;
    Input* owner = nullptr;
};

class Input : public NamedObject {
public:
    static constexpr double kJoystickDeadZone = 0.25;
    static constexpr size_t kHistoryLimit = 10;

    struct JoystickButton {
        int joystick;
        int button;
    };
    struct JoystickAxis {
        int joystick;
        OstrelAchse axis;
    };

    Input(const std::wstring& name, InputState* state, PerfTimer* timer);
    ~Input() override;

    // One evaluation of the kinds in mask (INPUT_ALL: all of them).
    void update(const unsigned int& mask);

    void addKey(uint8_t scanCode) { m_keys.push_back(scanCode); }
    void addMouseButton(OstrelMouseButton button) { m_mouseButtons.push_back(button); }
    void addMouseAxis(OstrelAchse axis) { m_mouseAxes.push_back(axis); }
    void addJoystickButton(int joystick, int button) { m_joystickButtons.push_back({joystick, button}); }
    void addJoystickAxis(int joystick, OstrelAchse axis) { m_joystickAxes.push_back({joystick, axis}); }
    void setKeysDisabled(bool disabled) { m_keysDisabled = disabled; }

    // Oldest first; the last record is the current one.
    const std::deque<InputRecord>& getHistory() const { return m_history; }

    sigslot::signal1<Input&> sigInputStarted;
    sigslot::signal1<Input&> sigInputContinued;
    sigslot::signal1<Input&> sigInputEnded;

private:
    InputState* m_state;
    PerfTimer* m_timer;
    std::deque<InputRecord> m_history;
    bool m_keysDisabled = false;
    std::vector<uint8_t> m_keys;
    std::vector<OstrelMouseButton> m_mouseButtons;
    std::vector<OstrelAchse> m_mouseAxes;
    std::vector<JoystickButton> m_joystickButtons;
    std::vector<JoystickAxis> m_joystickAxes;
};

class Inputmanager : public sigslot::has_slots {
public:
    static Inputmanager* getInstance();

    Inputmanager();
    ~Inputmanager() override;
    Inputmanager(const Inputmanager&) = delete;
    Inputmanager& operator=(const Inputmanager&) = delete;

    // Slot of the engine's update phase: every binding, in list order, with all kinds.
    void onUpdate();

    // Takes a reference on the binding.
    void addInput(Input* input);
    const std::vector<Input*>& getInputs() const { return m_inputs; }

    sigslot::signal1<Input&> sigInputStarted;
    sigslot::signal1<Input&> sigInputContinued;
    sigslot::signal1<Input&> sigInputEnded;

private:
    std::vector<Input*> m_inputs;
};

} // namespace Ostrel
