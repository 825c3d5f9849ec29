/*
 * Converts caption and text to UTF-8 once, then passes them on in a fixed order: standard error,
 * the log hook, and last an SDL box if one may be shown. Logging comes first because the box holds
 * up the caller until it is dismissed. The button bits of type are not read, so the answer is IDOK
 * in every case.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/Window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The function-local static is built on first use, so a hook can be set even while other globals
// are still being initialised.
std::function<void(const std::wstring&, const std::wstring&)>& logHook() {
    static std::function<void(const std::wstring&, const std::wstring&)> hook;
    return hook;
}

std::string toUtf8(const std::wstring& w) {
    std::string out;
    for (wchar_t ch : w) {
        // Each wchar_t is taken as one whole code point: U+20AC goes through the three-byte branch
        // and gives E2 82 AC.
        const auto cp = uint32_t(ch);
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool mayShow() {
    // Unset, empty and "0" all leave boxes allowed.
    const char* off = std::getenv("OSTREL_NO_MESSAGEBOX");
    if (off && *off && std::string(off) != "0") {
        return false;
    }
    return win32::hasRealDisplay();
}

} // namespace

namespace win32 {
void setMessageBoxLog(std::function<void(const std::wstring& caption, const std::wstring& text)> log) {
    logHook() = std::move(log);
}
} // namespace win32

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    const std::wstring t = text ? text : L"";
    const std::wstring c = caption ? caption : L"";
    const std::string t8 = toUtf8(t);
    const std::string c8 = toUtf8(c);
    std::fprintf(stderr, "MessageBox [%s] %s\n", c8.c_str(), t8.c_str());
    if (logHook()) {
        logHook()(c, t);
    }
    if (mayShow()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        // The icon is a number in bits 4 to 7, not a set of flags: 0x31 (OK/Cancel with warning)
        // masks to 0x30.
        const UINT icon = type & 0xF0;
        if (icon == MB_ICONHAND) {
            flags = SDL_MESSAGEBOX_ERROR;
        } else if (icon == MB_ICONWARNING) {
            flags = SDL_MESSAGEBOX_WARNING;
        }
        SDL_ShowSimpleMessageBox(flags, c8.c_str(), t8.c_str(), win32::sdlWindow(owner));
    }
    return IDOK;
}
