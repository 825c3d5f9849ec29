/*
 * Keeps one Direct3D 9 device, its window and the display-mode settings in step. A requested mode
 * goes through findModeFor, which chooses from the list that buildDisplayModeList fills; the
 * choice is written to m_displayMode and the back-buffer fields, and resetDevice carries it to the
 * device, the window and the listeners. Nearly all of this works on m_params, which stays null
 * until createWindow or init sets it. Signals sent before and after a reset let the named-object
 * pool and other listeners follow. A change that asks for confirmation saves the earlier mode
 * first, and confirmDisplayMode or the time-out in updateModeConfirmation settles it.
 */
#include "engine/display/D3DInterface.h"

#include "core/Logger.h"
#include "core/NamedObject.h"
#include "engine/display/MainWindow.h"
#include "engine/display/MeshResource.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Display.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cstdlib>

namespace Ostrel {

namespace {

// The box has no owner window, so it can appear before the main window exists. It blocks until the
// user closes it, which is why the log line is written first.
void failureBox(const wchar_t* text) {
    logError(std::wstring(text) + L"\n");
    MessageBoxW(nullptr, text, L"Fehler!", MB_ICONHAND | MB_OK);
}

// The refresh rate counts too: the same size and format at 60 and 75 Hz are two different modes
// here.
bool sameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Format == b.Format &&
           a.RefreshRate == b.RefreshRate;
}

// The difference of two values read as signed 32-bit numbers.
int64_t diff(uint32_t a, uint32_t b) {
    // Widening before the subtraction rules out overflow. The signed reading matters for
    // 0xFFFFFFFF, which counts as -1: against 60 it gives 61 and not 4294967235.
    const int64_t d = int64_t(int32_t(a)) - int64_t(int32_t(b));
    return d < 0 ? -d : d;
}

} // namespace

// ---------------------------------------------------------------------------
// Named-object pool

NamedObjectPool::~NamedObjectPool() {
    clear();
}

// Null is ignored. A mesh added twice is listed twice and holds two references, which matches the
// one release per entry in clear.
void NamedObjectPool::addMesh(MeshResource* mesh) {
    if (mesh) {
        mesh->addRef();
        m_meshes.push_back(mesh);
    }
}

void NamedObjectPool::addAnimatedMesh(AnimatedMeshResource* mesh) {
    if (mesh) {
        mesh->addRef();
        m_animatedMeshes.push_back(mesh);
    }
}

// Searches linearly in the order of adding, so with duplicate names the earliest entry wins. The
// caller must take its own reference if it keeps the mesh beyond the pool's next clear.
MeshResource* NamedObjectPool::findMesh(const std::wstring& name) const {
    for (MeshResource* m : m_meshes) {
        if (m && m->getName() == name) {
            return m;
        }
    }
    return nullptr;
}

AnimatedMeshResource* NamedObjectPool::findAnimatedMesh(const std::wstring& name) const {
    for (AnimatedMeshResource* m : m_animatedMeshes) {
        if (m && m->getName() == name) {
            return m;
        }
    }
    return nullptr;
}

// Gives back the reference taken for each entry by the add methods. The lists are empty
// afterwards, so the call from the destructor does nothing more after an explicit clear.
void NamedObjectPool::clear() {
    for (MeshResource*& m : m_meshes) {
        if (m) {
            m->release();
        }
    }
    m_meshes.clear();
    for (AnimatedMeshResource*& m : m_animatedMeshes) {
        if (m) {
            m->release();
        }
    }
    m_animatedMeshes.clear();
}

// Reached through sigBeforeReset, ahead of the device's Reset. Direct3D 9 refuses a reset while
// default-pool resources still exist, so the meshes must hear of it first.
void NamedObjectPool::onBeforeReset() {
    for (MeshResource* m : m_meshes) {
        if (m) {
            m->onBeforeReset();
        }
    }
    for (AnimatedMeshResource* m : m_animatedMeshes) {
        if (m) {
            m->onBeforeReset();
        }
    }
}

// Counterpart of onBeforeReset, reached through sigAfterReset once resetDevice has dealt with the
// device and the window.
void NamedObjectPool::onAfterReset() {
    for (MeshResource* m : m_meshes) {
        if (m) {
            m->onAfterReset();
        }
    }
    for (AnimatedMeshResource* m : m_animatedMeshes) {
        if (m) {
            m->onAfterReset();
        }
    }
}

