#pragma once
// The configuration file on arbitrary bytes, as the program meets it: read at
// start, written at exit, read at the next start and written again. The
// second written file must equal the first: nothing drifts across runs.

#include "FuzzSupport.h"
#include "engine/OstrelEngine.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrelfuzz {

inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder in memory for the written files (the writer flushes each one to
// the disk), removed when the run ends.
inline const std::string& configFolder() {
    static const std::string folder = [] {
        std::string f = "/dev/shm/ostrel-fuzz-config-" + std::to_string(::getpid());
        ::mkdir(f.c_str(), 0700);
        std::atexit([] {
            const std::string base = "/dev/shm/ostrel-fuzz-config-" + std::to_string(::getpid());
            for (const char* leaf : {"/first.cfg", "/second.cfg"})
                ::unlink((base + leaf).c_str());
            ::rmdir(base.c_str());
        });
        return f;
    }();
    return folder;
}

inline int configFile(const uint8_t* data, size_t size) {
    MemoryFile input(data, size);
    if (!input.ok())
        return 0;
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    const std::string first = configFolder() + "/first.cfg", second = configFolder() + "/second.cfg";
    const std::wstring firstWide(first.begin(), first.end()), secondWide(second.begin(), second.end());
    engine->loadConfig(input.path());
    if (!engine->saveConfig(firstWide))
        return 0;
    engine->loadConfig(firstWide);
    engine->saveConfig(secondWide);
    if (readWhole(first) != readWhole(second))
        std::abort(); // a value changed between two starts
    return 0;
}

} // namespace ostrelfuzz
