/*
 * Checks how keyboard, mouse and joystick input turns into the engine's input signals, and how the
 * input settings are read from and written to XML. A fixture test changes the shared settings
 * first, then calls start(), queues SDL events and calls poll(), which moves the test clock on,
 * drains the window's messages and runs one update of the input layer. The signals that come out
 * are logged as lines of text and compared in order. Engine, device and input layer are singletons
 * that outlive a test, so tear-down releases leftover keys and buttons and hands a later start
 * time to the next test.
 */
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/EngineParams.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

// Every input signal as one line of text, in emission order.
struct SignalLog : sigslot::has_slots {
    // Emptied by take(), so a comparison covers only what was logged since the one before.
    std::vector<std::string> lines;
    // Clock reading of each typed signal. take() leaves it alone, so it covers the whole test.
    std::vector<uint32_t> typedAt;

    void keyHeld(KeyState&, const unsigned char& k) { add("held", k); }
    void keyPressed(KeyState&, const unsigned char& k) { add("pressed", k); }
    void keyTyped(KeyState&, const unsigned char& k) {
        add("typed", k);
        typedAt.push_back(crt::getTickCount());
    }
    void keyReleased(KeyState&, const unsigned char& k) { add("released", k); }
    void keyTypedUnblocked(KeyState&, const unsigned char& k) { add("unblocked", k); }
    void buttonDown(MouseState&, const OstrelMouseButton& b) { add("down", b); }
    void buttonUp(MouseState&, const OstrelMouseButton& b) { add("up", b); }
    void doubleClick(MouseState&, const OstrelMouseButton& b) { add("double", b); }
    // As the tests below show, a movement logs two lines per axis, the direction first: 0 or 1 and
    // then 2 for X falling or rising, 3 or 4 and then 5 for Y, 18 or 19 and then 20 for the wheel.
    void axis(MouseState&, const OstrelAchse& a) { add("axis", a); }
    void joyAxis(JoystickState&, const OstrelAchse& a) { add("joyaxis", a); }
    void joyHeld(JoystickState&, const int& b) { add("joyheld", b); }
    void joyPressed(JoystickState&, const int& b) { add("joypressed", b); }
    void joyReleased(JoystickState&, const int& b) { add("joyreleased", b); }

    // Codes of every signal type pass through int, so an unsigned char key code is printed as a
    // number and not as a character: DIK_A gives "pressed 30".
    void add(const char* what, int value) {
        lines.push_back(std::string(what) + " " + std::to_string(value));
    }
    // Swapping hands the lines over and leaves the log empty in one step.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    // Joystick signals belong to the single entries of m_joysticks, so only joysticks already in
    // the list when this runs are heard.
    void connect(InputState& s) {
        KeyState& k = s.m_keyState;
        k.sigKeyHeld.connect(this, &SignalLog::keyHeld);
        k.sigKeyPressed.connect(this, &SignalLog::keyPressed);
        k.sigKeyTyped.connect(this, &SignalLog::keyTyped);
        k.sigKeyReleased.connect(this, &SignalLog::keyReleased);
        k.sigKeyTypedUnblocked.connect(this, &SignalLog::keyTypedUnblocked);
        MouseState& m = s.m_mouseState;
        m.sigButtonDown.connect(this, &SignalLog::buttonDown);
        m.sigButtonUp.connect(this, &SignalLog::buttonUp);
        m.sigDoubleClick.connect(this, &SignalLog::doubleClick);
        m.sigAxisMoved.connect(this, &SignalLog::axis);
        for (JoystickState& j : s.m_joysticks) {
            j.sigAxisMoved.connect(this, &SignalLog::joyAxis);
            j.sigButtonHeld.connect(this, &SignalLog::joyHeld);
            j.sigButtonPressed.connect(this, &SignalLog::joyPressed);
            j.sigButtonReleased.connect(this, &SignalLog::joyReleased);
        }
    }
};

using Lines = std::vector<std::string>;

// The window messages the engine's window procedure passes on.
struct MessageLog : sigslot::has_slots {
    std::vector<MSG> messages;
    // Keeps keyboard and client-area mouse messages only, so a test can compare the whole list
    // without paint, focus or other window traffic in it. WM_NCMOUSEMOVE lies outside both ranges
    // and is not logged.
    void onMessage(HWND& hwnd, UINT& message, WPARAM& wParam, LPARAM& lParam) {
        if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
            (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)) {
            // Just the four fields below are filled in; a test must not read the time or the
            // cursor point.
            MSG m;
            m.hwnd = hwnd;
            m.message = message;
            m.wParam = wParam;
            m.lParam = lParam;
            messages.push_back(m);
        }
    }
    std::vector<UINT> numbers() const {
        std::vector<UINT> out;
        for (const MSG& m : messages)
            out.push_back(m.message);
        return out;
    }
};

