#pragma once
// The process log. Every message goes to the console side (standard error,
// coloured by kind when it is a terminal) and to "logs\logfile.log" in the
// working directory. A message is written when its importance reaches the
// threshold of its kind.

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace Ostrel {

// Message kinds; any other value is never filtered.
enum LogKind : int32_t {
    LOG_KIND_ERROR = 0,
    LOG_KIND_WARNING = 1,
    LOG_KIND_MISC = 2,
    LOG_KIND_PLAIN = 3,
};

// Bits of the mask of MyLogger_buff::setPriority.
constexpr int32_t LOG_MASK_ERROR = 1;
constexpr int32_t LOG_MASK_WARNING = 2;
constexpr int32_t LOG_MASK_MISC = 4;

// Importance of the diagnostics below: they pass the thresholds the
// command line sets (200).
constexpr int32_t LOG_DIAGNOSTIC_IMPORTANCE = 200;

class LogFileBuffer;

// The console stream buffer; it also carries the logger's state, so the one
// process-wide object is the logger.
class MyLogger_buff : public std::wstreambuf {
public:
    // The process-wide logger, created on first use (a static initialiser
    // makes that happen before main).
    static MyLogger_buff& getInstance();
    // False once the process logger has been destroyed at exit.
    static bool isAlive();

    // Takes over the standard wide output (console side) and error (log file)
    // streams; gives them back on destruction.
    MyLogger_buff();
    ~MyLogger_buff() override;
    MyLogger_buff(const MyLogger_buff&) = delete;
    MyLogger_buff& operator=(const MyLogger_buff&) = delete;

    // Writes the text as it stands: no time stamp, no line break added.
    void log(int32_t importance, int32_t kind, std::wstringstream& text, bool indent = false);
    void log(int32_t importance, int32_t kind, std::wostringstream& text, bool indent = false);
    void log(int32_t importance, int32_t kind, const std::wstring& text, bool indent = false);

    // Mask bit 1 sets the error threshold, 2 the warning, 4 the misc (and plain) threshold.
    void setPriority(int32_t value, const int32_t& mask);
    int32_t getPriority(int32_t kind) const;

    // Shows or hides the process console window; there is none here.
    void showConsole(const bool& show);

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    void writeBoth(const std::wstring& text);
    void flushPutArea();

    void* m_console = nullptr;
    std::unique_ptr<wchar_t[]> m_putArea;
    std::unique_ptr<LogFileBuffer> m_file;
    std::wstreambuf* m_previousOut = nullptr;
    std::wstreambuf* m_previousErr = nullptr;
    int32_t m_miscThreshold = 0;
    int32_t m_warningThreshold = 0;
    int32_t m_errorThreshold = 0;
    int32_t m_indentCount = 0;
    bool m_fileNoticeGiven = false;
};

// "HH:MM:SS.mmm " of the local time: the start of every line of the log file.
std::wstring logTimeStamp();

// One diagnostic line (importance 200, a line break appended). Safe from
// static initialisers and at exit: after the logger is gone the line goes
// straight to standard error.
void logError(const std::wstring& text);
void logWarning(const std::wstring& text);
void logInfo(const std::wstring& text);

// Collects what the logger writes to the log file while it lives, so tests
// can check which lines a piece of code logged. Captures nest.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::wstring& text() const { return m_text; }
    bool contains(const std::wstring& part) const { return m_text.find(part) != std::wstring::npos; }
    void clear() { m_text.clear(); }

    // Hands text that reached the log to every live capture.
    static void append(const std::wstring& text);

private:
    std::wstring m_text;
};

} // namespace Ostrel
