/*
 * Implements the Win32 window, message, cursor and key functions on top of SDL. One heap State,
 * reached through state(), holds the windows, the window classes, the message queue and the input
 * state. pumpEvents reads SDL events, shows each to the hooks and lets translate turn it into
 * queued messages; PeekMessageW hands those out and DispatchMessageW calls the window procedure.
 * Each window has a logical rectangle that the program sets and reads, while the SDL window may
 * have another size on the display, so pointer positions are scaled between the two. A class must
 * be registered before CreateWindowExW, which also starts SDL video, and handles are looked up in
 * the window list before use.
 */
#include "platform/win32/Window.h"

#include "platform/crt/TickCount.h"
#include "platform/win32/Display.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/X11Window.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The handle is the address of this object. CreateWindowExW allocates it and DestroyWindow deletes
// it, so test a handle kept from earlier with isLive before reading through it.
struct HWND__ {
    std::wstring className;
    WNDPROC proc = nullptr;
    // Copied from the class at creation, like proc, so unregistering the class does not affect
    // windows that already exist.
    UINT classStyle = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring title;
    RECT rect; // outer rectangle in screen coordinates
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    // Set and cleared by both ShowWindow and the SDL window events; whichever comes first
    // announces WM_SIZE and the other finds nothing left to do.
    bool minimized = false;
    bool invalid = true; // needs WM_PAINT
    // Stops a second destruction when the procedure calls DestroyWindow again from WM_DESTROY.
    bool destroying = false;
    // True while the window covers the display, also when it was only placed over it and SDL was
    // not asked for full screen.
    bool sdlFullscreen = false;
    unsigned long xWindow = 0; // the X window behind sdl, when there is one
    bool lost = false;         // destroyed by another program
    LONG_PTR userData = 0;
};

struct HINSTANCE__ {
    int unused;
};
struct HICON__ {
    int unused;
};

namespace {

struct ClassInfo {
    WNDPROC proc = nullptr;
    UINT style = 0;
};

// MSG has no room for typed text, so it travels beside the message and moves to removedTexts when
// the key-down leaves the queue.
struct Queued {
    MSG msg;
    std::u32string text; // characters typed with a key-down, for TranslateMessage
};

struct State {
    // In order of creation; the first one gets key events when neither the event nor the
    // foreground names a window.
    std::vector<HWND> windows;
    std::map<std::wstring, ClassInfo> classes;
    std::deque<Queued> queue;
    // Held while the queue, the removed texts and the quit flag are read or changed.
    std::recursive_mutex queueMutex;
    bool quitPending = false;
    int quitCode = 0;
    // The pointer only identifies the owner for removeEventHooks and is not followed.
    std::vector<std::pair<const void*, win32::EventHook>> hooks;
    // References per SDL window: one for the HWND and one for each retainSdlWindow. The SDL window
    // can therefore outlive its HWND.
    std::map<SDL_Window*, int> sdlRefs;
    std::array<uint8_t, 256> keys{}; // bit 0 down, bit 1 pressed since the last GetAsyncKeyState
    // Text of key-downs already taken from the queue, keyed by the message's lPrivate until
    // TranslateMessage collects it.
    std::map<DWORD, std::u32string> removedTexts;
    // Next id for MSG::lPrivate, which ties a key-down to its text. Zero is kept to mean no
    // key-down.
    DWORD nextPrivate = 1;
    DWORD lastKeyDownPrivate = 0; // the key-down a following text event belongs to
    DWORD lastMessageTime = 0;
    HWND foreground = nullptr;
    HWND capture = nullptr;
    // Window the pointer was last seen in; mouseClient is relative to its client area, and
    // GetCursorPos builds the screen position from the two.
    HWND mouseWindow = nullptr;
    POINT mouseClient;
    int cursorCounter = 0;
    SDL_Cursor* arrow = nullptr;
    HCURSOR currentCursor = nullptr;
};

// Never destroyed: windows may be destroyed by other objects' destructors at exit.
State& state() {
    static State* s = new State;
    return *s;
}

// Only its address is used, as the desktop's handle. It is not in the window list, so isLive
// rejects it and functions that accept it test for it first.
HWND__ g_desktop;
HINSTANCE__ g_module;
HICON__ g_arrowCursor;

// A signal handler may portably write only this kind of variable. It holds the signal number until
// takeOwnEvents turns it into WM_CLOSE and resets it.
volatile std::sig_atomic_t g_termSignal = 0;
std::string g_videoError;
bool g_handlersInstalled = false;

extern "C" void onTerminationSignal(int sig) {
    if (g_termSignal != 0) {
        // The program did not pump its queue since the last one: end it the default way.
        std::signal(sig, SIG_DFL);
        // The signal is blocked while its own handler runs, so the raised one arrives with the
        // default action once this handler returns.
        std::raise(sig);
        return;
    }
    g_termSignal = sig;
}

// Compares addresses without reading through hwnd, so a handle to an already deleted window can be
// passed in and simply is not found.
bool isLive(HWND hwnd) {
    if (!hwnd) {
        return false;
    }
    const auto& w = state().windows;
    return std::find(w.begin(), w.end(), hwnd) != w.end();
}

// Null for an event whose window is already gone; callers then drop the event or choose a fallback
// window.
HWND windowFromSdlId(Uint32 id) {
    for (HWND h : state().windows) {
        if (h->sdlId == id) {
            return h;
        }
    }
    return nullptr;
}

// Frame thickness around the client area for a style, as AdjustWindowRect adds it.
RECT frameInsets(DWORD style) {
    RECT r;
    int border = 0;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so it must be compared as a
    // whole: a bare WS_BORDER would pass a test for nonzero and get a thick frame.
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME)) {
        border = (style & WS_THICKFRAME) ? 4 : 3;
    } else if (style & WS_BORDER) {
        border = 1;
    } else if (style & WS_THICKFRAME) {
        border = 4;
    }
    r.left = r.right = r.top = r.bottom = border;
    // The caption comes on top of the border: a captioned window without WS_THICKFRAME has 3 at
    // the left, right and bottom, and 3 plus the caption height at the top.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        r.top += GetSystemMetrics(SM_CYCAPTION);
    }
    return r;
}

// Logical client area, the outer rectangle less the frame. A window too small for its frame gets
// an empty area, not a negative one: left 10, right 12 and insets of 3 give a left of 13 and a
// right of max(13, 9) = 13.
RECT clientRectOnScreen(HWND hwnd) {
    RECT in = frameInsets(hwnd->style);
    RECT c;
    c.left = hwnd->rect.left + in.left;
    c.top = hwnd->rect.top + in.top;
    c.right = std::max(c.left, hwnd->rect.right - in.right);
    c.bottom = std::max(c.top, hwnd->rect.bottom - in.bottom);
    return c;
}

