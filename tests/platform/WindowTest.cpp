/*
 * Feeds made-up SDL events through a Win32 layer and checks which window messages come out. A push
 * helper stamps an event with the window's SDL id and queues it, drain() runs the peek, translate
 * and dispatch loop, and CALLBACK_proc stores the messages that pass a filter in a global list,
 * which the assertions then read. The fixture creates a new window for a test and waits until it
 * is quiet, so the list is empty when the test body starts. The last two tests need no window and
 * check screen metrics and the message box log.
 */
#include "platform/win32/Window.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Display.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

// Holds no window handle, so messages of two windows cannot be told apart in the list.
struct SeenMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Global because the window procedure is a plain function without access to the fixture. It
// outlives a test, so SetUp() and settle() empty it.
std::vector<SeenMessage> g_seenMessages;
// While set, the filter lets everything through. settle() needs this to notice traffic that the
// switch leaves out, such as painting, and must clear it again or the exact message counts in the
// tests would be off.
bool g_recordAll = false;

bool interesting(UINT m) {
    if (g_recordAll) {
        return true;
    }
    // Several tests compare the exact length of the list, so adding a message here can change
    // their counts.
    switch (m) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_ACTIVATE:
    case WM_SIZE:
    case WM_CREATE:
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK_proc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (interesting(m)) {
        g_seenMessages.push_back({m, w, l});
    }
    // The message is recorded before it is handled, so the list shows WM_DESTROY as well.
    // CloseDestroysAndQuits expects the exit code 3 back from drain().
    if (m == WM_DESTROY) {
        PostQuitMessage(3);
        return 0;
    }
    // WM_CLOSE ends up here: the default handling destroys the window, which calls this procedure
    // again with WM_DESTROY.
    return DefWindowProcW(hwnd, m, w, l);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        WNDCLASSEXW wc;
        // CS_DBLCLKS lets the second press of a pair arrive as WM_LBUTTONDBLCLK;
        // DoubleClickComesInOsOrder depends on it.
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
        wc.lpfnWndProc = CALLBACK_proc;
        wc.lpszClassName = L"TESTCLASS";
        RegisterClassExW(&wc);
        // Has to come before the window is created: it drops what an earlier test left behind
        // without touching anything the new window queues.
        win32::resetMessageQueue();
        g_seenMessages.clear();
        g_recordAll = false;
        hwnd = CreateWindowExW(0, L"TESTCLASS", L"Test", 0x10CA0000, 10, 20, 326, 229, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
        windowId = SDL_GetWindowID(win32::sdlWindow(hwnd));
        settle();
    }

    // A real display announces a new window (mapping, focus, exposure) some
    // time after it is created; the tests start once it has fallen quiet.
    void settle() {
        g_recordAll = true;
        const Uint32 start = SDL_GetTicks();
        // Restarts whenever a round recorded something, while start stays fixed. With the last
        // message at 40 ms the loop ends at about 190 ms; a display that keeps sending is cut off
        // after 2000 ms.
        Uint32 quietSince = start;
        while (SDL_GetTicks() - quietSince < 150 && SDL_GetTicks() - start < 2000) {
            // Emptied in every round, so that a filled list after drain() means traffic from this
            // round.
            g_seenMessages.clear();
            drain();
            if (!g_seenMessages.empty()) {
                quietSince = SDL_GetTicks();
            }
            SDL_Delay(10);
        }
        g_recordAll = false;
        g_seenMessages.clear();
    }
    void TearDown() override {
        // A test may have destroyed the window already, as CloseDestroysAndQuits does. Destroying
        // it here makes CALLBACK_proc post a quit, and the queue reset below keeps that quit out
        // of the next test.
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        win32::resetMessageQueue();
    }

    // Pumps and dispatches until the queue is empty; answers whether WM_QUIT came.
    bool drain(int* exitCode = nullptr) {
        MSG msg;
        bool quit = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                if (exitCode) {
                    *exitCode = int(msg.wParam);
                }
                // A quit belongs to no window and is not dispatched. The loop goes on, so messages
                // that come after it are still handled.
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return quit;
    }

    // clicks is the running number of the press in a series as SDL counts it: 1 for a first press,
    // 2 for the second one of a double click.
    void pushButton(Uint32 type, Uint8 button, Uint8 clicks, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = windowId;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // A nonzero repeat marks a key-down that comes from holding the key. The helper adds no text,
    // so a test that wants a typed letter pushes it with pushText() as well.
    void pushKey(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = windowId;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    void pushText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId;
        // Text longer than the event's fixed buffer is cut off; the copy ends with a zero byte in
        // any case.
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }
    void pushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    HWND hwnd = nullptr;
    // The window that pushed events are aimed at. A test may point it at another window, as
    // DoubleClickNeedsClassStyle does.
    Uint32 windowId = 0;
};

// SetUp() asks for an outer size of 326x229. The width loses 3 on both sides, 326 - 6 = 320, and
// the height loses the frame and the caption, 229 - 6 - 23 = 200. The SDL window has to match this
// inner size, not the outer one.
TEST_F(WindowTest, CreationCentresNothingAndKeepsClientSize) {
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    RECT c;
    ASSERT_TRUE(GetClientRect(hwnd, &c));
    // Fixed frame of 3 and a caption of 23 around a 320x200 client area.
    EXPECT_EQ(c.right, 320);
    EXPECT_EQ(c.bottom, 200);
    const SIZE s = win32::sdlWindowSize(hwnd);
    EXPECT_EQ(s.cx, 320);
    EXPECT_EQ(s.cy, 200);
}

// The opposite direction, from client area to outer rectangle: the top moves by 3 + 23 to -26, the
// other sides by 3, so 1024 becomes 1027 and 768 becomes 771. With WS_BORDER alone there is no
// caption and all four sides move by 1.
TEST_F(WindowTest, AdjustWindowRectAddsFrame) {
    RECT r{0, 0, 1024, 768};
    AdjustWindowRect(&r, 0x10CA0000, FALSE);
    EXPECT_EQ(r.left, -3);
    EXPECT_EQ(r.top, -26);
    EXPECT_EQ(r.right, 1027);
    EXPECT_EQ(r.bottom, 771);
    RECT b{0, 0, 1920, 1080};
    AdjustWindowRect(&b, WS_BORDER, FALSE);
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.top, -1);
    EXPECT_EQ(b.right, 1921);
    EXPECT_EQ(b.bottom, 1081);
}

