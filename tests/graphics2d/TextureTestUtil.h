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

inline Ostrel::XMLNode parse(const std::wstring& text) {
    Ostrel::XMLNode node;
    EXPECT_TRUE(node.load(text, 1)) << "bad test data";
    return node;
}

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