// Brings the SDL window in line with the logical rectangle and style, which it leaves unchanged.
// There are three outcomes: cover the display, shrink a framed window to the usable area, or use
// the logical size with the position pulled back on screen. Run it after changing rect or style,
// or the display keeps showing the old geometry.
void applyGeometry(HWND hwnd) {
    if (!hwnd->sdl) {
        return;
    }
    const RECT c = clientRectOnScreen(hwnd);
    // SDL does not accept a window size of zero, which an empty client area would give.
    const int cw = std::max<int>(1, c.right - c.left);
    const int ch = std::max<int>(1, c.bottom - c.top);
    const bool bordered = (hwnd->style & WS_CAPTION) == WS_CAPTION;
    SDL_SetWindowBordered(hwnd->sdl, bordered ? SDL_TRUE : SDL_FALSE);
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    // Judged by the client area against the screen size the program is told. If that is 800x600, a
    // captionless window with its client area at 0,0 to 800,600 counts, even on a larger display.
    const bool coversScreen = !bordered && c.left <= 0 && c.top <= 0 && c.right >= sw && c.bottom >= sh;
    if (coversScreen && win32::hasRealDisplay()) {
        // Once covering, a later change of the logical size leaves the SDL window alone; only the
        // scaling in toClient and SetCursorPos changes.
        if (!hwnd->sdlFullscreen) {
            // Full screen is a request to the window manager; without one
            // nobody acts on it. The window is first put over the whole
            // display itself, so it covers the screen either way.
            SDL_Rect display{0, 0, 0, 0};
            // SDL answers a negative index on failure; the first display is used then.
            const int index = std::max(0, SDL_GetWindowDisplayIndex(hwnd->sdl));
            const bool placed = SDL_GetDisplayBounds(index, &display) == 0 && display.w > 0 && display.h > 0;
            if (placed) {
                SDL_SetWindowPosition(hwnd->sdl, display.x, display.y);
                SDL_SetWindowSize(hwnd->sdl, display.w, display.h);
            }
            // Without a manager that answers, SDL waits for an answer at every
            // showing of the window (a tenth of a second at the start).
            if (!placed || win32::x11::windowManagerDoesFullscreen(hwnd->sdl))
                SDL_SetWindowFullscreen(hwnd->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
            // Set even when SDL was not asked for full screen, since the window covers the display
            // either way and its real size must not be taken over as a size the user chose.
            hwnd->sdlFullscreen = true;
        }
        return;
    }
    // Full screen is left first, so that the size and position set below apply to an ordinary
    // window.
    if (hwnd->sdlFullscreen) {
        SDL_SetWindowFullscreen(hwnd->sdl, 0);
        hwnd->sdlFullscreen = false;
    }
    // Under a window manager a framed window as large as the screen cannot
    // show its frame and its whole picture at once: the manager keeps the
    // caption on the screen and the picture's bottom (the button bar) went
    // off it. Such a window is shown smaller, its picture scaled into it
    // (the device's present and the pointer's coordinates follow the
    // window's real size), so frame and picture fit the usable area.
    int showW = cw, showH = ch;
    int left = c.left;
    int top = c.top;
    if (bordered && win32::hasRealDisplay()) {
        SDL_Rect usable{0, 0, sw, sh};
        const int index = std::max(0, SDL_GetWindowDisplayIndex(hwnd->sdl));
        if (SDL_GetDisplayUsableBounds(index, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
            usable = SDL_Rect{0, 0, sw, sh};
        // The manager's own frame where it has said how wide it is, else the
        // frame this layer assumes; without a manager there is none.
        int frameTop = 0, frameLeft = 0, frameBottom = 0, frameRight = 0;
        // SDL answers nonzero when it cannot tell the frame size, and four zeros are treated the
        // same way, because a manager may not have reported its frame yet.
        if (SDL_GetWindowBordersSize(hwnd->sdl, &frameTop, &frameLeft, &frameBottom, &frameRight) != 0 ||
            frameTop + frameLeft + frameBottom + frameRight == 0) {
            // Used here as the sign that a window manager is present and will add a frame.
            if (win32::x11::windowManagerDoesFullscreen(hwnd->sdl)) {
                const RECT in = frameInsets(hwnd->style);
                frameTop = in.top;
                frameLeft = in.left;
                frameBottom = in.bottom;
                frameRight = in.right;
            } else {
                frameTop = frameLeft = frameBottom = frameRight = 0;
            }
        }
        const int roomW = usable.w - frameLeft - frameRight;
        const int roomH = usable.h - frameTop - frameBottom;
        // The smaller ratio keeps the picture's proportions. A 1600x900 client area in a room of
        // 800x600 gives min(0.5, 0.667) = 0.5, so 800x450 is shown, centred with 75 above it.
        if (roomW > 0 && roomH > 0 && (cw > roomW || ch > roomH)) {
            const double fit = std::min(double(roomW) / cw, double(roomH) / ch);
            showW = std::max(1, int(cw * fit));
            showH = std::max(1, int(ch * fit));
            // Managers take the place asked for as the frame's or as the
            // picture's: either way the frame's share of the room is left
            // below and right of it, so both fit.
            left = usable.x + (roomW - showW) / 2;
            top = usable.y + (roomH - showH) / 2;
        } else {
            // Pulls a window that sticks out back by the excess, but not past the left edge of the
            // usable area. With a usable width of 1920 from 0, a left of 1500 and a width of 800
            // become a left of 1120.
            if (left + cw > usable.x + usable.w)
                left = std::max(usable.x, usable.x + usable.w - cw);
            if (top + ch > usable.y + usable.h)
                top = std::max(usable.y, usable.y + usable.h - ch);
        }
    } else if (bordered) {
        // Without a real display there is no usable area to ask for, so the emulated screen size
        // is the limit.
        if (left + cw > sw)
            left = std::max(0, sw - cw);
        if (top + ch > sh)
            top = std::max(0, sh - ch);
    }
    SDL_SetWindowSize(hwnd->sdl, showW, showH);
    SDL_SetWindowPosition(hwnd->sdl, left, top);
}

// Reads the key table, so a button's own change must go through setKey before this is called.
WPARAM mouseKeyFlags() {
    const auto& k = state().keys;
    WPARAM f = 0;
    if (k[VK_LBUTTON] & 1) {
        f |= MK_LBUTTON;
    }
    if (k[VK_RBUTTON] & 1) {
        f |= MK_RBUTTON;
    }
    if (k[VK_MBUTTON] & 1) {
        f |= MK_MBUTTON;
    }
    if (k[VK_XBUTTON1] & 1) {
        f |= MK_XBUTTON1;
    }
    if (k[VK_XBUTTON2] & 1) {
        f |= MK_XBUTTON2;
    }
    if (k[VK_SHIFT] & 1) {
        f |= MK_SHIFT;
    }
    if (k[VK_CONTROL] & 1) {
        f |= MK_CONTROL;
    }
    return f;
}

// Ignores 0, the code of a key without a mapping, and anything outside the table. A press sets
// both bits while a release clears only bit 0, so a tap that began and ended between two
// GetAsyncKeyState calls is still reported.
void setKey(int vk, bool down) {
    if (vk <= 0 || vk > 255) {
        return;
    }
    auto& k = state().keys[size_t(vk)];
    if (down) {
        k |= 3;
    } else {
        k &= uint8_t(~1u);
    }
}

bool keyDown(int vk) {
    return (state().keys[size_t(vk & 0xFF)] & 1) != 0;
}

// Takes the queue lock itself, so the caller need not hold it. The time and pointer position are
// those of the moment of posting, which is why mouse events update mouseClient first. Returns the
// message's lPrivate id, by which translateText finds a key-down again.
DWORD postLocked(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::u32string text = {}) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
    Queued q;
    q.msg.hwnd = hwnd;
    q.msg.message = message;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.msg.time = crt::getTickCount();
    GetCursorPos(&q.msg.pt);
    q.msg.lPrivate = s.nextPrivate++;
    // Zero is skipped when the counter wraps, because lastKeyDownPrivate uses it for none.
    if (s.nextPrivate == 0) {
        s.nextPrivate = 1;
    }
    q.text = std::move(text);
    s.queue.push_back(std::move(q));
    return s.queue.back().msg.lPrivate;
}

// Client coordinates of an SDL mouse position: the client area may be shown
// scaled when it covers the screen at another resolution.
POINT toClient(HWND hwnd, int x, int y) {
    POINT p;
    p.x = x;
    p.y = y;
    // Without an SDL window there is no shown size to scale from, so the position is returned
    // unchanged.
    if (!hwnd || !hwnd->sdl) {
        return p;
    }
    int sw = 0, sh = 0;
    SDL_GetWindowSize(hwnd->sdl, &sw, &sh);
    const RECT c = clientRectOnScreen(hwnd);
    const int cw = c.right - c.left;
    const int ch = c.bottom - c.top;
    // A client area of 800x600 shown at 1600x1200 maps the SDL position 400,300 to 200,150. The
    // product is taken in 64 bits so that it cannot overflow before the division.
    if (sw > 0 && sh > 0 && (sw != cw || sh != ch)) {
        p.x = LONG(int64_t(x) * cw / sw);
        p.y = LONG(int64_t(y) * ch / sh);
    }
    return p;
}

// Appends the code points of a zero-terminated UTF-8 string and leaves out malformed sequences. E2
// 82 AC, for example, gives 2, then 0x82, then 0x20AC.
void appendUtf8(std::u32string& out, const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        char32_t cp = 0;
        int extra = 0;
        if (*s < 0x80) {
            cp = *s;
        } else if ((*s & 0xE0) == 0xC0) {
            cp = *s & 0x1F;
            extra = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            cp = *s & 0x0F;
            extra = 2;
        } else if ((*s & 0xF8) == 0xF0) {
            cp = *s & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a lead byte, or a byte that cannot start a character, is
            // skipped alone.
            ++s;
            continue;
        }
        ++s;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            // The byte that breaks a sequence is not consumed, so it can start the next character.
            // The terminating zero fails this test too, which keeps a cut-off sequence from
            // reading past the end.
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
            ++s;
        }
        if (ok) {
            out.push_back(cp);
        }
    }
}

