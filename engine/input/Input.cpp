/*
 * Turns the current state of keys, mouse and joysticks into activations of bindings. On the
 * engine's update phase the manager evaluates its list of bindings. Each binding gathers its
 * active sources into a kind mask and a value range, then compares them with the newest history
 * record to open, extend or close an activation and emit the matching signal. The device state is
 * only read here, as the last poll left it.
 */
#include "engine/input/Input.h"

#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

Input::Input(const std::wstring& name, InputState* state, PerfTimer* timer)
    : NamedObject(name), m_state(state), m_timer(timer) {}

Input::~Input() = default;

void Input::update(const unsigned int& mask) {
    const uint32_t now = crt::getTickCount();
    InputRecord* current = m_history.empty() ? nullptr : &m_history.back();
    // A partial mask starts from the kinds already active, so sources outside it count as still
    // held. With keys open (1) and a mask of 2, bit 1 stays set and the record cannot close. A
    // full mask starts from 0 and finds everything anew.
    uint32_t kinds = (mask == INPUT_ALL || current == nullptr) ? 0 : current->activeKinds;
    double lowest = 1.0, highest = 0.0, last = 0.0;
    uint32_t activation = now;
    bool any = false, analog = false;

    auto digital = [&](uint32_t kind) {
        kinds |= kind;
        lowest = std::min(lowest, 1.0);
        highest = 1.0;
        last = 1.0;
        activation = now;
        any = true;
    };
    auto axis = [&](uint32_t kind, double v) {
        kinds |= kind;
        // The range starts at lowest 1.0 and highest 0.0, so a lone joystick value of -0.5 gives
        // lowest -0.5 but leaves highest at 0.0.
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
        last = v;
        activation = now;
        analog = true;
        any = true;
    };

    if (m_state != nullptr) {
        const std::vector<JoystickState>& joysticks = m_state->m_joysticks;
        const auto joystickIndexValid = [&](int i) {
            return i >= 0 && static_cast<size_t>(i) < joysticks.size();
        };
        if (mask & INPUT_KEYS) {
            // Clearing the bit before the disabled test lets a held key binding end when keys are
            // disabled. An open console has the same effect, because the key query then answers
            // false.
            kinds &= ~uint32_t(INPUT_KEYS);
            if (!m_keysDisabled) {
                for (uint8_t k : m_keys) {
                    if (m_state->m_keyState.isKeyDown(k, false))
                        digital(INPUT_KEYS);
                }
            }
        }
        if (mask & INPUT_MOUSE_BUTTONS) {
            kinds &= ~uint32_t(INPUT_MOUSE_BUTTONS);
            for (OstrelMouseButton b : m_mouseButtons) {
                if (m_state->m_mouseState.isButtonDown(b))
                    digital(INPUT_MOUSE_BUTTONS);
            }
        }
        if (mask & INPUT_MOUSE_AXES) {
            kinds &= ~uint32_t(INPUT_MOUSE_AXES);
            for (OstrelAchse a : m_mouseAxes) {
                // The sign is dropped, so direction matters only through the bound code: a half
                // axis reads 0.0 for movement the other way.
                const double v = std::fabs(m_state->m_mouseState.getAxis(a));
                if (v > 0.0)
                    axis(INPUT_MOUSE_AXES, v);
            }
        }
        if (mask & INPUT_JOYSTICK_BUTTONS) {
            kinds &= ~uint32_t(INPUT_JOYSTICK_BUTTONS);
            for (const JoystickButton& b : m_joystickButtons) {
                if (joystickIndexValid(b.joystick) && joysticks[b.joystick].isButtonDown(b.button))
                    digital(INPUT_JOYSTICK_BUTTONS);
            }
        }
        if (mask & INPUT_JOYSTICK_AXES) {
            kinds &= ~uint32_t(INPUT_JOYSTICK_AXES);
            for (const JoystickAxis& j : m_joystickAxes) {
                if (!joystickIndexValid(j.joystick))
                    continue;
                const double a = joysticks[j.joystick].getAxis(j.axis);
                const double magnitude = std::fabs(a);
                if (magnitude > kJoystickDeadZone) {
                    // Rescaling makes the value grow from 0 at the edge of the dead zone instead
                    // of jumping to 0.25. A reading of -0.625 gives (0.625 - 0.25) / 0.75 = 0.5,
                    // passed on as -0.5.
                    const float scaled =
                        static_cast<float>((magnitude - kJoystickDeadZone) / (1.0 - kJoystickDeadZone));
                    axis(INPUT_JOYSTICK_AXES, a < 0 ? -scaled : scaled);
                }
            }
        }
    }

    if (current != nullptr && current->activeKinds != 0) {
        if (kinds != 0) {
            // Time is added only by evaluations that find the record already open and still
            // active, so the opening and the closing one add nothing. Without a timer it stays 0.
            current->heldTime += m_timer ? m_timer->getRealDelta() : 0.0;
            current->lowest = std::min(current->lowest, lowest);
            current->highest = std::max(current->highest, highest);
            if (any)
                current->last = last;
            current->analog = analog;
            sigInputContinued.emit(*this);
        } else {
            current->activeKinds = 0;
            current->stampTick = now;
            current->last = 0.0;
            current->analog = analog;
            sigInputEnded.emit(*this);
        }
    } else if (kinds != 0) {
        InputRecord r;
        r.activeKinds = r.firstKinds = kinds;
        r.lowest = lowest;
        r.highest = highest;
        r.last = last;
        r.activationTick = activation;
        r.stampTick = now;
        r.heldTime = 0.0;
        r.analog = analog;
        r.owner = this;
        m_history.push_back(r);
        sigInputStarted.emit(*this);
    }
    // Trimming from the front keeps the current record, which is at the back. It runs after the
    // signals, so a started slot can see one record more than the limit.
    while (m_history.size() > kHistoryLimit)
        m_history.pop_front();
}

Inputmanager* Inputmanager::getInstance() {
    // The engine first: its constructor takes this service, which must not
    // happen while this service's own construction is under way.
    OstrelEngine::getInstance();
    // The static initialiser runs once, so the update slot is connected a single time however
    // often the instance is requested.
    static Inputmanager* const instance = [] {
        static Inputmanager manager;
        OstrelEngine::getInstance()->sigUpdatePhase.connect(&manager, &Inputmanager::onUpdate);
        return &manager;
    }();
    return instance;
}

Inputmanager::Inputmanager() = default;

Inputmanager::~Inputmanager() {
    for (Input* i : m_inputs)
        i->release();
    m_inputs.clear();
}

void Inputmanager::onUpdate() {
    const unsigned int all = INPUT_ALL;
    // A slot may add bindings; those wait for the next step.
    const std::vector<Input*> inputs = m_inputs;
    for (Input* i : inputs)
        i->update(all);
}

void Inputmanager::addInput(Input* input) {
    if (input == nullptr)
        return;
    // This reference is given back in the manager's destructor. Duplicates are not filtered: a
    // binding added twice is evaluated twice per step and released twice.
    input->addRef();
    m_inputs.push_back(input);
}

} // namespace Ostrel
