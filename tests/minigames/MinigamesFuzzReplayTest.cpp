// Replays the definitions fuzzer's seeds and the inputs that once went wrong,
// through the same code as the fuzzer.

#include "MinigameHarness.h"

#include "fuzz/MinigamesFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>

namespace {

class MinigamesFuzzReplay : public minitest::MinigameTest {};

TEST_F(MinigamesFuzzReplay, SeedsAndFindingsLoadPlayAndLeaveNothingRunning) {
    testsupport::replayFuzzInputs(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_minigames",
                                  &ostrelfuzz::minigameDefinitions, [] {
                                      EXPECT_EQ(manager().getActiveGame(), nullptr);
                                      EXPECT_TRUE(manager().getGames().empty());
                                  });
}

} // namespace