void translateMouseButton(const SDL_MouseButtonEvent& b, bool down) {
    State& s = state();
    // A live capture window gets the button even if the event belongs to another window or to
    // none.
    HWND hwnd = s.capture && isLive(s.capture) ? s.capture : windowFromSdlId(b.windowID);
    if (!hwnd) {
        return;
    }
    UINT downMsg = 0, upMsg = 0, dblMsg = 0;
    int vk = 0;
    WORD xbutton = 0;
    switch (b.button) {
    case SDL_BUTTON_LEFT:
        downMsg = WM_LBUTTONDOWN, upMsg = WM_LBUTTONUP, dblMsg = WM_LBUTTONDBLCLK, vk = VK_LBUTTON;
        break;
    case SDL_BUTTON_RIGHT:
        downMsg = WM_RBUTTONDOWN, upMsg = WM_RBUTTONUP, dblMsg = WM_RBUTTONDBLCLK, vk = VK_RBUTTON;
        break;
    case SDL_BUTTON_MIDDLE:
        downMsg = WM_MBUTTONDOWN, upMsg = WM_MBUTTONUP, dblMsg = WM_MBUTTONDBLCLK, vk = VK_MBUTTON;
        break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
        downMsg = WM_XBUTTONDOWN, upMsg = WM_XBUTTONUP, dblMsg = WM_XBUTTONDBLCLK;
        vk = b.button == SDL_BUTTON_X1 ? VK_XBUTTON1 : VK_XBUTTON2;
        xbutton = b.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2;
        break;
    default:
        return;
    }
    const POINT p = toClient(hwnd, b.x, b.y);
    s.mouseWindow = hwnd;
    s.mouseClient = p;
    // Comes before mouseKeyFlags, so a down message includes its own button in the flags and an up
    // message no longer does.
    setKey(vk, down);
    UINT message = upMsg;
    if (down) {
        // Every second click of a series is the double click, as Windows counts them.
        const bool dbl = (hwnd->classStyle & CS_DBLCLKS) && b.clicks >= 2 && b.clicks % 2 == 0;
        // The double-click message replaces the down message, it does not follow it. Classes
        // without CS_DBLCLKS get a plain down for every click.
        message = dbl ? dblMsg : downMsg;
    }
    WPARAM w = mouseKeyFlags();
    // Both X buttons share the same messages; the high word of wParam tells which one it was.
    if (xbutton) {
        w = MAKEWPARAM(int(w), xbutton);
    }
    postLocked(hwnd, message, w, MAKELPARAM(p.x, p.y));
}

// Updates the key table even when no window can take the message, so GetAsyncKeyState and
// GetKeyState stay right without one.
void translateKey(const SDL_KeyboardEvent& k, bool down) {
    State& s = state();
    HWND hwnd = windowFromSdlId(k.windowID);
    if (!hwnd) {
        hwnd = isLive(s.foreground) ? s.foreground : (s.windows.empty() ? nullptr : s.windows.front());
    }
    const int vk = win32::virtualKeyFromSdl(k.keysym.scancode, k.keysym.sym);
    // Must be read before setKey below overwrites it; it decides the previous-state bit of the
    // message.
    const bool wasDown = vk ? keyDown(vk) : false;
    setKey(vk, down);
    // The left or right variant of a modifier is kept beside the general key, so a program can ask
    // for either.
    setKey(win32::sideVirtualKeyFromSdl(k.keysym.scancode), down);
    if (!hwnd) {
        return;
    }
    const win32::ScanCode sc = win32::scanCodeFromSdl(k.keysym.scancode);
    const bool alt = keyDown(VK_MENU);
    const bool ctrl = keyDown(VK_CONTROL);
    // Layout of a key message's lParam: repeat count 1, scan code from bit 16, extended key in bit
    // 24, Alt in bit 29, previously down in bit 30, release in bit 31. Scan code 0x1E without Alt
    // gives 0x001E0001 on the first press, 0x401E0001 on a repeat and 0xC01E0001 on release.
    uint32_t lp = 1u | (uint32_t(sc.code) << 16) | (sc.extended ? (1u << 24) : 0u) | (alt ? (1u << 29) : 0u);
    if (down) {
        if (wasDown || k.repeat) {
            lp |= 1u << 30;
        }
    } else {
        lp |= (1u << 30) | (1u << 31);
    }
    // Alt together with Ctrl is left out because AltGr arrives that way and has to type
    // characters. The release of Alt needs its own test, since setKey has already marked the key
    // as up.
    const bool sys = (alt && !ctrl) || vk == VK_F10 || (!down && vk == VK_MENU);
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    const DWORD id = postLocked(hwnd, message, WPARAM(vk), LPARAM(lp));
    // A text event that follows belongs to this key-down; a release ends the pairing.
    s.lastKeyDownPrivate = down ? id : 0;
}

// SDL reports typed text separately, after the key-down. The text is attached to that key-down
// while it is still queued, so the program gets WM_CHAR only if it calls TranslateMessage, and in
// the right place.
void translateText(const SDL_TextInputEvent& t) {
    State& s = state();
    std::u32string text;
    appendUtf8(text, t.text);
    if (text.empty()) {
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
        if (s.lastKeyDownPrivate != 0) {
            // Searched from the back, because the key-down was posted only a moment ago.
            for (auto it = s.queue.rbegin(); it != s.queue.rend(); ++it) {
                if (it->msg.lPrivate == s.lastKeyDownPrivate) {
                    it->text += text;
                    return;
                }
            }
        }
    }
    // Text without a key-down of its own (input methods): characters right away.
    HWND hwnd = windowFromSdlId(t.windowID);
    if (!hwnd) {
        hwnd = isLive(s.foreground) ? s.foreground : nullptr;
    }
    if (!hwnd) {
        return;
    }
    for (char32_t c : text) {
        // Each message carries a whole code point, not a UTF-16 unit; the lParam of 1 is the
        // repeat count.
        postLocked(hwnd, WM_CHAR, WPARAM(c), 1);
    }
}

