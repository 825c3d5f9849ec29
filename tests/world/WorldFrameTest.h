#pragma once
// The fixture of the world's frame tests: the shipped archive (effects,
// textures, the sample world) for the suite, and a device for each test.

#include "graphics2d/Effect.h"
#include "tests/support/EngineStart.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace worldtest
