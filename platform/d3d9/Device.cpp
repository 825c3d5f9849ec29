// The device: creation over an SDL window's GL context, presentation,
// cooperative level, Reset and the DEFAULT-pool registry, clearing.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/GLState.h"
#include "platform/d3d9/GlxDispatch.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"
#include "platform/win32/X11Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// The device whose context is current, shared by all devices so that makeCurrent can skip needless
// switches. It must be cleared whenever that context goes away.
IDirect3DDevice9* g_currentDevice = nullptr;

// For log lines only: each character beyond ASCII becomes one question mark.
std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) {
        s.push_back(c < 0x80 ? char(c) : '?');
    }
    return s;
}
} // namespace

// ---------------------------------------------------------------------------
// Resources

IDirect3DResource9::IDirect3DResource9(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool)
    : m_device(device), m_type(type), m_pool(pool) {
    // The reference keeps the device alive as long as the resource. DEFAULT-pool resources are
    // also listed, because Reset must know whether any remain.
    if (m_device) {
        m_device->AddRef();
        if (pool == D3DPOOL_DEFAULT) {
            m_device->registerResource(this);
        }
    }
}

IDirect3DResource9::~IDirect3DResource9() {
    if (m_device) {
        if (m_pool == D3DPOOL_DEFAULT) {
            // Leaving the list comes before Release, which may destroy the device and the list
            // with it.
            m_device->unregisterResource(this);
        }
        if (m_holdsDevice) {
            m_device->Release();
        }
    }
}

// Lets a resource point at its device without keeping it alive. The flag is cleared first, so
// neither a second call nor the destructor releases the same reference again.
void IDirect3DResource9::dropDeviceReference() {
    if (m_device && m_holdsDevice) {
        m_holdsDevice = false;
        m_device->Release();
    }
}

HRESULT IDirect3DResource9::GetDevice(IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = m_device;
    if (m_device) {
        // The caller receives a reference of its own and must release it.
        m_device->AddRef();
    }
    return D3D_OK;
}

// The priority is only remembered; it changes nothing about how the resource is stored here.
DWORD IDirect3DResource9::SetPriority(DWORD priority) {
    const DWORD old = m_priority;
    m_priority = priority;
    return old;
}

// ---------------------------------------------------------------------------
// Device creation

IDirect3DDevice9::IDirect3DDevice9(IDirect3D9* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation)
    : m_d3d(d3d), m_creation(creation) {
    if (m_d3d) {
        m_d3d->AddRef();
    }
    std::memset(&m_gamma, 0, sizeof m_gamma);
}

// Also cleans up after a create that failed part way: without a context only the window and the
// Direct3D object are given back. GL objects go first, while the context that owns them is
// current; the context follows, and the window it draws to comes last.
IDirect3DDevice9::~IDirect3DDevice9() {
    if (m_context) {
        makeCurrent();
        m_state->releaseReferences();
        for (auto& rt : m_renderTargets) {
            d3d9::assignRef<IDirect3DSurface9>(rt, nullptr);
        }
        d3d9::assignRef<IDirect3DSurface9>(m_depthStencil, nullptr);
        releaseBackBuffer();
        m_fixedFunction->release();
        for (auto& s : m_samplers) {
            glDeleteSamplers(1, &s.second);
        }
        const GLuint fbos[] = {m_drawFramebuffer, m_readFramebuffer, m_blitFramebuffer};
        glDeleteFramebuffers(3, fbos);
        const GLuint buffers[] = {m_streamBuffer, m_streamIndexBuffer};
        glDeleteBuffers(2, buffers);
        glDeleteVertexArrays(1, &m_vertexArray);
        if (!m_pp.Windowed) {
            win32::restoreDisplayResolution();
        }
        // Clearing the pointer makes the next makeCurrent of another device perform a real switch.
        if (g_currentDevice == this) {
            SDL_GL_MakeCurrent(m_sdlWindow, nullptr);
            g_currentDevice = nullptr;
        }
        d3d9::forgetContextFlags(m_context);
        SDL_GL_DeleteContext(SDL_GLContext(m_context));
    }
    if (!m_defaultPool.empty()) {
        std::fprintf(stderr, "ERROR device released with %zu DEFAULT-pool resources alive\n",
                     m_defaultPool.size());
    }
    if (m_sdlWindow) {
        win32::releaseSdlWindow(m_sdlWindow);
    }
    if (m_d3d) {
        m_d3d->Release();
    }
}