// Larger format codes come first, so D3DFMT_R5G6B5 (23) precedes D3DFMT_X8R8G8B8 (22) at equal
// size. Equal modes compare false both ways, as std::stable_sort requires.
bool compareDisplayModes(D3DDISPLAYMODE a, D3DDISPLAYMODE b) {
    if (a.Width != b.Width) {
        return a.Width < b.Width;
    }
    if (a.Height != b.Height) {
        return a.Height < b.Height;
    }
    if (a.Format != b.Format) {
        return a.Format > b.Format;
    }
    return a.RefreshRate < b.RefreshRate;
}

// ---------------------------------------------------------------------------
// Construction

D3DInterface* D3DInterface::getInstance() {
    // The engine first: its constructor takes this service, which must not
    // happen while this service's own construction is under way.
    OstrelEngine::getInstance();
    static D3DInterface instance;
    return &instance;
}

D3DInterface::D3DInterface() {
    // The names must match those tested in handleCommand, and the number with each equals the
    // count of arguments read there.
    registerCommand(
        new ConsoleCommand(L"D3D_getResolution", 0, L"D3D_getResolution; gibt die Auflösung und Farbtiefe"));
    registerCommand(
        new ConsoleCommand(L"D3D_setResolution", 3, L"D3D_setResolution res rey bpp; setzt die Auflösung"));
    registerCommand(
        new ConsoleCommand(L"D3D_setFullscreen", 1, L"D3D_setFullscreen 0/1; Vollbildmodus an/aus"));
    registerCommand(new ConsoleCommand(L"D3D_setMaxScreenSize", 2,
                                       L"D3D_setMaxScreenSize x y; maximalen Screensize setzen"));
    registerCommand(new ConsoleCommand(L"D3D_setMinScreenSize", 2,
                                       L"D3D_setMinScreenSize x y; minimalen Screensize setzen"));
    registerCommand(new ConsoleCommand(
        L"D3D_autodegrade", 2, L"D3D_autodegrade 0/1 0/1; autmatisches anpassen der max. Auflösung an /aus"));
    m_namedObjectPool = new NamedObjectPool();
    // From here on the pool follows each reset by itself; resetDevice does not need to know about
    // it.
    sigBeforeReset.connect(m_namedObjectPool, &NamedObjectPool::onBeforeReset);
    sigAfterReset.connect(m_namedObjectPool, &NamedObjectPool::onAfterReset);
    m_textureManager = new TextureManager();
    m_effectManager = EffectManager::instance();
    m_sprites = new SpriteSet(this);
    if (OstrelEngine* engine = OstrelEngine::getInstance()) {
        // MainWindow::windowProc passes window messages on through this signal, which is how a
        // change of the desktop mode reaches onWindowMessage.
        engine->sigWindowMessage.connect(this, &D3DInterface::onWindowMessage);
    }
    // These metrics give the client area of a maximised window on the primary display, without
    // caption and taskbar. They can therefore be compared directly with back-buffer sizes, which
    // are client sizes as well.
    m_workAreaWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    m_workAreaHeight = GetSystemMetrics(SM_CYFULLSCREEN);
}

D3DInterface::~D3DInterface() {
    // The renderers hold device objects: they go before the device.
    delete m_sprites;
    m_sprites = nullptr;
    if (m_device) {
        m_device->Release();
        m_device = nullptr;
    }
    if (m_d3d) {
        m_d3d->Release();
        m_d3d = nullptr;
    }
    // The texture manager and the pool were made with new in the constructor and are deleted here.
    // The effect manager came from EffectManager::instance(), so it is not deleted.
    delete m_textureManager;
    m_textureManager = nullptr;
    delete m_namedObjectPool;
    m_namedObjectPool = nullptr;
    m_displayModes.clear();
}

// Returns its argument, null included. Before m_params is set the width and height are 0, so the
// rectangle is empty.
RECT* D3DInterface::getScreenRect(RECT* out) const {
    if (out) {
        out->left = 0;
        out->top = 0;
        out->right = LONG(getWidth());
        out->bottom = LONG(getHeight());
    }
    return out;
}

// ---------------------------------------------------------------------------
// Window and device