// Turns one SDL event into messages and updates the matching State fields. It only posts and calls
// no window procedure, so the window list does not change while it runs.
void translate(const SDL_Event& e) {
    State& s = state();
    // Any other event in between ends the pairing of a key-down with its text.
    if (e.type != SDL_TEXTINPUT && e.type != SDL_KEYDOWN) {
        s.lastKeyDownPrivate = 0;
    }
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        HWND hwnd = windowFromSdlId(e.window.windowID);
        if (!hwnd) {
            return;
        }
        const RECT c = clientRectOnScreen(hwnd);
        // The logical size, not the shown one, so a restore reports the size the program asked
        // for.
        const LPARAM clientSize = MAKELPARAM(c.right - c.left, c.bottom - c.top);
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            postLocked(hwnd, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            s.foreground = hwnd;
            postLocked(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, hwnd->minimized ? 1 : 0), 0);
            break;
        // The window stays recorded as foreground, so it remains the fallback for key events that
        // name no window.
        case SDL_WINDOWEVENT_FOCUS_LOST:
            postLocked(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, hwnd->minimized ? 1 : 0), 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // Does nothing when ShowWindow minimized the window, because it sets the flag and
            // sends WM_SIZE itself.
            if (!hwnd->minimized) {
                hwnd->minimized = true;
                postLocked(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (hwnd->minimized) {
                hwnd->minimized = false;
                postLocked(hwnd, WM_SIZE, SIZE_RESTORED, clientSize);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Sizes the program set itself were announced by SetWindowPos; a size the
            // user or the window manager chose changes the client area here.
            if (!hwnd->sdlFullscreen &&
                (e.window.data1 != c.right - c.left || e.window.data2 != c.bottom - c.top)) {
                const RECT in = frameInsets(hwnd->style);
                // The event gives the client size, so the outer edge is the client's left plus the
                // new width plus the frame: 103 + 640 + 3 = 746.
                hwnd->rect.right = c.left + e.window.data1 + in.right;
                hwnd->rect.bottom = c.top + e.window.data2 + in.bottom;
                postLocked(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(e.window.data1, e.window.data2));
            }
            break;
        // Only marks the window; PeekMessageW makes the WM_PAINT once no other message is waiting.
        case SDL_WINDOWEVENT_EXPOSED:
            hwnd->invalid = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // SDL has no non-client area; leaving the window is the nearest
            // thing, and it is what brings a hidden system cursor back.
            if (s.mouseWindow == hwnd) {
                postLocked(hwnd, WM_NCMOUSEMOVE, 0 /* nowhere */,
                           MAKELPARAM(c.left + s.mouseClient.x, c.top + s.mouseClient.y));
            }
            break;
        default:
            break;
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        HWND hwnd = s.capture && isLive(s.capture) ? s.capture : windowFromSdlId(e.motion.windowID);
        if (!hwnd) {
            return;
        }
        const POINT p = toClient(hwnd, e.motion.x, e.motion.y);
        s.mouseWindow = hwnd;
        s.mouseClient = p;
        postLocked(hwnd, WM_MOUSEMOVE, mouseKeyFlags(), MAKELPARAM(p.x, p.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        translateMouseButton(e.button, true);
        break;
    case SDL_MOUSEBUTTONUP:
        translateMouseButton(e.button, false);
        break;
    case SDL_MOUSEWHEEL: {
        HWND hwnd = windowFromSdlId(e.wheel.windowID);
        if (!hwnd) {
            return;
        }
        int y = e.wheel.y, x = e.wheel.x;
        // A flipped device reports its values with the opposite sign; negating them gives back the
        // wheel's own direction.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            y = -y;
            x = -x;
        }
        POINT screen;
        GetCursorPos(&screen);
        // Wheel messages carry screen coordinates, while the other client-area mouse messages
        // carry client ones.
        const LPARAM lp = MAKELPARAM(screen.x, screen.y);
        if (y != 0) {
            // One notch is WHEEL_DELTA, 120, in the high word. A notch the other way is -120,
            // which the 16-bit word holds as 0xFF88.
            postLocked(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(int(mouseKeyFlags()), y * WHEEL_DELTA), lp);
        }
        if (x != 0) {
            postLocked(hwnd, WM_MOUSEHWHEEL, MAKEWPARAM(int(mouseKeyFlags()), x * WHEEL_DELTA), lp);
        }
        break;
    }
    case SDL_KEYDOWN:
        translateKey(e.key, true);
        break;
    case SDL_KEYUP:
        translateKey(e.key, false);
        break;
    case SDL_TEXTINPUT:
        translateText(e.text);
        break;
    case SDL_KEYMAPCHANGED:
        // The player switched the keyboard layout: the keys now type other characters.
        for (HWND h : s.windows)
            postLocked(h, WM_INPUTLANGCHANGE, 0, 0);
        break;
    case SDL_DISPLAYEVENT: {
        const win32::DisplayMode m = win32::desktopMode();
        for (HWND h : s.windows) {
            postLocked(h, WM_DISPLAYCHANGE, WPARAM(m.bitsPerPixel),
                       MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
        }
        break;
    }
    default:
        break;
    }
}

// The filter rules of PeekMessageW: a null hwnd takes everything, -1 takes only messages posted
// without a window, and a range of 0 to 0 takes every message. Otherwise both ends of the range
// are included.
bool matches(const MSG& m, HWND hwnd, UINT fmin, UINT fmax) {
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) {
            return false;
        }
    } else if (hwnd && m.hwnd != hwnd) {
        return false;
    }
    if (fmin == 0 && fmax == 0) {
        return true;
    }
    return m.message >= fmin && m.message <= fmax;
}

// Drops one reference, and the last one destroys the SDL window. A window that is not in the table
// is ignored.
void releaseSdlRef(SDL_Window* w) {
    if (!w) {
        return;
    }
    State& s = state();
    auto it = s.sdlRefs.find(w);
    if (it == s.sdlRefs.end()) {
        return;
    }
    if (--it->second <= 0) {
        s.sdlRefs.erase(it);
        // Done while the SDL window still exists, since it is the key by which the X11 side is
        // told.
        win32::x11::forgetWindow(w);
        SDL_DestroyWindow(w);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// win32 helpers

namespace win32 {

// Starts SDL video once and returns true at once when it is already running. On failure the reason
// is left in g_videoError and printed, and a later call tries again. The hints come before
// SDL_InitSubSystem because SDL reads the signal one during its start.
bool initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    // The program handles SIGINT and SIGTERM itself (as WM_CLOSE).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that brings the window to the front also reaches the program instead of only
    // giving it focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A full-screen window stays on the display when it loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Windows counts a double click within a 4x4 pixel box.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "500");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        g_videoError = std::string("no display was found (") + SDL_GetError() + ")";
        std::fprintf(stderr, "ERROR %s\n", g_videoError.c_str());
        return false;
    }
    // Drawing nowhere is only for those who ask for it (tests, headless runs):
    // a player without a display is told so instead of a program running unseen.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // The driver is known only after SDL has started, so the check comes here and a refusal has to
    // stop SDL again.
    if ((!asked || !*asked) && !hasRealDisplay()) {
        g_videoError = std::string("no display was found (the video driver \"") +
                       (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") +
                       "\" shows nothing); set DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=offscreen to run "
                       "without one";
        std::fprintf(stderr, "ERROR %s\n", g_videoError.c_str());
        // Comes after the message is built, since the driver name is gone once video stops. It
        // also makes SDL_WasInit answer no, so the next call starts afresh.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    g_videoError.clear();
    // Frames are drawn into the device's back buffer and copied to the window,
    // so the window needs colour only: a depth buffer of its own would be
    // allocated and cleared at every start and every resize for nothing.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // Mesa's software rasteriser wakes one thread per core for every flush,
    // and most of the game's frames are a few small places (a card dragged,
    // a label, a spark): with two threads such a frame costs half the
    // processor time it costs with eight, and a whole frame still keeps up.
    // A value the user set stays; hardware drivers do not read it.
    setenv("LP_NUM_THREADS", "2", 0);
    // Keep the GL library loaded for the whole run: unloading it with the last
    // window and loading it again with the next costs time and loses its symbols
    // for leak reports.
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

void setDisplayLostHandler(std::function<void()> handler) {
    x11::setDisplayLostHandler(std::move(handler));
}

const std::string& videoError() {
    return g_videoError;
}

// False before SDL video runs, so code that depends on a display must come after initVideo.
bool hasRealDisplay() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        return false;
    }
    const std::string d = driver;
    return d != "offscreen" && d != "dummy" && d != "evdev";
}

// Lends the pointer without counting it, so it is good only while the HWND lives. Use
// retainSdlWindow to keep it longer.
SDL_Window* sdlWindow(HWND hwnd) {
    return isLive(hwnd) ? hwnd->sdl : nullptr;
}

// Each successful call must be matched by a releaseSdlWindow. Until then the SDL window stays,
// even after DestroyWindow has deleted the HWND.
SDL_Window* retainSdlWindow(HWND hwnd) {
    if (!isLive(hwnd) || !hwnd->sdl) {
        return nullptr;
    }
    ++state().sdlRefs[hwnd->sdl];
    return hwnd->sdl;
}

void releaseSdlWindow(SDL_Window* window) {
    releaseSdlRef(window);
}

namespace {
// One SDL event into the queue, shown to the hooks first.
void takeEvent(const SDL_Event& e) {
    State& s = state();
    if (!s.hooks.empty()) {
        // Works on a copy, so a hook may add or remove hooks while the loop runs.
        auto hooks = s.hooks;
        for (auto& h : hooks) {
            h.second(e);
        }
    }
    translate(e);
}

// What arrives outside SDL: a termination signal, a window another program
// destroyed.
void takeOwnEvents() {
    State& s = state();
    if (g_termSignal != 0) {
        // Cleared as the request is taken, so a later signal is a new request and does not end the
        // process in onTerminationSignal.
        g_termSignal = 0;
        // With no window to close, the request goes straight to the message loop as a quit.
        if (s.windows.empty()) {
            PostQuitMessage(0);
        } else {
            for (HWND h : s.windows) {
                postLocked(h, WM_CLOSE, 0, 0);
            }
        }
    }
    // A window another program destroyed is closed as if the user closed it.
    while (const unsigned long gone = x11::takeLostWindow()) {
        for (HWND h : s.windows) {
            // The lost flag keeps the close request to one per window, and DestroyWindow later
            // reads it to skip hiding the window.
            if (h->xWindow == gone && !h->lost) {
                h->lost = true;
                postLocked(h, WM_CLOSE, 0, 0);
            }
        }
    }
}
} // namespace

// Signals and lost windows are taken first, and also when SDL events are not running.
void pumpEvents() {
    takeOwnEvents();
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        takeEvent(e);
    }
}

// Waits at most ms milliseconds and returns early when there is something to handle. It returns no
// message; the caller looks with PeekMessageW afterwards.
void waitForMessage(uint32_t ms) {
    if (ms == 0) {
        return;
    }
    // SDL's own events are pumped by the wait below, which returns at once
    // on one already there.
    const bool sdlEvents = SDL_WasInit(SDL_INIT_EVENTS) != 0;
    if (sdlEvents && !crt::hasTestClock()) {
        takeOwnEvents();
    } else {
        pumpEvents();
    }
    State& s = state();
    {
        std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
        if (!s.queue.empty() || s.quitPending) {
            return;
        }
        for (HWND w : s.windows) {
            // A pending paint is not in the queue, so it has to be looked for here; otherwise the
            // wait would delay the drawing.
            if (w->invalid && (w->style & WS_VISIBLE)) {
                return;
            }
        }
    }
    // Under a test clock the wait goes through the crt sleep, not through SDL's real-time wait.
    if (crt::hasTestClock() || !sdlEvents) {
        crt::sleepMilliseconds(ms);
        return;
    }
    // On X11 the wait watches the server's connection itself: SDL's own wait
    // pumps its events three times over and reads the connection a dozen
    // times for every wait that ends with nothing. The pass's pump has just
    // emptied SDL's queue; what another thread put there since is taken
    // without a wait (the marker SDL keeps between polls, 0x7F00, is none).
    const bool sdlQueued = SDL_HasEvents(SDL_FIRSTEVENT, 0x7EFF) || SDL_HasEvents(0x7F01, SDL_LASTEVENT);
    if (sdlQueued) {
        return;
    }
    for (HWND w : s.windows) {
        if (w->sdl) {
            // Only the first window that has an SDL window is asked. A true answer ends the call,
            // and false goes on to SDL's own wait below.
            if (x11::waitForServer(w->sdl, ms)) {
                return;
            }
            break;
        }
    }
    // The event that ends the wait goes into the queue at once (waiting
    // without taking it returns at once on SDL's own poll marker).
    SDL_Event e;
    // SDL takes a signed timeout, and a negative one means waiting without end: 0xFFFFFFFF would
    // turn into -1 without the limit.
    if (SDL_WaitEventTimeout(&e, int(std::min<uint32_t>(ms, 0x7FFFFFFFu)))) {
        takeEvent(e);
    }
}

// The hook runs for every SDL event until removeEventHooks is called with the same owner, so an
// owner must remove its hooks before whatever they refer to goes away.
void addEventHook(const void* owner, EventHook hook) {
    state().hooks.emplace_back(owner, std::move(hook));
}

void removeEventHooks(const void* owner) {
    auto& h = state().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [owner](const auto& p) { return p.first == owner; }), h.end());
}

void installTerminationHandlers() {
    if (g_handlersInstalled) {
        return;
    }
    g_handlersInstalled = true;
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // Without SA_RESTART a blocking system call is interrupted by the signal, so the program gets
    // back to its message loop sooner.
    sa.sa_flags = 0;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// The logical client size that the program works with; sdlWindowSize gives the size really shown.
// The two differ when the picture is scaled.
SIZE clientSize(HWND hwnd) {
    SIZE sz;
    if (isLive(hwnd)) {
        const RECT c = clientRectOnScreen(hwnd);
        sz.cx = c.right - c.left;
        sz.cy = c.bottom - c.top;
    }
    return sz;
}

SIZE sdlWindowSize(HWND hwnd) {
    SIZE sz;
    if (isLive(hwnd) && hwnd->sdl) {
        int w = 0, h = 0;
        SDL_GetWindowSize(hwnd->sdl, &w, &h);
        sz.cx = w;
        sz.cy = h;
    }
    return sz;
}

void broadcastMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied because a procedure may create or destroy windows during the loop; SendMessageW skips
    // those that are gone by then.
    const std::vector<HWND> windows = state().windows;
    for (HWND h : windows) {
        SendMessageW(h, message, wParam, lParam);
    }
}

// Drops pending input and the quit state but keeps windows, classes and hooks. A key held at this
// moment reads as up until SDL reports it again.
void resetMessageQueue() {
    State& s = state();
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        // Collects what the system still holds into SDL's queue, so that the flush removes it too.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
    s.queue.clear();
    s.quitPending = false;
    s.quitCode = 0;
    s.keys.fill(0);
    s.removedTexts.clear();
    s.lastKeyDownPrivate = 0;
    g_termSignal = 0;
}

} // namespace win32

