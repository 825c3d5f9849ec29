#pragma once
// The command line's syntax: options written as a minus sign, a key, a blank
// and a value ("-LOG_ERROR 10 -APPTITLE My Game"). Every minus sign starts a
// new option, so a value never holds one; text before the first minus sign,
// options without a value (also those followed by blanks only) and empty
// options are left out.

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

struct CommandLineOption {
    std::string key;
    std::string value; // leading and trailing blanks removed
};

std::vector<CommandLineOption> splitCommandLine(const std::string& line);

// The standard decimal conversion: leading digits with an optional sign, no
// digits give 0; values beyond 32 bits saturate.
int32_t commandLineInteger(const std::string& value);

// The program's arguments joined with single blanks into the one line the
// engine reads.
std::string joinArguments(int argc, const char* const* argv);

} // namespace Ostrel
