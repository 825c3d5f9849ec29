#pragma once
// The configuration file on arbitrary bytes, as the program meets it: read at
// start, written at exit, read at the next start and written again. The
// second written file must equal the first: nothing drifts across runs.

#include "core/files/Path.h"
#include "engine/ConfigCheck.h"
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
        // Files outside the program's folders are refused: this one is let in.
        Ostrel::searchDirectories.emplace_back(f.begin(), f.end());
        std::atexit([] {
            const std::string base = "/dev/shm/ostrel-fuzz-config-" + std::to_string(::getpid());
            for (const char* leaf : {"/config.cfg", "/first.cfg", "/second.cfg"})
                ::unlink((base + leaf).c_str());
            ::rmdir(base.c_str());
        });
        return f;
    }();
    return folder;
}

inline int configFile(const uint8_t* data, size_t size) {
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    const std::string& folder = configFolder();
    const std::string input = folder + "/config.cfg", first = folder + "/first.cfg", second = folder + "/second.cfg";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    engine->loadConfig(std::wstring(input.begin(), input.end()));
    // The program starts on usable values also when the file gave none
    // (its first start has no file): the check a read file goes through.
    Ostrel::checkStartParams(engine->getParams());
    // What the reader set aside, so that the next input starts alike.
    ::unlink(input.c_str());
    ::unlink((input + ".unreadable").c_str());
    if (!engine->saveConfig(std::wstring(first.begin(), first.end())))
        return 0;
    engine->loadConfig(std::wstring(first.begin(), first.end()));
    engine->saveConfig(std::wstring(second.begin(), second.end()));
    if (readWhole(first) != readWhole(second))
        std::abort(); // a value changed between two starts
    return 0;
}

} // namespace ostrelfuzz
