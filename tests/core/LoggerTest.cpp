#include "core/Logger.h"

#include "platform/win32/Console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Ostrel::LogCapture;
using Ostrel::MyLogger_buff;

// Runs a test in a fresh working directory (with or without "logs") and
// collects what reaches the console.
class LoggerTest : public testing::Test {
protected:
    void enter(bool withLogsFolder, bool terminal = true) {
        char pattern[] = "/tmp/ostrel-logger-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        if (withLogsFolder)
            fs::create_directory(m_dir / "logs");
        m_previousDir = fs::current_path();
        fs::current_path(m_dir);
        win32::setConsoleHook([this](std::string_view bytes) { m_console.append(bytes); }, terminal);
    }
    void TearDown() override {
        win32::setConsoleHook(nullptr);
        if (!m_previousDir.empty())
            fs::current_path(m_previousDir);
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    std::string stampedLogFile() const {
        std::ifstream in(m_dir / "logs" / "logfile.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The file's text without the time stamp that begins each of its lines.
    std::string logFile() const {
        const std::string stamped = stampedLogFile();
        std::string text;
        size_t at = 0;
        while (at < stamped.size()) {
            size_t end = stamped.find('\n', at);
            end = end == std::string::npos ? stamped.size() : end + 1;
            const std::string line = stamped.substr(at, end - at);
            EXPECT_TRUE(isStamp(line)) << "a line without a time stamp: " << line;
            text += isStamp(line) ? line.substr(kStampLength) : line;
            at = end;
        }
        return text;
    }
    static constexpr size_t kStampLength = 13;
    // "HH:MM:SS.mmm " at the start of the line.
    static bool isStamp(const std::string& line) {
        if (line.size() < kStampLength)
            return false;
        for (size_t i = 0; i < kStampLength; ++i) {
            const char c = line[i];
            const bool ok = i == 2 || i == 5 ? c == ':' : i == 8 ? c == '.' : i == 12 ? c == ' ' : c >= '0' && c <= '9';
            if (!ok)
                return false;
        }
        return line.compare(0, 2, "24") < 0 && line.compare(3, 2, "60") < 0 && line.compare(6, 2, "61") < 0;
    }

    fs::path m_dir;
    fs::path m_previousDir;
    std::string m_console;
};

constexpr const char* kRed = "\x1b[0;31m";
constexpr const char* kYellow = "\x1b[0;33m";
constexpr const char* kGreen = "\x1b[0;32m";
constexpr const char* kGrey = "\x1b[0;37m";

TEST_F(LoggerTest, ThresholdsFilterPerKindAndErrorsArePrefixed) {
    enter(true);
    {
        MyLogger_buff logger;
        logger.setPriority(25, 7);
        logger.log(24, Ostrel::LOG_KIND_WARNING, L"w24;");
        logger.log(25, Ostrel::LOG_KIND_WARNING, L"w25;");
        logger.log(100, Ostrel::LOG_KIND_ERROR, L"e100;");
        logger.log(24, Ostrel::LOG_KIND_ERROR, L"e24;");
        // Plain messages share the misc threshold; the warning bit leaves it alone.
        logger.setPriority(50, 2);
        logger.log(30, Ostrel::LOG_KIND_PLAIN, L"p30;");
        logger.log(30, Ostrel::LOG_KIND_WARNING, L"w30;");
        logger.setPriority(40, 4);
        logger.log(39, Ostrel::LOG_KIND_PLAIN, L"p39;");
        logger.log(39, Ostrel::LOG_KIND_MISC, L"m39;");
        logger.log(40, Ostrel::LOG_KIND_MISC, L"m40;");
        // Other kinds are never filtered and keep the colour.
        logger.setPriority(1000, 7);
        logger.log(-5, 7, L"k7;");
        logger.setPriority(-1, 0);
        EXPECT_EQ(logger.getPriority(Ostrel::LOG_KIND_ERROR), 1000);
        EXPECT_EQ(logger.getPriority(Ostrel::LOG_KIND_PLAIN), 1000);
    }
    EXPECT_EQ(logFile(), "w25;ERROR e100;p30;m40;k7;");
    EXPECT_EQ(m_console, std::string(kYellow) + "w25;" + kRed + "ERROR e100;" + kGrey + "p30;" + kGreen +
                             "m40;k7;\x1b[0m");
}

TEST_F(LoggerTest, TextGoesOutAsItStandsOnBothSides) {
    enter(true, false);
    {
        MyLogger_buff logger;
        std::wstringstream first;
        first << L"a=" << 1;
        logger.log(0, Ostrel::LOG_KIND_MISC, first, true);
        std::wostringstream second;
        second << L" b\n";
        logger.log(0, Ostrel::LOG_KIND_MISC, second, true);
        // Characters outside Latin-1 do not stop the log.
        logger.log(0, Ostrel::LOG_KIND_PLAIN, L"Größe €\u4e2d\n");
        logger.log(0, Ostrel::LOG_KIND_PLAIN, L"after\n");
    }
    const std::string expected = "a=1 b\nGröße €\u4e2d\nafter\n";
    EXPECT_EQ(logFile(), expected);
    // Not a terminal: no colour sequences.
    EXPECT_EQ(m_console, expected);
}

TEST_F(LoggerTest, EveryLineOfTheFileBeginsWithItsTime) {
    enter(true, false);
    LogCapture capture;
    {
        MyLogger_buff logger;
        // A line written in pieces gets one stamp; an empty line gets its own.
        logger.log(0, Ostrel::LOG_KIND_PLAIN, L"first ");
        logger.log(0, Ostrel::LOG_KIND_PLAIN, L"half\n\nthird\nlast");
    }
    const std::string stamped = stampedLogFile();
    // Four lines, each with a stamp before its text.
    size_t lines = 0;
    for (size_t at = 0; at < stamped.size(); ++lines) {
        EXPECT_TRUE(isStamp(stamped.substr(at))) << stamped;
        const size_t end = stamped.find('\n', at);
        at = end == std::string::npos ? stamped.size() : end + 1;
    }
    EXPECT_EQ(lines, 4u);
    EXPECT_EQ(logFile(), "first half\n\nthird\nlast");
    // The console and the captures get the text alone.
    EXPECT_EQ(m_console, "first half\n\nthird\nlast");
    EXPECT_EQ(capture.text(), L"first half\n\nthird\nlast");
    const std::wstring stamp = Ostrel::logTimeStamp();
    EXPECT_TRUE(isStamp(std::string(stamp.begin(), stamp.end()))) << std::string(stamp.begin(), stamp.end());
}

TEST_F(LoggerTest, TakesOverTheWideStreamsAndGivesThemBack) {
    enter(true);
    std::wstreambuf* out = std::wcout.rdbuf();
    std::wstreambuf* err = std::wcerr.rdbuf();
    {
        MyLogger_buff logger;
        EXPECT_EQ(std::wcout.rdbuf(), &logger);
        // Console text waits in a 100-character buffer until a message flushes it.
        std::wcout << L"console;";
        EXPECT_EQ(m_console, "");
        std::wcerr << L"file;";
        logger.log(0, 9, L"both;");
        EXPECT_EQ(m_console, "console;both;");
        std::wcout << std::wstring(150, L'x');
        EXPECT_EQ(m_console.size(), std::string("console;both;").size() + 100);
    }
    EXPECT_EQ(std::wcout.rdbuf(), out);
    EXPECT_EQ(std::wcerr.rdbuf(), err);
    EXPECT_EQ(logFile(), "file;both;");
    // The rest of the console buffer is written when the logger ends.
    EXPECT_EQ(m_console.size(), std::string("console;both;").size() + 150 + std::string("\x1b[0m").size());
}

TEST_F(LoggerTest, MissingLogsFolderIsReportedOnceAndCreatesNothing) {
    enter(false);
    LogCapture capture;
    {
        MyLogger_buff logger;
        logger.log(0, Ostrel::LOG_KIND_PLAIN, L"one;");
        logger.log(0, Ostrel::LOG_KIND_PLAIN, L"two;");
    }
    EXPECT_FALSE(fs::exists(m_dir / "logs"));
    const std::string notice = "log file logs/logfile.log cannot be written";
    const size_t at = m_console.find(notice);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(m_console.find(notice, at + 1), std::string::npos);
    EXPECT_NE(m_console.find("two;"), std::string::npos);
    // What was meant for the file is still seen by a capture.
    EXPECT_EQ(capture.text(), L"one;two;");
}

TEST_F(LoggerTest, DiagnosticsPassTheDefaultThresholdsAndEndTheLine) {
    enter(true);
    MyLogger_buff& logger = MyLogger_buff::getInstance();
    logger.setPriority(200, 7);
    {
        LogCapture outer;
        Ostrel::logError(L"broken file data\\x.dat");
        {
            LogCapture inner;
            Ostrel::logWarning(L"odd value\n");
            Ostrel::logInfo(L"loaded");
            EXPECT_EQ(inner.text(), L"odd value\nloaded\n");
            EXPECT_TRUE(inner.contains(L"odd value"));
        }
        logger.setPriority(201, 1);
        Ostrel::logError(L"dropped");
        EXPECT_EQ(outer.text(), L"ERROR broken file data\\x.dat\nodd value\nloaded\n");
    }
    logger.setPriority(0, 7);
    EXPECT_NE(m_console.find("ERROR broken file data\\x.dat\n"), std::string::npos);
    EXPECT_TRUE(MyLogger_buff::isAlive());
}

// Logs from a static destructor that runs after the logger has gone (this
// object is built before the logger, so it ends after it).
struct LateLogger {
    bool armed = false;
    ~LateLogger() {
        if (armed)
            Ostrel::logError(std::wstring(L"late line, logger alive=") +
                             (MyLogger_buff::isAlive() ? L"1" : L"0"));
    }
};
LateLogger g_lateLogger;

TEST(LoggerExit, DiagnosticsAfterTheLoggerEndedStillReachStandardError) {
    EXPECT_EXIT(
        {
            g_lateLogger.armed = true;
            Ostrel::logInfo(L"early line");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "early line\n(.|\n)*ERROR late line, logger alive=0\n");
}

} // namespace
