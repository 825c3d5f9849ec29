#pragma once
// Scratch folders and archives for the file-layer tests.

#include "tests/support/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace filetest {

// A fresh folder below the current one, removed at the end of the test.
class ScratchFolder : public testsupport::ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) : testsupport::ScratchFolder("scratch_" + tag) {}
};

inline void putLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// A well-formed archive: header, directory, then the entries' data in order.
inline std::string makeArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out("GOB\0", 4);
    putLE32(out, static_cast<uint32_t>(entries.size()));
    uint32_t offset = 8 + 268 * static_cast<uint32_t>(entries.size());
    for (const auto& [name, data] : entries) {
        putLE32(out, offset);
        putLE32(out, static_cast<uint32_t>(data.size()));
        std::string n = name;
        n.resize(260, '\0');
        out += n;
        offset += static_cast<uint32_t>(data.size());
    }
    for (const auto& e : entries) {
        out += e.second;
    }
    return out;
}

} // namespace filetest
