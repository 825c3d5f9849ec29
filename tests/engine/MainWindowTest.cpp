/*
 * Creates main windows on a simulated 1920x1080 desktop and checks their rectangles, styles and
 * sizes, and the order of the signals they send. The signals are turned into short strings in one
 * list, so a test compares the whole sequence and also catches a signal too many. The fixture
 * installs the display before a test creates its window and afterwards removes it and empties the
 * message queue. Two tests go further and send or post real window messages, one of them through
 * the process-wide engine, whose signals and run state have to be put back by the test itself.
 */
#include "engine/display/MainWindow.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

struct Events : sigslot::has_slots {
    std::vector<std::string> seen;
    void resized(HWND, const int& w, const int& h) {
        seen.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
    }
    void fullscreen(HWND, const bool& f) { seen.push_back(f ? "fullscreen" : "windowed"); }
    void title(HWND, const std::wstring&) { seen.push_back("title"); }
    void active(const bool& a) { seen.push_back(a ? "active" : "inactive"); }
    // The arguments are references, so a slot can rewrite a message before the window procedure
    // acts on it.
    void message(HWND&, UINT& m, WPARAM&, LPARAM&) {
        if (m == WM_USER + 5) {
            m = WM_ACTIVATE; // the procedure handles what the slot made of it
        }
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        win32::TestDisplay d;
        d.desktop = {1920, 1080, 60, 32};
        d.workAreaWidth = 1920;
        d.workAreaHeight = 1017;
        win32::setTestDisplay(d);
        window.sigWindowResized.connect(&events, &Events::resized);
        window.sigFullscreenChanged.connect(&events, &Events::fullscreen);
        window.sigTitleChanged.connect(&events, &Events::title);
    }
    void TearDown() override {
        // The display override and the message queue outlive the fixture, so both are put back for
        // the next test.
        win32::setTestDisplay(std::nullopt);
        win32::resetMessageQueue();
    }
    // Members are destroyed in reverse order: the receiver goes first, while the window's signals
    // it is connected to still exist.
    MainWindow window;
    Events events;
};

TEST_F(MainWindowTest, CreatesCentredAndAppliesTitle) {
    window.setTitle(L"Solitaire", false);
    window.setSize(800, 600, false);
    EXPECT_FALSE(window.applySettings()); // no window yet
    ASSERT_TRUE(window.create());
    RECT r;
    GetWindowRect(window.getHandle(), &r);
    // 806x629 outer size, centred on 1920x1080.
    EXPECT_EQ(r.left, (1920 - 806) / 2);
    // The frame adds 6 to the width and 29 to the height. The top is (1080 - 629) / 2 = 225;
    // centring in the work area of 1017 would give 194.
    EXPECT_EQ(r.top, (1080 - 629) / 2);
    RECT c;
    GetClientRect(window.getHandle(), &c);
    EXPECT_EQ(c.right, 800);
    EXPECT_EQ(c.bottom, 600);
    EXPECT_EQ(window.getTitle(), L"Solitaire");
    EXPECT_TRUE(window.create()); // a second call changes nothing
    // Hidden until shown: it is first seen where its settings put it.
    EXPECT_FALSE(IsWindowVisible(window.getHandle()));
    EXPECT_TRUE(window.show());
    EXPECT_TRUE(IsWindowVisible(window.getHandle()));
    // The window already has these settings, so there is nothing to report, and none of the three
    // connected signals has fired since creation.
    EXPECT_FALSE(window.applySettings());
    EXPECT_TRUE(events.seen.empty());
}

