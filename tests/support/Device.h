#pragma once
// A headless device for drawing tests: a window and a Direct3D device of the
// asked size on SDL's offscreen driver, made for one test and given back at
// its end (the destructor reports a device something still holds).

#include "platform/d3d9/d3d9.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

namespace testsupport {

class HeadlessDevice {
public:
    // With depth, the device has a D24S8 depth-stencil buffer of its own.
    HeadlessDevice(UINT width, UINT height, bool depth = false);
    ~HeadlessDevice();
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;

    // False (after a test failure) when the window or device could not be made.
    bool ok() const { return m_device != nullptr; }
    IDirect3DDevice9* device() const { return m_device; }
    IDirect3D9* direct3D() const { return m_d3d; }
    HWND window() const { return m_window; }
    Image readBackBuffer() const { return testsupport::readBackBuffer(m_device); }

private:
    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

// A gtest fixture around a HeadlessDevice of WIDTH x HEIGHT.
template <UINT WIDTH, UINT HEIGHT>
class HeadlessDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_headless.ok()); }
    IDirect3DDevice9* device() const { return m_headless.device(); }
    Image readBackBuffer() const { return m_headless.readBackBuffer(); }

    HeadlessDevice m_headless{WIDTH, HEIGHT};
};

// Draws the rectangle src of a texture 1:1 at the top left of the render
// target with point sampling, no blending and no culling (the texture stage
// is cleared afterwards); the target is cleared to opaque black first.
void drawTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture, const RECT& src);
// The same, then the back buffer read back.
Image drawTextureAndRead(IDirect3DDevice9* device, IDirect3DTexture9* texture, const RECT& src);

} // namespace testsupport
