#include "platform/d3d9/d3d9.h"
#include "tests/support/Device.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>

namespace {

GLint debugGroupDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
    return depth;
}

// Markers become GL debug groups only on a context made with the debug flag;
// a later context without it records none, whatever was remembered of the
// first one.
TEST(D3D9PerfMarkers, RecordedOnlyOnADebugContext) {
    unsetenv("OSTREL_GL_DEBUG");
    {
        testsupport::HeadlessDevice plain(64, 64);
        ASSERT_TRUE(plain.ok());
        EXPECT_EQ(D3DPERF_GetStatus(), 0u);
        EXPECT_EQ(D3DPERF_BeginEvent(0xFFFFFFFF, L"outer"), 0);
        EXPECT_EQ(debugGroupDepth(), 1);
        EXPECT_EQ(D3DPERF_EndEvent(), 0);
    }
    setenv("OSTREL_GL_DEBUG", "1", 1);
    {
        testsupport::HeadlessDevice debug(64, 64);
        unsetenv("OSTREL_GL_DEBUG");
        ASSERT_TRUE(debug.ok());
        EXPECT_EQ(D3DPERF_GetStatus(), 1u);
        EXPECT_EQ(D3DPERF_BeginEvent(0xFFFFFFFF, L"outer"), 0);
        EXPECT_EQ(D3DPERF_BeginEvent(0xFFFFFFFF, L"inner"), 1);
        EXPECT_EQ(debugGroupDepth(), 3); // the default group and the two pushed
        EXPECT_EQ(D3DPERF_EndEvent(), 1);
        EXPECT_EQ(D3DPERF_EndEvent(), 0);
        EXPECT_EQ(debugGroupDepth(), 1);
    }
    testsupport::HeadlessDevice plainAgain(64, 64);
    ASSERT_TRUE(plainAgain.ok());
    EXPECT_EQ(D3DPERF_GetStatus(), 0u);
    D3DPERF_BeginEvent(0xFFFFFFFF, L"outer");
    EXPECT_EQ(debugGroupDepth(), 1);
    D3DPERF_EndEvent();
}

} // namespace