// ---------------------------------------------------------------------------
// Classes and windows

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        return 0;
    }
    State& s = state();
    const std::wstring name = wc->lpszClassName;
    if (s.classes.count(name)) {
        return 0; // already registered, as Windows answers
    }
    s.classes[name] = ClassInfo{wc->lpfnWndProc, wc->style};
    // The first class gives 0xC001. The value mainly signals success, since CreateWindowExW finds
    // classes by name only.
    return ATOM(0xC000 + s.classes.size());
}

BOOL UnregisterClassW(const wchar_t* className, HINSTANCE) {
    if (!className) {
        return FALSE;
    }
    return state().classes.erase(className) ? TRUE : FALSE;
}

// Returns null when the class is unknown, video cannot start, SDL refuses the window or the
// procedure rejects WM_CREATE. Parent, menu and instance are ignored. The window is made hidden
// and is shown only after WM_CREATE has succeeded.
HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void* param) {
    State& s = state();
    if (!className) {
        return nullptr;
    }
    auto cls = s.classes.find(className);
    if (cls == s.classes.end()) {
        return nullptr;
    }
    if (!win32::initVideo()) {
        return nullptr;
    }
    // A default x also discards y, and a default width also replaces the height. The 640x480 is
    // the outer size, frame included.
    if (x == CW_USEDEFAULT) {
        x = y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    auto* w = new HWND__;
    w->className = className;
    w->proc = cls->second.proc;
    w->classStyle = cls->second.style;
    w->style = style;
    w->exStyle = exStyle;
    w->title = title ? title : L"";
    w->rect.left = x;
    w->rect.top = y;
    w->rect.right = x + width;
    w->rect.bottom = y + height;

    // The SDL window holds only the client area; its frame is left to the window manager.
    const RECT c = clientRectOnScreen(w);
    std::string utf8Title;
    for (wchar_t ch : w->title) {
        // Each wchar_t is taken as one whole code point and written as UTF-8 for SDL: 0xE9 becomes
        // the bytes C3 A9.
        const auto cp = uint32_t(ch);
        if (cp < 0x80) {
            utf8Title.push_back(char(cp));
        } else if (cp < 0x800) {
            utf8Title.push_back(char(0xC0 | (cp >> 6)));
            utf8Title.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            utf8Title.push_back(char(0xE0 | (cp >> 12)));
            utf8Title.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            utf8Title.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            utf8Title.push_back(char(0xF0 | (cp >> 18)));
            utf8Title.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            utf8Title.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            utf8Title.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if ((style & WS_CAPTION) != WS_CAPTION) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    w->sdl = SDL_CreateWindow(utf8Title.c_str(), c.left, c.top, std::max<int>(1, c.right - c.left),
                              std::max<int>(1, c.bottom - c.top), flags);
    if (!w->sdl) {
        std::fprintf(stderr, "ERROR window creation failed: %s\n", SDL_GetError());
        delete w;
        return nullptr;
    }
    w->sdlId = SDL_GetWindowID(w->sdl);
    w->xWindow = win32::x11::watchWindow(w->sdl);
    s.sdlRefs[w->sdl] = 1;
    // Must come before WM_CREATE, because the functions a procedure calls with its handle look it
    // up in this list.
    s.windows.push_back(w);
    win32::installTerminationHandlers();

    // A procedure that answers -1 refuses the window, which is then taken down the normal way and
    // so gets WM_DESTROY as well.
    if (w->proc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        // Cleared so that ShowWindow sees a hidden window becoming visible and sends
        // WM_SHOWWINDOW.
        w->style &= ~WS_VISIBLE;
        ShowWindow(w, SW_SHOW);
    }
    return w;
}

// The order matters: the procedure gets its last messages while the handle is still valid, then
// the window leaves the list, then its queued messages and the references to it go, and the object
// is deleted last.
BOOL DestroyWindow(HWND hwnd) {
    State& s = state();
    if (!isLive(hwnd) || hwnd->destroying) {
        return FALSE;
    }
    hwnd->destroying = true;
    // A window another program destroyed is hidden already; SDL would wait
    // for the server to say so.
    if (hwnd->sdl && !hwnd->lost) {
        SDL_HideWindow(hwnd->sdl);
    }
    hwnd->proc(hwnd, WM_DESTROY, 0, 0);
    hwnd->proc(hwnd, WM_NCDESTROY, 0, 0);
    s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), hwnd), s.windows.end());
    {
        std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
        // Also removes what the procedure posted to this window during WM_DESTROY. A
        // PostQuitMessage made there survives, because it is a flag and not a queue entry.
        s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                     [hwnd](const Queued& q) { return q.msg.hwnd == hwnd; }),
                      s.queue.end());
    }
    if (s.foreground == hwnd) {
        s.foreground = nullptr;
    }
    if (s.capture == hwnd) {
        s.capture = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
    }
    if (s.mouseWindow == hwnd) {
        s.mouseWindow = nullptr;
    }
    // Gives up the window's own reference; the SDL window remains if someone still retains it.
    releaseSdlRef(hwnd->sdl);
    delete hwnd;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return isLive(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    return isLive(hwnd) && (hwnd->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    return isLive(hwnd) && hwnd->minimized ? TRUE : FALSE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        // Clears the paint mark, so UpdateWindow does not send WM_PAINT again for the same
        // invalidation.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            // Sent as a message and not done directly, so the window's own procedure can refuse to
            // close.
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        } else if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            ShowWindow(hwnd, SW_MINIMIZE);
        } else if ((wParam & 0xFFF0) == SC_RESTORE) {
            ShowWindow(hwnd, SW_RESTORE);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt was held. The close goes through WM_SYSCOMMAND, where the procedure
        // can still catch it.
        if (int(wParam) == VK_F4 && (lParam & (1 << 29))) {
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

// Returns whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
    if (!isLive(hwnd)) {
        return FALSE;
    }
    const BOOL wasVisible = (hwnd->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        hwnd->style &= ~WS_VISIBLE;
        SDL_HideWindow(hwnd->sdl);
        if (wasVisible) {
            SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        hwnd->style |= WS_VISIBLE;
        SDL_ShowWindow(hwnd->sdl);
        SDL_MinimizeWindow(hwnd->sdl);
        if (!hwnd->minimized) {
            // Set before the message, so a procedure that asks IsIconic gets the new state and
            // SDL's later event adds no second WM_SIZE.
            hwnd->minimized = true;
            SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SW_RESTORE:
    // Takes every command not listed above, SW_SHOW among them.
    default: {
        hwnd->style |= WS_VISIBLE;
        // The geometry is set before the window is shown, so it appears in its place and does not
        // jump there.
        applyGeometry(hwnd);
        SDL_ShowWindow(hwnd->sdl);
        if (!wasVisible) {
            SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
        }
        if (hwnd->minimized) {
            SDL_RestoreWindow(hwnd->sdl);
            hwnd->minimized = false;
            const SIZE c = win32::clientSize(hwnd);
            SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.cx, c.cy));
        }
        // Showing a window does not take the foreground from another live one, and the two
        // no-activate commands do not take it at all.
        if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && !isLive(state().foreground)) {
            state().foreground = hwnd;
        }
        break;
    }
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!isLive(hwnd)) {
        return FALSE;
    }
    // Calls the procedure directly without the queue. The mark stays set until the procedure
    // reaches ValidateRect, itself or through DefWindowProcW.
    if (hwnd->invalid && (hwnd->style & WS_VISIBLE)) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

// The rectangle is ignored and the whole window is marked, so several calls before the next paint
// result in one WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (!isLive(hwnd)) {
        return FALSE;
    }
    hwnd->invalid = true;
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
    if (!isLive(hwnd)) {
        return FALSE;
    }
    hwnd->invalid = false;
    return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, const wchar_t* text) {
    if (!isLive(hwnd)) {
        return FALSE;
    }
    hwnd->title = text ? text : L"";
    std::string utf8;
    for (wchar_t ch : hwnd->title) {
        const auto cp = uint32_t(ch);
        if (cp < 0x80) {
            utf8.push_back(char(cp));
        } else if (cp < 0x800) {
            utf8.push_back(char(0xC0 | (cp >> 6)));
            utf8.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            utf8.push_back(char(0xE0 | (cp >> 12)));
            utf8.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            utf8.push_back(char(0xF0 | (cp >> 18)));
            utf8.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            utf8.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    SDL_SetWindowTitle(hwnd->sdl, utf8.c_str());
    return TRUE;
}

int GetWindowTextW(HWND hwnd, wchar_t* buffer, int maxCount) {
    if (!isLive(hwnd) || !buffer || maxCount <= 0) {
        return 0;
    }
    // One place is kept for the terminating zero: a title of 10 characters and a buffer of 5 give
    // 4 characters and the return value 4.
    const int n = std::min<int>(maxCount - 1, int(hwnd->title.size()));
    std::copy(hwnd->title.begin(), hwnd->title.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    // The value passes through LONG, so anything as wide as a pointer has to use
    // SetWindowLongPtrW.
    return LONG(SetWindowLongPtrW(hwnd, index, value));
}

LONG GetWindowLongW(HWND hwnd, int index) {
    return LONG(GetWindowLongPtrW(hwnd, index));
}

// Returns the previous value. Zero can also mean a dead handle or an unknown index.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    if (!isLive(hwnd)) {
        return 0;
    }
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        // Only stores the bits. The SDL window follows at the next applyGeometry, that is, after a
        // SetWindowPos or a showing ShowWindow.
        hwnd->style = DWORD(value);
        break;
    case GWL_EXSTYLE:
        hwnd->exStyle = DWORD(value);
        break;
    case GWL_USERDATA:
        hwnd->userData = value;
        break;
    case GWL_WNDPROC:
        // Takes effect with the next message; the old procedure is returned so that the new one
        // can pass messages on to it.
        hwnd->proc = reinterpret_cast<WNDPROC>(value);
        break;
    default:
        return 0;
    }
    return old;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    if (!isLive(hwnd)) {
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        // Goes through the signed type as in Windows, so a style with its top bit set, such as
        // WS_POPUP, comes out negative; the cast to DWORD in the setter gives the same bits back.
        return LONG_PTR(LONG(hwnd->style));
    case GWL_EXSTYLE:
        return LONG_PTR(LONG(hwnd->exStyle));
    case GWL_USERDATA:
        return hwnd->userData;
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(hwnd->proc);
    default:
        return 0;
    }
}

