// Replays the story reader's fuzz seeds and the inputs that once went wrong,
// through the same code as the fuzzer.

#include "ProgressTestSupport.h"
#include "fuzz/StoryFuzz.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class StoryFuzzReplay : public progresstest::ProgressTest {};

TEST_F(StoryFuzzReplay, SeedsAndFindingsReadWithoutHarm) {
    std::vector<std::filesystem::path> inputs{std::filesystem::path(OSTREL_SOURCE_DIR) / "data" / "Story" / "Story.str"};
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_story"))
        inputs.push_back(e.path());
    std::sort(inputs.begin() + 1, inputs.end());
    ASSERT_GT(inputs.size(), 1u);
    for (const auto& p : inputs) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(ostrelfuzz::storyReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

} // namespace
