/*
 * Routes messages and the standard wide streams to two sinks: a console reached through a small
 * put area, and a log file written at every insertion. A message that passes its kind's threshold
 * goes to the console side and then the file side. Text sent to wcout reaches only the console,
 * while text sent to wcerr reaches the file and the live captures. The process logger is a
 * function static, and a plain state value outlives it so that diagnostics logged during exit can
 * go directly to the console handle.
 */
#include "core/Logger.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Console.h"
#include "platform/win32/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cwchar>
#include <iostream>

namespace Ostrel {

namespace {

constexpr size_t kPutAreaSize = 100;
// "logs\logfile.log" in the working directory.
constexpr const char* kLogFilePath = "logs/logfile.log";

enum class LoggerState { NotCreated, Alive, Destroyed };
// Plain constants, so they are valid before any constructor runs and after every destructor.
LoggerState s_state = LoggerState::NotCreated;
MyLogger_buff* s_instance = nullptr;

// Never destroyed: captures may outlive static destruction order.
std::vector<LogCapture*>& captures() {
    static auto* list = new std::vector<LogCapture*>;
    return *list;
}

constexpr WORD kindColour(int32_t kind) {
    switch (kind) {
    case LOG_KIND_ERROR:
        return win32::FOREGROUND_RED;
    case LOG_KIND_WARNING:
        return win32::FOREGROUND_RED | win32::FOREGROUND_GREEN;
    case LOG_KIND_MISC:
        return win32::FOREGROUND_GREEN;
    default:
        return win32::FOREGROUND_RED | win32::FOREGROUND_GREEN | win32::FOREGROUND_BLUE;
    }
}

} // namespace

std::wstring logTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part within the current second: 1234567 ms gives 567.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min, local.tm_sec, int(millis));
    return buffer;
}

// The log file side: written through at every insertion, as UTF-8 so that no
// character can stop the log.
class LogFileBuffer : public std::wstreambuf {
public:
    explicit LogFileBuffer(const char* path) : m_file(path) {}
    LogFileBuffer(const LogFileBuffer&) = delete;
    LogFileBuffer& operator=(const LogFileBuffer&) = delete;

    bool isOpen() const { return m_file.isOpen(); }

protected:
    // This buffer never sets a put area, so single characters arrive here and are written at once.
    // An eof argument carries no character and simply reports success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const wchar_t ch = traits_type::to_char_type(c);
        write(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const wchar_t* s, std::streamsize n) override {
        if (n > 0)
            write(s, static_cast<size_t>(n));
        return n;
    }

private:
    void write(const wchar_t* s, size_t n) {
        // Captures receive the text before the file check and without time stamps, so they fill
        // even when the file could not be opened.
        LogCapture::append(std::wstring(s, n));
        if (!m_file.isOpen())
            return;
        // Every line of the file begins with the local time it was started at.
        std::wstring text;
        // A stamp takes 13 characters, so 16 covers one; text with more lines just makes the
        // string grow.
        text.reserve(n + 16);
        for (size_t i = 0; i < n; ++i) {
            // The flag persists between calls, so a line written in pieces gets one stamp. After a
            // final line break the next stamp waits for the next character, and so shows when that
            // line began.
            if (m_lineStart) {
                text += logTimeStamp();
                m_lineStart = false;
            }
            text += s[i];
            if (s[i] == L'\n')
                m_lineStart = true;
        }
        // A full disk or a removed file closes it: the log stops rather than spins.
        const std::string bytes = win32::wideToUtf8(text.data(), text.size());
        m_file.write(bytes.data(), bytes.size());
    }

    win32::OutputFile m_file;
    bool m_lineStart = true;
};

MyLogger_buff& MyLogger_buff::getInstance() {
    static MyLogger_buff instance;
    // Runs once, after the constructor has finished, so the recorded state describes this object
    // and not a MyLogger_buff constructed elsewhere.
    static const bool registered = [] {
        s_instance = &instance;
        s_state = LoggerState::Alive;
        return true;
    }();
    (void)registered;
    return instance;
}

bool MyLogger_buff::isAlive() {
    // Also true before creation, since the first getInstance() call can still build the logger.
    return s_state != LoggerState::Destroyed;
}

MyLogger_buff::MyLogger_buff()
    : m_console(win32::getConsoleHandle()), m_putArea(new wchar_t[kPutAreaSize]),
      m_file(std::make_unique<LogFileBuffer>(kLogFilePath)) {
    // The logger may be built by a static initialiser, so this makes sure the standard streams
    // exist before their buffers are exchanged.
    static const std::ios_base::Init streamsReady;
    setp(m_putArea.get(), m_putArea.get() + kPutAreaSize);
    m_previousOut = std::wcout.rdbuf(this);
    m_previousErr = std::wcerr.rdbuf(m_file.get());
}

MyLogger_buff::~MyLogger_buff() {
    // The state changes before any teardown, so a later diagnostic takes the direct path instead
    // of reaching a dead logger.
    if (s_instance == this) {
        s_instance = nullptr;
        s_state = LoggerState::Destroyed;
    }
    // Each stream is given back only if it still uses our buffer; a replacement installed later
    // stays. This must precede the file's reset, or wcerr would point at a freed buffer.
    if (std::wcout.rdbuf() == this)
        std::wcout.rdbuf(m_previousOut);
    if (std::wcerr.rdbuf() == m_file.get())
        std::wcerr.rdbuf(m_previousErr);
    m_file.reset();
    // Writes out what wcout left in the put area while the console handle is still held.
    flushPutArea();
    win32::freeConsole();
    m_console = nullptr;
}

