// Replays the inputs of the object-file fuzz target through the same code.

#include "fuzz/ObjectFileFuzz.h"
#include "tests/support/EngineStart.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(ObjectFileFuzzRegression, KeptInputsStayHarmless) {
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
    testsupport::replayFuzzInputs(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_object_file",
                                  &ostrelfuzz::objectFile);
}