bool D3DInterface::createWindow() {
    // Runs when the window is wanted before init. When init calls this method m_params is already
    // set, and the list and limits have been prepared there.
    if (!m_params) {
        OstrelEngine* engine = OstrelEngine::getInstance();
        if (!engine) {
            return false;
        }
        m_params = &engine->getParams().m_d3d;
        buildDisplayModeList();
        // A window has to fit on the desktop, so automatic limits follow the work area. They must
        // be set before findModeFor below reads them.
        if (m_params->m_autoDegrade && m_params->m_presentParams.Windowed) {
            m_params->m_maxWidth = uint32_t(m_workAreaWidth);
            m_params->m_maxHeight = uint32_t(m_workAreaHeight);
        }
    }
    MainWindow* window = m_params->m_window;
    if (!window || !window->create()) {
        failureBox(L"createWindow() schlug fehl");
        return false;
    }
    // The answer is not null even with an empty mode list, because findNearestMode then supplies a
    // fallback mode.
    const D3DDISPLAYMODE* best = findModeFor(&m_params->m_displayMode, m_params->m_presentParams.Windowed);
    // The size is only stored here; the next call applies it together with the full-screen flag,
    // so the window changes once instead of twice.
    window->setSize(int(best->Width), int(best->Height), false);
    window->setFullscreen(!m_params->m_presentParams.Windowed, true);
    // Settings that left the window where it was created did not show it.
    if (!IsWindowVisible(window->getHandle()))
        window->show();
    return true;
}

// The order matters: the mode list needs m_params, the device needs the window's handle and the
// chosen back-buffer size, and the sprites need the device. Null parameters give false without a
// message box, while a failure of Direct3DCreate9, CreateDevice or show is reported in one.
bool D3DInterface::init(D3DInitParams* params) {
    // A started device stays: a second start would make another device and
    // leave the first, and everything made on it, behind. Mode changes and
    // resets are how a running device changes.
    if (m_initialised && m_device) {
        logWarning(L"D3DInterface::init: the device is already started; it is kept");
        return true;
    }
    m_params = params;
    if (!m_params) {
        return false;
    }
    buildDisplayModeList();
    if (m_params->m_autoDegrade) {
        if (m_params->m_presentParams.Windowed) {
            m_params->m_maxWidth = uint32_t(m_workAreaWidth);
            m_params->m_maxHeight = uint32_t(m_workAreaHeight);
        } else {
            // The largest unsigned value lifts the upper limit, since no mode can exceed it.
            m_params->m_maxWidth = m_params->m_maxHeight = 0xFFFFFFFF;
        }
    }
    createWindow();
    // What a start that failed before left behind goes first.
    if (!m_initialised && m_device) {
        m_device->Release();
        m_device = nullptr;
    }
    if (!m_initialised && m_d3d) {
        m_d3d->Release();
        m_d3d = nullptr;
    }

    D3DPRESENT_PARAMETERS& pp = m_params->m_presentParams;
    // Remembers what was asked for, because the next lines overwrite m_displayMode with the mode
    // actually chosen.
    m_requestedMode = m_params->m_displayMode;
    // Copied by value: the pointer may lead to m_windowMode or m_fallbackMode, which a later
    // lookup overwrites, or into the list, which a rebuild empties.
    const D3DDISPLAYMODE best = *findModeFor(&m_requestedMode, pp.Windowed);
    m_params->m_displayMode = best;
    pp.BackBufferWidth = best.Width;
    pp.BackBufferHeight = best.Height;
    pp.BackBufferFormat = best.Format;
    // Direct3D 9 requires a refresh rate of 0 for a windowed swap chain.
    pp.FullScreen_RefreshRateInHz = pp.Windowed ? 0 : best.RefreshRate;
    MainWindow* window = m_params->m_window;
    pp.hDeviceWindow = window ? window->getHandle() : nullptr;

    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_d3d) {
        failureBox(L"Direct3DCreate9() schlug fehl");
        return false;
    }
    D3DCAPS9 caps;
    // Software processing is the starting choice; hardware is used only when the capabilities can
    // be read and report transform and lighting.
    DWORD vertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (SUCCEEDED(m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) &&
        (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
        vertexProcessing = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    }
    // Multisampling must be supported for the back buffer and the depth buffer alike, otherwise it
    // is switched off. The call reports a number of levels, while the setting counts from 0: 4
    // levels make 3 the highest valid quality.
    DWORD quality = 0;
    if (SUCCEEDED(m_d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.BackBufferFormat,
                                                    pp.Windowed, pp.MultiSampleType, &quality)) &&
        SUCCEEDED(m_d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                    pp.AutoDepthStencilFormat, pp.Windowed,
                                                    pp.MultiSampleType, &quality))) {
        pp.MultiSampleQuality = quality - 1;
    } else {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        pp.MultiSampleQuality = 0;
    }
    // CreateDevice may write into the structure it is given, so it gets a copy and the stored
    // settings stay as chosen above.
    D3DPRESENT_PARAMETERS created = pp;
    if (FAILED(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                                   vertexProcessing | D3DCREATE_MULTITHREADED, &created, &m_device))) {
        failureBox(L"CreateDevice() schlug fehl");
        return false;
    }
    window->setSize(int(best.Width), int(best.Height), false);
    window->setFullscreen(!pp.Windowed, true);
    if (!window->show()) {
        failureBox(L"showWindow() schlug fehl");
        return false;
    }
    // Set only once the device exists and the window is shown. After an earlier failure it is
    // still false, which tells the next init to release the leftovers. Listeners of
    // sigDeviceCreated run before the sprites are created.
    m_initialised = true;
    sigDeviceCreated();
    m_sprites->create();
    return true;
}