// Changes the outer rectangle, brings SDL in line and sends WM_SIZE only if the client size
// changed. The z-order argument is ignored.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    if (!isLive(hwnd)) {
        return FALSE;
    }
    const SIZE before = win32::clientSize(hwnd);
    if (!(flags & SWP_NOMOVE)) {
        // The size is taken before the edges move: a window from 10 to 110 moved to x = 50 ends at
        // 150.
        const LONG w = hwnd->rect.right - hwnd->rect.left;
        const LONG h = hwnd->rect.bottom - hwnd->rect.top;
        hwnd->rect.left = x;
        hwnd->rect.top = y;
        hwnd->rect.right = x + w;
        hwnd->rect.bottom = y + h;
    }
    if (!(flags & SWP_NOSIZE)) {
        hwnd->rect.right = hwnd->rect.left + std::max(0, cx);
        hwnd->rect.bottom = hwnd->rect.top + std::max(0, cy);
    }
    if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
    }
    applyGeometry(hwnd);
    if (flags & SWP_SHOWWINDOW) {
        // Shows the window without going through ShowWindow, so no WM_SHOWWINDOW is sent on this
        // path.
        hwnd->style |= WS_VISIBLE;
        SDL_ShowWindow(hwnd->sdl);
    }
    const SIZE after = win32::clientSize(hwnd);
    // The rectangle already has the new size by now, so an SDL event reporting that same size
    // posts no second WM_SIZE.
    if (after.cx != before.cx || after.cy != before.cy) {
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.cx, after.cy));
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) {
        return FALSE;
    }
    if (hwnd == &g_desktop) {
        rect->left = rect->top = 0;
        rect->right = GetSystemMetrics(SM_CXSCREEN);
        rect->bottom = GetSystemMetrics(SM_CYSCREEN);
        return TRUE;
    }
    if (!isLive(hwnd)) {
        return FALSE;
    }
    *rect = hwnd->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) {
        return FALSE;
    }
    if (hwnd == &g_desktop) {
        return GetWindowRect(hwnd, rect);
    }
    if (!isLive(hwnd)) {
        return FALSE;
    }
    // The logical size, so a program keeps drawing at the size it asked for while the shown window
    // is scaled.
    const SIZE c = win32::clientSize(hwnd);
    rect->left = rect->top = 0;
    rect->right = c.cx;
    rect->bottom = c.cy;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD) {
    if (!rect) {
        return FALSE;
    }
    // The reverse of clientRectOnScreen, with the same insets, so a window made with the result
    // gets exactly the client area asked for. A 640x480 area with a plain caption becomes 646 wide
    // and 486 plus the caption height high. The menu and extended style add nothing.
    const RECT in = frameInsets(style);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    if (!isLive(hwnd) || !point) {
        return FALSE;
    }
    // Uses the logical rectangle and not the SDL window's real place, so the result agrees with
    // GetWindowRect and GetCursorPos.
    const RECT c = clientRectOnScreen(hwnd);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    if (!isLive(hwnd) || !point) {
        return FALSE;
    }
    const RECT c = clientRectOnScreen(hwnd);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

HWND GetDesktopWindow() {
    return &g_desktop;
}

HWND GetForegroundWindow() {
    return isLive(state().foreground) ? state().foreground : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!isLive(hwnd)) {
        return FALSE;
    }
    // Recorded at once, so GetForegroundWindow is right immediately; WM_ACTIVATE follows only when
    // SDL reports the focus.
    state().foreground = hwnd;
    SDL_RaiseWindow(hwnd->sdl);
    return TRUE;
}

