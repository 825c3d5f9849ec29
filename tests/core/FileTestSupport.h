#pragma once
// Scratch folders and archives for the file-layer tests.

#include "platform/win32/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace filetest {

// A fresh folder below the current one (so relative data names reach it),
// removed at the end of the test.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        m_host = "scratch_" + tag + "_" + std::to_string(::getpid());
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directories(m_host);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_host); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Relative name in the system's form ("scratch_x_1\data\a.txt").
    std::wstring name(const std::wstring& relative = L"") const {
        std::wstring base = win32::hostToWide(m_host);
        return relative.empty() ? base : base + L"\\" + relative;
    }
    std::string host(const std::string& relative = "") const {
        return relative.empty() ? m_host : m_host + "/" + relative;
    }
    void write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path p = host(relative);
        std::filesystem::create_directories(p.parent_path());
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

private:
    std::string m_host;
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
