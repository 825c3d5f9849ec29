/*
 * Captures what the console functions emit through a hook and compares it byte for byte. With a
 * terminal, attributes become escape sequences around UTF-8 text; without one, only the text comes
 * through. The hook is shared by the whole process, so a guard installs it per scope.
 */
#include "platform/win32/Console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HookGuard {
    std::string out;
    explicit HookGuard(bool terminal) {
        // The lambda holds this, so a guard must stay where it was built; its destructor removes
        // the hook before out is destroyed.
        win32::setConsoleHook([this](std::string_view bytes) { out.append(bytes); }, terminal);
    }
    ~HookGuard() { win32::setConsoleHook(nullptr); }
};

TEST(Console, ColoursOnlyOnATerminal) {
    HANDLE console = win32::getConsoleHandle();
    ASSERT_NE(console, nullptr);
    {
        HookGuard hook(true);
        EXPECT_TRUE(win32::setConsoleTextAttribute(console, win32::FOREGROUND_RED));
        EXPECT_TRUE(win32::writeConsole(console, L"r\u00e4", 2));
        win32::setConsoleTextAttribute(console, win32::FOREGROUND_RED | win32::FOREGROUND_GREEN);
        win32::setConsoleTextAttribute(console, win32::FOREGROUND_BLUE | win32::FOREGROUND_INTENSITY);
        win32::freeConsole();
        // The two orders of colour bits differ: red, green and blue are 4, 2, 1 in the attribute
        // but 1, 2, 4 in the escape code, so red with green gives 33. Intensity turns the leading
        // 0 into 1.
        EXPECT_EQ(hook.out, "\x1b[0;31mr\xc3\xa4\x1b[0;33m\x1b[1;34m\x1b[0m");
    }
    {
        HookGuard hook(false);
        win32::setConsoleTextAttribute(console, win32::FOREGROUND_RED);
        win32::writeConsole(console, L"plain", 5);
        win32::freeConsole();
        EXPECT_EQ(hook.out, "plain");
    }
}

TEST(Console, NullHandleWritesNothing) {
    HookGuard hook(true);
    EXPECT_FALSE(win32::writeConsole(nullptr, L"x", 1));
    EXPECT_FALSE(win32::setConsoleTextAttribute(nullptr, 7));
    EXPECT_EQ(win32::getConsoleWindow(), nullptr);
    EXPECT_TRUE(hook.out.empty());
}

} // namespace
