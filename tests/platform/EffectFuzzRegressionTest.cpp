// Replays what the effect fuzz target was given that once went wrong,
// through the same code as the fuzzer.

#include "fuzz/EffectFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(EffectFuzzRegression, KeptInputsStayHarmless) {
    testsupport::replayFuzzInputs(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_effect",
                                  &ostrelfuzz::effectCompiler);
}
