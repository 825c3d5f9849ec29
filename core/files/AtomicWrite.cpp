#include "core/files/AtomicWrite.h"

#include "core/Logger.h"
#include "platform/win32/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostrel {

namespace {

std::wstring errorText(int err) {
    return win32::hostToWide(std::strerror(err));
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

bool writeFileAtomically(const std::wstring& path, const void* data, size_t size) {
    std::string target;
    if (!win32::resolvePath(path, target, true)) {
        logError(L"cannot write \"" + path + L"\": its folder does not exist");
        return false;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        logError(L"cannot write \"" + path + L"\": it is a folder");
        return false;
    }
    const size_t slash = target.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp = (folder == "/" ? "" : folder) + "/." + leaf + ".tmpXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        logError(L"cannot write \"" + path + L"\": " + errorText(errno));
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    const bool ok = writeAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    const int err = errno;
    if (::close(fd) != 0 || !ok) {
        ::unlink(temp.c_str());
        logError(L"cannot write \"" + path + L"\": " + errorText(ok ? errno : err));
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        logError(L"cannot write \"" + path + L"\": " + errorText(e));
        return false;
    }
    // The rename itself must reach the disk too.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace Ostrel