TEST_F(WindowTest, MouseEventsBecomeMessagesWithWin32Packing) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = 17;
    e.motion.y = 42;
    SDL_PushEvent(&e);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 18, 43);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 18, 43);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.windowID = windowId;
    // SDL counts wheel notches, Win32 counts 120 for a notch, so -2 has to arrive as -2 * 120 =
    // -240.
    w.wheel.y = -2;
    SDL_PushEvent(&w);
    drain();
    // A real display may slip in a pointer move, a focus change or a size of
    // its own among the pushed events; only the pushed ones are in question.
    std::vector<SeenMessage> seen;
    for (const SeenMessage& s : g_seenMessages) {
        if (s.message == WM_ACTIVATE || s.message == WM_SIZE)
            continue;
        if (s.message == WM_MOUSEMOVE && s.lParam != MAKELPARAM(17, 42))
            continue;
        seen.push_back(s);
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 17);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 42);
    EXPECT_EQ(seen[1].message, WM_RBUTTONDOWN);
    EXPECT_EQ(seen[1].wParam, MK_RBUTTON); // the pressed button is in the flags on the way down
    EXPECT_EQ(seen[1].lParam, MAKELPARAM(18, 43));
    EXPECT_EQ(seen[2].message, WM_RBUTTONUP);
    // The flags tell which buttons are down after the event, so the right button is gone from them
    // on release.
    EXPECT_EQ(seen[2].wParam, 0u);
    EXPECT_EQ(seen[3].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[3].wParam), -240);
}

// The third press in a row is a plain WM_LBUTTONDOWN again, although SDL goes on counting to 3.
// The release is the same message whatever the click count is.
TEST_F(WindowTest, DoubleClickComesInOsOrder) {
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 6);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 5, 6);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 5, 6);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 5, 6);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 5, 6);
    drain();
    // On a real display the server may slip in a focus change or a pointer
    // move of its own; only the buttons are in question here.
    std::vector<UINT> buttons;
    for (const SeenMessage& s : g_seenMessages) {
        if (s.message != WM_MOUSEMOVE && s.message != WM_ACTIVATE && s.message != WM_SIZE) {
            buttons.push_back(s.message);
        }
    }
    const std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK,
                                        WM_LBUTTONUP,   WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(buttons, expected);
}

