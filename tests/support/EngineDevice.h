#pragma once
// The engine's device interface for tests above the device: started once per
// test process on the offscreen driver (640 x 480, windowed, a test display
// of 1024 x 768), since the device interface is one per program. A fixture
// clears the back buffer before each test.

#include "engine/display/D3DInterface.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

namespace Ostrel {
class OstrelEngine;
}

namespace testsupport {

IDirect3DDevice9* engineDevice();

// The engine started as the program starts it (init), in a 640 x 480 window;
// null when it does not start.
Ostrel::OstrelEngine* startEngine();

class EngineDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    IDirect3DDevice9* device() const { return engineDevice(); }
    Image readBackBuffer() const { return testsupport::readBackBuffer(engineDevice()); }
    // Clears the back buffer to a colour.
    void clear(uint32_t colour) const;
};

} // namespace testsupport