// The engine with its window and device on the offscreen driver, its main
// loop marked running, and the input layer started with the program's forced
// settings. Events are pushed into SDL and reach the input layer through the
// window's message queue, as in the game.
class DirectInputTest : public ::testing::Test {
protected:
    // The clock takes its start time here, before SetUp() first touches the engine.
    DirectInputTest() : clock(s_nextStartUs) {}

    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
        win32::TestDisplay display;
        display.desktop = {1920, 1080, 60, 32};
        display.workAreaWidth = 1920;
        display.workAreaHeight = 1040;
        // The list contains the 1024x768 mode at 60 that start() asks for.
        display.modes = {{800, 600, 60, 32}, {1024, 768, 60, 32}, {1920, 1080, 60, 32}};
        win32::setTestDisplay(display);
        engine = OstrelEngine::getInstance();
        // Points into the engine's own parameters, so a value that a test changes before start()
        // is the one init() gets.
        params = &engine->getParams().m_dinput;
        // What program start forces.
        params->m_bufferedKeyboard = true;
        params->m_bufferedMouse = true;
        params->m_mousePollInterval = 10;
        params->m_keyboardPollInterval = 10;
        // Both in milliseconds: a held key is typed again after 500, then every 100.
        params->m_keyRepeatDelay = 500;
        params->m_keyRepeatInterval = 100;
        params->m_mouseFromWindowMessages = true;
        params->m_reportDoubleClicks = true;
    }

    // Kept apart from SetUp() so that a test can change params or connect its own slots before
    // init() applies the settings.
    void start() {
        D3DInitParams& d3dParams = engine->getParams().m_d3d;
        // Written for every test because the parameters are shared: the display reset test leaves
        // 800x600 in them, while others count on this size, such as the one expecting 50 / 768.
        d3dParams.m_displayMode.Width = 1024;
        d3dParams.m_displayMode.Height = 768;
        d3dParams.m_displayMode.RefreshRate = 60;
        d3dParams.m_displayMode.Format = D3DFMT_X8R8G8B8;
        // The device is started once per process, with the same settings for every test.
        if (!D3DInterface::getInstance()->getDevice()) {
            ASSERT_TRUE(D3DInterface::getInstance()->init(&d3dParams));
        }
        input = DirectInputInterface::getInstance();
        ASSERT_TRUE(input->init(params));
        engine->setRunState(1);
        // Has to follow init(), since connect() walks the joystick list and finds only what is in
        // it by then.
        log.connect(*input->getInputState());
        engine->sigWindowMessage.connect(&messages, &MessageLog::onMessage);
        window = engine->getMainWindow()->getHandle();
        ASSERT_NE(window, nullptr);
        // SDL events name their window by this id; the helpers below put it into each event they
        // build.
        windowId = SDL_GetWindowID(win32::sdlWindow(window));
        // Dispatches whatever starting up has queued, so the test's own events come first in the
        // queue.
        pump();
    }

    void TearDown() override {
        // The input layer is one per process: what a test left pressed is
        // released and seen, so the next test starts with nothing held.
        if (input && window) {
            // Loops over a copy, because key() erases the code from keysDown and would invalidate
            // the iterator of a loop over the set itself. The buttons below need the same.
            for (SDL_Scancode sc : std::set<SDL_Scancode>(keysDown))
                key(sc, false);
            for (Uint8 b : std::set<Uint8>(buttonsDown))
                button(b, false, 1);
            // A step of 1000 ms is far beyond the poll intervals of 10 and 15 ms used here, so the
            // update is not skipped as too early.
            poll(1000);
            poll(1000);
        }
        // Each test's clock starts well after the last one's, as time runs on
        // for the input layer's poll and repeat times.
        s_nextStartUs = clock.micros() + 60u * 1000u * 1000u;
        if (engine)
            engine->setRunState(0);
        win32::setTestDisplay(std::nullopt);
        // Messages still queued would otherwise be dispatched by the next test's first pump().
        win32::resetMessageQueue();
    }

    // Runs the window's message queue dry, as the main loop does.
    void pump() {
        // PM_REMOVE takes each message off the queue, without which the loop would see the same
        // one forever. PeekMessageW returns zero on an empty queue instead of waiting, which ends
        // the loop.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // One turn of the main loop. The clock moves first because update() does nothing until the
    // poll interval has passed, and the messages are dispatched before update() so that the mouse
    // input they carry is reported in this same poll.
    void poll(uint32_t afterMs) {
        clock.advanceMs(afterMs);
        pump();
        input->update();
    }

    void push(SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // Only queues the event; no signal comes before the next poll(). The set records what is down
    // so that TearDown() can release it.
    void key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        if (down)
            keysDown.insert(sc);
        else
            keysDown.erase(sc);
        push(e);
    }
    // The click count is given by the caller, not worked out from times: a press with 2 reaches
    // the window as a double-click message.
    void button(Uint8 b, bool down, Uint8 clicks, int x = 10, int y = 10) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId;
        e.button.button = b;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        if (down)
            buttonsDown.insert(b);
        else
            buttonsDown.erase(b);
        push(e);
    }
    // Mouse input from window messages goes by the position x, y, input from DirectInput by the
    // relative xrel, yrel. A test fills in the pair its mode reads and may leave the other at 0.
    void motion(int x, int y, int xrel, int yrel) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = xrel;
        e.motion.yrel = yrel;
        push(e);
    }
    // Counts wheel steps, positive away from the user. One step arrives as 120 units, so wheel(1)
    // gives a Z delta of 120.
    void wheel(int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId;
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        push(e);
    }
    // Hands a message straight to the input layer, past SDL and the queue, for cases such as
    // positions outside the window. Its signals still wait for the next poll(). The handle is
    // passed through a local, so the fixture's own cannot be changed by the call.
    void message(UINT msg, WPARAM w, LPARAM l) {
        HWND h = window;
        input->onWindowMessage(h, msg, w, l);
    }
    MouseState& mouse() { return input->getInputState()->m_mouseState; }

    // Static, as it carries the time from one test to the next; the first one starts at 1 s.
    static inline uint64_t s_nextStartUs = 1000 * 1000;
    crt::TestClock clock;
    std::set<SDL_Scancode> keysDown;
    std::set<Uint8> buttonsDown;
    OstrelEngine* engine = nullptr;
    DInputInitParams* params = nullptr;
    DirectInputInterface* input = nullptr;
    HWND window = nullptr;
    Uint32 windowId = 0;
    // Lives only as long as one test, while the input state it listens to lives on; the has_slots
    // base disconnects it on destruction.
    SignalLog log;
    MessageLog messages;
};

