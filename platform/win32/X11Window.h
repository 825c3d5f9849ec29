#pragma once
// What the window layer needs of X11 itself: a window destroyed by another
// client is noticed instead of ending the program with an X error.
//
// Xlib's default answer to an error is to end the process. Once windows
// exist, errors about one of the program's own windows that has gone away
// (BadWindow, BadDrawable and the like, from drawing into it or destroying
// it) are recorded instead. A BadWindow, BadDrawable or GLX drawable error
// about another resource (under a window manager the requests that meet a
// destroyed window often name its parent or none) ends nothing either: the
// program's windows are looked up at the next takeLostWindow. Every other
// error goes to the handler that was there before. A connection that breaks
// (the server ended, or it closed the connection as a window manager's kill
// does) cannot be survived; the program's handler gets to save before the
// process ends.

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>

namespace win32::x11 {

// The X window behind an SDL window (0 when it is not an X11 window); the
// first call also installs the error handler on its display.
unsigned long watchWindow(SDL_Window* window);
// The window is the program's own no more (it destroys it itself).
void forgetWindow(SDL_Window* window);
// The next watched window found to be gone (0 for none); each is reported
// once. After an error that named no watched window, asks the server first.
unsigned long takeLostWindow();
// False when the window's X display runs no window manager that handles full
// screen (no _NET_SUPPORTING_WM_CHECK, or _NET_WM_STATE_FULLSCREEN not among
// _NET_SUPPORTED): asking for full screen there changes nothing. True for a
// window that is not on X11.
bool windowManagerDoesFullscreen(SDL_Window* window);
// Installs the handler for a lost connection to the X server (see
// win32::setDisplayLostHandler). Nothing on a build without X11.
void setDisplayLostHandler(std::function<void()> handler);
// Puts a picture of B, G, R, A rows (no padding) into the window with its
// top-left corner at x, y, through X11 itself, without GL: the window shows
// it before any display device exists, or shows a part of a frame without a
// swap. With `wait` it is on the server when the call returns; otherwise it
// leaves with the next sendPictures. False where the window is not on X11
// or its visual is not 24-bit true or direct colour in R, G, B order.
bool putPicture(SDL_Window* window, const uint8_t* bgra, int width, int height, int x = 0, int y = 0,
                bool wait = true);
// Sends the pictures put without waiting to the X server.
void sendPictures(SDL_Window* window);
// Waits up to `ms` milliseconds for the window's X server to send anything
// (input, an exposure, a reply), without reading it: the next pump of SDL's
// events takes it. Requests not yet sent leave first, and a wait with events
// already read returns at once; a signal ends it early. False, without
// waiting, where the window is not on X11.
bool waitForServer(SDL_Window* window, uint32_t ms);

} // namespace win32::x11
