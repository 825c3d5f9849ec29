// Replays the inputs that the game-definition fuzz target keeps as hazards,
// and the shipped games with their includes, through the fuzzer's own code.

#include "fuzz/GameDefinitionFuzz.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

void replayFolder(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        EXPECT_EQ(ostrelfuzz::gameDefinition(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  0);
    }
}

} // namespace

TEST(FuzzRegressionTest, GameDefinitionHazards) {
    replayFolder(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_game_definition");
}

TEST(FuzzRegressionTest, GameDefinitionSeeds) {
    replayFolder(std::filesystem::path(OSTREL_SOURCE_DIR) / "fuzz" / "seeds" / "fuzz_game_definition");
}