// Within one poll a new key gives unblocked, pressed, typed and held, in that order. Later polls
// give held alone, and the pressed flag lasts for the one poll.
TEST_F(DirectInputTest, KeyEventsBecomeKeySignalsInTheirOrder) {
    start();
    key(SDL_SCANCODE_A, true);
    poll(10);
    // The window saw the key as Windows reports it, the input layer by its scan code.
    ASSERT_EQ(messages.numbers(), std::vector<UINT>{WM_KEYDOWN});
    EXPECT_EQ(messages.messages[0].wParam, WPARAM('A'));
    // Bits 16 to 23 of lParam hold the scan code in a key message, which for this key equals the
    // DIK code 30.
    EXPECT_EQ((messages.messages[0].lParam >> 16) & 0xFF, LPARAM(DIK_A));
    EXPECT_EQ(log.take(), (Lines{"unblocked 30", "pressed 30", "typed 30", "held 30"}));
    const KeyState& keys = input->getInputState()->m_keyState;
    EXPECT_TRUE(keys.isKeyDown(DIK_A));
    EXPECT_EQ(keys.m_pressed[DIK_A], 1);
    poll(10);
    EXPECT_EQ(log.take(), Lines{"held 30"});
    EXPECT_EQ(keys.m_pressed[DIK_A], 0);
    // Pressed and released within one poll: both signals, but no pressed flag.
    key(SDL_SCANCODE_A, false);
    key(SDL_SCANCODE_B, true);
    key(SDL_SCANCODE_B, false);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"released 30", "unblocked 48", "pressed 48", "typed 48", "released 48"}));
    EXPECT_EQ(keys.m_pressed[DIK_B], 0);
    EXPECT_FALSE(keys.isKeyDown(DIK_B));
}

// Menu links test key combinations from the typed signal: the key that went
// down must count as pressed there, and only that poll's keys.
TEST_F(DirectInputTest, ATypedKeyCountsAsPressedWhileItsSignalsRun) {
    start();
    struct Probe : sigslot::has_slots {
        Lines seen;
        // Notes the key, its own pressed flag and the flag of Return, as they stand while the
        // signal is being sent.
        void typed(KeyState& k, const unsigned char& key) {
            seen.push_back(std::to_string(key) + " " + std::to_string(k.m_pressed[key]) + " " +
                           std::to_string(k.m_pressed[DIK_RETURN]));
        }
    } probe;
    input->getInputState()->m_keyState.sigKeyTyped.connect(&probe, &Probe::typed);
    key(SDL_SCANCODE_RETURN, true);
    poll(10);
    key(SDL_SCANCODE_RETURN, false);
    key(SDL_SCANCODE_A, true);
    poll(10);
    // Return is 28, so both flags in the first line are its own. In the second poll A is 30 and
    // flagged, while the flag of Return from the poll before is already cleared.
    EXPECT_EQ(probe.seen, (Lines{"28 1 1", "30 1 0"}));
}