// True means drawing may go on. A lost device can only be waited for; one that is ready for a
// reset is reset at once, but the answer is still false, so the caller skips this pass and the
// next call tests the outcome.
bool D3DInterface::checkDevice() {
    if (!m_device) {
        return false;
    }
    const HRESULT r = m_device->TestCooperativeLevel();
    if (r == D3DERR_DEVICELOST) {
        return false;
    }
    if (r == D3DERR_DEVICENOTRESET) {
        resetDevice(m_params->m_presentParams);
        return false;
    }
    return true;
}

// Listeners release their resources first, then the device is reset, then the window takes the new
// size, and only after that do listeners rebuild. Swapping the first two steps would make Reset
// fail on default-pool resources.
void D3DInterface::resetDevice(const D3DPRESENT_PARAMETERS& pp) {
    sigBeforeReset();
    D3DPRESENT_PARAMETERS& own = m_params->m_presentParams;
    // checkDevice and changeDisplayMode pass the stored parameters themselves, so there is nothing
    // to copy then.
    if (&own != &pp) {
        own = pp;
    }
    if (m_device) {
        // Reset may alter its argument too. Each attempt therefore starts from a fresh copy, so
        // the second does not inherit values written by the first.
        D3DPRESENT_PARAMETERS attempt = own;
        if (FAILED(m_device->Reset(&attempt))) {
            attempt = own;
            m_device->Reset(&attempt);
        }
    }
    if (MainWindow* window = m_params->m_window) {
        window->setSize(int(own.BackBufferWidth), int(own.BackBufferHeight), false);
        window->setFullscreen(!own.Windowed, true);
    }
    sigAfterReset();
    const uint32_t w = own.BackBufferWidth;
    const uint32_t h = own.BackBufferHeight;
    // Sent after each reset, even when the size is the same as before, and after the sigAfterReset
    // listeners have run.
    sigBackBufferResized(w, h);
}

