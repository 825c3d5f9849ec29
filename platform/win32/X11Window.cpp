#include "platform/win32/X11Window.h"

#ifdef OSTREL_HAVE_X11

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace win32::x11 {

namespace {

XErrorHandler g_previous = nullptr;
bool g_installed = false;
Display* g_display = nullptr;         // the display of the watched windows
int g_glxErrors = -1;                 // the first error code of GLX on it
std::vector<unsigned long> g_watched; // every X window the program made and still has
std::vector<unsigned long> g_gone;    // of those, the ones found destroyed
std::vector<unsigned long> g_lost;    // found destroyed, not yet reported
bool g_checkDue = false;              // an error about a window not known as ours came

bool watched(unsigned long id) {
    return std::find(g_watched.begin(), g_watched.end(), id) != g_watched.end();
}

bool gone(unsigned long id) {
    return std::find(g_gone.begin(), g_gone.end(), id) != g_gone.end();
}

// Errors that say a window or a drawable is gone: the core ones, and GLX's
// for a drawable or a window it no longer knows.
bool aboutAGoneDrawable(int code) {
    if (code == BadWindow || code == BadDrawable)
        return true;
    if (g_glxErrors < 0)
        return false;
    const int glx = code - g_glxErrors;
    return glx == 2 /* GLXBadDrawable */ || glx == 5 /* GLXBadCurrentWindow */ ||
           glx == 11 /* GLXBadCurrentDrawable */ || glx == 12 /* GLXBadWindow */;
}

// Called by Xlib on the thread of the failed request (the main thread).
// Xlib's own default ends the process; none of these errors may.
int onError(Display* display, XErrorEvent* error) {
    const int code = error->error_code;
    const bool aboutGoneWindow =
        code == BadWindow || code == BadDrawable || code == BadMatch || code == BadPixmap || aboutAGoneDrawable(code);
    if (aboutGoneWindow && (watched(error->resourceid) || gone(error->resourceid))) {
        if (!gone(error->resourceid)) {
            g_gone.push_back(error->resourceid);
            g_lost.push_back(error->resourceid);
            std::fprintf(stderr, "WARNING the window 0x%lx was destroyed by another program\n", error->resourceid);
        }
        return 0;
    }
    if (aboutAGoneDrawable(code)) {
        // Such an error often names no window of ours (a window manager's
        // frame, a request about the window's parent after it went): whether
        // one of ours is gone is asked of the server at the next pump.
        char text[160] = "";
        XGetErrorText(display, code, text, sizeof text);
        std::fprintf(stderr, "WARNING X error \"%s\" (request %d, resource 0x%lx) taken as a sign of a lost window\n",
                     text, int(error->request_code), error->resourceid);
        g_checkDue = true;
        return 0;
    }
    return g_previous ? g_previous(display, error) : 0;
}

// Asks the server for each watched window not yet known as gone; a window
// that is gone answers with an error, which onError records.
void checkWatchedWindows() {
    if (!g_display)
        return;
    const std::vector<unsigned long> ids = g_watched;
    for (unsigned long id : ids) {
        if (gone(id))
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(g_display, Window(id), &attributes) && !gone(id)) {
            // Failed without an error about it reaching the handler.
            g_gone.push_back(id);
            g_lost.push_back(id);
            std::fprintf(stderr, "WARNING the window 0x%lx was destroyed by another program\n", id);
        }
    }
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
    const std::string name = display ? DisplayString(display) : "";
    std::fprintf(stderr, "ERROR the connection to the X server \"%s\" was lost\n", name.c_str());
    std::fflush(stderr);
    if (const std::function<void()>& handler = lostHandler())
        handler();
    // A server that still takes connections closed this one itself: another
    // program killed the game's window the hard way (a window manager's
    // kill, `xdotool windowkill`). The game ended as a closed window ends.
    int code = 1;
    if (!name.empty()) {
        if (Display* again = XOpenDisplay(name.c_str())) {
            XCloseDisplay(again);
            std::fprintf(stderr, "The X server still runs: it closed the game's connection (its window was killed)\n");
            code = 0;
        }
    }
    std::fflush(nullptr);
    _exit(code);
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
        g_display = info.info.x11.display;
        int opcode = 0, firstEvent = 0, firstError = 0;
        if (XQueryExtension(g_display, "GLX", &opcode, &firstEvent, &firstError))
            g_glxErrors = firstError;
    }
    const unsigned long id = info.info.x11.window;
    if (!watched(id))
        g_watched.push_back(id);
    return id;
}

void forgetWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    const unsigned long id = info.info.x11.window;
    g_watched.erase(std::remove(g_watched.begin(), g_watched.end(), id), g_watched.end());
    g_lost.erase(std::remove(g_lost.begin(), g_lost.end(), id), g_lost.end());
    if (gone(id)) {
        // SDL hides a window it still takes for shown before destroying it,
        // and then waits for the server's notice that it was unmapped: for a
        // window another program destroyed that notice may have been taken
        // already, or, under a window manager, never come. One is put first
        // in the queue, so the wait ends at once.
        XEvent unmapped{};
        unmapped.xunmap.type = UnmapNotify;
        unmapped.xunmap.display = info.info.x11.display;
        unmapped.xunmap.event = Window(id);
        unmapped.xunmap.window = Window(id);
        XPutBackEvent(info.info.x11.display, &unmapped);
    }
}

unsigned long takeLostWindow() {
    if (g_checkDue) {
        g_checkDue = false;
        checkWatchedWindows();
    }
    if (g_lost.empty())
        return 0;
    const unsigned long id = g_lost.front();
    g_lost.erase(g_lost.begin());
    return id;
}

bool putPicture(SDL_Window* window, const uint8_t* bgra, int width, int height, int x, int y, bool wait) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !bgra || width <= 0 || height <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const Window target = info.info.x11.window;
    // A window another program destroyed takes no more pictures.
    if (std::find(g_gone.begin(), g_gone.end(), (unsigned long)target) != g_gone.end())
        return false;
    // The window's visual, asked of the server once per window (a round trip).
    struct Known {
        Display* display = nullptr;
        Window window = 0;
        Visual* visual = nullptr;
        int depth = 0;
        int screen = 0;
    };
    static Known known;
    if (known.display != display || known.window != target) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, target, &attributes) || !attributes.visual)
            return false;
        known = Known{display, target, attributes.visual, attributes.depth, XScreenNumberOfScreen(attributes.screen)};
    }
    Visual* visual = known.visual;
    // SDL gives a direct-colour window a colour map that passes each channel
    // unchanged.
    if ((visual->c_class != TrueColor && visual->c_class != DirectColor) || (known.depth != 24 && known.depth != 32) ||
        visual->red_mask != 0xFF0000ul || visual->green_mask != 0xFF00ul || visual->blue_mask != 0xFFul)
        return false;
    // Four bytes a pixel in the server's byte order. Where that is the
    // picture's own layout and no alpha is kept, the picture is sent as it is.
    const size_t count = size_t(width) * size_t(height);
    XImage* image = XCreateImage(display, visual, unsigned(known.depth), ZPixmap, 0, nullptr, unsigned(width),
                                 unsigned(height), 32, width * 4);
    if (!image)
        return false;
    const bool asItIs = known.depth == 24 && image->byte_order == LSBFirst && image->bits_per_pixel == 32 &&
                        image->bytes_per_line == width * 4;
    char* copy = nullptr;
    if (asItIs) {
        image->data = const_cast<char*>(reinterpret_cast<const char*>(bgra));
    } else {
        copy = static_cast<char*>(std::malloc(count * 4));
        if (!copy) {
            XDestroyImage(image);
            return false;
        }
        image->data = copy;
        for (int row = 0; row < height; ++row) {
            const uint8_t* p = bgra + size_t(row) * size_t(width) * 4;
            for (int column = 0; column < width; ++column, p += 4)
                XPutPixel(image, column, row,
                          0xFF000000ul | (unsigned long)(p[2]) << 16 | (unsigned long)(p[1]) << 8 | p[0]);
        }
    }
    // The screen's own drawing context serves a window of the screen's
    // depth and lives as long as the connection; one made for the window
    // would be invalid once another program destroyed the window.
    const bool screenDepth = known.depth == DefaultDepth(display, known.screen);
    const GC gc = screenDepth ? DefaultGC(display, known.screen) : XCreateGC(display, target, 0, nullptr);
    XPutImage(display, target, gc, image, 0, 0, x, y, unsigned(width), unsigned(height));
    if (!screenDepth)
        XFreeGC(display, gc);
    image->data = nullptr; // the picture stays the caller's
    XDestroyImage(image);
    std::free(copy);
    // On the server before the caller goes on to slower work, or sent with
    // the pictures that follow it.
    if (wait)
        XSync(display, False);
    return true;
}

void sendPictures(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        XFlush(info.info.x11.display);
}

bool waitForServer(SDL_Window* window, uint32_t ms) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || g_connectionLost || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    // Flushing also reads what the server has sent so far.
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0)
        return true;
    pollfd server{ConnectionNumber(display), POLLIN, 0};
    poll(&server, 1, int(std::min<uint32_t>(ms, 0x7FFFFFFFu)));
    return true;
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

void forgetWindow(SDL_Window*) {}

unsigned long takeLostWindow() {
    return 0;
}

bool windowManagerDoesFullscreen(SDL_Window*) {
    return true;
}

void setDisplayLostHandler(std::function<void()>) {}

bool putPicture(SDL_Window*, const uint8_t*, int, int, int, int, bool) {
    return false;
}

void sendPictures(SDL_Window*) {}

bool waitForServer(SDL_Window*, uint32_t) {
    return false;
}

} // namespace win32::x11

#endif
