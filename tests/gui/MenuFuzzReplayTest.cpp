// Replays the hostile menu and tutorial files kept for the menu-file fuzz
// target (cycles of activations, clicks that click themselves, zero and
// absurd timers, arrows of no length) and its seeds through the fuzzer's own
// code: each ends, builds what its text declares, and leaves the menus and
// the GUI empty.

#include "core/Logger.h"
#include "fuzz/MenuFileFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct ReplayExpectation {
    const char* file;
    std::vector<std::wstring> menus;
    size_t minWindows;
    bool clicks;      // the file's own links click windows
    bool rightClicks; // ... and right-click them
    bool strips;      // its tutorial file shows strips
};

ostrelfuzz::MenuFileReport replayOne(const std::filesystem::path& path) {
    Ostrel::LogCapture log;
    const std::string bytes = testsupport::fileBytes(path);
    ostrelfuzz::MenuFileReport report;
    EXPECT_EQ(ostrelfuzz::menuFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &report), 0);
    EXPECT_TRUE(Ostrel::GUIMenuManagerN::getInstance()->getMenus().empty());
    EXPECT_TRUE(Ostrel::GUISystem::getInstance()->getRoots().empty());
    return report;
}

void expectReplay(const std::filesystem::path& dir, const std::vector<ReplayExpectation>& cases) {
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, cases.size()) << "every kept input has its expectation";
    for (const ReplayExpectation& c : cases) {
        SCOPED_TRACE(c.file);
        const ostrelfuzz::MenuFileReport r = replayOne(dir / c.file);
        EXPECT_EQ(r.menus, c.menus);
        EXPECT_GE(r.windows, c.minWindows);
        EXPECT_EQ(r.clicks > 0, c.clicks) << r.clicks;
        EXPECT_EQ(r.rightClicks > 0, c.rightClicks) << r.rightClicks;
        EXPECT_EQ(!r.strips.empty(), c.strips);
    }
}

} // namespace

TEST(MenuFuzzReplay, HostileMenuAndTutorialFiles) {
    expectReplay(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_menu_file",
                 {
                     {"activation_cycles.txt",
                      {L"M0", L"M1", L"M2", L"M3", L"M4", L"M5", L"M6", L"M7", L"M8", L"M9"},
                      0,
                      false,
                      false,
                      false},
                     // Its storm clicks and right-clicks X through CREATE_CLICK, within the work budget.
                     {"click_storm.txt", {L"A"}, 2, true, true, false},
                     {"zero_timers.txt", {L"A"}, 2, false, false, true},
                 });
}

TEST(MenuFuzzReplay, Seeds) {
    expectReplay(std::filesystem::path(OSTREL_SOURCE_DIR) / "fuzz" / "seeds" / "fuzz_menu_file",
                 {
                     {"showcase_set.txt", {L"STARTMENU", L"HAUPTMENU", L"OPTIONENMENU", L"SHOWCASE"}, 5, false,
                      false, true},
                 });
}
