/*
 * Checks that writeFileAtomically either puts the whole new content in place or leaves the folder
 * as it was. Besides the content the tests count the folder's entries, because a stray helper file
 * would not show in the content.
 */
#include "core/files/AtomicWrite.h"

#include "FileTestSupport.h"
#include "core/Logger.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Ostrel;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t entriesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

} // namespace

TEST(AtomicWriteTest, WritesAndReplacesWithoutLeftovers) {
    filetest::ScratchFolder dir("atomic");
    dir.write("Sub/CONFIG.CFG", "old");
    // The length is given because the data holds zero bytes; built from the bare literal the
    // string would end after three bytes.
    const std::string bytes("\xFF\xFE<\0x\0>\0", 8);
    EXPECT_TRUE(writeFileAtomically(dir.name(L"sub\\new.cfg"), bytes));
    EXPECT_EQ(slurp(dir.host("Sub/new.cfg")), bytes);
    // An existing file whose name differs in case is replaced, not joined by a second one.
    EXPECT_TRUE(writeFileAtomically(dir.name(L"sub\\config.cfg"), std::string_view("new")));
    EXPECT_EQ(slurp(dir.host("Sub/CONFIG.CFG")), "new");
    EXPECT_EQ(entriesIn(dir.host("Sub")), 2u);
    // A null pointer is accepted together with length 0 and makes an empty file.
    EXPECT_TRUE(writeFileAtomically(dir.name(L"sub\\empty"), nullptr, 0));
    EXPECT_EQ(std::filesystem::file_size(dir.host("Sub/empty")), 0u);
    EXPECT_EQ(entriesIn(dir.host("Sub")), 3u);
}

TEST(AtomicWriteTest, FailuresKeepTheOldFileAndAreLogged) {
    filetest::ScratchFolder dir("atomicfail");
    dir.write("keep/file", "old");
    LogCapture log;
    EXPECT_FALSE(writeFileAtomically(dir.name(L"missing\\file"), std::string_view("x")));
    EXPECT_TRUE(log.contains(L"missing")) << log.text();
    EXPECT_FALSE(std::filesystem::exists(dir.host("missing")));
    // The target is an existing folder, so the write must fail and leave the file inside it alone.
    EXPECT_FALSE(writeFileAtomically(dir.name(L"keep"), std::string_view("x")));
    EXPECT_EQ(slurp(dir.host("keep/file")), "old");
    EXPECT_EQ(entriesIn(dir.host("keep")), 1u);
}
