/*
 * Feeds key, mouse and joystick states written by hand into input bindings and checks the signals
 * and history records that result. A test clock supplies the time: each step advances it, updates
 * the timer and then evaluates the binding, so held times and ticks come out exact. A record opens
 * when a source becomes active, continues while one stays active and closes with the ended signal.
 * Apart from the console flag on the engine singleton, the state belongs to the fixture and starts
 * fresh for each test.
 */
#include "core/time/PerfTimer.h"
#include "engine/input/Input.h"
#include "engine/input/InputState.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrel;

namespace {

// Collects the signals as words in one list. Several bindings may be attached to the same
// recorder, and their events then share that list.
struct BindingRecorder : sigslot::has_slots {
    std::vector<std::string> events;
    void started(Input&) { events.push_back("started"); }
    void continued(Input&) { events.push_back("continued"); }
    void ended(Input&) { events.push_back("ended"); }
    void attach(Input& i) {
        i.sigInputStarted.connect(this, &BindingRecorder::started);
        i.sigInputContinued.connect(this, &BindingRecorder::continued);
        i.sigInputEnded.connect(this, &BindingRecorder::ended);
    }
};

class BindingTest : public ::testing::Test {
protected:
    // The clock counts in microseconds and so starts at 1000 ms; a first step of 10 ms lands on
    // tick 1010.
    BindingTest() : clock(1000 * 1000) {}
    // The binding points to the fixture's state and timer and starts with one reference, which the
    // caller gives back with release().
    Input* make() {
        Input* i = new Input(L"binding", &state, &timer);
        recorder.attach(*i);
        return i;
    }
    // The order matters: the timer must see the new time before the binding is evaluated, or the
    // held time would lag one step behind.
    void step(uint32_t ms, Input& input, unsigned mask = INPUT_ALL) {
        clock.advanceMs(ms);
        timer.update();
        input.update(mask);
    }

    // Declared before the timer, so the test clock is already in place when the timer is
    // constructed and is destroyed after it.
    crt::TestClock clock;
    InputState state;
    PerfTimer timer;
    BindingRecorder recorder;
};

TEST_F(BindingTest, KeyHeldThreeUpdatesThenReleased) {
    Input* input = make();
    input->addKey(DIK_SPACE);
    // Gives the timer its starting point before the first measured step.
    timer.update();
    state.m_keyState.m_keys[DIK_SPACE] = 0x80;
    step(10, *input);
    const uint32_t opened = crt::getTickCount();
    step(16, *input);
    step(20, *input);
    state.m_keyState.m_keys[DIK_SPACE] = 0;
    step(30, *input);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "continued", "continued", "ended"}));
    ASSERT_EQ(input->getHistory().size(), 1u);
    const InputRecord& r = input->getHistory().back();
    EXPECT_EQ(r.activeKinds, 0u);
    EXPECT_EQ(r.firstKinds, uint32_t(INPUT_KEYS));
    EXPECT_DOUBLE_EQ(r.last, 0.0);
    EXPECT_DOUBLE_EQ(r.highest, 1.0);
    // 16 ms and 20 ms make 0.036 s. The 10 ms before the opening and the 30 ms up to the release
    // are not counted.
    EXPECT_NEAR(r.heldTime, 0.036, 1e-9); // the two continued updates
    EXPECT_EQ(r.activationTick, opened);
    EXPECT_EQ(r.stampTick, crt::getTickCount()); // the release time
    EXPECT_EQ(r.owner, input);
    input->release();
}

// Raw values up to 250 either way count as rest, and the remainder is stretched to the full range:
// 625 gives (625 - 250) / 750 = 0.5, and 400 gives 150 / 750 = 0.2.
TEST_F(BindingTest, JoystickAxesHaveADeadZone) {
    state.m_joysticks.resize(1);
    state.m_joysticks[0].m_valid = 1;
    struct Case {
        LONG raw;
        bool active;
        double value;
    };
    for (const Case& c : {Case{250, false, 0}, Case{-250, false, 0}, Case{-1000, true, -1.0},
                          Case{625, true, 0.5}, Case{1000, true, 1.0}, Case{400, true, 0.2}}) {
        // A new binding for each case, so an empty history shows that this very value did not
        // activate it.
        Input* input = make();
        input->addJoystickAxis(0, ACHSE_X);
        state.m_joysticks[0].m_raw.lX = c.raw;
        step(10, *input);
        ASSERT_EQ(input->getHistory().empty(), !c.active) << c.raw;
        if (c.active) {
            EXPECT_NEAR(input->getHistory().back().last, c.value, 1e-6) << c.raw;
            EXPECT_EQ(input->getHistory().back().analog, 1);
        }
        input->release();
    }
}

