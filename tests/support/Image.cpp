/*
 * Reads device surfaces into Image values, compares them with a tolerance and writes mismatches
 * out as PNG. The back buffer and render target readers both fetch a surface and pass it to
 * readSurface, which turns any failure into an empty Image. Comparisons go through at(), which
 * forces alpha to opaque, and near(), which checks one channel at a time. When a whole frame
 * differs, the failure message is built together with the saved files, so it can name their paths.
 */
#include "tests/support/Image.h"

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/ComPtr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace testsupport {

// Negative coordinates are refused before the casts to unsigned. Rows are packed without padding:
// in a 640 wide image, (3, 2) is px[1283].
uint32_t Image::raw(int x, int y) const {
    if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
        return 0xDEADBEEF;
    return px[size_t(y) * width + size_t(x)];
}

// The bounds are checked here as well because the OR would turn raw's out of range marker into
// 0xFFADBEEF.
uint32_t Image::at(int x, int y) const {
    if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
        return 0xDEADBEEF;
    return raw(x, y) | 0xFF000000u;
}

// Each pixel is split by shifts, so 0x80112233 becomes the bytes 11, 22, 33, 80 on any byte order.
std::vector<uint8_t> Image::rgba() const {
    std::vector<uint8_t> out(px.size() * 4);
    for (size_t i = 0; i < px.size(); ++i) {
        out[i * 4 + 0] = uint8_t(px[i] >> 16);
        out[i * 4 + 1] = uint8_t(px[i] >> 8);
        out[i * 4 + 2] = uint8_t(px[i]);
        out[i * 4 + 3] = uint8_t(px[i] >> 24);
    }
    return out;
}

bool Image::savePng(const std::string& path, bool withAlpha) const {
    if (width == 0 || height == 0)
        return false;
    // D3DCOLOR in memory is B, G, R, A: what the encoder takes.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!d3dx::encodePng(reinterpret_cast<const uint8_t*>(px.data()), width, height, size_t(width) * 4, withAlpha,
                         bytes, error))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because buffered data may fail only then.
    return std::fclose(f) == 0 && ok;
}

Image readSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface) {
    Image image;
    UINT w = 0, h = 0;
    if (!device || !surface || !device->readPixels(surface, image.px, w, h))
        return Image();
    // The size is set only after a successful read, so width and height always go with filled
    // pixels.
    image.width = w;
    image.height = h;
    return image;
}

Image readBackBuffer(IDirect3DDevice9* device) {
    if (!device)
        return Image();
    // The smart pointer gives the surface back on every return path; a reference left behind could
    // keep the device alive past its test.
    win32::ComPtr<IDirect3DSurface9> bb;
    if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, bb.put()) != D3D_OK || !bb)
        return Image();
    return readSurface(device, bb.get());
}

Image readRenderTarget(IDirect3DDevice9* device) {
    if (!device)
        return Image();
    win32::ComPtr<IDirect3DSurface9> target;
    if (device->GetRenderTarget(0, target.put()) != D3D_OK || !target)
        return Image();
    return readSurface(device, target.get());
}

// Walks the channels from blue up, and stops before alpha unless asked. With tolerance 2, 0x10
// against 0x12 passes and 0x10 against 0x13 fails.
bool near(uint32_t a, uint32_t b, int tolerance, bool withAlpha) {
    for (int s = 0; s < (withAlpha ? 32 : 24); s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string hex(uint32_t colour) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", unsigned(colour));
    return buf;
}

::testing::AssertionResult pixelNear(const Image& image, int x, int y, uint32_t want, int tolerance) {
    const uint32_t got = image.at(x, y);
    if (near(got, want, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << hex(got) << ", want "
                                         << hex(want);
}

std::string saveFailedFrame(const Image& image, const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories("test-failures", ec);
    std::string safe;
    // Test names may hold slashes or spaces, so "menu/640x480" becomes "menu_640x480". Names that
    // differ only in replaced characters share one file, and the later save wins. The cast is
    // needed because isalnum is undefined for negative char values.
    for (char c : name)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    const std::string path = "test-failures/" + safe + ".png";
    if (!image.savePng(path))
        return "";
    return std::filesystem::absolute(path, ec).string();
}

::testing::AssertionResult imagesNear(const Image& got, const Image& want, int tolerance, const std::string& name) {
    // Sizes must match before the loop below, which uses got's bounds for both images. Only the
    // read frame is saved in this case.
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure() << name << ": the frame is " << got.width << "x" << got.height
                                             << ", want " << want.width << "x" << want.height
                                             << " (saved: " << saveFailedFrame(got, name) << ")";
    size_t bad = 0;
    int firstX = -1, firstY = -1;
    for (uint32_t y = 0; y < got.height; ++y)
        for (uint32_t x = 0; x < got.width; ++x)
            if (!near(got.at(int(x), int(y)), want.at(int(x), int(y)), tolerance)) {
                // The count goes on over the whole frame, while the position is taken from the
                // first mismatch in row order.
                if (bad++ == 0) {
                    firstX = int(x);
                    firstY = int(y);
                }
            }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                         << "; first (" << firstX << ", " << firstY << ") is "
                                         << hex(got.at(firstX, firstY)) << ", want "
                                         << hex(want.at(firstX, firstY)) << " (saved: "
                                         << saveFailedFrame(got, name) << ", "
                                         << saveFailedFrame(want, name + "-want") << ")";
}

} // namespace testsupport
