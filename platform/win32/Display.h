#pragma once
// The screen: system metrics, the display's modes and the current display
// resolution. A full-screen device switches the resolution the program sees
// (SM_CXSCREEN, SM_CYSCREEN) as a real mode change would, while SDL keeps
// the desktop and scales. Under the offscreen and dummy drivers the desktop
// is 1920x1080 with a fixed list of modes.

#include "platform/win32/Win32Types.h"

#include <optional>
#include <vector>

int GetSystemMetrics(int index);

namespace win32 {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;   // Hz, 0 when unknown
    int32_t bitsPerPixel = 32; // 16, 24, 30 (10 bits per channel) or 32
};

// The modes of the primary display, in the order SDL lists them.
std::vector<DisplayMode> displayModes();
// The desktop mode of the primary display.
DisplayMode desktopMode();

// The resolution the program sees; a full-screen device sets it to its back
// buffer's size, and restoring gives the desktop back. Posts WM_DISPLAYCHANGE
// to every window when it changes.
void setDisplayResolution(int32_t width, int32_t height, int32_t bitsPerPixel);
void restoreDisplayResolution();

// Tests: a display with the given desktop, work area and modes replaces the
// real one until cleared (std::nullopt).
struct TestDisplay {
    DisplayMode desktop;
    int32_t workAreaWidth = 0;  // SM_CXFULLSCREEN
    int32_t workAreaHeight = 0; // SM_CYFULLSCREEN
    std::vector<DisplayMode> modes;
    int32_t swapButtons = 0;
};
void setTestDisplay(std::optional<TestDisplay> display);

} // namespace win32
