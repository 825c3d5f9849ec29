#pragma once
// Message boxes. The text is always logged (standard error and the log
// hook); a box is shown through SDL only when a real display exists and
// OSTREL_NO_MESSAGEBOX is not set, so headless runs never block. Without a
// box the answer is IDOK.

#include "platform/win32/Win32Types.h"

#include <functional>
#include <string>

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

namespace win32 {

// Where message-box texts are logged besides standard error (the engine
// routes them into its log). Pass an empty function to remove it.
void setMessageBoxLog(std::function<void(const std::wstring& caption, const std::wstring& text)> log);

} // namespace win32
