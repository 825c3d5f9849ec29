/*
 * Splits a typed line into words, reads words as numbers, and passes the line over a bus of two
 * signals to the receivers, which look its name up among their own commands. A receiver connects
 * itself on construction; from then on execute reaches its onExecute and complete its onComplete.
 * Answers travel back in the arguments: the reply inside the line, and the candidates in a list
 * the receivers append to. Commands belong to the receiver they were registered with and are
 * deleted with it.
 */
#include "core/ConsoleCommand.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <string>

namespace Ostrel {

// Does not ask the locale, so names fold the same way whatever the process has set; a letter such
// as Ä stays as it is.
std::wstring toLowerAZ(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

namespace {

// `value` is written only when the character is a hex digit.
bool isHexDigit(wchar_t c, uint32_t& value) {
    if (c >= L'0' && c <= L'9')
        value = static_cast<uint32_t>(c - L'0');
    else if (c >= L'a' && c <= L'f')
        value = static_cast<uint32_t>(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F')
        value = static_cast<uint32_t>(c - L'A' + 10);
    else
        return false;
    return true;
}

// Accepts tabs and other white space too, which parse leaves inside a word because it splits at
// spaces only.
size_t skipSpace(const std::wstring& s, size_t i) {
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i])))
        ++i;
    return i;
}

// Decimal integer as the C runtime reads it: blanks, sign, digits; out of
// range values stick at the limits.
int32_t readInt(const std::wstring& s) {
    size_t i = skipSpace(s, 0);
    bool negative = false;
    // The step past the sign happens inside the comparison, for plus and minus alike.
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        value = value * 10 + (s[i] - L'0');
        // The cap is one above INT32_MAX so that the lowest negative number can be reached:
        // "-3000000000" sticks at 2147483648 and returns -2147483648, while without the sign it
        // returns 2147483647. Capping at each digit also keeps the 64-bit value from overflowing
        // on long input.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

uint32_t readHex(const std::wstring& s) {
    size_t i = skipSpace(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    uint32_t digit;
    // The prefix is skipped only when a hex digit follows. "0x1f" reads 31, but in "0xg" the plain
    // 0 is read and the x ends the number.
    if (i + 2 < s.size() && s[i] == L'0' && (s[i + 1] == L'x' || s[i + 1] == L'X') &&
        isHexDigit(s[i + 2], digit))
        i += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; i < s.size() && isHexDigit(s[i], digit); ++i) {
        value = value * 16 + digit;
        // Going on from UINT32_MAX keeps the next step within 64 bits; the flag remembers the
        // overflow, whose result ignores the sign.
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (overflow)
        return UINT32_MAX;
    const auto v = static_cast<uint32_t>(value);
    // A minus wraps around, so "-1" reads as 0xFFFFFFFF.
    return negative ? 0u - v : v;
}

// Decimal floating point with "." and an optional exponent; anything else reads 0.
double readDouble(const std::wstring& s) {
    size_t i = skipSpace(s, 0);
    std::string text;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) {
        if (s[i] == L'-')
            text.push_back('-');
        ++i;
    }
    size_t digits = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i, ++digits)
        text.push_back(static_cast<char>(s[i]));
    if (i < s.size() && s[i] == L'.') {
        text.push_back('.');
        for (++i; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i, ++digits)
            text.push_back(static_cast<char>(s[i]));
    }
    // Digits before and after the point are counted together, so "5." and ".5" are numbers, while
    // "." or a lone sign reads 0.
    if (digits == 0)
        return 0.0;
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-'))
            exponent.push_back(static_cast<char>(s[j++]));
        size_t expDigits = 0;
        for (; j < s.size() && s[j] >= L'0' && s[j] <= L'9'; ++j, ++expDigits)
            exponent.push_back(static_cast<char>(s[j]));
        // An exponent without digits is dropped: "2e+" reads 2.
        if (expDigits > 0)
            text += exponent;
    }
    // The text is plain decimal by now; read it in the "C" locale whatever the process set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

} // namespace

// --- TypedConsoleCommand ---

TypedConsoleCommand::TypedConsoleCommand(const std::wstring& line) {
    parse(line);
}

// Words are cut at runs of spaces, so "  Deal  3 x" gives the name "Deal" and the arguments "3"
// and "x", with no empty ones between.
void TypedConsoleCommand::parse(const std::wstring& line) {
    m_line = line;
    // Stands when the line holds no word: the name is then the line itself, empty or all spaces.
    m_name = line;
    m_args.clear();
    bool haveName = false;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == L' ')
            ++i;
        if (i >= line.size())
            break;
        const size_t start = i;
        while (i < line.size() && line[i] != L' ')
            ++i;
        std::wstring word = line.substr(start, i - start);
        if (!haveName) {
            m_name = std::move(word);
            haveName = true;
        } else {
            m_args.push_back(std::move(word));
        }
    }
    // The lower-case copies are rebuilt on each parse and keep the same indices, which lets
    // getArgLowerCase check its index against the count of m_args.
    m_lineLower = toLowerAZ(m_line);
    m_nameLower = toLowerAZ(m_name);
    m_argsLower.clear();
    m_argsLower.reserve(m_args.size());
    for (const std::wstring& arg : m_args)
        m_argsLower.push_back(toLowerAZ(arg));
}

std::wstring TypedConsoleCommand::getArg(const int32_t& index) const {
    if (index < 0 || index >= getArgCount())
        return std::wstring();
    return m_args[static_cast<size_t>(index)];
}

