// Runs under a real X display (the xvfb test of tests/CMakeLists.txt); skipped
// on the offscreen driver.

#include "platform/d3d9/GLState.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"
#include "platform/win32/X11Window.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

LRESULT realProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

void registerRealClass(const wchar_t* name) {
    WNDCLASSEXW wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = realProc;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

TEST(RealDisplay, WindowAndDeviceOnX11) {
    ASSERT_TRUE(win32::initVideo());
    if (!win32::hasRealDisplay()) {
        GTEST_SKIP() << "needs a real display (run under xvfb-run)";
    }
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    registerRealClass(L"REALWINDOW");
    RECT r{0, 0, 320, 240};
    AdjustWindowRect(&r, 0x10CA0000, FALSE);
    HWND hwnd = CreateWindowExW(0, L"REALWINDOW", L"Xvfb", 0x10CA0000, 40, 40, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    const SIZE s = win32::sdlWindowSize(hwnd);
    EXPECT_EQ(s.cx, 320);
    EXPECT_EQ(s.cy, 240);

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_GT(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 240;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.hDeviceWindow = hwnd;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
              D3D_OK);
    for (int frame = 0; frame < 3; ++frame) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3060A0, 1.f, 0);
        EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    // The window shows the top row on top: a quad in the top-left corner of the
    // back buffer lands in the top-left corner of the window's front buffer
    // (GL counts its rows from the bottom). Mesa's software path keeps the
    // window's back buffer after the swap, so it still holds what was shown.
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
    };
    const V quad[4] = {{0, 0, 0, 1, 0xFFFF0000},
                       {40, 0, 0, 1, 0xFFFF0000},
                       {0, 20, 0, 1, 0xFFFF0000},
                       {40, 20, 0, 1, 0xFFFF0000}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3060A0, 1.f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev->gl().bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    uint8_t top[4] = {}, bottom[4] = {};
    glReadPixels(5, 240 - 1 - 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
    dev->gl().invalidate();
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0x30);
    EXPECT_EQ(bottom[2], 0xA0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3060A0, 1.f, 0);

    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    ASSERT_TRUE(dev->readPixels(bb, px, w, h));
    EXPECT_EQ(px[size_t(h / 2) * w + w / 2], 0xFF3060A0u);
    bb->Release();
    EXPECT_EQ(dev->Release(), 0u);
    d3d->Release();
    DestroyWindow(hwnd);
}

// A picture put on a window before any device exists is on the server,
// pixel for pixel and the right way up, when the call returns.
TEST(RealDisplay, APicturePutThroughX11StandsOnTheWindowAtOnce) {
    ASSERT_TRUE(win32::initVideo());
    if (!win32::hasRealDisplay()) {
        GTEST_SKIP() << "needs a real display (run under xvfb-run)";
    }
    EXPECT_FALSE(win32::x11::putPicture(nullptr, nullptr, 1, 1));
    registerRealClass(L"PICTUREWINDOW");
    RECT r{0, 0, 96, 64};
    AdjustWindowRect(&r, 0x10CA0000, FALSE);
    HWND hwnd = CreateWindowExW(0, L"PICTUREWINDOW", L"Picture", 0x10CA0000, 20, 30, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    const int width = 96, height = 64;
    // Every pixel its own colour: its place in red and green, a mark in blue.
    std::vector<uint8_t> picture(size_t(width) * height * 4);
    auto colour = [](int x, int y) { return uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | uint32_t((x + y) & 1 ? 200 : 40); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = &picture[(size_t(y) * width + size_t(x)) * 4];
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
            p[3] = 255;
        }
    SDL_Window* window = win32::sdlWindow(hwnd);
    ASSERT_TRUE(win32::x11::putPicture(window, picture.data(), width, height));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    XImage* shown = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((XGetPixel(shown, x, y) & 0xFFFFFFu) != colour(x, y) && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << XGetPixel(shown, x, y);
    EXPECT_EQ(wrong, 0);
    XDestroyImage(shown);
    DestroyWindow(hwnd);
}

// The main loop's wait on X11 watches the server's connection itself. It
// ends when the server sends something, and when SDL already holds an event
// another thread pushed, and the pump after it still takes what ended it.
TEST(RealDisplay, AWaitEndsOnWhatTheServerSendsAndOnEventsAlreadyQueued) {
    ASSERT_TRUE(win32::initVideo());
    if (!win32::hasRealDisplay()) {
        GTEST_SKIP() << "needs a real display (run under xvfb-run)";
    }
    registerRealClass(L"WAITWINDOW");
    HWND hwnd = CreateWindowExW(0, L"WAITWINDOW", L"Wait", 0x10CA0000, 10, 10, 120, 90, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(win32::sdlWindow(hwnd), &info));
    XSync(info.info.x11.display, False);
    auto drain = [] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    };
    drain();
    int exposed = 0;
    Uint32 userEvents = 0;
    const Uint32 userType = SDL_RegisterEvents(1);
    win32::addEventHook(&exposed, [&](const SDL_Event& e) {
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
            ++exposed;
        if (e.type == userType)
            ++userEvents;
    });
    // A wait of a minute that ends is one that something ended; the bound
    // only catches a wait that runs its whole time.
    auto waitEnds = [] {
        const auto start = std::chrono::steady_clock::now();
        win32::waitForMessage(60000);
        return std::chrono::steady_clock::now() - start < std::chrono::seconds(30);
    };

    // Another client asks the server to expose the window.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XClearArea(other, info.info.x11.window, 0, 0, 0, 0, True);
    XFlush(other);
    EXPECT_TRUE(waitEnds());
    for (int pass = 0; pass < 100 && exposed == 0; ++pass) {
        drain();
        if (exposed == 0)
            win32::waitForMessage(50);
    }
    EXPECT_GT(exposed, 0);
    XCloseDisplay(other);

    // An event another thread pushed into SDL's queue.
    drain();
    SDL_Event e{};
    e.type = userType;
    std::thread pusher([&e] { SDL_PushEvent(&e); });
    pusher.join();
    EXPECT_TRUE(waitEnds());
    drain();
    EXPECT_EQ(userEvents, 1u);

    win32::removeEventHooks(&exposed);
    DestroyWindow(hwnd);
}

// A frame that redrew two places of the back buffer shows just those on the
// window, each where it lies in the back buffer, in one present; the rest of
// the window keeps the last whole frame.
TEST(RealDisplay, PartsOfAFrameStandOnTheWindowInTheirPlaces) {
    ASSERT_TRUE(win32::initVideo());
    if (!win32::hasRealDisplay()) {
        GTEST_SKIP() << "needs a real display (run under xvfb-run)";
    }
    registerRealClass(L"PARTSWINDOW");
    const int width = 320, height = 240;
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, 0x10CA0000, FALSE);
    HWND hwnd = CreateWindowExW(0, L"PARTSWINDOW", L"Parts", 0x10CA0000, 60, 50, r.right - r.left, r.bottom - r.top,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = hwnd;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    constexpr D3DCOLOR kBlue = 0xFF3060A0, kRed = 0xFFE02010, kGreen = 0xFF20C040;
    for (int frame = 0; frame < 3; ++frame) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.f, 0);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    // One place near the top, one near the bottom: a flipped or shifted part
    // lands on blue.
    const RECT parts[2] = {{10, 4, 50, 24}, {200, 181, 262, 230}};
    const D3DCOLOR colours[2] = {kRed, kGreen};
    for (int i = 0; i < 2; ++i) {
        dev->setBackBufferClip(&parts[i]);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, colours[i], 1.f, 0);
    }
    dev->setBackBufferClip(nullptr);
    const auto before = dev->stats();
    ASSERT_EQ(dev->presentAreas(parts, 2), D3D_OK);
    EXPECT_EQ(dev->stats().presents, before.presents + 1);
    EXPECT_EQ(dev->stats().partialPresents, before.partialPresents + 1);
    ASSERT_EQ(dev->stats().lastPartialAreas.size(), 2u);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(win32::sdlWindow(hwnd), &info));
    XImage* shown = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            D3DCOLOR want = kBlue;
            for (int i = 0; i < 2; ++i)
                if (x >= parts[i].left && x < parts[i].right && y >= parts[i].top && y < parts[i].bottom)
                    want = colours[i];
            const unsigned long got = XGetPixel(shown, x, y) & 0xFFFFFFul;
            if (got != (want & 0xFFFFFFu) && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for " << (want & 0xFFFFFFu);
        }
    EXPECT_EQ(wrong, 0);
    XDestroyImage(shown);
    EXPECT_EQ(dev->Release(), 0u);
    d3d->Release();
    DestroyWindow(hwnd);
}

