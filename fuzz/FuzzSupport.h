#pragma once
// What the fuzz targets share with the regression tests that replay their
// findings (tests/core/FuzzRegressionTest.cpp).

#include "core/Logger.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace ostrelfuzz {

// Broken input is logged once per run of a target: far too slow for a fuzzer.
inline void silenceLog() {
    Ostrel::MyLogger_buff::getInstance().setPriority(1000000, 7);
}

// The bytes as a file the readers can open by path, without touching the disk.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) {
        m_fd = ::memfd_create("ostrel-fuzz", 0);
        if (m_fd >= 0 && size > 0 && ::write(m_fd, data, size) != static_cast<ssize_t>(size)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~MemoryFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    bool ok() const { return m_fd >= 0; }
    std::wstring path() const { return L"\\proc\\self\\fd\\" + std::to_wstring(m_fd); }

private:
    int m_fd = -1;
};

} // namespace ostrelfuzz
