#pragma once
// The program's single top-level window. Setters record requested values;
// applySettings brings the real window in line and reports what changed.

#include "core/Sigslot.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>

namespace Ostrel {

class XMLNode;

class MainWindow {
public:
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    sigslot::signal1<HWND> sigWindowCreated;
    sigslot::signal2<HWND, const std::wstring&> sigTitleChanged;
    sigslot::signal3<HWND, const int&, const int&> sigWindowResized;
    sigslot::signal2<HWND, const bool&> sigFullscreenChanged;

    void setInstance(const HINSTANCE& instance) { m_instance = instance; }
    void setSize(const int& width, const int& height, bool apply);
    void setFullscreen(const bool& fullscreen, bool apply);
    void setTitle(const std::wstring& title, bool apply);
    std::wstring getTitle() const { return m_title; }
    const std::wstring& getRequestedTitle() const { return m_requestedTitle; }
    HWND getHandle() const { return m_handle; }

    bool create();
    bool show();
    bool applySettings();

    // In full screen the screen size, else the client size.
    int getScreenWidth() const;
    int getScreenHeight() const;
    bool isFullscreen() const { return m_fullscreen; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getRequestedWidth() const { return m_requestedWidth; }
    int getRequestedHeight() const { return m_requestedHeight; }

    // The "SIZE_X" and "SIZE_Y" attributes of the "WINDOW" element.
    bool loadSize(XMLNode& node);
    bool saveSize(XMLNode& node);

    static LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The window procedure's record of activation (last WM_ACTIVATE).
    static bool isWindowActive();

private:
    void placeCentred(int outerWidth, int outerHeight);

    int32_t m_width = 100;
    int32_t m_height = 100;
    std::wstring m_title;
    bool m_fullscreen = false;
    HWND m_handle = nullptr;
    HINSTANCE m_instance = nullptr;
    HICON m_icon = nullptr;
    uint32_t m_windowedStyle = 0x10CA0000; // WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
    int32_t m_requestedWidth = 100;
    int32_t m_requestedHeight = 100;
    std::wstring m_requestedTitle;
    bool m_requestedFullscreen = false;
};

} // namespace Ostrel
