#include "platform/win32/Shell.h"

#include "platform/win32/FileSystem.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

extern char** environ;

namespace win32 {

namespace {

std::function<bool(const std::wstring&)>& hook() {
    static std::function<bool(const std::wstring&)> h;
    return h;
}

bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size() || wchar_t(std::towlower(text[i])) != prefix[i])
            return false;
    }
    return true;
}

// A folder given in Windows form ("C:\..", "..\x") is passed in host form.
std::string hostTarget(const std::wstring& target) {
    if (isWebAddress(target))
        return wideToHost(target);
    return toHostPath(target);
}

// The programs started earlier and not yet collected.
void reapEnded(pid_t started) {
    static std::vector<pid_t> running;
    for (size_t i = 0; i < running.size();) {
        int status = 0;
        if (waitpid(running[i], &status, WNOHANG) != 0)
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    running.push_back(started);
}

} // namespace

bool isWebAddress(const std::wstring& target) {
    size_t rest = 0;
    if (startsWithNoCase(target, L"https://"))
        rest = 8;
    else if (startsWithNoCase(target, L"http://"))
        rest = 7;
    else
        return false;
    if (target.size() <= rest)
        return false;
    for (wchar_t c : target) {
        if (c <= L' ' || c == 0x7F)
            return false;
    }
    return true;
}

void setShellOpenHook(std::function<bool(const std::wstring& target)> h) {
    hook() = std::move(h);
}

bool shellOpen(const std::wstring& target) {
    if (target.empty())
        return false;
    if (hook())
        return hook()(target);
    const std::string host = hostTarget(target);
    // "--" is not understood by every xdg-open; a target that would read as
    // an option is refused instead.
    if (host.empty() || host[0] == '-')
        return false;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(host.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0) {
        std::fprintf(stderr, "xdg-open could not be started to open %s\n", host.c_str());
        return false;
    }
    // Not waited for: some desktops keep xdg-open running with the opened
    // program. Earlier ones that have ended are collected now.
    reapEnded(pid);
    return true;
}

} // namespace win32
