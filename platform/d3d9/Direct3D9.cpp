// The Direct3D object: adapter, display modes, capability checks, device creation.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/Formats.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Gives the depth that modesIn compares with the display's modes. X8R8G8B8 counts its unused byte,
// hence 32. The 0 result doubles as the test for a display format in CheckDeviceType.
int bitsOfDisplayFormat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_X8R8G8B8:
        return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
        return 16;
    // Counts the colour bits only, although a pixel takes 32, so this format matches just the
    // modes listed with 30 bits.
    case D3DFMT_A2R10G10B10:
        return 30;
    default:
        return 0; // not a display format
    }
}

// The adapter's modes in one display format, in the order the display lists them.
std::vector<D3DDISPLAYMODE> modesIn(D3DFORMAT format) {
    std::vector<D3DDISPLAYMODE> out;
    const int bits = bitsOfDisplayFormat(format);
    // Without this return, a mode reported with 0 bits would match a format that is not a display
    // format.
    if (bits == 0) {
        return out;
    }
    for (const win32::DisplayMode& m : win32::displayModes()) {
        // Some displays report 24 bits for what is stored as 32. Such a mode is listed under
        // X8R8G8B8; left at 24 it would match no format.
        const int mb = m.bitsPerPixel == 24 ? 32 : m.bitsPerPixel;
        // A 16-bit display serves both 16-bit formats.
        if (mb != bits) {
            continue;
        }
        D3DDISPLAYMODE d;
        d.Width = UINT(m.width);
        d.Height = UINT(m.height);
        d.RefreshRate = UINT(m.refreshRate);
        d.Format = format;
        out.push_back(d);
    }
    return out;
}

} // namespace

// Returns an object the caller owns, or null when the SDK version differs or video cannot be
// started. The version is checked first, so a mismatch does not touch the video system.
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        std::fprintf(stderr, "ERROR Direct3DCreate9: SDK version %u, expected %u\n", sdkVersion,
                     D3D_SDK_VERSION);
        return nullptr;
    }
    if (!win32::initVideo()) {
        return nullptr;
    }
    return new IDirect3D9();
}

// Clears the structure first, so fields not filled below read as zero. The names are fixed
// strings, not the driver's own, and the flags argument is ignored.
HRESULT IDirect3D9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
    if (adapter != 0 || !id) {
        return D3DERR_INVALIDCALL;
    }
    *id = D3DADAPTER_IDENTIFIER9{};
    std::snprintf(id->Driver, sizeof id->Driver, "OpenGL");
    std::snprintf(id->Description, sizeof id->Description, "OpenGL device");
    std::snprintf(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY1");
    return D3D_OK;
}

// Counts the same list that EnumAdapterModes indexes, so each index below the count is valid as
// long as the display's modes stay the same. Other adapters and formats that are not display
// formats give 0.
UINT IDirect3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    return adapter == 0 ? UINT(modesIn(format).size()) : 0;
}

HRESULT IDirect3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    if (adapter != 0 || !out) {
        return D3DERR_INVALIDCALL;
    }
    const auto modes = modesIn(format);
    // Also covers an empty list, where even index 0 is refused.
    if (mode >= modes.size()) {
        return D3DERR_INVALIDCALL;
    }
    *out = modes[mode];
    return D3D_OK;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != 0 || !mode) {
        return D3DERR_INVALIDCALL;
    }
    const win32::DisplayMode d = win32::desktopMode();
    mode->Width = UINT(d.width);
    mode->Height = UINT(d.height);
    mode->RefreshRate = UINT(d.refreshRate);
    // Only a 16-bit desktop is reported as R5G6B5; depths of 24, 30 and 32 all come out as
    // X8R8G8B8.
    mode->Format = d.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) {
        return D3DERR_INVALIDCALL;
    }
    // The display format matters only in full screen, where the mode has to be switched to it.
    if (!windowed && bitsOfDisplayFormat(displayFormat) == 0) {
        return D3DERR_NOTAVAILABLE;
    }
    // An unknown back buffer format means "use the display format", so that one is looked up
    // instead.
    const d3d9::FormatInfo* f =
        d3d9::formatInfo(backBufferFormat == D3DFMT_UNKNOWN ? displayFormat : backBufferFormat);
    return f && f->renderable && !f->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Each usage flag is a separate requirement and the first unmet one refuses the format. With usage