// Swaps the two winding orders. With culling switched off nothing changes, and if the state cannot
// be read, counter-clockwise, the Direct3D 9 default, is set.
void D3DInterface::flipCullMode() {
    if (!m_device) {
        return;
    }
    DWORD mode = D3DCULL_CCW;
    if (FAILED(m_device->GetRenderState(D3DRS_CULLMODE, &mode))) {
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        return;
    }
    if (mode == D3DCULL_CCW) {
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    } else if (mode == D3DCULL_CW) {
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
}

// ---------------------------------------------------------------------------
// Console commands

void D3DInterface::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    // The reply has the form "1024 768 32". Every format other than D3DFMT_R5G6B5 is reported as
    // 32, and without parameters no reply is written.
    if (command.isNamed(L"D3D_getResolution")) {
        if (!m_params) {
            return;
        }
        const D3DDISPLAYMODE& m = m_params->m_displayMode;
        line.m_reply = std::to_wstring(m.Width) + L" " + std::to_wstring(m.Height) + L" " +
                       (m.Format == D3DFMT_R5G6B5 ? L"16" : L"32");
    } else if (command.isNamed(L"D3D_setResolution")) {
        D3DDISPLAYMODE m;
        m.Width = uint32_t(line.getArgInt(0));
        m.Height = uint32_t(line.getArgInt(1));
        // Stands for no particular rate. The score reads it as -1, so listed rates of 60 and 75 Hz
        // lie 61 and 76 away and the lower one wins; the fallback mode turns it into 0.
        m.RefreshRate = 0xFFFFFFFF;
        // Any depth other than 32 selects the 16-bit format.
        m.Format = line.getArgInt(2) == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        changeDisplayMode(m, -1, false);
        line.m_reply = L"Auflösung wurde angepasst";
    } else if (command.isNamed(L"D3D_setFullscreen")) {
        if (!m_params) {
            return;
        }
        // A copy is needed because changeDisplayMode takes a reference, overwrites m_displayMode
        // and afterwards still compares the result with the wanted size.
        const D3DDISPLAYMODE m = m_params->m_displayMode;
        changeDisplayMode(m, line.getArgBool(0) ? 1 : 0, false);
        line.m_reply = L"Vollbildmodus wurde angepasst";
    } else if (command.isNamed(L"D3D_setMinScreenSize")) {
        // The limits are only stored. They act at the next mode lookup and do not filter the mode
        // list itself.
        if (m_params) {
            m_params->m_minWidth = uint32_t(line.getArgInt(0));
            m_params->m_minHeight = uint32_t(line.getArgInt(1));
        }
        line.m_reply = L"gesetzt";
    } else if (command.isNamed(L"D3D_setMaxScreenSize")) {
        if (m_params) {
            m_params->m_maxWidth = uint32_t(line.getArgInt(0));
            m_params->m_maxHeight = uint32_t(line.getArgInt(1));
        }
        line.m_reply = L"gesetzt";
    } else if (command.isNamed(L"D3D_autodegrade")) {
        if (m_params) {
            setAutoDegrade(line.getArgBool(0), line.getArgBool(1));
        }
        line.m_reply = L"gesetzt";
    }
}

// ---------------------------------------------------------------------------
// Display modes

void D3DInterface::buildDisplayModeList() {
    // Invalidates pointers that findNearestMode returned into the list. If Direct3D cannot be
    // created the list stays empty, and lookups use the fallback mode.
    m_displayModes.clear();
    IDirect3D9* d3d = m_d3d;
    bool own = false;
    // createWindow can run before init has made the Direct3D object, so a temporary one serves for
    // the enumeration and is released below.
    if (!d3d) {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!d3d) {
            return;
        }
        own = true;
    }
    const std::vector<D3DFORMAT> search =
        m_params ? m_params->m_searchFormats : D3DInitParams::defaultSearchFormats();
    const std::vector<D3DFORMAT> stop =
        m_params ? m_params->m_stopAfterFormats : D3DInitParams::defaultStopAfterFormats();
    for (D3DFORMAT f : search) {
        const UINT n = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, f);
        bool added = false;
        for (UINT i = 0; i < n; ++i) {
            D3DDISPLAYMODE m;
            if (SUCCEEDED(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, f, i, &m)) &&
                isResolutionAllowed(m.Width, m.Height)) {
                m_displayModes.push_back(m);
                added = true;
            }
        }
        // The search ends after a stop format, but only if that format contributed at least one
        // allowed mode. One that yields nothing lets the following formats be tried.
        if (added && std::find(stop.begin(), stop.end(), f) != stop.end()) {
            break;
        }
    }
    if (own) {
        d3d->Release();
    }
    // Besides ordering the list for display, this puts the smallest resolution at the front, where
    // findNearestMode looks when no mode is within the limits.
    std::stable_sort(m_displayModes.begin(), m_displayModes.end(), compareDisplayModes);
}

// The current desktop size passes before any other rule, even without parameters and even if the
// exclude list names it.
bool D3DInterface::isResolutionAllowed(const unsigned int& width, const unsigned int& height) const {
    const unsigned int sw = unsigned(GetSystemMetrics(SM_CXSCREEN));
    const unsigned int sh = unsigned(GetSystemMetrics(SM_CYSCREEN));
    if (width == sw && height == sh) {
        return true;
    }
    if (!m_params) {
        return false;
    }
    // With a 1920x1080 desktop and neither list in use, 1280x720 is refused, while 2560x1440
    // depends on m_allowLargerThanDesktop. With a list in use smaller sizes pass this point and
    // are checked against the list below.
    bool allowed = m_params->m_useIncludeList || m_params->m_useExcludeList;
    if (sw <= width && sh <= height) {
        allowed = m_params->m_allowLargerThanDesktop;
    }
    if (!allowed) {
        return false;
    }
    const ResolutionEntry e{int32_t(width), int32_t(height)};
    if (m_params->m_useIncludeList) {
        const auto& l = m_params->m_includeList;
        if (std::find(l.begin(), l.end(), e) == l.end()) {
            return false;
        }
    }
    if (m_params->m_useExcludeList) {
        const auto& l = m_params->m_excludeList;
        if (std::find(l.begin(), l.end(), e) != l.end()) {
            return false;
        }
    }
    return true;
}

