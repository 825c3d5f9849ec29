#pragma once
// A fresh folder below the working folder (relative data names reach it),
// named after the test and the process so suites running side by side never
// meet, and removed with everything in it at the end.
// Header only: suites below the device (core) use it without linking the
// rest of the support library.

#include "platform/win32/FileSystem.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace testsupport {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag = "scratch") {
        m_host = tag + "_" + std::to_string(::getpid());
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
        std::filesystem::create_directories(m_host, ec);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The data name in the system's form ("tag_1\data\a.txt").
    std::wstring name(const std::wstring& relative = L"") const {
        const std::wstring base = win32::hostToWide(m_host);
        return relative.empty() ? base : base + L"\\" + relative;
    }
    std::wstring name(const std::string& relative) const { return name(win32::hostToWide(relative)); }
    // The host path ("tag_1/data/a.txt").
    std::string host(const std::string& relative = "") const {
        return relative.empty() ? m_host : m_host + "/" + relative;
    }
    // Writes a file below the folder, making its folders; false when it cannot.
    bool write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path p = host(relative);
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }
    bool write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        return write(relative, std::string(bytes.begin(), bytes.end()));
    }

private:
    std::string m_host;
};

} // namespace testsupport
