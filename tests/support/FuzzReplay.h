#pragma once
// Replays the inputs a fuzz target keeps (its findings and seeds) through the
// target's own entry point, one file after the other in name order, each
// traced by its file name.
// Header only: suites below the device use it without linking the rest of the
// support library.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

using FuzzEntry = int (*)(const uint8_t*, size_t);

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Feeds every file of dir to entry, which must answer 0; afterEach runs
// after each file (for checks of what the input left behind).
template <class AfterEach>
void replayFuzzInputs(const std::filesystem::path& dir, FuzzEntry entry, AfterEach afterEach) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty()) << dir;
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        const std::string bytes = fileBytes(p);
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        afterEach();
    }
}

inline void replayFuzzInputs(const std::filesystem::path& dir, FuzzEntry entry) {
    replayFuzzInputs(dir, entry, [] {});
}

} // namespace testsupport
