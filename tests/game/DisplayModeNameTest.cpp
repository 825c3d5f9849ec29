// The resolution choice of the options screen names each display mode; a
// mode whose display reports no refresh rate shows no "0 Hz".

#include "engine/display/D3DInterface.h"
#include "game/DisplayModeName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The braces zero the structure before the four fields are filled. A rate of 0 stands for a
// display that reports none.
D3DDISPLAYMODE mode(UINT width, UINT height, UINT rate, D3DFORMAT format) {
    D3DDISPLAYMODE m{};
    m.Width = width;
    m.Height = height;
    m.RefreshRate = rate;
    m.Format = format;
    return m;
}

} // namespace

TEST(DisplayModeName, RateShownOnlyWhenTheDisplayReportsOne) {
    const Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    ASSERT_NE(d3d, nullptr);
    // The names show three ways to treat a format: the common ones appear as a bit depth,
    // A2R10G10B10 by its own name, and an unknown one adds nothing, which leaves just "640x480".
    const struct {
        D3DDISPLAYMODE mode;
        const wchar_t* want;
    } cases[] = {
        {mode(1024, 768, 75, D3DFMT_X8R8G8B8), L"1024x768 32 bit 75 Hz"},
        {mode(1920, 1080, 60, D3DFMT_A2R10G10B10), L"1920x1080 A2R10G10B10 60 Hz"},
        {mode(1024, 768, 0, D3DFMT_X8R8G8B8), L"1024x768 32 bit"},
        {mode(800, 600, 0, D3DFMT_R5G6B5), L"800x600 16 bit"},
        {mode(640, 480, 0, D3DFMT_UNKNOWN), L"640x480"},
    };
    for (const auto& c : cases) {
        // Names the mode in a failure message, since the cases share one check.
        SCOPED_TRACE(testing::Message() << c.mode.Width << "x" << c.mode.Height << " at " << c.mode.RefreshRate);
        EXPECT_EQ(Solitaire::displayModeName(*d3d, c.mode), c.want);
    }
}