// Does nothing when this device is already current or has no context yet, so it is cheap to call
// before any GL work.
void IDirect3DDevice9::makeCurrent() {
    if (g_currentDevice != this && m_context) {
        SDL_GL_MakeCurrent(m_sdlWindow, SDL_GLContext(m_context));
        g_currentDevice = this;
    }
}

// On failure, whatever was already obtained stays in the members, and the destructor gives it
// back. The order matters: context, then state objects, then back buffer, then default states,
// which bind that back buffer.
HRESULT IDirect3DDevice9::create(const D3DPRESENT_PARAMETERS& ppIn) {
    m_window = ppIn.hDeviceWindow ? ppIn.hDeviceWindow : m_creation.hFocusWindow;
    m_sdlWindow = win32::retainSdlWindow(m_window);
    if (!m_sdlWindow) {
        std::fprintf(stderr, "ERROR device creation: no device window\n");
        return D3DERR_INVALIDCALL;
    }
    const bool debug = std::getenv("OSTREL_GL_DEBUG") != nullptr;
    struct Version {
        int major, minor;
    };
    // Tries 4.5 first, then 3.3. A context that can be created but lacks clip control is thrown
    // away and the next version is tried; if none passes, m_context ends up null.
    for (Version v : {Version{4, 5}, Version{3, 3}}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, v.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, v.minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_context = SDL_GL_CreateContext(m_sdlWindow);
        if (!m_context) {
            continue;
        }
        if (debug) {
            d3d9::noteDebugContext();
        }
        // SDL makes a new context current as it creates it, so only the record needs updating.
        g_currentDevice = this;
        d3d9::preferGlxDispatch();
        // epoxy reports a version as ten times major plus minor, so 45 means 4.5, where clip
        // control became part of core GL. The glClipControl call below depends on it.
        if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
            break;
        }
        d3d9::forgetContextFlags(m_context);
        SDL_GL_DeleteContext(SDL_GLContext(m_context));
        m_context = nullptr;
        g_currentDevice = nullptr;
    }
    if (!m_context) {
        std::fprintf(stderr, "ERROR device creation: no OpenGL 4.5 or 3.3 context with clip control: %s\n",
                     SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    makeCurrent();
    // Direct3D's conventions: top-left origin and depth 0..1; flat shading takes the first vertex.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Without this, GL ignores the point size that a vertex shader writes.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

    m_gl = std::make_unique<d3d9::GLState>();
    m_state = std::make_unique<d3d9::DeviceState>();
    m_fixedFunction = std::make_unique<d3d9::FixedFunction>();
    glGenFramebuffers(1, &m_drawFramebuffer);
    glGenFramebuffers(1, &m_readFramebuffer);
    glGenFramebuffers(1, &m_blitFramebuffer);
    glGenBuffers(1, &m_streamBuffer);
    glGenBuffers(1, &m_streamIndexBuffer);
    glGenVertexArrays(1, &m_vertexArray);
    // A core profile cannot draw without a bound vertex array object; this one serves the device.
    m_gl->bindVertexArray(m_vertexArray);

    m_pp = ppIn;
    if (!createBackBuffer()) {
        return D3DERR_NOTAVAILABLE;
    }
    resetStates();
    applyWindowMode();
    return D3D_OK;
}

// Fills in what the caller left at zero or unknown. Each dimension is completed on its own: a
// request of 0 x 600 over an 800 x 500 client area gives 800 x 600.
void IDirect3DDevice9::completePresentParameters(D3DPRESENT_PARAMETERS& pp) const {
    pp.hDeviceWindow = m_window;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
        const SIZE c = win32::clientSize(m_window);
        if (pp.BackBufferWidth == 0) {
            // An empty client area still gives a buffer one pixel wide, since a surface needs some
            // size.
            pp.BackBufferWidth = UINT(std::max<LONG>(1, c.cx));
        }
        if (pp.BackBufferHeight == 0) {
            pp.BackBufferHeight = UINT(std::max<LONG>(1, c.cy));
        }
    }
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN) {
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (pp.BackBufferCount == 0) {
        pp.BackBufferCount = 1;
    }
}

