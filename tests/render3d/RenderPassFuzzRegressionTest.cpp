// Replays the inputs of the render-pass fuzz target through the same code.

#include "fuzz/RenderPassFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(RenderPassFuzzRegression, KeptInputsStayHarmless) {
    testsupport::replayFuzzInputs(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_render_pass",
                                  &ostrelfuzz::renderPassFile);
}
