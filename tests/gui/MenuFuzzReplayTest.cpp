// Replays the hostile menu and tutorial files kept for the menu-file fuzz
// target (cycles of activations, clicks that click themselves, zero and
// absurd timers, arrows of no length) and its seeds through the fuzzer's own
// code: each ends, and leaves the menus and the GUI empty.

#include "core/Logger.h"
#include "fuzz/MenuFileFuzz.h"
#include "tests/support/FuzzReplay.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

void replayFolder(const std::filesystem::path& dir) {
    Ostrel::LogCapture log;
    testsupport::replayFuzzInputs(dir, &ostrelfuzz::menuFile, [] {
        EXPECT_TRUE(Ostrel::GUIMenuManagerN::getInstance()->getMenus().empty());
        EXPECT_TRUE(Ostrel::GUISystem::getInstance()->getRoots().empty());
    });
}

} // namespace

TEST(MenuFuzzReplay, HostileMenuAndTutorialFiles) {
    replayFolder(std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_menu_file");
}

TEST(MenuFuzzReplay, Seeds) {
    replayFolder(std::filesystem::path(OSTREL_SOURCE_DIR) / "fuzz" / "seeds" / "fuzz_menu_file");
}
