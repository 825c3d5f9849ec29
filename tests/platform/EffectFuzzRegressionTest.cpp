// Replays what the effect fuzz target was given that once went wrong,
// through the same code as the fuzzer.

#include "fuzz/EffectFuzz.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

TEST(EffectFuzzRegression, KeptInputsStayHarmless) {
    const std::filesystem::path dir = std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_effect";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty());
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        EXPECT_EQ(ostrelfuzz::effectCompiler(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  0);
    }
}
