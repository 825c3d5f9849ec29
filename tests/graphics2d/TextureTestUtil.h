#pragma once
// Helpers of the texture tests: image files written at test time into the
// working folder (loaders open relative data paths), description nodes from
// text, and the device interface of the support library.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/Texture.h"
#include "tests/support/Device.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textest {

using testsupport::jpegBytes;
using testsupport::picture;
using testsupport::pngBytes;

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(testsupport::writeFile(path, bytes)) << path;
}

// The fixture images, in the folder "texfix" of the working folder:
// rgba.png 4x2 with alpha, rgb.png 4x2 without, photo.jpg 16x8, sheet.png
// 64x32 with alpha (for parts), broken.png (cut short), noise.png (no image).
inline void writeFixtures() {
    static bool written = false;
    if (written)
        return;
    written = true;
    writeFile("texfix/rgba.png", pngBytes(picture(4, 2, true), 4, 2, true));
    writeFile("texfix/rgb.png", pngBytes(picture(4, 2, false, 5), 4, 2, false));
    writeFile("texfix/photo.jpg", jpegBytes(picture(16, 8, false, 9), 16, 8));
    writeFile("texfix/sheet.png", pngBytes(picture(64, 32, true, 1), 64, 32, true));
    auto broken = pngBytes(picture(16, 16, true), 16, 16, true);
    broken.resize(broken.size() / 2);
    writeFile("texfix/broken.png", broken);
    writeFile("texfix/noise.png", std::vector<uint8_t>(100, 0x5A));
}

// An uncompressed 32-bit DDS file with alpha: one layer of B, G, R, A pixels
// per face of a cube map (+X, -X, +Y, -Y, +Z, -Z), one mip level each.
inline std::vector<uint8_t> cubeDdsBytes(const std::vector<std::vector<uint8_t>>& faces, uint32_t edge) {
    std::vector<uint8_t> out(128, 0);
    auto put = [&out](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            out[at + size_t(b)] = uint8_t(v >> (8 * b));
    };
    put(0, 0x20534444u);                  // "DDS "
    put(4, 124);                          // header size
    put(8, 0x1u | 0x2u | 0x4u | 0x1000u); // caps, height, width, pixel format
    put(12, edge);
    put(16, edge);
    put(20, edge * 4);
    put(76, 32);           // pixel format size
    put(80, 0x40u | 0x1u); // RGB with alpha
    put(88, 32);
    put(92, 0x00FF0000u);
    put(96, 0x0000FF00u);
    put(100, 0x000000FFu);
    put(104, 0xFF000000u);
    put(108, 0x1000u | 0x8u);   // texture, complex
    put(112, 0x200u | 0xFC00u); // cube map with all six faces
    for (const std::vector<uint8_t>& face : faces)
        out.insert(out.end(), face.begin(), face.end());
    return out;
}

// Counts a texture's device-lost and device-reset signals.
struct DeviceSignalCounter : sigslot::has_slots {
    int lost = 0, reset = 0;
    void onLost(Ostrel::BaseTexture*) { ++lost; }
    void onReset(Ostrel::BaseTexture*) { ++reset; }
    void watch(Ostrel::BaseTexture* t) {
        t->sigDeviceLost.connect(this, &DeviceSignalCounter::onLost);
        t->sigDeviceReset.connect(this, &DeviceSignalCounter::onReset);
    }
};

using testsupport::parse;

inline void startDevice() {
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
}

// Draws the rectangle of a texture 1:1 at the top-left of the back buffer with
// point sampling and reads the back buffer back.
inline std::vector<D3DCOLOR> drawAndRead(IDirect3DTexture9* tex, const RECT& src, UINT& stride) {
    testsupport::Image image = testsupport::drawTextureAndRead(testsupport::engineDevice(), tex, src);
    stride = image.width;
    return image.px;
}

} // namespace textest
