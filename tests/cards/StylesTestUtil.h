#pragma once
// Helpers of the style tests: the device on the offscreen driver, small
// generated pictures written into the working folder, and nodes from text.

#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/Window.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace styletest {

using testsupport::parse;

inline void startDevice() {
    static bool started = false;
    // Another suite's helper in the same process may have started it.
    if (started || Ostrel::D3DInterface::getInstance()->getDevice())
        return;
    started = true;
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
}

// A w x h picture of one colour (ARGB) as a PNG in "stylefix/<name>.png";
// returns the data path to it.
inline std::wstring writePicture(const std::string& name, uint32_t w, uint32_t h, uint32_t argb) {
    ::mkdir("stylefix", 0755);
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        bgra[i * 4 + 0] = uint8_t(argb);
        bgra[i * 4 + 1] = uint8_t(argb >> 8);
        bgra[i * 4 + 2] = uint8_t(argb >> 16);
        bgra[i * 4 + 3] = uint8_t(argb >> 24);
    }
    std::vector<uint8_t> png;
    std::string err;
    EXPECT_TRUE(d3dx::encodePng(bgra.data(), w, h, size_t(w) * 4, true, png, err)) << err;
    const std::string path = "stylefix/" + name + ".png";
    // Test processes run side by side: write under a private name, then rename.
    const std::string temp = path + "." + std::to_string(::getpid());
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        std::rename(temp.c_str(), path.c_str());
    }
    return L"stylefix\\" + std::wstring(name.begin(), name.end()) + L".png";
}

// A TEXTUR2D entry naming a picture file.
inline std::wstring texture(const std::wstring& name, const std::wstring& file) {
    return L"<TEXTUR2D NAME=\"" + name + L"\"><FILE FILENAME=\"" + file + L"\"/></TEXTUR2D>";
}

} // namespace styletest
