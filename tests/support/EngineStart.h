#pragma once
// Starting the engine's device interface for a test process on the offscreen
// driver, with a test display of the suite's choice. Apart from the fixtures
// of EngineDevice.h so that helpers with pixel checks of their own can use it.

#include "engine/display/D3DInterface.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport {

// The test display (desktop size, 60 Hz modes, work area as the desktop) and
// the device size a suite starts the device interface with.
struct DisplaySetup {
    int32_t desktopWidth = 1024;
    int32_t desktopHeight = 768;
    std::vector<std::pair<int32_t, int32_t>> modes{{640, 480}, {1024, 768}};
    UINT width = 640;
    UINT height = 480;
};

// The device interface with its device, started once on the default setup;
// null (after a test failure) when it does not start.
Ostrel::D3DInterface* startDeviceInterface();
// Installs the setup's test display and starts (or starts again) the device
// interface on it, windowed; false after a test failure.
bool startDeviceInterface(const DisplaySetup& setup);
// The same, skipped while the setup is the one last installed and the device
// still has its size: suites that share a process each find their own display,
// whatever an earlier suite installed or left.
bool useDeviceInterface(const DisplaySetup& setup);

} // namespace testsupport
