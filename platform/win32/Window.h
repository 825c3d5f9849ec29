#pragma once
// Windows, the message queue, the cursor and the keyboard state, as the
// game's window code expects them from Win32, over SDL2.
//
// One SDL window stands for each top-level window; its client area is the
// SDL window. SDL events become Win32 messages with Win32 numbers and the
// Win32 wParam/lParam packing, and come out of PeekMessageW/GetMessageW in
// the order the events arrived. Double clicks follow the OS order (down, up,
// double click, up) for classes with CS_DBLCLKS. Sent messages (SendMessageW,
// and those the window functions send, such as WM_CREATE, WM_SIZE and
// WM_DESTROY) call the window procedure at once.
//
// All of it runs on the thread that pumps the queue; PostMessageW may also be
// called from other threads.

#include "platform/win32/Win32Types.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSEXW {
    UINT cbSize = sizeof(WNDCLASSEXW);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const wchar_t* lpszMenuName = nullptr;
    const wchar_t* lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
    DWORD lPrivate = 0;
};

// Classes and windows.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(const wchar_t* className, HINSTANCE instance);
HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL SetWindowTextW(HWND hwnd, const wchar_t* text);
int GetWindowTextW(HWND hwnd, wchar_t* buffer, int maxCount);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
HWND GetDesktopWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// The program's module and its resources. There are no icon resources.
HMODULE GetModuleHandleW(const wchar_t* moduleName);
HICON LoadIconW(HINSTANCE instance, const wchar_t* name);
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name);

// The message queue. WM_QUIT comes out once every posted message has.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
DWORD GetMessageTime();

// Cursor: ShowCursor keeps the Win32 display counter; the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Keyboard and mouse-button state, as known from the events pumped so far.
SHORT GetAsyncKeyState(int virtualKey);
SHORT GetKeyState(int virtualKey);

void Sleep(DWORD milliseconds);

namespace win32 {

// Starts SDL's video and event subsystems once; false (and a line on
// standard error) when there is no usable video driver. A driver that shows
// nothing (offscreen, dummy) counts only when SDL_VIDEODRIVER asks for it.
bool initVideo();
// Why the last initVideo failed (empty after a success).
const std::string& videoError();
// True when windows go to a real display (not the offscreen or dummy driver).
bool hasRealDisplay();
// What to save when the display itself goes away (the X server ended or the
// connection broke). Nothing can be drawn or pumped after that, so the
// program does not return to its loop: the handler runs once, on the thread
// that found the connection gone, and the program then ends with exit code 1,
// or 0 where the server still runs and closed the connection itself (the
// window was killed). An empty handler ends the program without saving.
void setDisplayLostHandler(std::function<void()> handler);

// The SDL window behind a window handle (null for a bad handle).
SDL_Window* sdlWindow(HWND hwnd);
// Keeps the SDL window of hwnd alive after DestroyWindow until the matching
// release, for a device whose GL context draws into it.
SDL_Window* retainSdlWindow(HWND hwnd);
void releaseSdlWindow(SDL_Window* window);

// Reads pending SDL events into the queue (PeekMessageW and GetMessageW do this themselves).
void pumpEvents();
// Blocks until a message or event is waiting or `ms` milliseconds have
// passed, whichever comes first; returns at once when the queue holds one.
// On a test clock the wait is the whole time, taken on that clock.
void waitForMessage(uint32_t ms);

// Every SDL event read by the queue goes to these hooks first (input layers
// that work on raw events). The owner tag removes them.
using EventHook = std::function<void(const SDL_Event&)>;
void addEventHook(const void* owner, EventHook hook);
void removeEventHooks(const void* owner);

// SIGTERM and SIGINT post WM_CLOSE to every top-level window the next time
// the queue is pumped (WM_QUIT when there is none). A second signal before
// the queue is pumped ends the process the default way. CreateWindowExW
// installs the handlers; calling it again does nothing.
void installTerminationHandlers();

// The client size a window shows its contents at, and the size of the SDL
// window behind it (they differ when a window that covers the screen is
// shown at the display's real resolution).
SIZE clientSize(HWND hwnd);
SIZE sdlWindowSize(HWND hwnd);

// Sends a message to every top-level window (as a display change does).
void broadcastMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Tests: forget every queued message, the quit request and the key state.
void resetMessageQueue();

} // namespace win32