// Without buffering a key change is found by comparing this poll's key table with the last one. In
// buffered mode the quick tap of B in the first key test is reported in full; here the tap of D is
// lost.
TEST_F(DirectInputTest, ImmediateKeyboardComparesStates) {
    params->m_bufferedKeyboard = false;
    start();
    key(SDL_SCANCODE_LSHIFT, true);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"unblocked 42", "pressed 42", "typed 42", "held 42"}));
    key(SDL_SCANCODE_LSHIFT, false);
    key(SDL_SCANCODE_C, true);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"released 42", "unblocked 46", "pressed 46", "typed 46", "held 46"}));
    // Down and up between two polls: the states show nothing.
    key(SDL_SCANCODE_D, true);
    key(SDL_SCANCODE_D, false);
    poll(10);
    EXPECT_EQ(log.take(), Lines{"held 46"});
}

TEST_F(DirectInputTest, StartAppliesTheSettingsWithTheirSignals) {
    struct Settings : sigslot::has_slots {
        std::vector<std::string> lines;
        void swap(const bool& v) { lines.push_back("swap " + std::to_string(v)); }
        void repeat(const uint32_t& d, const uint32_t& i) {
            lines.push_back("repeat " + std::to_string(d) + " " + std::to_string(i));
        }
        void keyboard(const uint32_t& v) { lines.push_back("keyboard " + std::to_string(v)); }
        void mouse(const uint32_t& v) { lines.push_back("mouse " + std::to_string(v)); }
        void sensitivity(const float& v) { lines.push_back("sensitivity " + std::to_string(v)); }
    } settings;
    InputState& s = *DirectInputInterface::getInstance()->getInputState();
    // Connected before start(), because init() itself sends these signals; afterwards they would
    // be missed.
    s.sigSwapChanged.connect(&settings, &Settings::swap);
    s.sigKeyRepeatChanged.connect(&settings, &Settings::repeat);
    s.sigKeyboardPollIntervalChanged.connect(&settings, &Settings::keyboard);
    s.sigMousePollIntervalChanged.connect(&settings, &Settings::mouse);
    s.sigSensitivityChanged.connect(&settings, &Settings::sensitivity);
    params->m_swapMouse = 1;
    params->m_mouseSensitivity = 0.5f;
    // Differs from the mouse's 10, so the two interval signals cannot be mistaken for each other.
    params->m_keyboardPollInterval = 15;
    start();
    // The order is checked along with the values. std::to_string prints a float with six decimals,
    // hence 0.500000.
    EXPECT_EQ(settings.lines, (std::vector<std::string>{"swap 1", "repeat 500 100", "keyboard 15", "mouse 10",
                                                        "sensitivity 0.500000"}));
    EXPECT_FLOAT_EQ(s.m_effectiveSensitivity, 0.5f);
    EXPECT_EQ(input->getParams(), params);
}

// The key is queued before the button on purpose: the order of the signals comes from the poll,
// not from the order of the events.
TEST_F(DirectInputTest, OnePollReportsTheMouseBeforeTheKeyboard) {
    start();
    key(SDL_SCANCODE_ESCAPE, true);
    button(SDL_BUTTON_MIDDLE, true, 1);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"down 2", "unblocked 1", "pressed 1", "typed 1", "held 1"}));
}

TEST_F(DirectInputTest, PollsCloserThanTheIntervalDoNothing) {
    start();
    // Sets the time of the last poll. The next one comes 5 ms later, under the interval of 10, and
    // is skipped; the one after makes exactly 10, which is enough. The key waits in the buffer
    // meanwhile and is not lost.
    poll(10);
    key(SDL_SCANCODE_SPACE, true);
    poll(5);
    EXPECT_TRUE(log.take().empty());
    poll(5);
    EXPECT_EQ(log.take(), (Lines{"unblocked 57", "pressed 57", "typed 57", "held 57"}));
}

