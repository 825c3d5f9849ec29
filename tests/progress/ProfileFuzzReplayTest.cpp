// Replays the profile reader's fuzz seeds and the inputs that once went
// wrong, through the same code as the fuzzer.

#include "ProgressTestSupport.h"
#include "fuzz/ProfileFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>

namespace {

class ProfileFuzzReplay : public progresstest::ProgressTest {};

TEST_F(ProfileFuzzReplay, SeedsAndFindingsReadAndWriteBack) {
    testsupport::replayFuzzInputs(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_profile",
                                  &ostrelfuzz::profileReader);
}

} // namespace