// Picks the listed mode with the lowest score among those within the limits. The pointer leads
// into m_displayModes or to m_fallbackMode, so callers that keep the mode copy it.
const D3DDISPLAYMODE* D3DInterface::findNearestMode(const D3DDISPLAYMODE* wanted) {
    if (m_displayModes.empty() || !wanted) {
        // No listed mode (no display, or nothing allowed): keep what was asked for.
        m_fallbackMode = wanted ? *wanted : D3DDISPLAYMODE{};
        if (m_fallbackMode.Width == 0 || m_fallbackMode.Height == 0) {
            m_fallbackMode.Width = 1024;
            m_fallbackMode.Height = 768;
        }
        if (m_fallbackMode.Format == D3DFMT_UNKNOWN) {
            m_fallbackMode.Format = D3DFMT_X8R8G8B8;
        }
        if (m_fallbackMode.RefreshRate == 0xFFFFFFFF) {
            m_fallbackMode.RefreshRate = 0;
        }
        return &m_fallbackMode;
    }
    // Lower is better. For a wanted 1024x768 at 60 Hz in the same format, 1280x720 at 60 Hz scores
    // 256 + 48 = 304 and 1024x768 at 75 Hz scores 10 * 15 = 150, so the second wins.
    auto score = [wanted](const D3DDISPLAYMODE& m) {
        return diff(m.Width, wanted->Width) + diff(m.Height, wanted->Height) +
               10 * diff(m.RefreshRate, wanted->RefreshRate) + 20 * diff(m.Format, wanted->Format);
    };
    const uint32_t minW = m_params ? m_params->m_minWidth : 0;
    const uint32_t minH = m_params ? m_params->m_minHeight : 0;
    const uint32_t maxW = m_params ? m_params->m_maxWidth : 0xFFFFFFFF;
    const uint32_t maxH = m_params ? m_params->m_maxHeight : 0xFFFFFFFF;
    const D3DDISPLAYMODE* best = &m_displayModes.front();
    int64_t bestScore = 0x7FFFFFFF;
    bool found = false;
    for (const D3DDISPLAYMODE& m : m_displayModes) {
        if (m.Width < minW || m.Width > maxW || m.Height < minH || m.Height > maxH) {
            continue;
        }
        found = true;
        const int64_t s = score(m);
        // The strict comparison keeps the earlier list entry on a tie.
        if (s < bestScore) {
            bestScore = s;
            best = &m;
        }
    }
    if (found) {
        return best;
    }
    // No mode lies within the limits, so the smallest listed resolution is taken regardless of
    // them. Its size difference is the same for each variant, so only refresh rate and format
    // decide.
    const D3DDISPLAYMODE& first = m_displayModes.front();
    bestScore = 0x7FFFFFFF;
    best = &first;
    for (const D3DDISPLAYMODE& m : m_displayModes) {
        if (m.Width != first.Width || m.Height != first.Height) {
            continue;
        }
        const int64_t s = score(m);
        if (s < bestScore) {
            bestScore = s;
            best = &m;
        }
    }
    return best;
}

// The nearest mode is looked up in any case, since it is the answer for full screen and also
// supplies format and refresh rate for a window.
const D3DDISPLAYMODE* D3DInterface::findModeFor(const D3DDISPLAYMODE* wanted, bool windowed) {
    const D3DDISPLAYMODE* nearest = findNearestMode(wanted);
    if (!windowed || !wanted || !m_params || wanted->Width == 0 || wanted->Height == 0) {
        return nearest;
    }
    const uint32_t w = wanted->Width, h = wanted->Height;
    const bool withinLimits = w >= m_params->m_minWidth && h >= m_params->m_minHeight &&
                              w <= m_params->m_maxWidth && h <= m_params->m_maxHeight;
    // A work area that is not positive counts as unknown and does not restrict the window. The
    // 64-bit comparison avoids mixing signed and unsigned values.
    const bool fits = m_workAreaWidth <= 0 || m_workAreaHeight <= 0 ||
                      (int64_t(w) <= m_workAreaWidth && int64_t(h) <= m_workAreaHeight);
    if (!withinLimits || !fits || !isResolutionAllowed(w, h)) {
        return nearest;
    }
    // If 1000x700 is allowed and the nearest mode is 1024x768, the answer is 1000x700 with the
    // format and rate of that mode. The next such lookup overwrites it.
    m_windowMode = *nearest;
    m_windowMode.Width = w;
    m_windowMode.Height = h;
    return &m_windowMode;
}