TEST_F(DirectInputTest, HeldKeyRepeatsAfterTheDelayThenAtTheInterval) {
    start();
    // The press is seen by the first poll below, 10 ms from now. The 75th poll is then at 740 ms
    // after it, and the release is seen at 750.
    const uint32_t pressedAt = crt::getTickCount() + 10;
    key(SDL_SCANCODE_RETURN, true);
    for (int t = 0; t < 75; ++t)
        poll(10);
    key(SDL_SCANCODE_RETURN, false);
    poll(10);
    // Held for 740 ms: typed at the press and at 500, 600 and 700 ms.
    ASSERT_EQ(log.typedAt.size(), 4u);
    EXPECT_EQ(log.typedAt[0], pressedAt);
    EXPECT_EQ(log.typedAt[1] - pressedAt, 500u);
    EXPECT_EQ(log.typedAt[2] - pressedAt, 600u);
    EXPECT_EQ(log.typedAt[3] - pressedAt, 700u);
}

// While the console is open only the unblocked signal goes out; pressed, typed and held stay back.
// Once it closes, a key still down is reported as held.
TEST_F(DirectInputTest, OpenConsoleBlocksGameKeysButNotTyping) {
    start();
    engine->sigConsoleToggled.emit(true);
    key(SDL_SCANCODE_Q, true);
    poll(10);
    EXPECT_EQ(log.take(), Lines{"unblocked 16"});
    engine->sigConsoleToggled.emit(false);
    poll(10);
    EXPECT_EQ(log.take(), Lines{"held 16"}); // no late "pressed"
    // The repeat delay runs from the press, although the console was open then. The poll that saw
    // the press is at 0 ms, the one after closing at 10, and 49 more reach 500.
    for (int t = 0; t < 49; ++t)
        poll(10);
    const Lines lines = log.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[lines.size() - 3], "held 16");
    EXPECT_EQ(lines[lines.size() - 2], "unblocked 16"); // the repeat at 500 ms
    // A repeat sends typed again, but no new pressed.
    EXPECT_EQ(lines.back(), "typed 16");
}

// The second press gives "double" in place of a second "down", so a listener that counts presses
// has to handle both signals. Each release still gives its own "up".
TEST_F(DirectInputTest, DoubleClickComesInTheSystemsOrder) {
    start();
    button(SDL_BUTTON_LEFT, true, 1);
    button(SDL_BUTTON_LEFT, false, 1);
    button(SDL_BUTTON_LEFT, true, 2);
    button(SDL_BUTTON_LEFT, false, 2);
    poll(10);
    EXPECT_EQ(messages.numbers(),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_EQ(log.take(), (Lines{"down 0", "up 0", "double 0", "up 0"}));
    EXPECT_FALSE(mouse().isButtonDown(MOUSE_LEFT));
}

// The double-click message is turned into an "up" followed by a "down". With the real release
// before it, two "up" lines come in a row.
TEST_F(DirectInputTest, DoubleClicksNotReportedArriveAsTwoClicks) {
    params->m_reportDoubleClicks = false;
    start();
    button(SDL_BUTTON_RIGHT, true, 1);
    button(SDL_BUTTON_RIGHT, false, 1);
    button(SDL_BUTTON_RIGHT, true, 2);
    button(SDL_BUTTON_RIGHT, false, 2);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"down 1", "up 1", "up 1", "down 1", "up 1"}));
}

TEST_F(DirectInputTest, MovesWheelAndHistory) {
    start();
    motion(100, 50, 0, 0);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"axis 1", "axis 2", "axis 4", "axis 5"}));
    EXPECT_FLOAT_EQ(mouse().m_pixelX, 100.0f);
    // Relative positions are the pixel position divided by the display size, here 50 of 768.
    EXPECT_FLOAT_EQ(mouse().m_relY, 50.0f / 768.0f);
    EXPECT_TRUE(input->isSystemCursorHidden());

    // Captured outside the window: the delta is whole, the position clamps.
    message(WM_MOUSEMOVE, 0, MAKELPARAM(-20, 50));
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"axis 0", "axis 2"}));
    EXPECT_FLOAT_EQ(mouse().m_deltaX, -120.0f);
    EXPECT_EQ(mouse().m_raw.lX, -120);
    EXPECT_FLOAT_EQ(mouse().m_pixelX, 0.0f);
    EXPECT_FLOAT_EQ(mouse().m_relX, 0.0f);
    EXPECT_FLOAT_EQ(mouse().m_unclampedX, -20.0f);
    // Summed up over one poll only; carried on from the move to 100 it would be -20.
    EXPECT_FLOAT_EQ(mouse().m_accDeltaX, -120.0f);

    // A turn of zero steps sends no signal, though its poll still adds a history record.
    wheel(0);
    poll(10);
    EXPECT_TRUE(log.take().empty());
    wheel(1);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"axis 19", "axis 20"}));
    EXPECT_FLOAT_EQ(mouse().m_deltaZ, 120.0f);
    EXPECT_EQ(mouse().m_raw.lZ, 120);

    // One history record per poll; a record exactly 5000 ms old stays.
    const size_t before = mouse().m_history.size();
    // The two moves and the two wheel polls, 10 ms apart.
    EXPECT_EQ(before, 4u);
    const uint32_t first = mouse().m_history.front().tick;
    clock.setMs(uint64_t(first) + 5000);
    input->update();
    EXPECT_EQ(mouse().m_history.front().tick, first);
    // The first record is now 5010 ms old and dropped. The second, 10 ms younger, is at exactly
    // 5000 and stays.
    clock.advanceMs(10);
    input->update();
    EXPECT_GT(mouse().m_history.front().tick, first);
}