HWND GetActiveWindow() {
    return GetForegroundWindow();
}

// Focus and foreground are one and the same here. A null or dead handle changes nothing and only
// returns the current holder.
HWND SetFocus(HWND hwnd) {
    HWND previous = GetForegroundWindow();
    if (isLive(hwnd)) {
        state().foreground = hwnd;
    }
    return previous;
}

HWND GetFocus() {
    return GetForegroundWindow();
}

HWND SetCapture(HWND hwnd) {
    State& s = state();
    HWND previous = isLive(s.capture) ? s.capture : nullptr;
    if (isLive(hwnd)) {
        s.capture = hwnd;
        // Lets SDL keep reporting the pointer outside the window, which a drag across the edge
        // needs.
        SDL_CaptureMouse(SDL_TRUE);
    }
    return previous;
}

BOOL ReleaseCapture() {
    State& s = state();
    s.capture = nullptr;
    SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND GetCapture() {
    return isLive(state().capture) ? state().capture : nullptr;
}

HMODULE GetModuleHandleW(const wchar_t* moduleName) {
    // Only the program's own module, asked for with a null name, has a handle.
    return moduleName ? nullptr : &g_module;
}

HICON LoadIconW(HINSTANCE, const wchar_t*) {
    return nullptr;
}

HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name) {
    if (instance == nullptr && IS_INTRESOURCE(name)) {
        return &g_arrowCursor; // every standard cursor shows as the arrow
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Message queue

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        return FALSE;
    }
    // Looks in a fixed order: queued messages first, then a pending quit, then paints. WM_QUIT and
    // WM_PAINT are thus made up here only when no queued message matches.
    win32::pumpEvents();
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!matches(it->msg, hwnd, filterMin, filterMax)) {
            continue;
        }
        *msg = it->msg;
        s.lastMessageTime = msg->time;
        if (removeFlags & PM_REMOVE) {
            // The text is set aside under the message's id for TranslateMessage. Without PM_REMOVE
            // it stays with the queued message.
            if (!it->text.empty()) {
                s.removedTexts[msg->lPrivate] = std::move(it->text);
                // Keeps the table small for programs that do not call TranslateMessage; the lowest
                // id, normally the oldest, goes first.
                while (s.removedTexts.size() > 64) {
                    s.removedTexts.erase(s.removedTexts.begin());
                }
            }
            // The key-down has left the queue, so text that arrives from now on cannot be attached
            // to it and becomes WM_CHAR directly.
            if (s.lastKeyDownPrivate == msg->lPrivate) {
                s.lastKeyDownPrivate = 0;
            }
            s.queue.erase(it);
        }
        return TRUE;
    }
    // The message range is not applied to a quit, but a call for one particular window does not
    // see it.
    if (s.quitPending && (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(-1))) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = WPARAM(s.quitCode);
        msg->time = crt::getTickCount();
        if (removeFlags & PM_REMOVE) {
            s.quitPending = false;
        }
        return TRUE;
    }
    if (filterMin == 0 && filterMax == 0 ? true : (WM_PAINT >= filterMin && WM_PAINT <= filterMax)) {
        for (HWND w : s.windows) {
            if (w->invalid && (w->style & WS_VISIBLE) && (hwnd == nullptr || hwnd == w)) {
                *msg = MSG{};
                msg->hwnd = w;
                msg->message = WM_PAINT;
                msg->time = crt::getTickCount();
                // Announced once per invalidation, so a procedure that ignores it does not
                // keep the queue from running empty.
                if (removeFlags & PM_REMOVE) {
                    w->invalid = false;
                }
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    for (;;) {
        if (PeekMessageW(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
            // Ends the usual message loop, since WM_QUIT is the one message answered with FALSE.
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        WaitMessage();
    }
}

BOOL WaitMessage() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        // Passing no event leaves it in SDL's queue for the next pumpEvents. The short limit lets
        // GetMessageW notice messages posted from elsewhere, which do not wake SDL.
        SDL_WaitEventTimeout(nullptr, 10);
    } else {
        crt::sleepMilliseconds(1);
    }
    return TRUE;
}

// Puts the characters of a key-down into the queue. The message must be the one PeekMessageW
// removed, because its lPrivate leads to the text; the text is handed out once.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    State& s = state();
    const UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    std::u32string text;
    {
        std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
        auto it = s.removedTexts.find(msg->lPrivate);
        if (it != s.removedTexts.end()) {
            text = std::move(it->second);
            s.removedTexts.erase(it);
        }
    }
    if (text.empty()) {
        // Keys whose characters SDL does not report as text.
        const int vk = int(msg->wParam);
        const bool ctrl = keyDown(VK_CONTROL);
        const bool alt = keyDown(VK_MENU);
        // Tested against the keys as they are now, not as they were when the message was posted.
        if (vk == VK_BACK) {
            text = U"\b";
        } else if (vk == VK_TAB && !ctrl) {
            text = U"\t";
        } else if (vk == VK_RETURN) {
            text = ctrl ? U"\n" : U"\r";
        } else if (vk == VK_ESCAPE) {
            text = U"\x1B";
        } else if (ctrl && !alt && vk >= 'A' && vk <= 'Z') {
            // Ctrl with a letter gives its control character: Ctrl+C is 'C' - 'A' + 1 = 3.
            text.push_back(char32_t(vk - 'A' + 1));
        }
    }
    if (text.empty()) {
        return FALSE;
    }
    // The characters come out next, before anything already queued.
    std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
    // Goes backwards because each one is put at the front: for "ab", b goes in first and then a,
    // so a comes out first.
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        Queued q;
        // The character keeps the window, time and lParam of its key-down.
        q.msg = *msg;
        q.msg.message = charMsg;
        q.msg.wParam = WPARAM(*c);
        q.msg.lPrivate = s.nextPrivate++;
        s.queue.push_front(std::move(q));
    }
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    // Messages without a window, and those whose window has been destroyed since, are dropped
    // here.
    if (!msg || !isLive(msg->hwnd)) {
        return 0;
    }
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null hwnd is allowed and makes a message without a window, which a loop has to handle
    // itself because DispatchMessageW ignores it.
    if (hwnd && !isLive(hwnd)) {
        return FALSE;
    }
    postLocked(hwnd, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!isLive(hwnd) || !hwnd->proc) {
        return 0;
    }
    // Runs the procedure before returning, ahead of anything queued, so the caller must expect its
    // window to have changed or gone afterwards.
    return hwnd->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.queueMutex);
    // Kept as a flag so that messages already queued are still delivered before WM_QUIT.
    s.quitPending = true;
    s.quitCode = exitCode;
}