// 0, any format that formatInfo knows is accepted. Device type, display format and resource type
// play no part in the answer.
HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                                      D3DFORMAT checkFormat) {
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::FormatInfo* f = d3d9::formatInfo(checkFormat);
    if (!f) {
        return D3DERR_NOTAVAILABLE;
    }
    // A depth format is refused as a colour target even if it is marked renderable.
    if ((usage & D3DUSAGE_RENDERTARGET) && (!f->renderable || f->depth)) {
        return D3DERR_NOTAVAILABLE;
    }
    if ((usage & D3DUSAGE_DEPTHSTENCIL) && !f->depth) {
        return D3DERR_NOTAVAILABLE;
    }
    if ((usage & D3DUSAGE_QUERY_SRGBREAD) && !d3d9::srgbViewFormat(checkFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    if ((usage & D3DUSAGE_QUERY_SRGBWRITE) && !d3d9::isSrgbWritable(checkFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    if ((usage & D3DUSAGE_QUERY_VERTEXTEXTURE) && f->depth) {
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

// The quality level count is optional and is written on both outcomes: 1 when the sample type is
// available and 0 when it is not. A wrong adapter leaves it untouched.
HRESULT IDirect3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT surfaceFormat, BOOL,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Rendering goes through single-sampled framebuffers: only "no multisampling" is offered.
    if (multiSample != D3DMULTISAMPLE_NONE || !d3d9::formatInfo(surfaceFormat)) {
        if (qualityLevels) {
            *qualityLevels = 0;
        }
        return D3DERR_NOTAVAILABLE;
    }
    if (qualityLevels) {
        *qualityLevels = 1;
    }
    return D3D_OK;
}

// The two formats are judged separately, so no particular pairing is refused: a renderable target
// format goes with every depth format.
HRESULT IDirect3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT renderTargetFormat,
                                           D3DFORMAT depthStencilFormat) {
    if (adapter != 0) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::FormatInfo* rt = d3d9::formatInfo(renderTargetFormat);
    const d3d9::FormatInfo* ds = d3d9::formatInfo(depthStencilFormat);
    return rt && ds && ds->depth && rt->renderable ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps) {
        return D3DERR_INVALIDCALL;
    }
    // Passing no device keeps fillDeviceCaps from asking GL, since no context need exist at this
    // point. The texture limits are then the fixed ones.
    fillDeviceCaps(*caps, nullptr);
    return D3D_OK;
}

// The output pointer is cleared before the other checks, so a failed call leaves it null. The
// present parameters are written back only on success, with the values the device settled on.
HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !pp) {
        return D3DERR_INVALIDCALL;
    }
    // Keeps to what CheckDeviceMultiSampleType answers: no multisampled device is made.
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) {
        return D3DERR_INVALIDCALL;
    }
    D3DDEVICE_CREATION_PARAMETERS creation;
    creation.AdapterOrdinal = adapter;
    creation.DeviceType = type;
    creation.hFocusWindow = focusWindow;
    creation.BehaviorFlags = behaviorFlags;
    auto* dev = new IDirect3DDevice9(this, creation);
    // Creation has two steps because a constructor cannot return an HRESULT. Until this succeeds
    // the device is not handed out.
    const HRESULT hr = dev->create(*pp);
    if (FAILED(hr)) {
        // The device is reference counted, so giving up the reference disposes of it; the caller's
        // pointer is still null.
        dev->Release();
        return hr;
    }
    *pp = dev->presentParameters();
    *device = dev;
    return D3D_OK;
}

