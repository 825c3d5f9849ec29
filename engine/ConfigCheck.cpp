/*
 * Checks the start parameters one block at a time and overwrites unusable values in place. The
 * display mode comes first because the window size falls back to it. Next come the present
 * parameters, the resolution bounds and the back-buffer formats. Each repair is logged and makes
 * the result false, while a display mode that no display offers is only logged.
 */
#include "engine/ConfigCheck.h"

#include "core/data/FormatNames.h"
#include "core/Logger.h"
#include "engine/EngineParams.h"
#include "engine/display/MainWindow.h"
#include "platform/win32/Display.h"

#include <string>
#include <vector>

namespace Ostrel {

namespace {

// Larger than any display; a value beyond it is a broken file, not a screen.
constexpr int64_t kLargestSide = 16384;

// The 64-bit parameter takes signed window sizes and unsigned mode sizes without changing them. A
// width of -1 stored as unsigned arrives as 4294967295 and fails the upper limit; a negative
// window size fails the lower one.
bool sensibleSide(int64_t v) {
    return v > 0 && v <= kLargestSide;
}

bool isDepthFormat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
        return true;
    default:
        return false;
    }
}

// The intervals are separate bits, not a running count, so they are compared one by one: 3 lies
// between valid values but is none itself.
bool isPresentInterval(UINT v) {
    return v == D3DPRESENT_INTERVAL_DEFAULT || v == D3DPRESENT_INTERVAL_ONE || v == D3DPRESENT_INTERVAL_TWO ||
           v == D3DPRESENT_INTERVAL_THREE || v == D3DPRESENT_INTERVAL_FOUR ||
           v == D3DPRESENT_INTERVAL_IMMEDIATE;
}

std::wstring sizeText(int64_t w, int64_t h) {
    return std::to_wstring(w) + L" x " + std::to_wstring(h);
}

} // namespace

bool checkStartParams(EngineParams& params) {
    bool clean = true;
    // Every repair goes through here, so the log line and the false result cannot drift apart.
    auto fixed = [&clean](const std::wstring& text) {
        logWarning(L"config.cfg: " + text);
        clean = false;
    };
    D3DInitParams& d3d = params.m_d3d;

    D3DDISPLAYMODE& mode = d3d.m_displayMode;
    if (!sensibleSide(mode.Width) || !sensibleSide(mode.Height)) {
        fixed(L"the display mode " + sizeText(mode.Width, mode.Height) +
              L" is not usable; 1024 x 768 is used.");
        // Both sides are replaced even if only one is bad: 1920 x 0 becomes 1024 x 768, not 1920 x
        // 768.
        mode.Width = 1024;
        mode.Height = 768;
    }
    if (mode.RefreshRate > 1000) {
        fixed(L"the refresh rate " + std::to_wstring(mode.RefreshRate) +
              L" Hz is not usable; the default is used.");
        mode.RefreshRate = 0;
    }
    bool offered = false;
    for (const win32::DisplayMode& m : win32::displayModes())
        offered = offered || (uint32_t(m.width) == mode.Width && uint32_t(m.height) == mode.Height);
    // Calls logWarning directly because nothing is changed here, so the result stays as it is.
    if (!offered)
        logWarning(L"config.cfg: no display offers " + sizeText(mode.Width, mode.Height) +
                   L"; the nearest mode is used.");

    // The block may have no window. The mode was made usable above, so its size can stand in for a
    // bad window size.
    if (MainWindow* window = d3d.m_window) {
        const int w = window->getRequestedWidth();
        const int h = window->getRequestedHeight();
        if (!sensibleSide(w) || !sensibleSide(h)) {
            fixed(L"the window size " + sizeText(w, h) + L" is not usable; " +
                  sizeText(mode.Width, mode.Height) + L" is used.");
            window->setSize(int(mode.Width), int(mode.Height), false);
        }
    }

    D3DPRESENT_PARAMETERS& pp = d3d.m_presentParams;
    // A count of 0 also arises when PRESENTER_PARAMS has no BACKBUFFER_COUNT, because
    // D3DInitParams::read clears the field first. The swap effect below is cleared the same way.
    if (pp.BackBufferCount == 0 || pp.BackBufferCount > 3) {
        fixed(L"a back-buffer count of " + std::to_wstring(pp.BackBufferCount) +
              L" is not usable; 1 is used.");
        pp.BackBufferCount = 1;
    }
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY) {
        fixed(L"the swap effect " + std::to_wstring(int(pp.SwapEffect)) +
              L" is not usable; discard is used.");
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    }
    // The format matters only while the automatic depth buffer is on; otherwise it is left as
    // read.
    if (pp.EnableAutoDepthStencil && !isDepthFormat(pp.AutoDepthStencilFormat)) {
        fixed(L"the depth buffer format " + formatName(pp.AutoDepthStencilFormat) +
              L" is not usable; D3DFMT_D24S8 is used.");
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    }
    if (int(pp.MultiSampleType) < 0 || int(pp.MultiSampleType) > int(D3DMULTISAMPLE_16_SAMPLES)) {
        fixed(L"the multisample type " + std::to_wstring(int(pp.MultiSampleType)) +
              L" is not usable; none is used.");
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        // Quality levels count within one multisample type, so the old level means nothing once
        // the type is reset.
        pp.MultiSampleQuality = 0;
    }
    if (!isPresentInterval(pp.PresentationInterval)) {
        fixed(L"the presentation interval " + std::to_wstring(pp.PresentationInterval) +
              L" is not usable; immediate is used.");
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }

    // One mode must fit the width and height limits together. With limits of 800 x 600 to 1280 x
    // 1024, a single 1024 x 768 mode is enough. The desktop mode is added so that it counts even
    // if the list lacks it.
    bool withinBounds = false;
    std::vector<win32::DisplayMode> modes = win32::displayModes();
    modes.push_back(win32::desktopMode());
    for (const win32::DisplayMode& m : modes)
        withinBounds =
            withinBounds || (uint32_t(m.width) >= d3d.m_minWidth && uint32_t(m.width) <= d3d.m_maxWidth &&
                             uint32_t(m.height) >= d3d.m_minHeight && uint32_t(m.height) <= d3d.m_maxHeight);
    if (!withinBounds) {
        fixed(L"the resolution bounds " + sizeText(d3d.m_minWidth, d3d.m_minHeight) + L" to " +
              sizeText(d3d.m_maxWidth, d3d.m_maxHeight) + L" leave no resolution; no bounds are used.");
        d3d.m_minWidth = d3d.m_minHeight = 0;
        d3d.m_maxWidth = d3d.m_maxHeight = 0xFFFFFFFF;
    }
    // One known display format is enough to keep the list, whatever else it holds. An empty list
    // fails and brings back the defaults of both lists.
    bool knownFormat = false;
    for (D3DFORMAT f : d3d.m_searchFormats)
        knownFormat = knownFormat || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 ||
                      f == D3DFMT_A2R10G10B10 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
    if (!knownFormat) {
        fixed(L"the back-buffer formats name no display format; the default list is used.");
        d3d.m_searchFormats = D3DInitParams::defaultSearchFormats();
        d3d.m_stopAfterFormats = D3DInitParams::defaultStopAfterFormats();
    }
    return clean;
}

} // namespace Ostrel