// Full screen is asked of a window manager only when one runs and handles it:
// its check window names itself, and full screen is among what it supports.
TEST(RealDisplay, AWindowManagerDoesFullScreenOnlyWhenItSaysSo) {
    ASSERT_TRUE(win32::initVideo());
    if (!win32::hasRealDisplay()) {
        GTEST_SKIP() << "needs a real display (run under xvfb-run)";
    }
    SDL_Window* window = SDL_CreateWindow("wm", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* d = info.info.x11.display;
    const Window root = DefaultRootWindow(d);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    const long fullscreen = long(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    const long other = long(XInternAtom(d, "_NET_WM_NAME", False));
    const Window manager = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Window gone = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, gone);
    auto set = [d](Window on, Atom property, Atom type, std::vector<long> items) {
        if (items.empty())
            XDeleteProperty(d, on, property);
        else
            XChangeProperty(d, on, property, type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
    };
    struct Case {
        const char* name;
        std::vector<long> rootCheck, managerCheck, supportedAtoms;
        bool expected;
    };
    const Case cases[] = {
        {"no manager", {}, {}, {}, false},
        {"a manager with full screen", {long(manager)}, {long(manager)}, {other, fullscreen}, true},
        {"a manager without full screen", {long(manager)}, {long(manager)}, {other}, false},
        {"a manager that ended", {long(gone)}, {}, {fullscreen}, false},
        {"a check window that does not name itself", {long(manager)}, {}, {fullscreen}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(root, check, XA_WINDOW, c.rootCheck);
        set(manager, check, XA_WINDOW, c.managerCheck);
        set(root, supported, XA_ATOM, c.supportedAtoms);
        XSync(d, False);
        EXPECT_EQ(win32::x11::windowManagerDoesFullscreen(window), c.expected);
    }
    set(root, check, XA_WINDOW, {});
    set(root, supported, XA_ATOM, {});
    XDestroyWindow(d, manager);
    XSync(d, False);
    SDL_DestroyWindow(window);
}

} // namespace