std::wstring TypedConsoleCommand::getArgLowerCase(const int32_t& index) const {
    if (index < 0 || index >= getArgCount())
        return std::wstring();
    return m_argsLower[static_cast<size_t>(index)];
}

// Only whole numbers count: "2" is true, while "true" and "0.5" both read 0 and give false.
bool TypedConsoleCommand::getArgBool(const int32_t& index) const {
    return getArgInt(index) != 0;
}

// An index outside the list yields empty text, which the number readers turn into 0; the same
// holds for the other typed getters.
int32_t TypedConsoleCommand::getArgInt(const int32_t& index) const {
    return readInt(getArgLowerCase(index));
}

uint32_t TypedConsoleCommand::getArgHex(const int32_t& index) const {
    return readHex(getArgLowerCase(index));
}

float TypedConsoleCommand::getArgFloat(const int32_t& index) const {
    return static_cast<float>(readDouble(getArgLowerCase(index)));
}

double TypedConsoleCommand::getArgDouble(const int32_t& index) const {
    return readDouble(getArgLowerCase(index));
}

bool TypedConsoleCommand::isNamed(const std::wstring& name) const {
    return toLowerAZ(name) == m_nameLower;
}

// --- ConsoleCommand ---

ConsoleCommand::ConsoleCommand(const std::wstring& name, const int32_t& minArgs, const std::wstring& help)
    : m_name(name), m_nameLower(toLowerAZ(name)), m_minArgs(minArgs), m_help(help) {}

bool ConsoleCommand::isNamed(const std::wstring& name) const {
    return toLowerAZ(name) == m_nameLower;
}

// --- ConsoleCommandReceiver ---

ConsoleCommandReceiver::ConsoleCommandReceiver() {
    // Fetching the bus here also creates it before this constructor ends, so it outlives a
    // receiver with static storage.
    ConsoleCommandBus& bus = ConsoleCommandBus::getInstance();
    bus.sigComplete.connect(this, &ConsoleCommandReceiver::onComplete);
    bus.sigExecute.connect(this, &ConsoleCommandReceiver::onExecute);
}

ConsoleCommandReceiver::~ConsoleCommandReceiver() {
    // The map holds the same pointers, so deleting through the ordered list alone frees each
    // command once.
    for (ConsoleCommand* command : m_order)
        delete command;
    m_order.clear();
    m_commands.clear();
}

void ConsoleCommandReceiver::registerCommand(ConsoleCommand* command) {
    if (command == nullptr)
        return;
    // The first registration of a name wins. As the later object is gone on return, a caller must
    // not use its pointer after the call unless the name is known to be new.
    if (m_commands.count(command->getNameLowerCase()) != 0) {
        delete command;
        return;
    }
    m_commands.emplace(command->getNameLowerCase(), command);
    m_order.push_back(command);
}

// Does nothing by default, so a command can be served by its own signal alone.
void ConsoleCommandReceiver::handleCommand(ConsoleCommand&, TypedConsoleCommand&) {}

void ConsoleCommandReceiver::completeArguments(const TypedConsoleCommand&, std::vector<std::wstring>&) {}

void ConsoleCommandReceiver::onExecute(TypedConsoleCommand& line, bool& handled) {
    const auto it = m_commands.find(line.getNameLowerCase());
    if (it == m_commands.end())
        return;
    ConsoleCommand& command = *it->second;
    // Set for a recognised name even when arguments are lacking. The flag is not read here, so
    // each receiver that knows the name runs it.
    handled = true;
    if (command.getMinArgs() <= line.getArgCount()) {
        command.emit(command, line);
        handleCommand(command, line);
    } else {
        // A command that needs two arguments and gets one is not run; the user sees its help text.
        line.m_reply = command.getHelp();
    }
}

void ConsoleCommandReceiver::onComplete(const TypedConsoleCommand& line,
                                        std::vector<std::wstring>& candidates) {
    const std::wstring& typed = line.getNameLowerCase();
    for (ConsoleCommand* command : m_order) {
        const std::wstring& name = command->getNameLowerCase();
        // An empty name is a prefix of every command, so an empty line proposes them all; a
        // command shorter than the typed text does not match.
        if (name.compare(0, typed.size(), typed) != 0)
            continue;
        // Only part of the name is typed: "de" proposes "deal", but "de 3" proposes nothing, since
        // arguments already follow.
        if (name.size() > typed.size()) {
            if (line.getArgCount() == 0)
                candidates.push_back(command->getName());
            continue;
        }
        // The name is complete here. The override fills a list of its own, so it cannot disturb
        // candidates gathered from other receivers.
        std::vector<std::wstring> texts;
        completeArguments(line, texts);
        for (const std::wstring& text : texts)
            candidates.push_back(command->getName() + L" " + text);
    }
}

// --- ConsoleCommandBus ---

ConsoleCommandBus& ConsoleCommandBus::getInstance() {
    // Created on first use, so receivers built during static initialisation in other source files
    // find it ready.
    static ConsoleCommandBus bus;
    return bus;
}

void ConsoleCommandBus::execute(TypedConsoleCommand& line) {
    // The receivers need a flag to write to; its value ends with this call.
    bool handled = false;
    sigExecute.emit(line, handled);
}

void ConsoleCommandBus::complete(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates) {
    // The list is not cleared first, so entries the caller put in stay ahead of the new ones.
    sigComplete.emit(line, candidates);
}

} // namespace Ostrel