// The index belongs to the sorted list and holds until it is rebuilt. A window of a free size may
// match no entry, which gives -1.
int D3DInterface::findDisplayModeIndex(const D3DDISPLAYMODE& mode) const {
    for (size_t i = 0; i < m_displayModes.size(); ++i) {
        if (sameMode(m_displayModes[i], mode)) {
            return int(i);
        }
    }
    return -1;
}

std::wstring D3DInterface::getDisplayModeText(const D3DDISPLAYMODE& mode,
                                              const std::wstring& separator) const {
    std::wstring t = std::to_wstring(mode.Width) + L"x" + std::to_wstring(mode.Height);
    switch (mode.Format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        t += L" 32 bit";
        break;
    case D3DFMT_A2R10G10B10:
        t += L" A2R10G10B10";
        break;
    case D3DFMT_R5G6B5:
        t += L" 16 bit";
        break;
    // Other formats add no depth, so only the size and, if known, the rate are named.
    default:
        break;
    }
    // A display that reports no refresh rate (a virtual X server, for one)
    // lists its modes with rate 0: such a mode is named without one.
    if (mode.RefreshRate == 0)
        return t;
    return t + separator + std::to_wstring(mode.RefreshRate) + L" Hz";
}

// A fullscreen value of 0 selects a window, 1 full screen and -1 keeps the present state. The
// result tells whether a reset was started, not whether the user has accepted the mode.
bool D3DInterface::changeDisplayMode(const D3DDISPLAYMODE& wanted, int fullscreen, const bool& confirm) {
    if (!m_params) {
        return false;
    }
    // Switching the mode makes Windows send WM_DISPLAYCHANGE. While this flag is set
    // onWindowMessage ignores it, so no second change starts inside this one.
    m_modeChangeRunning = true;
    D3DPRESENT_PARAMETERS& pp = m_params->m_presentParams;
    // The old state must be saved before anything below overwrites it, as revertDisplayMode has no
    // other source.
    if (confirm) {
        m_params->m_savedDisplayMode = m_params->m_displayMode;
        m_params->m_savedPresentParams = pp;
        m_params->m_confirmPending = true;
        m_params->m_confirmStart = crt::getTickCount();
    }
    if (m_params->m_autoDegrade) {
        // The limits follow the state being switched to, not the present one, and have to be in
        // place before the lookup.
        const bool windowedTarget = fullscreen == 0 || (fullscreen == -1 && pp.Windowed);
        if (windowedTarget) {
            m_params->m_maxWidth = uint32_t(m_workAreaWidth);
            m_params->m_maxHeight = uint32_t(m_workAreaHeight);
        } else {
            m_params->m_maxWidth = m_params->m_maxHeight = 0xFFFFFFFF;
        }
    }
    m_requestedMode = wanted;
    const D3DDISPLAYMODE best = *findModeFor(&wanted, fullscreen == 0 || (fullscreen == -1 && pp.Windowed));
    bool applied = false;
    // A reset is skipped only if the mode is the same and the window state was left open. An
    // explicit 0 or 1 leads to a reset even if nothing differs.
    if (!(sameMode(best, m_params->m_displayMode) && fullscreen == -1)) {
        m_params->m_displayMode = best;
        pp.BackBufferWidth = best.Width;
        pp.BackBufferHeight = best.Height;
        pp.BackBufferFormat = best.Format;
        if (fullscreen == 0) {
            pp.Windowed = TRUE;
        } else if (fullscreen == 1) {
            pp.Windowed = FALSE;
        }
        pp.FullScreen_RefreshRateInHz = pp.Windowed ? 0 : best.RefreshRate;
        resetDevice(pp);
        sigModeChanged(m_params->m_displayMode);
        applied = true;
    }
    if (!confirm) {
        // Asking for 1920x1080 and getting 1600x900 under automatic limits raises the signal; a
        // change awaiting confirmation does not.
        if ((best.Width < wanted.Width || best.Height < wanted.Height) && m_params->m_autoDegrade) {
            sigResolutionDegraded();
        }
    } else {
        // The count-down starts anew here, so the time the reset took is not taken from the user.
        m_params->m_confirmStart = crt::getTickCount();
        sigConfirmRequired();
    }
    m_modeChangeRunning = false;
    return applied;
}

