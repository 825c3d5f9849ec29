// The configuration file when something went wrong before: a save killed
// before its rename, a file cut off in the middle, unreadable files.

#include "core/Logger.h"
#include "engine/OstrelEngine.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace Ostrel;
namespace fs = std::filesystem;

// Binary mode gives the bytes exactly as they lie on the disk, which the byte-for-byte comparisons
// need. A file that cannot be opened reads as an empty string.
std::string readHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConfigFileTest : public ::testing::Test {
protected:
    // Has to stay above path, whose initializer already uses it: members are initialised in the
    // order of their declaration.
    testsupport::ScratchFolder dir{"configtest"};
    std::wstring path = dir.name("config.cfg");
    OstrelEngine* engine = OstrelEngine::getInstance();
};

TEST_F(ConfigFileTest, TemporaryFilesOfAKilledSaveGoAtTheNextStart) {
    // Age decides between the first two files: both names have six characters after ".tmp", but
    // only the one dated an hour back is expected to go.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    ASSERT_TRUE(dir.write(".config.cfg.tmpAb12Cd", std::string("half a save")));
    fs::last_write_time(dir.host(".config.cfg.tmpAb12Cd"), old);
    // A save of another program instance may be under way: a young one stays.
    ASSERT_TRUE(dir.write(".config.cfg.tmpXy34Zw", std::string("in progress")));
    // Not ours.
    ASSERT_TRUE(dir.write(".other.cfg.tmpAb12Cd", std::string("x")));
    fs::last_write_time(dir.host(".other.cfg.tmpAb12Cd"), old);
    // Seven characters follow ".tmp" here instead of six, so this file stays although it is just
    // as old.
    ASSERT_TRUE(dir.write(".config.cfg.tmpAb12CdE", std::string("x")));
    fs::last_write_time(dir.host(".config.cfg.tmpAb12CdE"), old);

    LogCapture log;
    // The clean-up is part of loading and happens even when there is no configuration to read and
    // the load answers false.
    EXPECT_FALSE(engine->loadConfig(path)) << "no configuration yet";
    EXPECT_FALSE(fs::exists(dir.host(".config.cfg.tmpAb12Cd")));
    EXPECT_TRUE(fs::exists(dir.host(".config.cfg.tmpXy34Zw")));
    EXPECT_TRUE(fs::exists(dir.host(".other.cfg.tmpAb12Cd")));
    EXPECT_TRUE(fs::exists(dir.host(".config.cfg.tmpAb12CdE")));
    EXPECT_TRUE(log.contains(L"Removed 1 unfinished")) << log.text();
}

TEST_F(ConfigFileTest, AFileCutOffInTheMiddleIsReadAndSaid) {
    engine->getParams().m_d3d.m_displayMode.Width = 1152;
    engine->getParams().m_d3d.m_displayMode.Height = 864;
    ASSERT_TRUE(engine->saveConfig(path));
    std::string bytes = readHost(dir.host("config.cfg"));
    ASSERT_GT(bytes.size(), 400u);
    std::string width;
    // The file holds two bytes per character, low byte first, so each plain letter needs a zero
    // byte behind it before the text can be found in the raw bytes.
    for (char c : std::string("RES_X=\"1152\"")) {
        width.push_back(c);
        width.push_back('\0');
    }
    const size_t at = bytes.find(width);
    ASSERT_NE(at, std::string::npos) << "the width is written";
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first of them.
    const size_t tagEnd = bytes.find(std::string("/\0>\0", 4), at);
    ASSERT_NE(tagEnd, std::string::npos);
    // Keeps the four bytes of "/>" and six more, which are three characters of what follows. The
    // element with the width is complete, while those around it are never closed.
    bytes.resize(tagEnd + 4 + 6); // the rest of the file is lost
    ASSERT_TRUE(dir.write("config.cfg", bytes));

    // A different width in memory, so the 1152 checked below can only have come from the file.
    engine->getParams().m_d3d.m_displayMode.Width = 640;
    LogCapture log;
    EXPECT_TRUE(engine->loadConfig(path));
    EXPECT_EQ(engine->getParams().m_d3d.m_displayMode.Width, 1152u) << "what is there is read";
    EXPECT_TRUE(log.contains(L"is not closed")) << log.text();
    EXPECT_TRUE(log.contains(L"config.cfg")) << log.text();
}