TEST_F(DirectInputTest, PositionsClampToTheDisplayAfterAReset) {
    start();
    motion(1000, 700, 0, 0);
    poll(10);
    EXPECT_FLOAT_EQ(mouse().m_pixelX, 1000.0f);
    D3DInitParams& d3dParams = engine->getParams().m_d3d;
    d3dParams.m_displayMode.Width = 800;
    d3dParams.m_displayMode.Height = 600;
    // The device is not really reset; the signal alone makes the input layer take over the new
    // size.
    D3DInterface::getInstance()->sigAfterReset.emit();
    message(WM_MOUSEMOVE, 0, MAKELPARAM(1010, 710));
    poll(10);
    // The upper limit is the width itself, not the last pixel 799, which lets the relative
    // position reach a full 1.0.
    EXPECT_FLOAT_EQ(mouse().m_pixelX, 800.0f);
    EXPECT_FLOAT_EQ(mouse().m_pixelY, 600.0f);
    EXPECT_FLOAT_EQ(mouse().m_relX, 1.0f);
}

TEST_F(DirectInputTest, FrameMovesShowTheCursorAgainInClientCoordinates) {
    start();
    message(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    // The cursor is hidden as soon as the message is handled, with no poll needed.
    EXPECT_TRUE(input->isSystemCursorHidden());
    // ShowCursor returns the new counter, and the cursor shows from 0 up. Hidden means -1 or less
    // before the call, so at most 0 after it.
    EXPECT_LT(ShowCursor(TRUE), 1); // hidden: the counter was below 0
    // Takes back the TRUE above, so that probing leaves the counter as it was.
    ShowCursor(FALSE);
    poll(10);
    log.take();
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // WM_NCMOUSEMOVE carries screen coordinates, hence the added origin. In client coordinates
    // this is (30, -5), just above the client area, and from 40 to -5 gives the delta of -45.
    message(WM_NCMOUSEMOVE, 0, MAKELPARAM(origin.x + 30, origin.y - 5));
    EXPECT_FALSE(input->isSystemCursorHidden());
    poll(10);
    // Only the vertical position changed: the frame move is taken in client coordinates.
    EXPECT_EQ(log.take(), (Lines{"axis 3", "axis 5"}));
    EXPECT_FLOAT_EQ(mouse().m_pixelX, 30.0f);
    EXPECT_FLOAT_EQ(mouse().m_deltaY, -45.0f);
}

TEST_F(DirectInputTest, LeavingTheWindowShowsTheSystemCursorAgain) {
    start();
    motion(30, 40, 0, 0);
    poll(10);
    EXPECT_TRUE(input->isSystemCursorHidden());
    // SDL reports leaving as a window event, not a mouse event, so none of the helpers above can
    // build it.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.windowID = windowId;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    push(leave);
    poll(10);
    EXPECT_FALSE(input->isSystemCursorHidden());
    // Coming back hides it again.
    motion(31, 40, 1, 0);
    poll(10);
    EXPECT_TRUE(input->isSystemCursorHidden());
}

TEST_F(DirectInputTest, CenterMousePutsThePointerInTheMiddleOfTheWindow) {
    start();
    // Sets the position at once, without a poll, and sends no axis signals.
    input->centerMouse();
    EXPECT_FLOAT_EQ(mouse().m_pixelX, engine->getMainWindow()->getScreenWidth() / 2.0f);
    EXPECT_FLOAT_EQ(mouse().m_unclampedY, engine->getMainWindow()->getScreenHeight() / 2.0f);
    EXPECT_FLOAT_EQ(mouse().m_relX, 0.5f);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(DirectInputTest, DirectInputMouseScalesBySensitivityAndSwapsButtons) {
    params->m_mouseFromWindowMessages = false;
    params->m_bufferedMouse = false;
    params->m_mouseSensitivity = 2.0f;
    params->m_swapMouse = 1;
    start();
    poll(10); // the first poll acquires the mouse
    // Relative motion times the sensitivity of 2 gives 10 and -6, while the raw state keeps the
    // unscaled 5.
    motion(0, 0, 5, -3);
    button(SDL_BUTTON_LEFT, true, 1);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"axis 1", "axis 2", "axis 3", "axis 5", "down 1"}));
    EXPECT_FLOAT_EQ(mouse().m_deltaX, 10.0f);
    EXPECT_FLOAT_EQ(mouse().m_deltaY, -6.0f);
    EXPECT_EQ(mouse().m_raw.lX, 5);
    EXPECT_TRUE(mouse().isButtonDown(MOUSE_RIGHT)); // left button, swapped
    // Relative input falls back to zero when nothing moves, and a mouse button that stays down
    // sends nothing more, unlike a key, which sends held in each poll.
    poll(10);
    EXPECT_TRUE(log.take().empty());
}