// Completes m_pp in place, so later code reads the final size and format from there. If the depth
// surface fails, the back buffer already made stays in its member for releaseBackBuffer.
bool IDirect3DDevice9::createBackBuffer() {
    completePresentParameters(m_pp);
    const d3d9::FormatInfo* f = d3d9::formatInfo(m_pp.BackBufferFormat);
    if (!f || !f->renderable || f->depth) {
        std::fprintf(stderr, "ERROR back buffer format %u cannot be rendered to\n",
                     unsigned(m_pp.BackBufferFormat));
        return false;
    }
    D3DSURFACE_DESC desc;
    desc.Format = m_pp.BackBufferFormat;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Width = m_pp.BackBufferWidth;
    desc.Height = m_pp.BackBufferHeight;
    m_backBuffer = IDirect3DSurface9::createRenderbuffer(this, desc, true);
    if (!m_backBuffer) {
        return false;
    }
    unregisterResource(m_backBuffer); // implicit: Reset replaces it
    // The device owns this surface. If the surface also held the device, neither count could reach
    // zero and both would live forever.
    m_backBuffer->dropDeviceReference();
    if (m_pp.EnableAutoDepthStencil) {
        D3DSURFACE_DESC d = desc;
        d.Format = m_pp.AutoDepthStencilFormat;
        d.Usage = D3DUSAGE_DEPTHSTENCIL;
        m_autoDepth = IDirect3DSurface9::createRenderbuffer(this, d, false);
        if (!m_autoDepth) {
            return false;
        }
        unregisterResource(m_autoDepth);
        m_autoDepth->dropDeviceReference();
    }
    return true;
}

// Either pointer may be null, for instance when no automatic depth surface was asked for. Clearing
// them makes a repeated call harmless.
void IDirect3DDevice9::releaseBackBuffer() {
    for (IDirect3DSurface9** s : {&m_backBuffer, &m_autoDepth}) {
        if (*s) {
            // Re-register so the surface's destructor finds itself in the list.
            registerResource(*s);
            (*s)->Release();
            *s = nullptr;
        }
    }
}

// Binds the back buffer as target 0 with the automatic depth surface, or no depth when there is
// none. It must therefore run after createBackBuffer, and the defaults depend on the completed
// m_pp.
void IDirect3DDevice9::resetStates() {
    m_state->setDefaults(m_pp);
    for (auto& rt : m_renderTargets) {
        d3d9::assignRef<IDirect3DSurface9>(rt, nullptr);
    }
    d3d9::assignRef(m_renderTargets[0], m_backBuffer);
    d3d9::assignRef(m_depthStencil, m_autoDepth);
    m_attached = {};
}