void MyLogger_buff::log(int32_t importance, int32_t kind, std::wstringstream& text, bool indent) {
    log(importance, kind, text.str(), indent);
}

void MyLogger_buff::log(int32_t importance, int32_t kind, std::wostringstream& text, bool indent) {
    log(importance, kind, text.str(), indent);
}

void MyLogger_buff::log(int32_t importance, int32_t kind, const std::wstring& text, bool indent) {
    // Importance equal to the threshold passes: with a threshold of 200, 200 is written and 199
    // dropped. Kinds outside the four skip both this filter and the colour change below.
    if (kind >= LOG_KIND_ERROR && kind <= LOG_KIND_PLAIN && importance < getPriority(kind))
        return;
    if (!m_file->isOpen() && !m_fileNoticeGiven) {
        // Said once, on its own line, so that losing the file is never silent.
        m_fileNoticeGiven = true;
        // The notice bypasses the put area, so buffered text has to go out first to stay ahead of
        // it.
        flushPutArea();
        const std::wstring notice =
            L"log file logs/logfile.log cannot be written; logging to the console only\n";
        win32::writeConsole(m_console, notice.data(), notice.size());
    }
    if (kind >= LOG_KIND_ERROR && kind <= LOG_KIND_PLAIN) {
        // Text still waiting in the put area keeps the colour it was written in.
        flushPutArea();
        win32::setConsoleTextAttribute(m_console, kindColour(kind));
    }
    if (indent) {
        for (int32_t i = 0; i < m_indentCount; ++i) {
            sputn(L"  ", 2);
            flushPutArea();
            m_file->sputn(L"\t", 1);
        }
    }
    if (kind == LOG_KIND_ERROR)
        writeBoth(L"ERROR ");
    writeBoth(text);
}

void MyLogger_buff::writeBoth(const std::wstring& text) {
    // Text longer than the put area leaves in pieces through overflow(): starting empty, 250
    // characters go out as 100, 100 and, with the flush below, 50.
    sputn(text.data(), static_cast<std::streamsize>(text.size()));
    // The file side flushes the console side before each insertion.
    flushPutArea();
    m_file->sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

// The bits are independent: mask 5 sets the error and misc thresholds and leaves the warning one
// alone.
void MyLogger_buff::setPriority(int32_t value, const int32_t& mask) {
    if (mask & LOG_MASK_ERROR)
        m_errorThreshold = value;
    if (mask & LOG_MASK_WARNING)
        m_warningThreshold = value;
    if (mask & LOG_MASK_MISC)
        m_miscThreshold = value;
}

int32_t MyLogger_buff::getPriority(int32_t kind) const {
    switch (kind) {
    case LOG_KIND_ERROR:
        return m_errorThreshold;
    case LOG_KIND_WARNING:
        return m_warningThreshold;
    case LOG_KIND_MISC:
    case LOG_KIND_PLAIN:
        return m_miscThreshold;
    default:
        // No importance is below this value, so an unknown kind can never be filtered out.
        return INT32_MIN;
    }
}

void MyLogger_buff::showConsole(const bool& show) {
    // Without a console window there is nothing to show or hide.
    (void)show;
    (void)win32::getConsoleWindow();
}

MyLogger_buff::int_type MyLogger_buff::overflow(int_type c) {
    // Flushing empties the area, which guarantees room for the character that did not fit. With
    // eof there is nothing to store, and the 0 returned still means success because it differs
    // from eof.
    flushPutArea();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return 0;
}

// Reached when wcout is flushed, for example by std::endl.
int MyLogger_buff::sync() {
    flushPutArea();
    return 0;
}

void MyLogger_buff::flushPutArea() {
    if (pptr() > pbase()) {
        win32::writeConsole(m_console, pbase(), static_cast<size_t>(pptr() - pbase()));
        // Setting the same bounds again moves the write position back to the start; without it the
        // same text would be written twice.
        setp(pbase(), epptr());
    }
}

namespace {

void writeDiagnostic(int32_t kind, const std::wstring& text) {
    std::wstring line = text;
    if (line.empty() || line.back() != L'\n')
        line.push_back(L'\n');
    // No thresholds or colours apply on this path, and the prefix that log() would add has to be
    // inserted here. Captures are fed by hand because the file buffer that normally does it is
    // gone.
    if (s_state == LoggerState::Destroyed) {
        // Exit is under way and the log file is closed: standard error still works.
        if (kind == LOG_KIND_ERROR)
            line.insert(0, L"ERROR ");
        win32::writeConsole(win32::getConsoleHandle(), line.data(), line.size());
        LogCapture::append(line);
        return;
    }
    MyLogger_buff::getInstance().log(LOG_DIAGNOSTIC_IMPORTANCE, kind, line);
}

} // namespace

void logError(const std::wstring& text) {
    writeDiagnostic(LOG_KIND_ERROR, text);
}
void logWarning(const std::wstring& text) {
    writeDiagnostic(LOG_KIND_WARNING, text);
}
void logInfo(const std::wstring& text) {
    // Shares the misc threshold and colour; there is no separate kind for information.
    writeDiagnostic(LOG_KIND_MISC, text);
}

LogCapture::LogCapture() {
    // The list holds plain addresses, so an object must stay in place while registered, and its
    // destructor must take it out before append() runs again.
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    auto& list = captures();
    // Removal is by address, so captures may end in any order.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LogCapture::append(const std::wstring& text) {
    // Every live capture gets the full text; an inner one does not hide it from an outer one.
    for (LogCapture* capture : captures())
        capture->m_text += text;
}

namespace {
// The logger exists before main, as the program expects.
[[maybe_unused]] const bool s_loggerCreated = (MyLogger_buff::getInstance(), true);
} // namespace

} // namespace Ostrel