// Every buffered event signals by itself: +4 logs axis 1 and 2, then -2 and 6 log 0, 2, 4 and 5,
// the wheel 18 and 20, the button last. Comparing states would show only the sum.
TEST_F(DirectInputTest, BufferedDirectInputMouseReportsEachEvent) {
    params->m_mouseFromWindowMessages = false;
    params->m_mouseSensitivity = 0.5f;
    start();
    poll(10); // the first poll acquires the mouse
    motion(0, 0, 4, 0);
    motion(0, 0, -2, 6);
    wheel(-1);
    button(SDL_BUTTON_MIDDLE, true, 1);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"axis 1", "axis 2", "axis 0", "axis 2", "axis 4", "axis 5", "axis 18",
                                 "axis 20", "down 2"}));
    EXPECT_FLOAT_EQ(mouse().m_accDeltaX, 1.0f); // (4 - 2) x 0.5
    EXPECT_FLOAT_EQ(mouse().m_accDeltaY, 3.0f);
    // The wheel is not scaled by the sensitivity; with 0.5 it would be -60.
    EXPECT_FLOAT_EQ(mouse().m_accDeltaZ, -120.0f);
    EXPECT_FLOAT_EQ(mouse().m_deltaX, 1.0f); // from the state read after the events
}

TEST_F(DirectInputTest, LostKeyboardIsAcquiredAgainAFewTimesOnly) {
    start();
    key(SDL_SCANCODE_A, true);
    poll(10);
    log.take();
    // Far more losses than the input layer retries, so each new acquire fails too and only the
    // retry limit ends the loop.
    dinput::simulateInputLost(GUID_SysKeyboard, 1000000);
    // The count runs on from earlier acquires, so only the difference is compared.
    const int before = dinput::acquireCount(GUID_SysKeyboard);
    poll(10);
    EXPECT_EQ(dinput::acquireCount(GUID_SysKeyboard) - before, DirectInputInterface::kMaxReacquire);
    // The tables stay as they stood: the key is still held.
    EXPECT_EQ(log.take(), Lines{"held 30"});
    // With a single loss the first retry succeeds, and the release is still read in the same poll.
    dinput::simulateInputLost(GUID_SysKeyboard, 1);
    key(SDL_SCANCODE_A, false);
    poll(10);
    EXPECT_EQ(log.take(), Lines{"released 30"});
}

// A controller is optional: start() requires init() to succeed even when the joystick list stays
// empty.
TEST_F(DirectInputTest, NoGameControllerStillStarts) {
    start();
    EXPECT_TRUE(input->getInputState()->m_joysticks.empty());
}

TEST_F(DirectInputTest, JoystickAxesAndButtonsSignalEveryPoll) {
    // The offscreen window never has the focus, and SDL drops joystick input then.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // A virtual device with 6 axes, 4 buttons and no hats. It must be attached before start(),
    // because init() fills the joystick list.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 4, 0);
    ASSERT_GE(index, 0);
    SDL_Joystick* virt = SDL_JoystickOpen(index);
    start();
    InputState& state = *input->getInputState();
    ASSERT_EQ(state.m_joysticks.size(), 1u);
    EXPECT_EQ(state.m_joysticks[0].m_valid, 1);
    EXPECT_FALSE(state.m_joysticks[0].m_name.empty());

    SDL_JoystickSetVirtualAxis(virt, 0, -13107); // -400 in -1000..1000
    poll(10);
    // A joystick axis signals in every poll while it is off centre, even if it does not move,
    // whereas a mouse axis signals only movement. Back at 0 it falls silent.
    EXPECT_EQ(log.take(), (Lines{"joyaxis 0", "joyaxis 2"}));
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"joyaxis 0", "joyaxis 2"}));
    // The range of -1000 to 1000 is scaled to -1 to 1, so -400 reads as -0.4.
    EXPECT_DOUBLE_EQ(state.m_joysticks[0].getAxis(ACHSE_X_NEG), -0.4);

    SDL_JoystickSetVirtualAxis(virt, 0, 0);
    SDL_JoystickSetVirtualButton(virt, 2, SDL_PRESSED);
    poll(10);
    EXPECT_EQ(log.take(), (Lines{"joypressed 2", "joyheld 2"}));
    SDL_JoystickSetVirtualButton(virt, 2, SDL_RELEASED);
    poll(10);
    EXPECT_EQ(log.take(), Lines{"joyreleased 2"});
    SDL_JoystickClose(virt);
}

