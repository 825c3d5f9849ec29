#pragma once
// The system's active code page (Windows-1252) for the wide/narrow
// conversions of file names, configuration and command-line texts.

#include <cstdint>
#include <string>

namespace win32 {

// Unrepresentable characters become the default character.
std::string wideToCodePage1252(const std::wstring& text, char defaultChar = ' ');
// Every byte maps to one character (the five unassigned bytes map to their own value).
std::wstring codePage1252ToWide(const std::string& text);

// UTF-8 for the host's byte streams (console, log file); invalid code points become U+FFFD.
std::string wideToUtf8(const wchar_t* text, size_t count);

} // namespace win32
