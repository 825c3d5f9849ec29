#pragma once
// The process console, standing for the Windows console functions the
// logger calls. The console is standard error; text attributes become ANSI
// colours only when standard error is a terminal.

#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace win32 {

// Console text attributes (foreground bits).
constexpr WORD FOREGROUND_BLUE = 0x0001;
constexpr WORD FOREGROUND_GREEN = 0x0002;
constexpr WORD FOREGROUND_RED = 0x0004;
constexpr WORD FOREGROUND_INTENSITY = 0x0008;

// The handle of the process console (standard error). Never null.
HANDLE getConsoleHandle();

// Writes the text (UTF-8 on the wire); false for a null handle or a failed write.
bool writeConsole(HANDLE console, const wchar_t* text, size_t count);
// Sets the colour of text written after it; does nothing unless the console is a terminal.
bool setConsoleTextAttribute(HANDLE console, WORD attribute);
// The console window: there is none.
HWND getConsoleWindow();
// Ends the logger's use of the console: a terminal gets its default colour back.
void freeConsole();

// Tests: while set, console output goes to the hook (as UTF-8) instead of
// standard error, and colours are sent as if it were a terminal when
// asTerminal is true. Pass an empty function to remove it.
using ConsoleHook = std::function<void(std::string_view bytes)>;
void setConsoleHook(ConsoleHook hook, bool asTerminal = false);

} // namespace win32
