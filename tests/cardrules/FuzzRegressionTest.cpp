// Replays the inputs that the game-definition fuzz target keeps as hazards,
// and the shipped games with their includes, through the fuzzer's own code.

#include "fuzz/GameDefinitionFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

void replayFolder(const std::filesystem::path& dir) {
    testsupport::replayFuzzInputs(dir, &ostrelfuzz::gameDefinition);
}

} // namespace

TEST(FuzzRegressionTest, GameDefinitionHazards) {
    replayFolder(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_game_definition");
}

TEST(FuzzRegressionTest, GameDefinitionSeeds) {
    replayFolder(std::filesystem::path(OSTREL_SOURCE_DIR) / "fuzz" / "seeds" / "fuzz_game_definition");
}
