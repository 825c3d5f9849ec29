// Replays the profile reader's fuzz seeds and the inputs that once went
// wrong, through the same code as the fuzzer.

#include "ProgressTestSupport.h"
#include "fuzz/ProfileFuzz.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class ProfileFuzzReplay : public progresstest::ProgressTest {};

TEST_F(ProfileFuzzReplay, SeedsAndFindingsReadAndWriteBack) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_profile"))
        inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty());
    for (const auto& p : inputs) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        EXPECT_EQ(ostrelfuzz::profileReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

} // namespace