DWORD GetMessageTime() {
    return state().lastMessageTime;
}

// ---------------------------------------------------------------------------
// Cursor and keys

int ShowCursor(BOOL show) {
    State& s = state();
    // Calls are counted, not switched: after two hides the counter is -2, and only the second show
    // brings it to 0 and the cursor back.
    s.cursorCounter += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_ShowCursor(s.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return s.cursorCounter;
}

HCURSOR SetCursor(HCURSOR cursor) {
    State& s = state();
    HCURSOR previous = s.currentCursor;
    s.currentCursor = cursor;
    // A null cursor is recorded but does not hide the pointer; hiding goes through ShowCursor.
    if (cursor && SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!s.arrow) {
            s.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        }
        if (s.arrow) {
            SDL_SetCursor(s.arrow);
        }
    }
    return previous;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        return FALSE;
    }
    State& s = state();
    *point = s.mouseClient;
    // Built from the last translated mouse event, not asked from SDL, so it agrees with the mouse
    // messages already posted. Without a live window the stored position is returned as it is.
    if (isLive(s.mouseWindow)) {
        ClientToScreen(s.mouseWindow, point);
    }
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    State& s = state();
    HWND hwnd = isLive(s.mouseWindow) ? s.mouseWindow : GetForegroundWindow();
    if (!hwnd) {
        return FALSE;
    }
    POINT p;
    p.x = x;
    p.y = y;
    ScreenToClient(hwnd, &p);
    s.mouseWindow = hwnd;
    // Stored at once, so GetCursorPos gives the new place before SDL reports the motion.
    s.mouseClient = p;
    if (hwnd->sdl) {
        const SIZE c = win32::clientSize(hwnd);
        int sw = 0, sh = 0;
        SDL_GetWindowSize(hwnd->sdl, &sw, &sh);
        int wx = p.x, wy = p.y;
        // The reverse of toClient: with a client area of 800x600 shown at 1600x1200, a client
        // position of 200 becomes 400 in the SDL window.
        if (c.cx > 0 && c.cy > 0 && (sw != c.cx || sh != c.cy)) {
            wx = int(int64_t(p.x) * sw / c.cx);
            wy = int(int64_t(p.y) * sh / c.cy);
        }
        SDL_WarpMouseInWindow(hwnd->sdl, wx, wy);
    }
    return TRUE;
}

// Pumps events first, so a loop that only polls keys still sees changes. The top bit means held
// now and bit 0 means pressed since the last call, which reading clears.
SHORT GetAsyncKeyState(int virtualKey) {
    win32::pumpEvents();
    auto& k = state().keys[size_t(virtualKey & 0xFF)];
    SHORT r = SHORT((k & 1) ? 0x8000 : 0) | SHORT((k & 2) ? 1 : 0);
    k &= uint8_t(~2u);
    return r;
}

// Does not pump, so the answer is as of the last events taken. The lock state of Caps Lock and Num
// Lock comes from SDL, because the key table holds only presses.
SHORT GetKeyState(int virtualKey) {
    const auto k = state().keys[size_t(virtualKey & 0xFF)];
    SHORT r = SHORT((k & 1) ? 0x8000 : 0);
    if (virtualKey == VK_CAPITAL && (SDL_GetModState() & KMOD_CAPS)) {
        r |= 1;
    }
    if (virtualKey == VK_NUMLOCK && (SDL_GetModState() & KMOD_NUM)) {
        r |= 1;
    }
    return r;
}

void Sleep(DWORD milliseconds) {
    crt::sleepMilliseconds(milliseconds);
}
