#include "platform/win32/X11Window.h"

#ifdef OSTREL_HAVE_X11

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace win32::x11 {

namespace {

XErrorHandler g_previous = nullptr;
bool g_installed = false;
std::vector<unsigned long> g_watched; // every X window the program made
std::vector<unsigned long> g_gone;    // of those, the ones found destroyed
std::vector<unsigned long> g_lost;    // found destroyed, not yet reported

bool watched(unsigned long id) {
    return std::find(g_watched.begin(), g_watched.end(), id) != g_watched.end();
}

// Called by Xlib on the thread of the failed request (the main thread).
int onError(Display* display, XErrorEvent* error) {
    const int code = error->error_code;
    const bool aboutGoneWindow = code == BadWindow || code == BadDrawable || code == BadMatch || code == BadPixmap;
    if (aboutGoneWindow && watched(error->resourceid)) {
        if (std::find(g_gone.begin(), g_gone.end(), error->resourceid) == g_gone.end()) {
            g_gone.push_back(error->resourceid);
            g_lost.push_back(error->resourceid);
            std::fprintf(stderr, "WARNING the window 0x%lx was destroyed by another program\n", error->resourceid);
        }
        return 0;
    }
    return g_previous ? g_previous(display, error) : 0;
}

} // namespace

unsigned long watchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    if (!g_installed) {
        // After SDL's own handler, which it keeps for errors that are not ours.
        g_previous = XSetErrorHandler(onError);
        g_installed = true;
    }
    const unsigned long id = info.info.x11.window;
    if (!watched(id))
        g_watched.push_back(id);
    return id;
}

unsigned long takeLostWindow() {
    if (g_lost.empty())
        return 0;
    const unsigned long id = g_lost.front();
    g_lost.erase(g_lost.begin());
    return id;
}

} // namespace win32::x11

#else

namespace win32::x11 {

unsigned long watchWindow(SDL_Window*) {
    return 0;
}

unsigned long takeLostWindow() {
    return 0;
}

} // namespace win32::x11

#endif
