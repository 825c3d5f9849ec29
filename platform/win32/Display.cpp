/*
 * Answers questions about screen size, display modes and window metrics from one of three sources:
 * a test display if one is set, a fixed one when there is no real display, otherwise SDL's display
 * 0. A resolution override lies on top and changes only the screen and virtual screen sizes; the
 * mode list, the desktop mode and the work area ignore it. Setting or lifting the override
 * broadcasts a message only when the size the program sees changes.
 */
#include "platform/win32/Display.h"

#include "platform/win32/Window.h"

#include <SDL2/SDL.h>

#include <mutex>

namespace {

// Frame metrics of the look the window code was written for.
constexpr int kCaptionHeight = 23;
constexpr int kFixedFrame = 3;
// What a maximised window loses to the task bar and its caption.
constexpr int kTaskBarHeight = 40;

struct DisplayState {
    std::optional<win32::TestDisplay> test;
    bool resolutionSet = false;
    win32::DisplayMode resolution;
};

// Allocated once and never freed, so it can still be used by code that runs while static objects
// are destroyed at exit.
DisplayState& display() {
    static DisplayState* s = new DisplayState;
    return *s;
}

int bitsOf(Uint32 format) {
    // SDL counts the two alpha bits as well and would report 32 for this format.
    if (format == SDL_PIXELFORMAT_ARGB2101010) {
        return 30;
    }
    const int bits = SDL_BITSPERPIXEL(format);
    // SDL reports 24 for formats like XRGB8888, whose pixels fill four bytes with one unused;
    // these are listed as 32.
    return bits == 24 ? 32 : bits;
}

bool headless() {
    return !win32::hasRealDisplay();
}

// The fixed display the offscreen and dummy drivers get.
const win32::TestDisplay& headlessDisplay() {
    static const win32::TestDisplay d = [] {
        win32::TestDisplay t;
        t.desktop = {1920, 1080, 60, 32};
        t.workAreaWidth = 1920;
        // 1080 - 40 - 23 leaves 1017 lines for a maximised window's contents.
        t.workAreaHeight = 1080 - kTaskBarHeight - kCaptionHeight;
        const int sizes[][2] = {{640, 480},   {800, 600},  {1024, 768},  {1280, 720},
                                {1280, 1024}, {1600, 900}, {1680, 1050}, {1920, 1080}};
        // Eight sizes at 32 and 16 bits, plus 75 Hz for 1024x768, make 17 modes.
        for (const auto& s : sizes) {
            t.modes.push_back({s[0], s[1], 60, 32});
            if (s[0] == 1024) {
                t.modes.push_back({s[0], s[1], 75, 32});
            }
            t.modes.push_back({s[0], s[1], 60, 16});
        }
        return t;
    }();
    return d;
}

// Null means that SDL must be asked. The pointer to a test display holds only until the next
// setTestDisplay.
const win32::TestDisplay* fixedDisplay() {
    DisplayState& s = display();
    if (s.test) {
        return &*s.test;
    }
    if (headless()) {
        return &headlessDisplay();
    }
    return nullptr;
}

} // namespace

namespace win32 {

std::vector<DisplayMode> displayModes() {
    if (const TestDisplay* t = fixedDisplay()) {
        return t->modes;
    }
    std::vector<DisplayMode> out;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        // A mode SDL cannot describe is skipped, so the list may be shorter than n.
        if (SDL_GetDisplayMode(0, i, &m) == 0) {
            out.push_back({m.w, m.h, m.refresh_rate, bitsOf(m.format)});
        }
    }
    return out;
}

DisplayMode desktopMode() {
    if (const TestDisplay* t = fixedDisplay()) {
        return t->desktop;
    }
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
        return {m.w, m.h, m.refresh_rate, bitsOf(m.format)};
    }
    return {1024, 768, 60, 32};
}

void setDisplayResolution(int32_t width, int32_t height, int32_t bitsPerPixel) {
    DisplayState& s = display();
    // The old size must be read before the override is stored, since GetSystemMetrics answers from
    // it afterwards. A change of colour depth alone sends no message.
    const int oldW = GetSystemMetrics(SM_CXSCREEN);
    const int oldH = GetSystemMetrics(SM_CYSCREEN);
    s.resolutionSet = true;
    s.resolution = {width, height, 0, bitsPerPixel};
    if (oldW != width || oldH != height) {
        // Windows tells every top-level window about a new resolution.
        broadcastMessage(WM_DISPLAYCHANGE, WPARAM(bitsPerPixel), MAKELPARAM(width, height));
    }
}

void restoreDisplayResolution() {
    DisplayState& s = display();
    if (!s.resolutionSet) {
        return;
    }
    const win32::DisplayMode old = s.resolution;
    // Cleared before the broadcast, so a window that asks for SM_CXSCREEN in its handler already
    // gets the desktop size.
    s.resolutionSet = false;
    const DisplayMode d = desktopMode();
    if (d.width != old.width || d.height != old.height) {
        broadcastMessage(WM_DISPLAYCHANGE, WPARAM(d.bitsPerPixel), MAKELPARAM(d.width, d.height));
    }
}

void setTestDisplay(std::optional<TestDisplay> d) {
    display().test = std::move(d);
    // Any override is dropped without a broadcast, so the new display starts at its own desktop
    // size.
    display().resolutionSet = false;
}

} // namespace win32

int GetSystemMetrics(int index) {
    DisplayState& s = display();
    switch (index) {
    case SM_CXSCREEN:
        return s.resolutionSet ? s.resolution.width : win32::desktopMode().width;
    case SM_CYSCREEN:
        return s.resolutionSet ? s.resolution.height : win32::desktopMode().height;
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
        int w = 0, h = 0;
        if (const win32::TestDisplay* t = fixedDisplay()) {
            w = t->workAreaWidth;
            h = t->workAreaHeight;
        } else {
            SDL_Rect r;
            if (SDL_GetDisplayUsableBounds(0, &r) == 0) {
                w = r.w;
                // The usable bounds already leave out desktop bars, so only the caption is taken
                // off. The fallback below subtracts both: a 1024x768 desktop gives 705.
                h = r.h - kCaptionHeight;
            } else {
                const win32::DisplayMode m = win32::desktopMode();
                w = m.width;
                h = m.height - kTaskBarHeight - kCaptionHeight;
            }
        }
        return index == SM_CXFULLSCREEN ? w : h;
    }
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return kFixedFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_SWAPBUTTON: {
        const win32::TestDisplay* t = display().test ? &*display().test : nullptr;
        return t ? t->swapButtons : 0;
    }
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CXVIRTUALSCREEN:
        return GetSystemMetrics(SM_CXSCREEN);
    case SM_CYVIRTUALSCREEN:
        return GetSystemMetrics(SM_CYSCREEN);
    case SM_CMONITORS:
        return 1;
    default:
        return 0;
    }
}