// Fills a fixed table and then, if a device is given, replaces the texture size limits with those
// of GL. The device pointer serves only as a switch, but a non-null one requires a current GL
// context. The structure is zeroed first, so a capability not set below reads as unsupported.
void fillDeviceCaps(D3DCAPS9& c, const IDirect3DDevice9* device) {
    c = D3DCAPS9{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_FULLSCREENGAMMA;
    c.Caps3 =
        D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.CursorCaps = D3DCURSORCAPS_COLOR;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
                D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY |
                D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                          D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS |
                          D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP |
                          D3DPMISCCAPS_INDEPENDENTWRITEMASKS | D3DPMISCCAPS_PERSTAGECONSTANT |
                          D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                          D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ANISOTROPY |
                   D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_SCISSORTEST |
                   D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
    // One bit for each comparison function from D3DCMP_NEVER to D3DCMP_ALWAYS, so all eight are
    // offered for depth and alpha.
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
    c.ShadeCaps =
        D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP |
                    D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    c.TextureFilterCaps = c.CubeTextureFilterCaps = c.VolumeTextureFilterCaps = c.VertexTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                              D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = c.VolumeTextureAddressCaps = 0x3F;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
    c.MaxTextureWidth = c.MaxTextureHeight = 8192;
    c.MaxVolumeExtent = 2048;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 8192;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -8192.f;
    c.GuardBandRight = c.GuardBandBottom = 8192.f;
    c.StencilCaps = 0x1FF;
    // The low part of this field is a count, here eight texture coordinate sets, with the flag for
    // per-vertex point size added.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // Removes the two bump environment operations from the set, so a program that checks the
    // capabilities will not pick them.
    c.TextureOpCaps = 0x03FFFFFF & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    // The same constant sizes DeviceState::stageStates, so the reported limit follows the storage.
    c.MaxTextureBlendStages = D3D_MAX_TEXTURE_STAGES;
    c.MaxSimultaneousTextures = D3D_MAX_TEXTURE_STAGES;
    c.VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    // Has to agree with kClipPlanes, which sizes the stored planes.
    c.MaxUserClipPlanes = 6;
    c.MaxPointSize = 64.f;
    c.MaxPrimitiveCount = 0xFFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    // Has to agree with kMaxStreams. A larger number here would invite stream indices that
    // DeviceState::streams has no room for.
    c.MaxStreams = 4;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(3, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(3, 0);
    c.PixelShader1xMaxValue = 65504.f;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = 0x3FF;
    c.NumSimultaneousRTs = D3D_MAX_SIMULTANEOUS_RENDERTARGETS;
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 65535;
    c.MaxVertexShader30InstructionSlots = 32768;
    c.MaxPixelShader30InstructionSlots = 32768;
    if (device) {
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        // The variable starts at 0, so a query that yields nothing leaves the fixed limit of 8192
        // in place. A result of 16384 raises all four limits to 16384.
        if (maxSize > 0) {
            c.MaxTextureWidth = c.MaxTextureHeight = c.MaxTextureRepeat = c.MaxTextureAspectRatio =
                DWORD(maxSize);
        }
        GLint max3D = 0;
        glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3D);
        if (max3D > 0) {
            c.MaxVolumeExtent = DWORD(max3D);
        }
    }
}

// ---------------------------------------------------------------------------
// Performance markers

namespace {
// A context's flags never change, and markers are set per sprite: asking GL
// for the flags at every marker cost more than the sprite itself.
struct DebugGroups {
    // Null means nothing is cached. It cannot match by mistake, because debugGroups returns before
    // the comparison when no context is current.
    void* context = nullptr;
    bool enabled = false;
};
// Kept per thread because the current GL context is itself a per-thread setting; it also needs no
// lock.
thread_local DebugGroups g_debugGroups;
// Set once a device made a debug context: until then no context records
// groups and a marker costs one load.
std::atomic<bool> g_debugContextMade{false};

// True when the current context records debug groups.
bool debugGroups() {
    // Relaxed order is enough because the flag publishes no other data.
    if (!g_debugContextMade.load(std::memory_order_relaxed))
        return false;
    void* context = SDL_GL_GetCurrentContext();
    if (!context)
        return false;
    // Asks GL only when the current context differs from the cached one. There is a single entry,
    // so a thread that alternates between two contexts asks again at each switch.
    if (context != g_debugGroups.context) {
        GLint flags = 0;
        glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
        g_debugGroups.context = context;
        g_debugGroups.enabled = (flags & GL_CONTEXT_FLAG_DEBUG_BIT) != 0;
    }
    return g_debugGroups.enabled;
}
// Nesting depth of the open events on this thread. It is counted even when no groups are recorded,
// so the return values do not depend on the debug flag.
thread_local int g_perfDepth = 0;

// Makes plain ASCII for the GL calls: each unit from 0x80 up becomes a question mark, and a null
// name gives an empty string.
std::string narrowName(const wchar_t* name) {
    std::string s;
    for (; name && *name; ++name) {
        s.push_back(*name < 0x80 ? char(*name) : '?');
    }
    return s;
}
} // namespace

int D3DPERF_BeginEvent(D3DCOLOR, const wchar_t* name) {
    if (debugGroups()) {
        const std::string n = narrowName(name);
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, GLsizei(n.size()), n.c_str());
    }
    // Returns the level before the increment: the first event gives 0 and one nested in it gives
    // 1. D3DPERF_EndEvent returns the level after its decrement, so a matching pair reports the
    // same number.
    return g_perfDepth++;
}

int D3DPERF_EndEvent() {
    // An end without a begin returns -1 and leaves GL alone; popping an empty group stack would
    // raise a GL error.
    if (g_perfDepth <= 0) {
        return -1;
    }
    if (debugGroups()) {
        glPopDebugGroup();
    }
    return --g_perfDepth;
}

// Inserts a single message and leaves the nesting depth unchanged, so it needs no matching end.
void D3DPERF_SetMarker(D3DCOLOR, const wchar_t* name) {
    if (debugGroups()) {
        const std::string n = narrowName(name);
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0,
                             GL_DEBUG_SEVERITY_NOTIFICATION, GLsizei(n.size()), n.c_str());
    }
}

// A region is recorded as one marker at its start.
void D3DPERF_SetRegion(D3DCOLOR color, const wchar_t* name) {
    D3DPERF_SetMarker(color, name);
}

// FALSE tells the caller that no tool wants the same frame drawn again.
BOOL D3DPERF_QueryRepeatFrame() {
    return FALSE;
}

void D3DPERF_SetOptions(DWORD) {}

// Markers are recorded only by a debug context (OSTREL_GL_DEBUG set at device creation).
DWORD D3DPERF_GetStatus() {
    // The answer is for the context current on the calling thread, so it is 0 when there is none.
    return debugGroups() ? 1 : 0;
}

namespace d3d9 {
// The flag stays set once raised, even after the context is gone; from then on debugGroups decides
// by the flags of the current context.
void noteDebugContext() {
    g_debugContextMade.store(true, std::memory_order_relaxed);
}

// The cache recognises a context by its address alone. A later context could be given the same
// address and would inherit the old answer if the entry stayed. Only the calling thread's entry is
// looked at.
void forgetContextFlags(void* context) {
    if (g_debugGroups.context == context)
        g_debugGroups = DebugGroups();
}
} // namespace d3d9
