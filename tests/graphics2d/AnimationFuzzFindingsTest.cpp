// Replays the inputs kept for the animation-language fuzz target through the same code.

#include "fuzz/AnimationFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(AnimationFuzzFindings, KeptInputsStayHarmless) {
    testsupport::replayFuzzInputs(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_animation",
                                  &ostrelfuzz::animationLanguages);
}
