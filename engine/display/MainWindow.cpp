/*
 * Creates the program's Win32 window, switches it between windowed and full-screen form and
 * handles its messages. Setters store a request, and applySettings compares it with the applied
 * title, size and full-screen flag, changes what differs and fires the matching signals. create
 * takes over the requested title and size directly. The window procedure works without a
 * MainWindow object, so it keeps activity in file-level flags and reports through the engine's
 * signals.
 */
#include "engine/display/MainWindow.h"

#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/input/TastaturLayout.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

namespace Ostrel {

namespace {
const wchar_t* const kClassName = L"MYWINDOWCLASS";
bool g_windowActive = true;
// Remembers a press on the title bar or frame until the mouse next moves over that area.
bool g_nonClientPress = false;
// Whether the window code has hidden the system cursor; it hides it once,
// so the display counter does not sink with every applySettings.
bool g_cursorHidden = false;

// A 1920 wide desktop and a 1300 wide window give 310. A window larger than the desktop gets 0,
// which keeps its top left corner on screen.
int32_t centreOffset(int32_t span, int32_t size, int32_t origin) {
    const int32_t v = (span - size - origin) / 2;
    return v <= 0 ? 0 : v;
}
} // namespace

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() {
    if (m_handle) {
        DestroyWindow(m_handle);
        m_handle = nullptr;
    }
}

bool MainWindow::isWindowActive() {
    return g_windowActive;
}

// With apply false several requests can be gathered and then carried out by one applySettings.
void MainWindow::setSize(const int& width, const int& height, bool apply) {
    m_requestedWidth = width;
    m_requestedHeight = height;
    if (apply) {
        applySettings();
    }
}

void MainWindow::setFullscreen(const bool& fullscreen, bool apply) {
    m_requestedFullscreen = fullscreen;
    if (apply) {
        applySettings();
    }
}

void MainWindow::setTitle(const std::wstring& title, bool apply) {
    if (&title != &m_requestedTitle) {
        m_requestedTitle = title;
    }
    if (apply) {
        applySettings();
    }
}

void MainWindow::placeCentred(int outerWidth, int outerHeight) {
    RECT d;
    GetWindowRect(GetDesktopWindow(), &d);
    const int x = centreOffset(d.right, outerWidth, d.left);
    const int y = centreOffset(d.bottom, outerHeight, d.top);
    // The size includes the frame. SWP_FRAMECHANGED makes Windows recalculate the frame, without
    // which a style set just before would not fully take effect.
    SetWindowPos(m_handle, HWND_NOTOPMOST, x, y, outerWidth, outerHeight, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// Can be called repeatedly: an existing window is kept and counts as success.
bool MainWindow::create() {
    if (m_handle) {
        return true;
    }
    m_width = m_requestedWidth;
    m_height = m_requestedHeight;
    m_title = m_requestedTitle;
    if (m_instance && !m_icon) {
        m_icon = LoadIconW(m_instance, MAKEINTRESOURCEW(101));
    }
    WNDCLASSEXW wc;
    wc.cbSize = 48;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = &MainWindow::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = m_icon;
    wc.hIconSm = m_icon;
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc); // an earlier registration is fine: creation decides

    RECT r{0, 0, m_width, m_height};
    // Turns the wanted client size into the outer size, so the drawing area is exactly as large as
    // requested once the frame is added.
    AdjustWindowRect(&r, m_windowedStyle, FALSE);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    RECT d;
    GetWindowRect(GetDesktopWindow(), &d);
    const int x = centreOffset(d.right, w, d.left);
    const int y = centreOffset(d.bottom, h, d.top);
    // Created hidden: the window is first shown where its settings place it
    // (see D3DInterface::createWindow), never first at this size and then moved.
    HWND hwnd = CreateWindowExW(0, kClassName, m_title.c_str(), m_windowedStyle & ~WS_VISIBLE, x, y, w, h, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        return false;
    }
    // Stored before the signal, so listeners can already use the window through this object.
    m_handle = hwnd;
    sigWindowCreated(m_handle);
    return true;
}

bool MainWindow::show() {
    if (!m_handle) {
        return false;
    }
    ShowWindow(m_handle, SW_SHOWDEFAULT);
    UpdateWindow(m_handle);
    return true;
}

// Returns whether anything changed; false also means that there is no window yet.
bool MainWindow::applySettings() {
    if (!m_handle) {
        return false;
    }
    bool changed = false;
    if (m_requestedTitle != m_title) {
        m_title = m_requestedTitle;
        SetWindowTextW(m_handle, m_title.c_str());
        sigTitleChanged(m_handle, m_title);
        changed = true;
    }
    const bool sameSize = m_requestedWidth == m_width && m_requestedHeight == m_height;
    // Entered when the size changes or when full screen may be left. Entering full screen at an
    // unchanged size is handled further down.
    if (!(sameSize && (m_requestedFullscreen == m_fullscreen || !m_fullscreen))) {
        m_width = m_requestedWidth;
        m_height = m_requestedHeight;
        if (!m_requestedFullscreen) {
            RECT r{0, 0, m_width, m_height};
            AdjustWindowRect(&r, m_windowedStyle, FALSE);
            const int w = r.right - r.left;
            const int h = r.bottom - r.top;
            // Coming from full screen, the old position is that of the whole screen and of no use,
            // so the windowed style is restored and the window is centred on the desktop.
            if (m_fullscreen) {
                SetWindowLongW(m_handle, GWL_STYLE, LONG(m_windowedStyle));
                placeCentred(w, h);
            } else {
                RECT cur;
                GetWindowRect(m_handle, &cur);
                // Keeps the window's centre: edges at 400 and 1200 and a new width of 1000 give x
                // = 800 - 500 = 300. Negative positions become 0.
                int x = (cur.left + cur.right) / 2 - w / 2;
                int y = (cur.top + cur.bottom) / 2 - h / 2;
                x = x <= 0 ? 0 : x;
                y = y <= 0 ? 0 : y;
                SetWindowPos(m_handle, HWND_NOTOPMOST, x, y, w, h, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
            }
        }
        sigWindowResized(m_handle, m_width, m_height);
        changed = true;
    }
    // The flag changes only now because the block above needs the old state.
    const bool wasFullscreen = m_fullscreen;
    m_fullscreen = m_requestedFullscreen;
    if (m_fullscreen != wasFullscreen) {
        sigFullscreenChanged(m_handle, m_fullscreen);
        changed = true;
    }
    if (m_fullscreen) {
        // The client area covers the desktop whatever size was requested, and the border falls
        // just outside it. This is repeated on each call in full screen, even if nothing changed.
        RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        AdjustWindowRect(&r, WS_BORDER, FALSE);
        SetWindowLongW(m_handle, GWL_STYLE, LONG(WS_BORDER));
        SetWindowPos(m_handle, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    }
    OstrelEngine* engine = OstrelEngine::getInstance();
    const bool hardwareCursor = engine && engine->getParams().m_dinput.m_hardwareCursor;
    if (!hardwareCursor && !g_cursorHidden) {
        ShowCursor(FALSE);
        g_cursorHidden = true;
    }
    return changed;
}

// In full screen the window covers the desktop, so the desktop's size is reported instead of the
// requested one.
int MainWindow::getScreenWidth() const {
    return m_fullscreen ? GetSystemMetrics(SM_CXSCREEN) : m_width;
}

int MainWindow::getScreenHeight() const {
    return m_fullscreen ? GetSystemMetrics(SM_CYSCREEN) : m_height;
}

// A missing attribute leaves the earlier request in place. The values take effect with the next
// create or applySettings.
bool MainWindow::loadSize(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"SIZE_X")) {
        m_requestedWidth = a->asInt();
    }
    if (XMLAttribute* a = node.findAttribute(L"SIZE_Y")) {
        m_requestedHeight = a->asInt();
    }
    return true;
}

bool MainWindow::saveSize(XMLNode& node) {
    node.addAttribute(new XMLAttribute(L"SIZE_X", int32_t(m_requestedWidth)));
    node.addAttribute(new XMLAttribute(L"SIZE_Y", int32_t(m_requestedHeight)));
    return true;
}

LRESULT MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    OstrelEngine* engine = OstrelEngine::getInstance();
    // Listeners run before the handling below and receive the values by reference.
    if (engine && engine->isRunning()) {
        engine->sigWindowMessage(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE: {
        // The low word is 0 when the window is being deactivated; the other values mean activation
        // by mouse or by other means.
        const bool active = LOWORD(wParam) != 0;
        if (engine) {
            engine->sigActivationChanged(active);
        }
        g_windowActive = active;
        return 0;
    }
    case WM_PAINT:
        // Direct3D draws the contents, so the area is only marked as valid; otherwise Windows
        // would keep sending WM_PAINT.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_INPUTLANGCHANGE:
        // Typed characters follow the layout the player has switched to.
        TastaturLayoutManager::getInstance()->hostLayoutChanged();
        return 0;
    case WM_NCMOUSEMOVE:
        // While the user drags the window, the default procedure runs its own loop and may swallow
        // the button release. The next mouse move over the frame therefore reports the program
        // active again.
        if (g_nonClientPress) {
            if (g_windowActive && engine) {
                engine->sigActivationChanged(true);
            }
            g_nonClientPress = false;
        }
        break;
    case WM_NCLBUTTONDOWN:
        // Pressing the title bar or frame is reported as inactive for the time of the press,
        // although g_windowActive keeps its value for restoring the state.
        if (engine) {
            engine->sigActivationChanged(false);
        }
        g_nonClientPress = true;
        break;
    case WM_NCLBUTTONUP:
        if (engine) {
            engine->sigActivationChanged(g_windowActive);
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace Ostrel
