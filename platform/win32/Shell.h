#pragma once
// Opening a folder or a web address in the desktop's own program, as the
// shell's "open" and "explore" verbs do. The target is handed to xdg-open as
// one argument of its own, never through a command line, so no character of
// it can start another command. The result is not waited for; a missing
// xdg-open, or no display, only gives a log line.

#include <functional>
#include <string>

namespace win32 {

// Starts xdg-open with the target (a folder in Windows or host form, or an
// address). False when nothing could be started.
bool shellOpen(const std::wstring& target);

// True for an address that starts with "http://" or "https://" (the scheme
// in any case) and holds no blank or control character.
bool isWebAddress(const std::wstring& target);

// Tests see the requests instead of starting a program; an empty function
// restores the real opening.
void setShellOpenHook(std::function<bool(const std::wstring& target)> hook);

} // namespace win32
