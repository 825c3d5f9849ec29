#include "platform/win32/X11Window.h"

#ifdef OSTREL_HAVE_X11

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>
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

// Never destroyed: the connection can break while static objects are destroyed.
std::function<void()>& lostHandler() {
    static auto* handler = new std::function<void()>;
    return *handler;
}

std::atomic<bool> g_connectionLost{false};
std::thread::id g_endingThread;

// Xlib calls this when the connection to the server is gone, and ends the
// process itself if it returns: the program's handler runs first, once.
int onConnectionLost(Display* display) {
    if (g_connectionLost.exchange(true)) {
        // Another thread found it too: the first one saves and ends the process.
        if (std::this_thread::get_id() != g_endingThread)
            for (;;)
                pause();
        _exit(1); // the handler itself ran into the broken connection
    }
    g_endingThread = std::this_thread::get_id();
    std::fprintf(stderr, "ERROR the connection to the X server \"%s\" was lost\n",
                 display ? DisplayString(display) : "");
    std::fflush(stderr);
    if (const std::function<void()>& handler = lostHandler())
        handler();
    std::fflush(nullptr);
    _exit(1);
}

} // namespace

void setDisplayLostHandler(std::function<void()> handler) {
    lostHandler() = std::move(handler);
    // SDL keeps Xlib's default handler, which ends the process at once; it is
    // not called afterwards, as it would only end it again.
    XSetIOErrorHandler(onConnectionLost);
}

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

bool windowManagerDoesFullscreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    // A list property of a window: its items and their count (nullptr when missing).
    auto property = [display](Window w, const char* name, Atom type, unsigned long& count) -> unsigned char* {
        Atom actual = None;
        int format = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        count = 0;
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None || XGetWindowProperty(display, w, atom, 0, 4096, False, type, &actual, &format, &count,
                                               &after, &data) != Success)
            return nullptr;
        if (actual != type || format != 32 || count == 0) {
            if (data)
                XFree(data);
            count = 0;
            return nullptr;
        }
        return data;
    };
    unsigned long count = 0;
    // The manager's check window names itself: a property left behind by a
    // manager that has ended points at a window without it (or at none).
    unsigned char* check = property(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, count);
    if (!check)
        return false;
    const Window checkWindow = *reinterpret_cast<Window*>(check);
    XFree(check);
    bool managed = false;
    {
        // The check window may be gone: its error is no error of ours.
        XSync(display, False);
        XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        unsigned char* again = property(checkWindow, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, count);
        XSync(display, False);
        XSetErrorHandler(before);
        if (again) {
            managed = *reinterpret_cast<Window*>(again) == checkWindow;
            XFree(again);
        }
    }
    if (!managed)
        return false;
    unsigned char* supported = property(root, "_NET_SUPPORTED", XA_ATOM, count);
    if (!supported)
        return false;
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    const Atom* atoms = reinterpret_cast<Atom*>(supported);
    const bool found = fullscreen != None && std::find(atoms, atoms + count, fullscreen) != atoms + count;
    XFree(supported);
    return found;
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

bool windowManagerDoesFullscreen(SDL_Window*) {
    return true;
}

void setDisplayLostHandler(std::function<void()>) {}

} // namespace win32::x11

#endif
