#pragma once
// The fixture of the world's frame tests: the shipped archive (effects,
// textures, the sample world) for the suite, and a device for each test.

#include "core/data/XMLNode.h"
#include "graphics2d/Effect.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/RayCast.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace worldtest {

class WorldFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { archive() = std::make_unique<testsupport::ShippedArchive>(); }
    static void TearDownTestSuite() { archive().reset(); }
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        ASSERT_TRUE(archive()->ok());
        Ostrel::useCompiledEffectCache = false;
    }
    static std::unique_ptr<testsupport::ShippedArchive>& archive() {
        static std::unique_ptr<testsupport::ShippedArchive> shipped;
        return shipped;
    }
};

// A 320 x 240 view of the world entries in one forward pass under the
// morning sun; `head` (the camera, texture files) goes before the scene.
inline Ostrel::XMLNode morningWorldView(const std::wstring& head, const std::string& entries) {
    return testsupport::parse(
        L"<VIEW WIDTH=\"320\" HEIGHT=\"240\"><EFFECT_FILE NAME=\"data\\FX\\welt.fxf\"/>" + head +
        L"<SCENE TYPE=\"WORLD\">" + win32::hostToWide(entries) +
        L"<SUN_LIGHT><UHRZEIT STUNDE=\"9\" MINUTE=\"30\" SEKUNDE=\"0\"/></SUN_LIGHT></SCENE>"
        L"<RENDERPASSES CREATE_DEPTH_STENCIL=\"1\"><RENDERPASS NAME=\"SZENE\" TECHNIQUE=\"T_DIFFUSE\"/>"
        L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF9BB9D7\" USE_ALPHA=\"0\"/>"
        L"<ACTIVE_RENDERPASSES>\"|SZENE|\"</ACTIVE_RENDERPASSES></RENDERPASSES></VIEW>");
}

// The drawn frame against the cast one: at most `strict` pixels away from
// edges and `edge` pixels at edges differ (both frames saved under the name
// when more do), and the frame shifted by a pixel or flipped differs in more
// than a hundred.
inline void expectFrameMatches(const testsupport::Image& got, const testsupport::Expected& want, int tolerance,
                               int strict, int edge, const std::string& name) {
    const testsupport::Comparison c = testsupport::compareFrame(got, want, tolerance);
    EXPECT_LE(c.strictMismatches, strict) << name;
    EXPECT_LE(c.edgeMismatches, edge) << name;
    if (c.strictMismatches > strict || c.edgeMismatches > edge) {
        testsupport::saveFailedFrame(got, name + "-got");
        testsupport::saveFailedFrame(want.centres(), name + "-want");
    }
    testsupport::expectShiftsAndFlipsFail(got, want, tolerance, 100);
}

} // namespace worldtest