TEST_F(WindowTest, DoubleClickNeedsClassStyle) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = CALLBACK_proc;
    wc.lpszClassName = L"NODBLCLASS";
    RegisterClassExW(&wc);
    HWND plain =
        CreateWindowExW(0, L"NODBLCLASS", L"x", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    // Sends the next pushed event to the second window; the handle for TearDown() stays that of
    // the first.
    windowId = SDL_GetWindowID(win32::sdlWindow(plain));
    drain();
    // Drops what creating the window recorded, so that the single press below is the whole list.
    g_seenMessages.clear();
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 1, 1);
    drain();
    ASSERT_EQ(g_seenMessages.size(), 1u);
    EXPECT_EQ(g_seenMessages[0].message, WM_LBUTTONDOWN);
    DestroyWindow(plain);
    // Takes the quit that destroying the second window posted.
    drain();
}

// Six events give seven messages: the letter gets its WM_CHAR from the text event, while Backspace
// produces a WM_CHAR with code 8 without any text event.
TEST_F(WindowTest, KeysAndTypedCharacters) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    pushText("a");
    pushKey(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, 1);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    drain();
    ASSERT_EQ(g_seenMessages.size(), 7u);
    EXPECT_EQ(g_seenMessages[0].message, WM_KEYDOWN);
    EXPECT_EQ(g_seenMessages[0].wParam, WPARAM('A'));
    EXPECT_EQ(g_seenMessages[0].lParam, LPARAM(0x001E0001)); // scan code 0x1E, repeat count 1
    EXPECT_EQ(g_seenMessages[1].message, WM_CHAR);
    EXPECT_EQ(g_seenMessages[1].wParam, WPARAM('a'));
    EXPECT_EQ(g_seenMessages[2].message, WM_KEYUP);
    // The key-down value 0x001E0001 plus bit 30 (key was down before) and bit 31 (key is being
    // released).
    EXPECT_EQ(uint32_t(g_seenMessages[2].lParam), 0xC01E0001u);
    EXPECT_EQ(g_seenMessages[3].message, WM_KEYDOWN);
    EXPECT_EQ(g_seenMessages[3].wParam, WPARAM(VK_LEFT));
    EXPECT_EQ(uint32_t(g_seenMessages[3].lParam), 0x014B0001u); // extended key
    EXPECT_EQ(uint32_t(g_seenMessages[4].lParam), 0x414B0001u); // auto-repeat: previous state down
    EXPECT_EQ(g_seenMessages[5].message, WM_KEYDOWN);
    EXPECT_EQ(g_seenMessages[6].message, WM_CHAR);
    EXPECT_EQ(g_seenMessages[6].wParam, WPARAM(8));
    // The left arrow was pressed and not released, so its top bit is still set; A was released and
    // reads as up.
    EXPECT_NE(GetAsyncKeyState(VK_LEFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState('A') & 0x8000, 0);
}

TEST_F(WindowTest, AltKeysAreSystemKeys) {
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT);
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x);
    drain();
    ASSERT_EQ(g_seenMessages.size(), 2u);
    EXPECT_EQ(g_seenMessages[0].message, WM_SYSKEYDOWN); // Alt itself is a system key too
    EXPECT_EQ(g_seenMessages[0].wParam, WPARAM(VK_MENU));
    EXPECT_EQ(g_seenMessages[1].message, WM_SYSKEYDOWN);
    // Bit 29 says that Alt was held while the key went down.
    EXPECT_NE(g_seenMessages[1].lParam & (1 << 29), 0);
}

// One close event runs the whole chain: WM_CLOSE, default handling, WM_DESTROY, posted quit, and
// at last the exit code in drain().
TEST_F(WindowTest, CloseDestroysAndQuits) {
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    int code = 0;
    EXPECT_TRUE(drain(&code));
    EXPECT_EQ(code, 3);
    ASSERT_EQ(g_seenMessages.size(), 2u);
    EXPECT_EQ(g_seenMessages[0].message, WM_CLOSE);
    EXPECT_EQ(g_seenMessages[1].message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(hwnd));
}