// Attributes that are missing leave their fields alone, so a partial node changes only what it
// names.
TEST(DInputInitParamsFile, ReadsWhatIsThereAndWritesInOrder) {
    DInputInitParams p(nullptr);
    XMLNode partial(L"DINPUTINITPARAMS");
    partial.addAttribute(new XMLAttribute(L"KEY_REPEAT_RATE", L"300"));
    partial.addAttribute(new XMLAttribute(L"SWAP_MOUSE", L"1"));
    ASSERT_TRUE(p.read(partial));
    EXPECT_EQ(p.m_keyRepeatDelay, 300);
    EXPECT_EQ(p.m_keyRepeatInterval, 300); // one number sets both
    EXPECT_EQ(p.m_swapMouse, 1);
    EXPECT_EQ(p.m_mousePollInterval, 20); // untouched
    EXPECT_FLOAT_EQ(p.m_mouseSensitivity, 1.0f);

    XMLNode full(L"DINPUTINITPARAMS");
    // Only the first entry names std::pair; the braces after it take their type from it, so
    // whichever entry stands first must spell it out.
    for (auto [k, v] : {std::pair{L"MOUSE_SENSITIVITY", L"1.5"},
                        {L"SWAP_MOUSE", L"0"},
                        {L"USE_WINAPI", L"1"},
                        {L"USE_HW_CURSOR", L"1"},
                        {L"SCAN_DBL_CLICKS", L"0"},
                        {L"BUFFERED_KEYBOARD", L"1"},
                        {L"BUFFERED_MOUSE", L"1"},
                        {L"MAX_POLL_RATE_KEYBOARD", L"15"},
                        {L"MAX_POLL_RATE_MOUSE", L"25"},
                        {L"KEY_REPEAT_RATE", L"400  80"}})
        full.addAttribute(new XMLAttribute(k, v));
    ASSERT_TRUE(p.read(full));
    XMLNode out(L"DINPUTINITPARAMS");
    ASSERT_TRUE(p.write(out)); // no input layer started: the read values are written
    std::vector<std::wstring> keys, values;
    // Collected in the order written, as the comparison below covers the order of the attributes
    // as well as their content.
    for (const XMLAttribute* a : out.getAttributes()) {
        keys.push_back(a->getName());
        values.push_back(a->getValue());
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"MOUSE_SENSITIVITY", L"SWAP_MOUSE", L"USE_WINAPI",
                                               L"USE_HW_CURSOR", L"SCAN_DBL_CLICKS", L"BUFFERED_KEYBOARD",
                                               L"BUFFERED_MOUSE", L"MAX_POLL_RATE_KEYBOARD",
                                               L"MAX_POLL_RATE_MOUSE", L"KEY_REPEAT_RATE"}));
    // Values are written in a plain form: 1.5 without trailing zeros, and the two spaces read in
    // "400  80" come back as one.
    EXPECT_EQ(values, (std::vector<std::wstring>{L"1.5", L"0", L"1", L"1", L"0", L"1", L"1", L"15", L"25",
                                                 L"400 80"}));
}

// Once the input layer runs, write() takes the values from its state, not from the parameters it
// was started with. The delay of 250 is set in the state alone, while params still holds 500; the
// interval of 100 was not changed.
TEST_F(DirectInputTest, ConfigurationWritesTheLiveSettings) {
    params->m_mouseSensitivity = 1.25f;
    start();
    input->getInputState()->setSwapMouse(1);
    input->getInputState()->m_keyRepeatDelay = 250;
    XMLNode out(L"DINPUTINITPARAMS");
    ASSERT_TRUE(params->write(out));
    EXPECT_EQ(out.findAttribute(L"SWAP_MOUSE")->getValue(), L"1");
    EXPECT_EQ(out.findAttribute(L"MOUSE_SENSITIVITY")->getValue(), L"1.25");
    EXPECT_EQ(out.findAttribute(L"KEY_REPEAT_RATE")->getValue(), L"250 100");
    EXPECT_EQ(out.findAttribute(L"MAX_POLL_RATE_MOUSE")->getValue(), L"10");
}

} // namespace