TEST_F(MainWindowTest, FullScreenAndBack) {
    window.setSize(1024, 768, false);
    ASSERT_TRUE(window.create());
    window.setFullscreen(true, true);
    EXPECT_EQ(events.seen, std::vector<std::string>{"fullscreen"});
    RECT r;
    GetWindowRect(window.getHandle(), &r);
    // The outer rectangle reaches one pixel past each edge of the desktop, which puts the thin
    // border out of sight.
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.right, 1921);
    EXPECT_EQ(r.bottom, 1081);
    // The comparison is exact, so a caption or sizing frame left over from windowed mode would
    // fail it. The window is visible although show() was not called.
    EXPECT_EQ(GetWindowLongW(window.getHandle(), GWL_STYLE), LONG(WS_BORDER | WS_VISIBLE));
    EXPECT_EQ(window.getScreenWidth(), 1920);
    events.seen.clear();
    window.setFullscreen(false, true);
    // The requested 1024x768 survives full screen, and the size is signalled before the change of
    // mode.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"resized 1024x768", "windowed"}));
    RECT c;
    GetClientRect(window.getHandle(), &c);
    EXPECT_EQ(c.right, 1024);
    EXPECT_EQ(window.getScreenWidth(), 1024);
}

TEST_F(MainWindowTest, WindowedResizeKeepsTheCentre) {
    window.setSize(800, 600, false);
    ASSERT_TRUE(window.create());
    RECT before;
    GetWindowRect(window.getHandle(), &before);
    window.setSize(1024, 768, true);
    RECT after;
    GetWindowRect(window.getHandle(), &after);
    // The old window runs from 557 to 1363, so its middle is 960. The new outer width is 1024 + 6
    // = 1030, which puts the left edge at 960 - 515 = 445.
    EXPECT_EQ((before.left + before.right) / 2 - 1030 / 2, after.left);
    EXPECT_EQ(events.seen, std::vector<std::string>{"resized 1024x768"});
}

TEST_F(MainWindowTest, SizeAttributes) {
    XMLNode node(L"WINDOW");
    window.setSize(1280, 720, false);
    window.saveSize(node);
    EXPECT_EQ(node.findAttribute(L"SIZE_X")->getValue(), L"1280");
    MainWindow other;
    XMLNode empty(L"WINDOW");
    other.loadSize(empty);
    // A node without the size attributes gives a width of 100.
    EXPECT_EQ(other.getRequestedWidth(), 100);
    other.loadSize(node);
    EXPECT_EQ(other.getRequestedHeight(), 720);
}

TEST_F(MainWindowTest, ProcedureSignalsActivationAndPassesMessagesWhileRunning) {
    ASSERT_TRUE(window.create());
    OstrelEngine* engine = OstrelEngine::getInstance();
    engine->sigActivationChanged.connect(&events, &Events::active);
    engine->sigWindowMessage.connect(&events, &Events::message);
    HWND h = window.getHandle();
    // The activation state is the low word of wParam alone. The high word is 1 here, so a test of
    // the whole value against zero would take this for an activation.
    SendMessageW(h, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    SendMessageW(h, WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 0), 0);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"inactive", "active"}));
    EXPECT_TRUE(engine->isActive());
    // The window-message signal runs only while the main loop does.
    events.seen.clear();
    SendMessageW(h, WM_USER + 5, 0, 0);
    EXPECT_TRUE(events.seen.empty());
    EXPECT_FALSE(engine->isRunning());
    engine->setRunState(1);
    EXPECT_TRUE(engine->isRunning());
    SendMessageW(h, WM_USER + 5, 0, 0);
    engine->setRunState(0);
    EXPECT_EQ(events.seen, std::vector<std::string>{"inactive"}); // wParam 0: WA_INACTIVE
    // Non-client presses count as inactive until the next non-client move.
    events.seen.clear();
    SendMessageW(h, WM_NCLBUTTONDOWN, 0, 0);
    SendMessageW(h, WM_NCMOUSEMOVE, 0, 0);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"inactive"}));
    // The engine lives on after this test while the receiver dies with the fixture, so the
    // connections are ended here.
    engine->sigActivationChanged.disconnect(&events);
    engine->sigWindowMessage.disconnect(&events);
}

TEST_F(MainWindowTest, CloseEndsTheLoop) {
    ASSERT_TRUE(window.create());
    PostMessageW(window.getHandle(), WM_CLOSE, 0, 0);
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW returns true for WM_QUIT as for other messages, so the loop has to look for
        // it itself.
        if (msg.message == WM_QUIT) {
            quit = true;
            break;
        }
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(quit);
    EXPECT_FALSE(IsWindow(window.getHandle()));
}

} // namespace
