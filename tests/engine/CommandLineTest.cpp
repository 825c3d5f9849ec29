/*
 * Checks how a command line becomes engine settings, step by step: arguments are joined into one
 * line, the line is split into key and value pairs, values are turned into integers, and the
 * engine applies the pairs. The first steps are tested as free functions on plain strings. The
 * last one goes through the engine singleton and so touches state that outlives the test, such as
 * the logger priorities and the global list of search directories.
 */
#include "engine/CommandLine.h"
#include "core/files/AppInfo.h"
#include "core/Logger.h"
#include "core/files/Path.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"

#include <gtest/gtest.h>

namespace {

using namespace Ostrel;

// Puts the options into one string, so a single comparison covers their number, order, keys and
// values. No options give an empty string, which the rows with nothing to find expect.
std::string joined(const std::vector<CommandLineOption>& options) {
    std::string out;
    for (const CommandLineOption& o : options)
        out += "[" + o.key + "=" + o.value + "]";
    return out;
}

TEST(CommandLine, Syntax) {
    const struct {
        const char* line;
        const char* options;
    } cases[] = {
        {"-LOG_ERROR 10 -SHOW_CONSOLE 1", "[LOG_ERROR=10][SHOW_CONSOLE=1]"},
        {"", ""},
        {"program.exe -DEBUG 1", "[DEBUG=1]"},              // text before the first minus sign
        {"-LOG_ERROR", ""},                                 // no value
        {"-LOG_ERROR -SHOW_CONSOLE 1", "[SHOW_CONSOLE=1]"}, // a blank but no value
        {"--DEBUG 1", "[DEBUG=1]"},                         // the first minus sign starts an empty option
        {"-   DEBUG    1   ", "[DEBUG=1]"},                 // blanks around key and value
        {"-APPTITLE My Game", "[APPTITLE=My Game]"},        // a value with blanks
        {"-APPTITLE My-Game 2", "[APPTITLE=My][Game=2]"},   // a minus sign cuts the value
        {"-APPTITLE Solitaire-Deluxe", "[APPTITLE=Solitaire]"},
        {"-SEARCHPATH a -SEARCHPATH b", "[SEARCHPATH=a][SEARCHPATH=b]"},
        {"-log_error 1", "[log_error=1]"},
        {"- -", ""},
        {"-\tDEBUG\t1", "[DEBUG=1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(splitCommandLine(c.line)), c.options) << c.line;
}

TEST(CommandLine, Integers) {
    EXPECT_EQ(commandLineInteger("10"), 10);
    EXPECT_EQ(commandLineInteger("+7"), 7);
    // Digits count up to the first other character. Text without a leading number gives 0, so the
    // result alone does not tell a bad value from a written 0.
    EXPECT_EQ(commandLineInteger("12abc"), 12);
    EXPECT_EQ(commandLineInteger("abc"), 0);
    EXPECT_EQ(commandLineInteger(""), 0);
    // A number beyond 32 bits stops at the maximum instead of wrapping round.
    EXPECT_EQ(commandLineInteger("99999999999"), INT32_MAX);
}

TEST(CommandLine, ArgumentsJoined) {
    const char* argv[] = {"ostrel-solitaire", "-APPTITLE", "My", "Game", "-DEBUG", "1"};
    // The program name at index 0 is dropped. The blank put between arguments makes "My" and
    // "Game" one value again once the line is split.
    EXPECT_EQ(joinArguments(6, argv), "-APPTITLE My Game -DEBUG 1");
    EXPECT_EQ(joinArguments(1, argv), "");
}

TEST(CommandLine, EngineAppliesTheKeys) {
    OstrelEngine* engine = OstrelEngine::getInstance();
    MyLogger_buff& logger = MyLogger_buff::getInstance();
    // The list may already hold entries, so the checks below count from this size and the test
    // cuts the list back to it at the end.
    const size_t searchBefore = searchDirectories.size();

    ASSERT_TRUE(engine->parseCommandLine(
        "-LOG_ERROR 10 -LOG_WARNING -SHOW_VIDEO 0 -ENABLE_INGAME_CONSOLE 1 -DEBUG 1 -INSTANCING 1 "
        "-SEARCHPATH extra -SEARCHPATH more -APPPATH MySaves -APPTITLE Test Title -debug 0 -VISUAL_DEBUGGER "
        "3"));
    EXPECT_EQ(logger.getPriority(LOG_KIND_ERROR), 10);
    EXPECT_EQ(logger.getPriority(LOG_KIND_WARNING), 200); // no value: the default stays
    EXPECT_EQ(logger.getPriority(LOG_KIND_MISC), 200);
    EXPECT_FALSE(engine->getParams().m_showVideo);
    EXPECT_TRUE(engine->isConsoleEnabled());
    EXPECT_TRUE(engine->isDebug()); // the lower-case key changes nothing
    EXPECT_TRUE(instancingSwitch());
    ASSERT_EQ(searchDirectories.size(), searchBefore + 2);
    EXPECT_EQ(searchDirectories[searchBefore], L"extra");
    EXPECT_EQ(searchDirectories[searchBefore + 1], L"more");
    EXPECT_EQ(AppInfo::getInstance()->getSaveFolder(), L"MySaves");
    EXPECT_EQ(engine->getMainWindow()->getRequestedTitle(), L"Test Title");

    // Every parse starts from the defaults again.
    ASSERT_TRUE(engine->parseCommandLine(""));
    EXPECT_EQ(logger.getPriority(LOG_KIND_ERROR), 200);
    EXPECT_TRUE(engine->getParams().m_showVideo);
    EXPECT_FALSE(engine->isConsoleEnabled());
    EXPECT_FALSE(engine->isDebug());
    EXPECT_FALSE(instancingSwitch());
    searchDirectories.resize(searchBefore);
}

} // namespace