// The quit is requested first but comes out last, because it is held back until no posted message
// is left.
TEST_F(WindowTest, QuitComesAfterPostedMessages) {
    PostQuitMessage(7);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    // Looking with PM_NOREMOVE leaves the quit in place for GetMessageW, which answers it with
    // false. After that the queue is empty.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The default action of SIGTERM would end the test process; here the signal has to turn into a
// WM_CLOSE that the loop can deliver.
TEST_F(WindowTest, TerminationSignalPostsClose) {
    std::raise(SIGTERM);
    int code = 0;
    EXPECT_TRUE(drain(&code));
    ASSERT_GE(g_seenMessages.size(), 1u);
    EXPECT_EQ(g_seenMessages[0].message, WM_CLOSE);
}

TEST_F(WindowTest, ActivationAndMinimise) {
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    drain();
    ASSERT_EQ(g_seenMessages.size(), 4u);
    EXPECT_EQ(g_seenMessages[0].message, WM_ACTIVATE);
    EXPECT_EQ(LOWORD(g_seenMessages[0].wParam), WA_INACTIVE);
    EXPECT_EQ(LOWORD(g_seenMessages[1].wParam), WA_ACTIVE);
    EXPECT_EQ(g_seenMessages[2].message, WM_SIZE);
    EXPECT_EQ(g_seenMessages[2].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(g_seenMessages[3].message, WM_SIZE);
    EXPECT_EQ(g_seenMessages[3].wParam, SIZE_RESTORED);
    // The restored size is reported as the client area of 320x200, not as the outer window size.
    EXPECT_EQ(g_seenMessages[3].lParam, MAKELPARAM(320, 200));
}

TEST_F(WindowTest, SetWindowPosSendsSizeAtOnce) {
    // The style must change before the size, since the frame is taken off the outer size: a border
    // of 1 gives 642 - 2 = 640 and 482 - 2 = 480, while the old frame and caption would leave
    // 636x453.
    SetWindowLongW(hwnd, GWL_STYLE, LONG(WS_BORDER));
    SetWindowPos(hwnd, HWND_NOTOPMOST, -1, -1, 642, 482, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // No drain() in between: the message must have reached the procedure before SetWindowPos
    // returned.
    ASSERT_EQ(g_seenMessages.size(), 1u);
    EXPECT_EQ(g_seenMessages[0].message, WM_SIZE);
    EXPECT_EQ(g_seenMessages[0].lParam, MAKELPARAM(640, 480));
    const SIZE s = win32::sdlWindowSize(hwnd);
    EXPECT_EQ(s.cx, 640);
    EXPECT_EQ(s.cy, 480);
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(WindowTest, CursorDisplayCounter) {
    // ShowCursor returns the counter after the change, so one less is the value before this call.
    // The calls balance out and leave the counter as it was.
    const int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

TEST(Display, HeadlessMetricsAndModes) {
    ASSERT_TRUE(win32::initVideo());
    // The fixed numbers below belong to the offscreen driver; a real screen has its own size and
    // modes.
    if (win32::hasRealDisplay()) {
        GTEST_SKIP() << "runs on the offscreen driver";
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_LE(GetSystemMetrics(SM_CYFULLSCREEN), 1080);
    const auto modes = win32::displayModes();
    auto has = [&](int w, int h) {
        for (const auto& m : modes) {
            if (m.width == w && m.height == h) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has(1024, 768));
    EXPECT_TRUE(has(1280, 720));
    EXPECT_TRUE(has(1680, 1050));
    EXPECT_TRUE(has(1920, 1080));
    win32::setDisplayResolution(1024, 768, 32);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // Puts the resolution back for later tests as well, since it is shared by the whole process.
    win32::restoreDisplayResolution();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

TEST(MessageBox, LogsAndDoesNotBlockHeadless) {
    std::wstring caption, text;
    // The callback writes to local variables by reference, so it must be removed before the test
    // returns. It gets the caption first, while MessageBoxW takes the text first.
    win32::setMessageBoxLog([&](const std::wstring& c, const std::wstring& t) {
        caption = c;
        text = t;
    });
    // Must be set before the call, so that no box waits for a click.
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    EXPECT_EQ(MessageBoxW(nullptr, L"CreateDevice() schlug fehl", L"Fehler!", MB_ICONHAND | MB_OK), IDOK);
    EXPECT_EQ(caption, L"Fehler!");
    EXPECT_EQ(text, L"CreateDevice() schlug fehl");
    win32::setMessageBoxLog(nullptr);
}

} // namespace
