/*
 * Turns program arguments into key and value pairs and values into 32-bit integers. The arguments
 * are first flattened into one line and that line is then cut at its minus signs, so how the shell
 * grouped the words has no effect on the result. The functions keep no state.
 */
#include "engine/CommandLine.h"

#include <climits>
#include <cstdlib>

namespace Ostrel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimBlanks(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

std::vector<CommandLineOption> splitCommandLine(const std::string& line) {
    std::vector<CommandLineOption> options;
    size_t pos = line.find('-');
    while (pos != std::string::npos) {
        const size_t next = line.find('-', pos + 1);
        std::string option = line.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        // Moved on before any of the continue statements below; otherwise a skipped option would
        // be cut again forever. For "-A 1 -B 2" the first pass takes "-A 1 " and goes on from
        // index 5.
        pos = next;

        size_t start = 0;
        while (start < option.size() && (option[start] == '-' || isBlank(option[start])))
            ++start;
        if (start == option.size())
            continue;
        // The key runs from its first character to the first blank after it.
        size_t blank = start + 1;
        while (blank < option.size() && !isBlank(option[blank]))
            ++blank;
        if (blank >= option.size())
            continue;
        // Only blanks after the key (the next option follows) is no value either.
        std::string value = trimBlanks(option.substr(blank + 1));
        if (value.empty())
            continue;
        options.push_back({option.substr(start, blank - start), value});
    }
    return options;
}

// The 64-bit conversion leaves room to see an overflow before narrowing: "3000000000" gives
// 2147483647.
int32_t commandLineInteger(const std::string& value) {
    const long long v = std::strtoll(value.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Starts at 1 because argv[0] is the program's name.
std::string joinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

} // namespace Ostrel
