#include "platform/win32/Console.h"

#include "platform/win32/CodePage.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace win32 {

namespace {

// A handle value of our own; the console is always standard error.
int s_consoleTag = 0;

struct HookState {
    ConsoleHook hook;
    bool asTerminal = false;
};

// Never destroyed: the logger writes to the console at exit.
HookState& hookState() {
    static HookState* state = new HookState;
    return *state;
}

bool isTerminal() {
    const HookState& state = hookState();
    if (state.hook)
        return state.asTerminal;
    return isatty(STDERR_FILENO) == 1;
}

bool emit(std::string_view bytes) {
    HookState& state = hookState();
    if (state.hook) {
        state.hook(bytes);
        return true;
    }
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stderr) == bytes.size();
}

} // namespace

HANDLE getConsoleHandle() {
    return &s_consoleTag;
}

bool writeConsole(HANDLE console, const wchar_t* text, size_t count) {
    if (console == nullptr || (text == nullptr && count != 0))
        return false;
    return emit(wideToUtf8(text, count));
}

bool setConsoleTextAttribute(HANDLE console, WORD attribute) {
    if (console == nullptr)
        return false;
    if (!isTerminal())
        return true;
    // Windows attribute bits are blue 1, green 2, red 4; ANSI colour numbers are red 1, green 2, blue 4.
    const int ansi = ((attribute & FOREGROUND_RED) ? 1 : 0) | ((attribute & FOREGROUND_GREEN) ? 2 : 0) |
                     ((attribute & FOREGROUND_BLUE) ? 4 : 0);
    const bool bright = (attribute & FOREGROUND_INTENSITY) != 0;
    char seq[16];
    const int n = std::snprintf(seq, sizeof seq, "\x1b[%d;%dm", bright ? 1 : 0, 30 + ansi);
    return emit(std::string_view(seq, static_cast<size_t>(n)));
}

HWND getConsoleWindow() {
    return nullptr;
}

void freeConsole() {
    // Leave the terminal in its default colour.
    if (isTerminal())
        emit("\x1b[0m");
}

void setConsoleHook(ConsoleHook hook, bool asTerminal) {
    HookState& state = hookState();
    state.hook = std::move(hook);
    state.asTerminal = asTerminal;
}

} // namespace win32