TEST_F(ConfigFileTest, ASecondUnreadableFileKeepsTheFirstCopy) {
    ASSERT_TRUE(dir.write("config.cfg", std::string("first broken file")));
    LogCapture log;
    EXPECT_FALSE(engine->loadConfig(path));
    // The bad file is moved rather than copied: its content is found under the new name and
    // config.cfg is gone, which leaves the name free for the next save.
    EXPECT_EQ(readHost(dir.host("config.cfg.unreadable")), "first broken file");
    EXPECT_FALSE(fs::exists(dir.host("config.cfg")));

    ASSERT_TRUE(dir.write("config.cfg", std::string("second broken file")));
    // The name without a number is taken by now, so the second file gets a 2 and the first copy is
    // not overwritten.
    EXPECT_FALSE(engine->loadConfig(path));
    EXPECT_EQ(readHost(dir.host("config.cfg.unreadable")), "first broken file");
    EXPECT_EQ(readHost(dir.host("config.cfg.unreadable2")), "second broken file");
    EXPECT_TRUE(log.contains(L"config.cfg.unreadable2")) << log.text();
}

// Damaged files of every kind: what the player had stays on the disk next to
// the new file, whether the reader made something of it or not.
TEST_F(ConfigFileTest, ADamagedFileIsKeptAsideAndSurvivesTheNextSave) {
    // A fixed start value gives the same noise in each run, so a failure can be repeated. The top
    // byte is used because the low bits of such a generator repeat after a short period.
    std::string noise(4096, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    ASSERT_TRUE(engine->saveConfig(path));
    std::string cut = readHost(dir.host("config.cfg"));
    cut.resize(cut.size() * 2 / 3);
    const std::pair<const char*, std::string> cases[] = {
        {"random bytes", noise},
        {"random bytes behind a byte-order mark", "\xFF\xFE" + noise},
        {"another program's file", "<OtherParams><ENGINE_PARAMS/></OtherParams>"},
        {"a file cut at two thirds", cut},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // Clears what the previous row left behind; otherwise the copy would get a numbered name.
        // Removing a file that does not exist is no error.
        for (const char* leftover : {"config.cfg", "config.cfg.unreadable", "config.cfg.unreadable2"})
            fs::remove(dir.host(leftover));
        ASSERT_TRUE(dir.write("config.cfg", bytes));
        LogCapture log;
        // The copy has to be made during this load, because the save below writes a new config.cfg
        // in place of the damaged one.
        engine->loadConfig(path);
        EXPECT_EQ(readHost(dir.host("config.cfg.unreadable")), bytes);
        EXPECT_TRUE(log.contains(L"config.cfg.unreadable")) << log.text();
        ASSERT_TRUE(engine->saveConfig(path));
        EXPECT_EQ(readHost(dir.host("config.cfg.unreadable")), bytes);
        // The file just saved is sound, so the save must not put a second copy aside.
        EXPECT_FALSE(fs::exists(dir.host("config.cfg.unreadable2")));
    }
}

// Start, exit, start again, exit again: the second file equals the first,
// whatever odd values the player wrote into the first.
TEST_F(ConfigFileTest, OddValuesDoNotDriftAcrossTwoStarts) {
    ASSERT_TRUE(engine->saveConfig(path));
    const std::string written = readHost(dir.host("config.cfg"));
    // Skips the two bytes of the byte-order mark and halves the rest, since a character takes two
    // bytes. The mark is put back in front when the edited text is written.
    std::u16string text(reinterpret_cast<const char16_t*>(written.data() + 2), (written.size() - 2) / 2);
    // 1e39 is larger than a float can hold (about 3.4e38), so a plain conversion would end in
    // infinity.
    const std::pair<std::u16string, std::u16string> edits[] = {
        {u"LOOK_AHEAD_TIME=\"0\"", u"LOOK_AHEAD_TIME=\"-1\""},
        {u"MOUSE_SENSITIVITY=\"1\"", u"MOUSE_SENSITIVITY=\"1e39\""},
    };
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::u16string::npos);
        text.replace(at, from.size(), to);
    }
    ASSERT_TRUE(dir.write("config.cfg", written.substr(0, 2) + std::string(reinterpret_cast<const char*>(text.data()),
                                                                          text.size() * 2)));
    std::string first;
    // The first round may still tidy up the odd values, so its result is only stored. The second
    // round starts from that file and must write the same bytes again.
    for (int start = 0; start < 2; ++start) {
        engine->loadConfig(path);
        ASSERT_TRUE(engine->saveConfig(path));
        const std::string now = readHost(dir.host("config.cfg"));
        if (start == 1) {
            EXPECT_EQ(now, first);
        }
        first = now;
    }
    // Looks for "inf" in the two-byte form of the file; the length 6 keeps the zero bytes in the
    // search text.
    EXPECT_EQ(first.find(std::string("i\0n\0f\0", 6)), std::string::npos) << "no infinite value is written";
}

} // namespace
