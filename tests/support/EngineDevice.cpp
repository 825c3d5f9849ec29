/*
 * Starts the process-wide device interface or the whole engine for tests, and brings an already
 * running one back to a known size. There are two ways in: a first start writes the wanted size
 * into the engine's parameters and then calls init, while a running device is resized through
 * changeDisplayMode. Function statics remember what was tried or installed, so the state outlives
 * a single suite. The fixture at the end gets its device through the default start and clears it
 * before each test.
 */
#include "tests/support/EngineDevice.h"

#include "engine/OstrelEngine.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <cstdlib>

namespace testsupport {

using namespace Ostrel;

// The first call decides for the whole process: a failed start is not tried again, and each later
// call adds its own failure and returns null, so every test that needs the device is reported.
D3DInterface* startDeviceInterface() {
    static bool tried = false;
    static bool started = false;
    if (tried) {
        if (!started)
            ADD_FAILURE() << "the device interface did not start";
        return started ? D3DInterface::getInstance() : nullptr;
    }
    tried = true;
    started = startDeviceInterface(DisplaySetup());
    return started ? D3DInterface::getInstance() : nullptr;
}

bool startDeviceInterface(const DisplaySetup& setup) {
    if (!win32::initVideo()) {
        ADD_FAILURE() << "no video driver";
        return false;
    }
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    win32::TestDisplay d;
    d.desktop = {setup.desktopWidth, setup.desktopHeight, 60, 32};
    d.workAreaWidth = setup.desktopWidth;
    d.workAreaHeight = setup.desktopHeight;
    for (const auto& [w, h] : setup.modes)
        d.modes.push_back({w, h, 60, 32});
    // The display has to be in place before init below, which brings the device up on it.
    win32::setTestDisplay(d);
    D3DInitParams& params = OstrelEngine::getInstance()->getParams().m_d3d;
    params.m_displayMode.Width = setup.width;
    params.m_displayMode.Height = setup.height;
    params.m_displayMode.Format = D3DFMT_X8R8G8B8;
    params.m_displayMode.RefreshRate = 60;
    params.m_presentParams.Windowed = TRUE;
    if (!D3DInterface::getInstance()->init(&params)) {
        ADD_FAILURE() << "the device interface did not start";
        return false;
    }
    return true;
}

// Three outcomes: nothing to do, a full start when there is no device yet, or a new display and
// mode under the running device.
bool useDeviceInterface(const DisplaySetup& setup) {
    static bool installed = false;
    static DisplaySetup last;
    D3DInterface* d3d = D3DInterface::getInstance();
    const bool same = installed && last.desktopWidth == setup.desktopWidth &&
                      last.desktopHeight == setup.desktopHeight && last.modes == setup.modes &&
                      last.width == setup.width && last.height == setup.height;
    // Comparing setups is not enough, since a test may have changed the mode since. With 640 x 480
    // installed and the device now at 1024 x 768, this falls through and the size is restored.
    if (same && d3d->getDevice() && d3d->getWidth() == setup.width && d3d->getHeight() == setup.height)
        return true;
    // Stored before the attempt. If that fails, installed is false, so the next call with the same
    // setup tries again instead of being skipped.
    last = setup;
    if (!d3d->getDevice()) {
        installed = startDeviceInterface(setup);
        return installed;
    }
    // A started device stays: the display under it changes, and its mode.
    win32::TestDisplay display;
    display.desktop = {setup.desktopWidth, setup.desktopHeight, 60, 32};
    display.workAreaWidth = setup.desktopWidth;
    display.workAreaHeight = setup.desktopHeight;
    for (const auto& [w, h] : setup.modes)
        display.modes.push_back({w, h, 60, 32});
    win32::setTestDisplay(display);
    // The mode list is rebuilt after the display is swapped and before the change of mode, so that
    // it reflects the new setup's modes.
    d3d->buildDisplayModeList();
    D3DDISPLAYMODE mode{};
    mode.Width = setup.width;
    mode.Height = setup.height;
    mode.RefreshRate = 60;
    mode.Format = D3DFMT_X8R8G8B8;
    d3d->changeDisplayMode(mode, -1, false);
    // Success is judged by the size the device reports afterwards, not by the call itself.
    installed = d3d->getWidth() == setup.width && d3d->getHeight() == setup.height;
    EXPECT_TRUE(installed) << "the device does not take " << setup.width << " x " << setup.height;
    return installed;
}

IDirect3DDevice9* engineDevice() {
    D3DInterface* d3d = startDeviceInterface();
    return d3d ? d3d->getDevice() : nullptr;
}

// Returns null without recording a test failure, so the caller has to check the result.
OstrelEngine* startEngine() {
    if (!win32::initVideo())
        return nullptr;
    OstrelEngine* engine = OstrelEngine::getInstance();
    D3DInterface* device = D3DInterface::getInstance();
    D3DInitParams& d3d = engine->getParams().m_d3d;
    // An engine an earlier suite of the process started keeps its device: it
    // goes back to the size every suite starts with by a mode change. Its
    // parameters are the mode it runs in; written here first, they would
    // claim the size while the back buffer kept the old one.
    const bool running = device->getDevice() != nullptr;
    if (!running) {
        d3d.m_displayMode.Width = 640;
        d3d.m_displayMode.Height = 480;
        d3d.m_presentParams.Windowed = TRUE;
        d3d.m_window->setSize(640, 480, false);
    }
    if (!engine->init())
        return nullptr;
    // Only a device that was already running can be off size here. One left at 640 x 480 but not
    // windowed is changed too.
    if (running && (device->getWidth() != 640 || device->getHeight() != 480 || !d3d.m_presentParams.Windowed)) {
        D3DDISPLAYMODE mode{};
        mode.Width = 640;
        mode.Height = 480;
        mode.RefreshRate = 60;
        mode.Format = D3DFMT_X8R8G8B8;
        device->changeDisplayMode(mode, 0, false);
    }
    return engine;
}

// The fatal assertion ends SetUp before the clear, and gtest then skips the test body.
void EngineDeviceTest::SetUp() {
    ASSERT_NE(engineDevice(), nullptr);
    clear(0xFF000000);
}

void EngineDeviceTest::clear(uint32_t colour) const {
    if (IDirect3DDevice9* dev = engineDevice())
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.f, 0);
}

} // namespace testsupport
