// The developers' viewer runs a view in steps, each frame starting from the
// step's image, and lays the shown steps side by side: the HDR example of a
// step from the night sky to a morning landscape shows the eye adapted to
// the dark, the landscape far too bright right after the step, and the
// picture settling over the next two seconds of game time.

#include "core/data/XMLNode.h"
#include "graphics2d/Effect.h"
#include "platform/win32/FileSystem.h"
#include "render3d/hdr/HDRRenderer.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/ShippedArchive.h"
#include "tools/render3dview/ViewFrame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace Ostrel;

namespace {

// The mean brightness (0 to 255) of one panel of a picture of panels side by side.
double panelMean(const ViewFrame& frame, uint32_t panelWidth, uint32_t panel) {
    double sum = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = panel * panelWidth; x < (panel + 1) * panelWidth; ++x) {
            const uint32_t p = frame.pixels[size_t(y) * frame.width + x];
            sum += 0.2126 * double((p >> 16) & 0xFF) + 0.7152 * double((p >> 8) & 0xFF) + 0.0722 * double(p & 0xFF);
        }
    }
    return sum / double(panelWidth * frame.height);
}

} // namespace

TEST(ViewerHdrSteps, TheAdaptationExampleShowsTheStepFromDarkToBrightAndTheEyeSettling) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
    useCompiledEffectCache = false; // as the viewer runs
    const std::string path = OSTREL_SOURCE_DIR "/tools/render3dview/examples/hdranpassung.view";
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    XMLNode view;
    ASSERT_TRUE(!text.empty() && view.load(win32::hostToWide(text), 1)) << path;

    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    HDRRenderer::s_globalHDRMode = 0; // the view's "RP_HDR 4" outlives its manager
    constexpr uint32_t kPanel = 256;
    ASSERT_EQ(frame.width, 4 * kPanel) << "four shown steps side by side";
    ASSERT_EQ(frame.height, 192u);
    const double night = panelMean(frame, kPanel, 0), step = panelMean(frame, kPanel, 1),
                 half = panelMean(frame, kPanel, 2), later = panelMean(frame, kPanel, 3);
    EXPECT_GT(step, night + 60) << "the landscape comes in far too bright for an eye used to the dark";
    EXPECT_GT(step, half + 20) << "the eye adapts within half a second";
    EXPECT_GT(half, later + 5) << "and goes on adapting";
    EXPECT_GT(later, 30.0) << "the adapted landscape is no black picture";
    if (HasFailure()) {
        testsupport::saveFailedFrame(testsupport::Image{frame.width, frame.height, frame.pixels}, "hdr-steps");
    }
}
