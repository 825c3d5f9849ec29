// Replays the inputs kept for the animation-language fuzz target through the same code.

#include "fuzz/AnimationFuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

TEST(AnimationFuzzFindings, KeptInputsStayHarmless) {
    const std::filesystem::path dir = std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_animation";
    std::vector<std::filesystem::path> inputs;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty());
    for (const auto& p : inputs) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string s = bytes.str();
        EXPECT_EQ(ostrelfuzz::animationLanguages(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0);
    }
}