TEST_F(BindingTest, HistoryKeepsTheLastTenActivations) {
    Input* input = make();
    input->addMouseButton(MOUSE_LEFT);
    // Each round takes 20 ms, so the eleven activations open at 1010, 1030 and so on up to 1210.
    for (int i = 0; i < 11; ++i) {
        state.m_mouseState.m_raw.rgbButtons[0] = 0x80;
        step(10, *input);
        state.m_mouseState.m_raw.rgbButtons[0] = 0;
        step(10, *input);
    }
    ASSERT_EQ(input->getHistory().size(), 10u);
    // The first record (opened at 1010 ms) is gone; the oldest left opened 20 ms later.
    EXPECT_EQ(input->getHistory().front().activationTick, 1030u);
    input->release();
}

TEST_F(BindingTest, JoystickSourcesOutsideTheListAndDisabledKeysNeverActivate) {
    Input* input = make();
    input->addJoystickButton(3, 0);
    input->addJoystickAxis(-1, ACHSE_X);
    input->addKey(DIK_A);
    input->setKeysDisabled(true);
    state.m_keyState.m_keys[DIK_A] = 0x80;
    state.m_joysticks.resize(1);
    state.m_joysticks[0].m_valid = 1;
    // The one joystick present has its button down and its axis at full deflection. A wrong index
    // that was mapped to joystick 0 would therefore show up as an activation.
    state.m_joysticks[0].m_raw.rgbButtons[0] = 0x80;
    state.m_joysticks[0].m_raw.lX = 1000;
    step(10, *input);
    EXPECT_TRUE(input->getHistory().empty());
    EXPECT_TRUE(recorder.events.empty());
    input->release();
}

// Derives from the engine only to name its protected console flag as a member pointer; no object
// of this type is made. The flag is written directly, without going through the key handler.
struct ConsoleSwitch : OstrelEngine {
    static void set(bool open) { OstrelEngine::getInstance()->*(&ConsoleSwitch::m_consoleOpen) = open; }
};

TEST_F(BindingTest, KeysCountAsUpWhileTheConsoleIsOpen) {
    Input* input = make();
    input->addKey(DIK_A);
    input->addMouseButton(MOUSE_MIDDLE);
    state.m_keyState.m_keys[DIK_A] = 0x80;
    ConsoleSwitch::set(true);
    step(10, *input);
    EXPECT_TRUE(input->getHistory().empty());
    state.m_mouseState.m_raw.rgbButtons[2] = 0x80; // mouse sources are never blocked
    step(10, *input);
    ASSERT_EQ(input->getHistory().size(), 1u);
    EXPECT_EQ(input->getHistory().back().activeKinds, uint32_t(INPUT_MOUSE_BUTTONS));
    // The flag sits on the shared engine, so it is put back for the tests that follow.
    ConsoleSwitch::set(false);
    input->release();
}

TEST_F(BindingTest, MaskedEvaluationKeepsTheOtherKindsOfTheOpenRecord) {
    Input* input = make();
    input->addKey(DIK_A);
    input->addMouseAxis(ACHSE_Y);
    state.m_keyState.m_keys[DIK_A] = 0x80;
    state.m_mouseState.m_raw.lY = -300;
    step(10, *input);
    ASSERT_EQ(input->getHistory().back().activeKinds, uint32_t(INPUT_KEYS | INPUT_MOUSE_AXES));
    EXPECT_DOUBLE_EQ(input->getHistory().back().highest, 1.0);
    // The key counts as 1.0 and the axis, at -300 thousandths, as 0.3: the record's lowest value
    // is taken without the sign.
    EXPECT_DOUBLE_EQ(input->getHistory().back().lowest, 0.3);
    // Only the keys are evaluated and the key is up: the mouse axis keeps the record open.
    state.m_keyState.m_keys[DIK_A] = 0;
    step(10, *input, INPUT_KEYS);
    EXPECT_EQ(recorder.events.back(), "continued");
    // The record's kinds are those active at its opening: a masked evaluation
    // keeps the key bit although the key is up.
    state.m_mouseState.m_raw.lY = 0;
    step(10, *input, INPUT_MOUSE_AXES);
    EXPECT_EQ(recorder.events.back(), "continued");
    // With the full mask both kinds are evaluated and found inactive, and only now does the record
    // close.
    step(10, *input);
    EXPECT_EQ(recorder.events.back(), "ended");
    input->release();
}

TEST_F(BindingTest, ManagerEvaluatesEveryBindingAndHoldsAReference) {
    Inputmanager manager;
    Input* a = make();
    Input* b = make();
    a->addKey(DIK_A);
    b->addKey(DIK_B);
    manager.addInput(a);
    manager.addInput(b);
    // The test gives up its own references; the remaining count of 1 is the manager's, which keeps
    // the bindings usable below.
    a->release();
    b->release();
    EXPECT_EQ(a->getRefCount(), 1u);
    state.m_keyState.m_keys[DIK_A] = 0x80;
    state.m_keyState.m_keys[DIK_B] = 0x80;
    clock.advanceMs(10);
    // Only the clock was advanced, not the fixture's timer: the manager's update is enough to
    // evaluate both bindings.
    manager.onUpdate();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "started"}));
}

} // namespace
