#pragma once
// Frames read back from the device and compared with a tolerance. A frame
// that does not match is saved as PNG beside the test's working folder
// ("test-failures/<name>.png"), so a failure can be looked at.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct IDirect3DDevice9;
struct IDirect3DSurface9;

namespace testsupport {

// Opaque colours the drawing tests paint and look for.
namespace colours {
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
} // namespace colours

// Pixels as 0xAARRGGBB (the device's D3DCOLOR), rows from the top.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> px;

    // Opaque colour at (x, y); 0xDEADBEEF outside the frame, so a test that
    // looks past the edge fails instead of reading garbage.
    uint32_t at(int x, int y) const;
    // The colour with its alpha as stored.
    uint32_t raw(int x, int y) const;
    // R, G, B, A bytes, rows from the top.
    std::vector<uint8_t> rgba() const;
    // Writes a PNG (with alpha when withAlpha); false when it cannot.
    bool savePng(const std::string& path, bool withAlpha = false) const;
};

// A back buffer or render target read back (empty when it cannot be read).
Image readSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface);
Image readBackBuffer(IDirect3DDevice9* device);
// The current render target, where the frame drawn last is.
Image readRenderTarget(IDirect3DDevice9* device);

// The colour channels (and alpha when asked) each within the tolerance.
bool near(uint32_t a, uint32_t b, int tolerance = 2, bool withAlpha = false);
std::string hex(uint32_t colour);

// One pixel against the wanted colour.
::testing::AssertionResult pixelNear(const Image& image, int x, int y, uint32_t want, int tolerance = 2);
// A whole frame against the wanted one; on a mismatch both are saved as
// PNG under the name, and the message gives the count and the first place.
::testing::AssertionResult imagesNear(const Image& got, const Image& want, int tolerance,
                                      const std::string& name);
// Saves a frame under test-failures/ and gives the path ("" when it cannot).
std::string saveFailedFrame(const Image& image, const std::string& name);

} // namespace testsupport

#define EXPECT_PIXEL(img, x, y, want) EXPECT_TRUE(::testsupport::pixelNear((img), (x), (y), (want)))
#define EXPECT_PIXEL_NEAR(img, x, y, want, tolerance)                                                      \
    EXPECT_TRUE(::testsupport::pixelNear((img), (x), (y), (want), (tolerance)))