// Passing 0 or 1 instead of -1 also brings back the saved window state. Callers must have checked
// m_params.
void D3DInterface::revertDisplayMode() {
    const D3DDISPLAYMODE saved = m_params->m_savedDisplayMode;
    changeDisplayMode(saved, m_params->m_savedPresentParams.Windowed ? 0 : 1, false);
}

void D3DInterface::updateModeConfirmation() {
    if (!m_params || !m_params->m_confirmPending) {
        return;
    }
    // Measured as elapsed time, so the count-down survives the wrap of the tick count.
    const uint32_t now = crt::getTickCount();
    // Unsigned subtraction handles the wrap: a start of 0xFFFFFF00 and a current count of
    // 0x00000100 give 0x200, or 512 milliseconds.
    const uint32_t elapsed = now - m_params->m_confirmStart;
    if (elapsed > m_params->m_confirmTimeout) {
        // Cleared before reverting, so a confirmation arriving from a listener during the change
        // finds nothing pending and cannot revert twice.
        m_params->m_confirmPending = false;
        revertDisplayMode();
        const bool kept = false;
        sigConfirmResult(kept);
        return;
    }
    // With a time-out of 15000 and 4500 elapsed, listeners receive 10.5 seconds. The value cannot
    // be negative, because an overrun has returned above.
    const float left = (float(m_params->m_confirmTimeout) - float(elapsed)) / 1000.f;
    sigConfirmSecondsLeft(left);
}

// Only the first answer counts; later calls return at once because the pending flag is gone. When
// the mode is refused, listeners learn of it after the old one is back.
void D3DInterface::confirmDisplayMode(const bool& keep) {
    if (!m_params || !m_params->m_confirmPending) {
        return;
    }
    m_params->m_confirmPending = false;
    if (!keep) {
        revertDisplayMode();
    }
    sigConfirmResult(keep);
}

void D3DInterface::refreshWorkArea() {
    m_workAreaWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    m_workAreaHeight = GetSystemMetrics(SM_CYFULLSCREEN);
}

// Both choices are stored in any case, but the current mode is reapplied at once only if both are
// true and the program runs in a window.
void D3DInterface::setAutoDegrade(const bool& autoDegrade, const bool& reapply) {
    if (!m_params) {
        return;
    }
    m_params->m_autoDegrade = autoDegrade;
    m_params->m_reapplyOnChange = reapply;
    if (autoDegrade && reapply && m_params->m_presentParams.Windowed) {
        refreshWorkArea();
        m_params->m_maxWidth = uint32_t(m_workAreaWidth);
        m_params->m_maxHeight = uint32_t(m_workAreaHeight);
        // If the current mode still fits, the lookup returns it unchanged and no reset follows.
        // The copy keeps the wanted size intact while m_displayMode is overwritten.
        const D3DDISPLAYMODE current = m_params->m_displayMode;
        changeDisplayMode(current, -1, false);
    }
}

// Reacts to desktop changes that come from elsewhere; those caused by changeDisplayMode are
// filtered out by its flag.
void D3DInterface::onWindowMessage(HWND&, UINT& message, WPARAM&, LPARAM&) {
    if (message != WM_DISPLAYCHANGE || m_modeChangeRunning) {
        return;
    }
    // The work area is measured again only for a window; in full screen the last measurement
    // stays.
    if (m_params && m_params->m_presentParams.Windowed) {
        refreshWorkArea();
    }
    if (m_params && m_params->m_autoDegrade) {
        m_params->m_maxWidth = uint32_t(m_workAreaWidth);
        m_params->m_maxHeight = uint32_t(m_workAreaHeight);
        if (m_params->m_reapplyOnChange) {
            const D3DDISPLAYMODE current = m_params->m_displayMode;
            changeDisplayMode(current, -1, false);
        }
    }
}

} // namespace Ostrel
