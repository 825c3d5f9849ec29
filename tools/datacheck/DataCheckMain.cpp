// datacheck: loads the game's data set the way the game does and lists every
// name that code or data looks up and does not find, one line per miss.
//
//   datacheck [--archive FILE]... [--folder DIR]... [--known FILE]
//
// A folder holds the "data" folder (plain files, read before the archives).
// Without a source the archive "vexar.gob" of the working directory is read.
// --known names a list of misses that are known (one line each, as printed):
// only the others fail the check. Exit status 0 when nothing is missing,
// 1 on a miss, 2 on a usage error or when the engine cannot start.

#include "core/Logger.h"
#include "platform/win32/FileSystem.h"
#include "tools/datacheck/DataCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

std::string narrow(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        const uint32_t u = uint32_t(c);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

int usage() {
    std::fputs("usage: datacheck [--archive FILE]... [--folder DIR]... [--known FILE]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Solitaire::DataCheck check;
    std::string known;
    bool anySource = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (arg == "--archive") {
            if (!check.addArchive(value)) {
                std::fprintf(stderr, "datacheck: cannot read the archive %s\n", value.c_str());
                return 2;
            }
            anySource = true;
        } else if (arg == "--folder") {
            if (!check.addFolder(value)) {
                std::fprintf(stderr, "datacheck: cannot read the folder %s\n", value.c_str());
                return 2;
            }
            anySource = true;
        } else if (arg == "--known") {
            known = value;
        } else {
            return usage();
        }
    }
    if (!anySource && !check.addArchive("vexar.gob")) {
        std::fputs("datacheck: no vexar.gob here; name a source\n", stderr);
        return 2;
    }

    std::set<std::string> knownLines;
    if (!known.empty()) {
        std::ifstream in(known);
        if (!in) {
            std::fprintf(stderr, "datacheck: cannot read the known misses %s\n", known.c_str());
            return 2;
        }
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                knownLines.insert(line);
    }

    const bool started = check.run();
    int newMisses = 0, knownMisses = 0;
    std::set<std::string> seen;
    for (const Solitaire::DataMiss& miss : check.sortedMisses()) {
        const std::string line = narrow(miss.line());
        seen.insert(line);
        if (knownLines.count(line)) {
            ++knownMisses;
            continue;
        }
        std::printf("%s\n", line.c_str());
        ++newMisses;
    }
    for (const std::string& line : knownLines)
        if (!seen.count(line))
            std::printf("no longer missing (take it off the known list): %s\n", line.c_str());
    std::printf("datacheck: %d miss(es)%s\n", newMisses,
                knownMisses ? (", " + std::to_string(knownMisses) + " known").c_str() : "");
    std::fflush(stdout);
    std::fflush(stderr);
    // The checker ends here without tearing the game's stores down: what it
    // reports is the data, not the order in which singletons leave at exit.
    std::_Exit(!started ? 2 : newMisses ? 1 : 0);
}