void IDirect3DDevice9::applyWindowMode() {
    // Only the immediate interval turns waiting for the vertical blank off; every other value
    // waits for one.
    SDL_GL_SetSwapInterval(m_pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    if (m_pp.Windowed) {
        win32::restoreDisplayResolution();
        return;
    }
    const d3d9::FormatInfo* f = d3d9::formatInfo(m_pp.BackBufferFormat);
    // Two bytes per pixel select a 16-bit mode; any other format asks for 32 bits.
    const int bits = f && f->bytesPerPixel == 2 ? 16 : 32;
    win32::setDisplayResolution(int32_t(m_pp.BackBufferWidth), int32_t(m_pp.BackBufferHeight), bits);
    // A full-screen device covers the screen with its window's client area.
    const DWORD style = DWORD(GetWindowLongW(m_window, GWL_STYLE));
    // WS_CAPTION consists of two bits, so the whole mask is compared: a window with just a border
    // still counts as having no caption.
    if ((style & WS_CAPTION) != WS_CAPTION) {
        RECT r{0, 0, LONG(m_pp.BackBufferWidth), LONG(m_pp.BackBufferHeight)};
        // Grows the rectangle by the window's frame so that the client area lands at 0,0. With a
        // border of one pixel, 800 x 600 becomes a window at -1,-1 of 802 x 602.
        AdjustWindowRect(&r, style, FALSE);
        SetWindowPos(m_window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE);
    }
}

// ---------------------------------------------------------------------------
// Registry of DEFAULT-pool resources

void IDirect3DDevice9::registerResource(IDirect3DResource9* resource) {
    // The list holds plain pointers without references, so a listed resource must take itself out
    // before it dies.
    m_defaultPool.push_back(resource);
}

// A resource that is not listed is ignored.
void IDirect3DDevice9::unregisterResource(IDirect3DResource9* resource) {
    auto it = std::find(m_defaultPool.begin(), m_defaultPool.end(), resource);
    if (it != m_defaultPool.end()) {
        m_defaultPool.erase(it);
    }
}

size_t IDirect3DDevice9::defaultPoolResourceCount() const {
    return m_defaultPool.size();
}

// ---------------------------------------------------------------------------
// Cooperative level, reset, presentation

HRESULT IDirect3DDevice9::TestCooperativeLevel() {
    // A minimised window matters only in full-screen mode; a windowed device keeps working.
    const bool hidden = !m_pp.Windowed && IsIconic(m_window);
    if (hidden) {
        m_lost = true; // a full-screen device loses its surfaces when its window is minimised
    }
    // The loss outlasts the minimising: once the window is back, the answer changes from lost to
    // not reset, and only a successful Reset makes it OK again.
    if (m_lost) {
        return (m_lostHold || hidden) ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
    }
    return D3D_OK;
}

// Forces a loss. With hold set, Reset keeps failing until testReleaseLostHold; after that the
// device is still lost but can be reset.
void IDirect3DDevice9::testLoseDevice(bool hold) {
    m_lost = true;
    m_lostHold = hold;
}

void IDirect3DDevice9::testReleaseLostHold() {
    m_lostHold = false;
}

// Unbinds everything, checks that the program has let go of its DEFAULT-pool resources, then
// replaces the back buffer and restores default states. The caller's parameters are updated with
// the completed values on success only.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* pp) {
    if (!pp) {
        return D3DERR_INVALIDCALL;
    }
    if (m_lostHold) {
        return D3DERR_DEVICELOST;
    }
    makeCurrent();
    // Direct3D resets the device's bindings first; what is left alive then is
    // held by the program and blocks the reset.
    m_state->releaseReferences();
    for (auto& rt : m_renderTargets) {
        d3d9::assignRef<IDirect3DSurface9>(rt, nullptr);
    }
    d3d9::assignRef<IDirect3DSurface9>(m_depthStencil, nullptr);
    // The back buffer and automatic depth surface left the list when they were made, so they do
    // not count as leftovers here.
    if (!m_defaultPool.empty()) {
        std::fprintf(stderr, "ERROR Reset refused: %zu DEFAULT-pool resources are still alive\n",
                     m_defaultPool.size());
        for (IDirect3DResource9* r : m_defaultPool) {
            std::fprintf(stderr, "ERROR   type %u, name \"%s\"\n", unsigned(r->GetType()),
                         narrow(r->debugName()).c_str());
        }
        m_lost = true;
        // The old back buffer has not been released yet, so it can be bound again even though the
        // device now counts as lost.
        resetStates();
        return D3DERR_INVALIDCALL;
    }
    releaseBackBuffer();
    // Read before m_pp is overwritten; leaving full-screen mode must still restore the desktop
    // resolution.
    const bool wasFullscreen = !m_pp.Windowed;
    m_pp = *pp;
    if (!createBackBuffer()) {
        // Marking the device lost makes Present and Clear return early, before they need the back
        // buffer that could not be made.
        m_lost = true;
        return D3DERR_NOTAVAILABLE;
    }
    *pp = m_pp;
    resetStates();
    // From windowed to windowed there is no resolution to change or restore, so only the swap
    // interval is set.
    if (wasFullscreen || !m_pp.Windowed) {
        applyWindowMode();
    } else {
        SDL_GL_SetSwapInterval(m_pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }
    m_lost = false;
    m_inScene = false;
    ++m_stats.resets;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT* destRect, HWND, const void*) {
    // Answers lost even where TestCooperativeLevel would say not reset; callers must ask that
    // method to learn which it is.
    if (m_lost || TestCooperativeLevel() != D3D_OK) {
        return D3DERR_DEVICELOST;
    }
    makeCurrent();
    m_backBuffer->prepareForGL();
    bindSurfaceForRead(m_backBuffer);
    m_gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit obeys the scissor test, and the sRGB switch can alter its colours; both are turned
    // off so the picture arrives whole and unchanged.
    m_gl->enable(GL_SCISSOR_TEST, false);
    m_gl->enable(GL_FRAMEBUFFER_SRGB, false);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_sdlWindow, &dw, &dh);
    RECT src{0, 0, LONG(m_pp.BackBufferWidth), LONG(m_pp.BackBufferHeight)};
    if (sourceRect) {
        src = *sourceRect;
    }
    RECT dst{0, 0, dw, dh};
    if (destRect) {
        dst = *destRect;
    }
    // Equal sizes copy pixel for pixel; only a stretched picture is smoothed.
    const bool sameSize =
        (src.right - src.left) == (dst.right - dst.left) && (src.bottom - src.top) == (dst.bottom - dst.top);
    // A window without drawable area shows nothing, yet the call still counts and succeeds.
    if (dw > 0 && dh > 0) {
        // The window shows the top row on top: flip on the way out.
        glBlitFramebuffer(src.left, src.top, src.right, src.bottom, dst.left, dh - dst.top, dst.right,
                          dh - dst.bottom, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(m_sdlWindow);
    }
    ++m_stats.presents;
    return D3D_OK;
}

// Shows only the given rectangles when that is possible, otherwise the whole back buffer through
// Present. Each part goes to the window as an X picture or, failing that, as a GL blit.
HRESULT IDirect3DDevice9::presentAreas(const RECT* areas, size_t count) {
    if (m_lost || TestCooperativeLevel() != D3D_OK) {
        return D3DERR_DEVICELOST;
    }
    makeCurrent();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_sdlWindow, &dw, &dh);
    const bool sameSize = dw == int(m_pp.BackBufferWidth) && dh == int(m_pp.BackBufferHeight);
    ++m_stats.partialPresents;
    m_stats.lastPartialAreas.clear();
    for (size_t i = 0; areas && i < count; ++i) {
        // Cuts each area to the window and drops what is empty: left -10, right 50 becomes 0 to
        // 50.
        const RECT r{std::max(areas[i].left, LONG(0)), std::max(areas[i].top, LONG(0)),
                     std::min(areas[i].right, LONG(dw)), std::min(areas[i].bottom, LONG(dh))};
        if (r.right > r.left && r.bottom > r.top) {
            m_stats.lastPartialAreas.push_back(r);
        }
    }
    // With different sizes a rectangle of the back buffer has no exact counterpart in the window,
    // so everything is shown instead.
    if (!sameSize || !d3d9::canShowBackBufferPart()) {
        return Present(nullptr, nullptr, nullptr, nullptr);
    }
    bool throughX = d3d9::putsPartsThroughX();
    bool put = false;
    for (const RECT& r : m_stats.lastPartialAreas) {
        if (throughX && putAreaOnWindow(r)) {
            put = true;
            continue;
        }
        // Once one picture fails, the remaining areas take the GL path without trying X again.
        throughX = false;
        m_backBuffer->prepareForGL();
        bindSurfaceForRead(m_backBuffer);
        m_gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        m_gl->enable(GL_SCISSOR_TEST, false);
        m_gl->enable(GL_FRAMEBUFFER_SRGB, false);
        // GL counts window rows from the bottom. In a window 600 high, rows 10 to 30 land at 590
        // down to 570, and the part shown starts at 570 with height 20.
        glBlitFramebuffer(r.left, r.top, r.right, r.bottom, r.left, dh - r.top, r.right, dh - r.bottom,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        d3d9::showBackBufferPart(int(r.left), int(dh - r.bottom), int(r.right - r.left),
                                 int(r.bottom - r.top));
    }
    if (put) {
        // The frame's pictures leave for the server together.
        win32::x11::sendPictures(m_sdlWindow);
    }
    ++m_stats.presents;
    return D3D_OK;
}

// Reads the rectangle back from GL and hands it to X. A false result tells presentAreas to use the
// blit for this area; the rectangle must already be cut to the window and not empty.
bool IDirect3DDevice9::putAreaOnWindow(const RECT& r) {
    if (!bindSurfaceForRead(m_backBuffer)) {
        return false;
    }
    // The back buffer keeps the top row first, as the window does.
    const int width = int(r.right - r.left);
    const int height = int(r.bottom - r.top);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
    // The alignment and row length make the rows lie tightly in the vector.
    m_gl->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_gl->pixelStore(GL_PACK_ALIGNMENT, 4);
    m_gl->pixelStore(GL_PACK_ROW_LENGTH, 0);
    // This format and type give each pixel as one 32-bit word with alpha on top, then red, green
    // and blue, the same layout as D3DCOLOR.
    glReadPixels(r.left, r.top, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    return win32::x11::putPicture(m_sdlWindow, reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                                  int(r.left), int(r.top), false);
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE,
                                        IDirect3DSurface9** surface) {
    // There is one swap chain with one back buffer, so both indices must be 0, whatever
    // BackBufferCount says.
    if (!surface || swapChain != 0 || backBuffer != 0 || !m_backBuffer) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_backBuffer;
    m_backBuffer->AddRef();
    return D3D_OK;
}

// Reports a zeroed status rather than a real beam position.
HRESULT IDirect3DDevice9::GetRasterStatus(UINT, D3DRASTER_STATUS* status) {
    if (!status) {
        return D3DERR_INVALIDCALL;
    }
    *status = D3DRASTER_STATUS{};
    return D3D_OK;
}

void IDirect3DDevice9::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) {
    if (ramp) {
        m_gamma = *ramp;
        m_gammaSet = true;
    }
}

void IDirect3DDevice9::GetGammaRamp(UINT, D3DGAMMARAMP* ramp) {
    if (!ramp) {
        return;
    }
    if (m_gammaSet) {
        *ramp = m_gamma;
        return;
    }
    // Until a ramp is set, the identity ramp is returned. Multiplying by 257 spreads 8 bits over
    // 16: 0 stays 0, 128 gives 32896 and 255 gives 65535.
    for (int i = 0; i < 256; ++i) {
        ramp->red[i] = ramp->green[i] = ramp->blue[i] = WORD(i * 257);
    }
}

BOOL IDirect3DDevice9::ShowCursor(BOOL show) {
    // The Win32 call returns a display count, and the cursor is visible while that count is 0 or
    // more.
    return ::ShowCursor(show) >= 0 ? TRUE : FALSE;
}

UINT IDirect3DDevice9::GetAvailableTextureMem() {
    // A fixed 512 MiB, not a measurement; it does not shrink as textures are made.
    return 512u * 1024u * 1024u;
}

HRESULT IDirect3DDevice9::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) {
        return D3DERR_INVALIDCALL;
    }
    *d3d = m_d3d;
    if (m_d3d) {
        m_d3d->AddRef();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) {
        return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    fillDeviceCaps(*caps, this);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDisplayMode(UINT, D3DDISPLAYMODE* mode) {
    if (!mode) {
        return D3DERR_INVALIDCALL;
    }
    mode->Width = UINT(GetSystemMetrics(SM_CXSCREEN));
    mode->Height = UINT(GetSystemMetrics(SM_CYSCREEN));
    mode->RefreshRate = UINT(win32::desktopMode().refreshRate);
    // A windowed device reports the 32-bit desktop format; a full-screen one reports its back
    // buffer's format.
    mode->Format = m_pp.Windowed ? D3DFMT_X8R8G8B8 : m_pp.BackBufferFormat;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (!parameters) {
        return D3DERR_INVALIDCALL;
    }
    *parameters = m_creation;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Scenes and clearing

HRESULT IDirect3DDevice9::BeginScene() {
    // Scenes do not nest: a second BeginScene without EndScene fails. The flag is all that a scene
    // consists of here, and Reset clears it.
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil) {
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil) {
        return D3DERR_INVALIDCALL;
    }
    // A lost device accepts the call and draws nothing, so a program's frame loop runs on until it
    // notices the loss.
    if (m_lost) {
        return D3D_OK;
    }
    makeCurrent();
    if (!bindRenderTargets()) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::DeviceState& s = *m_state;
    // The clear covers the viewport, cut to the scissor rectangle while the scissor test is on.
    RECT area{LONG(s.viewport.X), LONG(s.viewport.Y), LONG(s.viewport.X + s.viewport.Width),
              LONG(s.viewport.Y + s.viewport.Height)};
    if (s.renderStates[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, s.scissor.left);
        area.top = std::max(area.top, s.scissor.top);
        area.right = std::min(area.right, s.scissor.right);
        area.bottom = std::min(area.bottom, s.scissor.bottom);
    }
    // Leaves the area alone unless a clip is set and the back buffer is target 0.
    clipToBackBuffer(area);
    std::vector<RECT> parts;
    if (count == 0 || !rects) {
        parts.push_back(area);
    } else {
        for (DWORD i = 0; i < count; ++i) {
            // A rectangle outside the area comes out reversed: 120 to 150 against an area of 0 to
            // 100 gives left 120, right 100. The loop below skips such parts.
            RECT r{std::max(area.left, rects[i].x1), std::max(area.top, rects[i].y1),
                   std::min(area.right, rects[i].x2), std::min(area.bottom, rects[i].y2)};
            parts.push_back(r);
        }
    }
    // The packed colour has alpha on top, while GL wants red first: 0x80FF0000 becomes 1, 0, 0 and
    // about 0.5 alpha.
    const float rgba[4] = {float((color >> 16) & 0xFF) / 255.f, float((color >> 8) & 0xFF) / 255.f,
                           float(color & 0xFF) / 255.f, float(color >> 24) / 255.f};
    const d3d9::FormatInfo* df = m_depthStencil ? d3d9::formatInfo(m_depthStencil->m_desc.Format) : nullptr;
    // A stencil clear on a depth format without stencil bits is left out quietly, not refused.
    const bool clearStencil = (flags & D3DCLEAR_STENCIL) && df && df->stencil;
    const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
    const bool onlyFirstTarget = drawsIntoFirstTargetOnly();
    m_gl->enable(GL_SCISSOR_TEST, true);
    // GL clears obey the write masks, whereas a Direct3D clear ignores the program's write states,
    // so all masks are opened first.
    for (GLuint i = 0; i < 4; ++i) {
        m_gl->colorMask(i, 0xF);
    }
    m_gl->depthMask(true);
    m_gl->stencilMask(GL_FRONT_AND_BACK, 0xFF);
    for (const RECT& r : parts) {
        if (r.right <= r.left || r.bottom <= r.top) {
            continue;
        }
        m_gl->scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // One target with its depth and stencil: one clear (a scissored
        // clear costs a software renderer a draw of its own).
        if ((flags & D3DCLEAR_TARGET) && clearDepth && clearStencil && onlyFirstTarget) {
            glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            glClearDepth(z);
            glClearStencil(GLint(stencil & 0xFF));
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            continue;
        }
        if (flags & D3DCLEAR_TARGET) {
            // Targets may have gaps, so each bound one is cleared by its own index.
            for (GLint i = 0; i < GLint(m_renderTargets.size()); ++i) {
                if (m_renderTargets[size_t(i)]) {
                    glClearBufferfv(GL_COLOR, i, rgba);
                }
            }
        }
        // Clearing depth and stencil together takes one call in place of two. The stencil value is
        // cut to 8 bits, so 0x1FF clears to 0xFF.
        if (clearDepth && clearStencil) {
            glClearBufferfi(GL_DEPTH_STENCIL, 0, z, GLint(stencil & 0xFF));
        } else if (clearDepth) {
            glClearBufferfv(GL_DEPTH, 0, &z);
        } else if (clearStencil) {
            const GLint st = GLint(stencil & 0xFF);
            glClearBufferiv(GL_STENCIL, 0, &st);
        }
    }
    for (IDirect3DSurface9* rt : m_renderTargets) {
        if (rt) {
            rt->onGLWrite();
        }
    }
    return D3D_OK;
}

// Null lifts the clip. The old rectangle then stays stored but is not used, because readers check
// the flag first.
void IDirect3DDevice9::setBackBufferClip(const RECT* rect) {
    m_backBufferClipped = rect != nullptr;
    if (rect) {
        m_backBufferClip = *rect;
    }
}

bool IDirect3DDevice9::drawsIntoFirstTargetOnly() const {
    return m_renderTargets[0] && std::none_of(m_renderTargets.begin() + 1, m_renderTargets.end(),
                                              [](IDirect3DSurface9* t) { return t; });
}

// The result tells whether a clip is set; without one, the caller's rectangle is left untouched.
bool IDirect3DDevice9::getBackBufferClip(RECT* rect) const {
    if (rect && m_backBufferClipped) {
        *rect = m_backBufferClip;
    }
    return m_backBufferClipped;
}

bool IDirect3DDevice9::drawsClipped(RECT* rect) const {
    // Half the maximum keeps the width in range: from -kFar to kFar is just under the largest
    // LONG, where the full limits would overflow on subtraction.
    constexpr LONG kFar = std::numeric_limits<LONG>::max() / 2;
    RECT area{-kFar, -kFar, kFar, kFar};
    if (!clipToBackBuffer(area)) {
        return false;
    }
    if (rect) {
        *rect = area;
    }
    return true;
}

// The clip belongs to the back buffer alone, so drawing into any other target 0 is not cut and the
// area stays as it was.
bool IDirect3DDevice9::clipToBackBuffer(RECT& area) const {
    if (!m_backBufferClipped || !m_backBuffer || m_renderTargets[0] != m_backBuffer) {
        return false;
    }
    area.left = std::max(area.left, m_backBufferClip.left);
    area.top = std::max(area.top, m_backBufferClip.top);
    // Keeps the result from turning inside out: an area of 0 to 50 against a clip of 80 to 120
    // becomes 80 to 80, which is empty.
    area.right = std::max(area.left, std::min(area.right, m_backBufferClip.right));
    area.bottom = std::max(area.top, std::min(area.bottom, m_backBufferClip.bottom));
    return true;
}

// Follows whatever is bound as target 0, which may differ in size from the back buffer.
SIZE IDirect3DDevice9::renderTargetSize() const {
    SIZE s;
    if (m_renderTargets[0]) {
        s.cx = LONG(m_renderTargets[0]->m_desc.Width);
        s.cy = LONG(m_renderTargets[0]->m_desc.Height);
    }
    return s;
}
