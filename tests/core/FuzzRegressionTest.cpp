// Replays what the fuzz targets were given that once went wrong, and the
// hazards they are known to probe, through the same code as the fuzzers.

#include "fuzz/GobArchiveFuzz.h"
#include "fuzz/XmlReaderFuzz.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::vector<std::filesystem::path> inputsOf(const std::string& target) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / target;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void replay(const std::string& target, int (*run)(const uint8_t*, size_t)) {
    const auto inputs = inputsOf(target);
    EXPECT_FALSE(inputs.empty());
    for (const auto& p : inputs) {
        SCOPED_TRACE(p.filename().string());
        const std::string bytes = bytesOf(p);
        EXPECT_EQ(run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

} // namespace

TEST(FuzzRegressionTest, XmlReader) {
    replay("fuzz_xml_reader", ostrelfuzz::xmlReader);
}

TEST(FuzzRegressionTest, GobArchive) {
    replay("fuzz_gob_archive", ostrelfuzz::gobArchive);
}
