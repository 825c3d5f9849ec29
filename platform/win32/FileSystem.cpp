/*
 * Lets Windows-style wide paths work on a case-sensitive POSIX file system. A path is converted to
 * host bytes, its dots are removed lexically, and a walk from folder to folder finds the spelling
 * that exists on disk; opening, searching and creating folders all go through that lookup. Bytes
 * that are not UTF-8 survive the conversion both ways as escape characters. Whole-file
 * replacement, its clean-up and the plain output file take host paths as they are and do no
 * lookup, so callers resolve the path first.
 */
#include "platform/win32/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

void appendUtf8(std::string& out, uint32_t cp) {
    // Undoes the escape made by hostToWide: U+DCE9 becomes the single byte 0xE9 again. This test
    // must come before the surrogate test below, which would turn it into a question mark.
    if (cp >= 0xDC80 && cp <= 0xDCFF) { // an escaped byte that was not UTF-8
        out.push_back(static_cast<char>(cp - 0xDC00));
    } else if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            out.push_back('?');
            return;
        }
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back('?');
    }
}

bool isDirectoryPath(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool existsPath(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0;
}

// An empty dir stands for the current folder and keeps the result relative. The root already ends
// in a slash and gets no second one.
std::string joinHost(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    if (dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

// The entries of folder dir whose names equal name ignoring the case of A to
// Z, in byte order, so the choice never varies between runs.
std::vector<std::string> entriesIgnoringCase(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        return found;
    }
    const std::wstring wanted = hostToWide(name);
    while (dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        // Folding A to Z never changes the byte length, so names of another length are dropped
        // before the costlier decoding. The exact spelling is left out because resolveFrom tries
        // it first.
        if (entry.size() == name.size() && entry != name && equalsIgnoringCase(hostToWide(entry), wanted)) {
            found.push_back(entry);
        }
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// Depth first: the exact spelling, then every spelling in another case, so
// "data\gui\x" is found in "Data/GUI/x" even when "Data/gui" exists too.
bool resolveFrom(const std::string& current, const std::vector<std::string>& parts, size_t i,
                 bool allowMissingLeaf, std::string& out) {
    // All parts are matched. out is written only on success, so a failed branch of the search
    // leaves nothing behind in it.
    if (i == parts.size()) {
        out = current;
        return true;
    }
    const bool last = i + 1 == parts.size();
    auto tryEntry = [&](const std::string& entry) {
        const std::string candidate = joinHost(current, entry);
        // Every part but the last must be a folder. A file in the way fails only this spelling,
        // and the next one is tried.
        if (!last && !isDirectoryPath(candidate)) {
            return false;
        }
        return resolveFrom(candidate, parts, i + 1, allowMissingLeaf, out);
    };
    const bool exact = existsPath(joinHost(current, parts[i]));
    if (exact && tryEntry(parts[i])) {
        return true;
    }
    const std::vector<std::string> others = entriesIgnoringCase(current, parts[i]);
    for (const std::string& entry : others) {
        if (tryEntry(entry)) {
            return true;
        }
    }
    // Only the last part may be missing. The result then keeps the caller's spelling, ready to be
    // created in the folder reached so far.
    if (last && allowMissingLeaf && !exact && others.empty()) {
        out = joinHost(current, parts[i]);
        return true;
    }
    return false;
}

// Splits a system path into its components; the first element is "/" for an
// absolute path.
std::vector<std::string> hostComponents(const std::wstring& path, bool& absolute) {
    const std::string host = toHostPath(path);
    // A leading slash is reported through this flag alone and does not appear among the parts.
    absolute = !host.empty() && host[0] == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < host.size()) {
        size_t j = host.find('/', i);
        if (j == std::string::npos) {
            j = host.size();
        }
        // Doubled and trailing slashes give empty pieces, which are dropped: "a//b/" yields "a"
        // and "b".
        if (j > i) {
            parts.push_back(host.substr(i, j - i));
        }
        i = j + 1;
    }
    return parts;
}

bool matchFrom(const std::wstring& p, size_t pi, const std::wstring& n, size_t ni) {
    // Iterative matcher with one backtracking point for the last star.
    size_t starP = std::wstring::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == L'?' || foldCase(p[pi]) == foldCase(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == L'*') {
            // The star first stands for nothing. Its place in the pattern and in the name is kept
            // for a later retry.
            starP = pi++;
            starN = ni;
        } else if (starP != std::wstring::npos) {
            // After a mismatch the last star takes one more character and matching resumes behind
            // it. With "*ab" and "aab", b fails against the second a, the star then takes the
            // first a, and the rest matches.
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match the empty rest of the name.
    while (pi < p.size() && p[pi] == L'*') {
        ++pi;
    }
    return pi == p.size();
}

std::wstring envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? hostToWide(v) : std::wstring();
}

std::string homeDirectory() {
    const char* h = std::getenv("HOME");
    // An empty HOME counts as unset, and the user's entry in the password database is asked next.
    if (h && *h) {
        return h;
    }
    if (passwd* pw = ::getpwuid(::getuid())) {
        if (pw->pw_dir) {
            return pw->pw_dir;
        }
    }
    return "/";
}

} // namespace

std::string wideToHost(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        appendUtf8(out, static_cast<uint32_t>(c));
    }
    return out;
}

// Decodes strictly, so that wideToHost gives back the same bytes. A name starting with the lone
// byte 0xE9 followed by ".txt" becomes U+DCE9 and ".txt".
std::wstring hostToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        size_t len = 0;
        // min is the smallest code point that needs this length. The bytes C0 AF would decode to a
        // slash, but 0x2F is below 0x80, so both are escaped instead.
        uint32_t cp = 0, min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        // len stays 0 for a stray continuation byte or an impossible lead byte. A sequence cut off
        // by the end of the text fails here too.
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
        }
        // Encoded surrogates are refused as well; otherwise such text could produce the same
        // characters as the escapes below.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            ok = false;
        }
        if (ok) {
            out.push_back(static_cast<wchar_t>(cp));
            i += len;
        } else {
            // Only one byte is consumed, so a valid character right after a bad byte is still
            // decoded. As b is at least 0x80 here, the result lies in U+DC80 to U+DCFF.
            out.push_back(static_cast<wchar_t>(0xDC00 + b));
            ++i;
        }
    }
    return out;
}

std::string toHostPath(const std::wstring& path) {
    std::string host = wideToHost(path);
    // Replacing bytes after the conversion is enough, because every byte of a multi-byte UTF-8
    // sequence is 0x80 or higher and cannot look like a backslash.
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

std::wstring fromHostPath(const std::string& path) {
    std::wstring w = hostToWide(path);
    std::replace(w.begin(), w.end(), L'/', L'\\');
    return w;
}

bool isAbsolutePath(const std::wstring& path) {
    if (!path.empty() && isSeparator(path[0])) {
        return true;
    }
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// The locale plays no part: letters outside A to Z, accented ones included, must match exactly.
wchar_t foldCase(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

bool equalsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) {
            return false;
        }
    }
    return true;
}

// Finds the host spelling of a system path. hostPath is written only when the result is true. With
// allowMissingLeaf the last part need not exist, but its folder must.
bool resolvePath(const std::wstring& path, std::string& hostPath, bool allowMissingLeaf) {
    bool absolute = false;
    // "." and ".." are taken lexically, as Windows does, so "missing\..\x" finds x.
    std::vector<std::string> parts;
    for (std::string& part : hostComponents(path, absolute)) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            // A name before ".." is cancelled. Without one, a relative path keeps the "..", while
            // an absolute path stays at the root: "a\..\..\b" becomes "../b" and "\..\b" becomes
            // "/b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty()) {
        if (absolute) {
            hostPath = "/";
            return true;
        }
        if (path.find_first_not_of(L"\\/") == std::wstring::npos) {
            return false; // no name at all
        }
        // Paths such as "." or "a\.." cancel out to the current folder, without a check that a
        // exists.
        hostPath = ".";
        return true;
    }
    return resolveFrom(absolute ? "/" : "", parts, 0, allowMissingLeaf, hostPath);
}

bool matchesWildcard(const std::wstring& pattern, const std::wstring& name) {
    if (matchFrom(pattern, 0, name, 0)) {
        return true;
    }
    // "*.*" and "name.*" also match names without a point, as on Windows.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0 &&
        name.find(L'.') == std::wstring::npos) {
        // For "read*.*" and "readme" the first match fails for want of a point; without its last
        // two characters the pattern is "read*", which matches.
        return matchFrom(pattern.substr(0, pattern.size() - 2), 0, name, 0);
    }
    return false;
}

// Only the last component may hold wildcards; the folder before it is looked up by name. An
// unreadable or missing folder gives an empty list, the same as no match.
std::vector<FindData> findFiles(const std::wstring& pattern) {
    std::vector<FindData> result;
    size_t cut = pattern.find_last_of(L"\\/");
    const std::wstring leaf = cut == std::wstring::npos ? pattern : pattern.substr(cut + 1);
    if (leaf.empty()) {
        return result;
    }
    std::wstring folder;
    if (cut != std::wstring::npos) {
        folder = pattern.substr(0, cut + 1); // keep the separator so "\x" stays absolute
    }
    std::string hostFolder;
    if (folder.empty()) {
        hostFolder = ".";
    } else if (!resolvePath(folder, hostFolder)) {
        return result;
    }
    if (!isDirectoryPath(hostFolder)) {
        return result;
    }
    if (leaf.find_first_of(L"*?") == std::wstring::npos) {
        // A plain name finds at most one entry, spelt as resolvePath picks it.
        std::string host;
        if (!resolvePath(pattern, host)) {
            return result;
        }
        struct stat st {};
        FindData fd;
        fd.name = hostToWide(host.substr(host.find_last_of('/') + 1));
        // A pattern that resolves to "." or ".." gives nothing, as the wildcard search leaves out
        // these entries too.
        if (fd.name == L"." || fd.name == L".." || ::stat(host.c_str(), &st) != 0) {
            return result;
        }
        fd.isDirectory = S_ISDIR(st.st_mode);
        fd.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        result.push_back(std::move(fd));
        return result;
    }
    DIR* d = ::opendir(hostFolder.c_str());
    if (!d) {
        return result;
    }
    while (dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..") {
            continue;
        }
        const std::wstring wname = hostToWide(entry);
        if (!matchesWildcard(leaf, wname)) {
            continue;
        }
        struct stat st {};
        FindData fd;
        fd.name = wname;
        // An entry stat cannot follow, such as a broken link, is still listed, with the default
        // values of FindData.
        if (::stat(joinHost(hostFolder, entry).c_str(), &st) == 0) {
            fd.isDirectory = S_ISDIR(st.st_mode);
            fd.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        }
        result.push_back(std::move(fd));
    }
    ::closedir(d);
    // readdir promises no order, so names are sorted ignoring case, with a shorter name before its
    // extensions. The final exact comparison settles names that differ only in case, which can
    // stand side by side here.
    std::sort(result.begin(), result.end(), [](const FindData& a, const FindData& b) {
        const size_t n = std::min(a.name.size(), b.name.size());
        for (size_t i = 0; i < n; ++i) {
            const wchar_t x = foldCase(a.name[i]), y = foldCase(b.name[i]);
            if (x != y) {
                return x < y;
            }
        }
        if (a.name.size() != b.name.size()) {
            return a.name.size() < b.name.size();
        }
        return a.name < b.name;
    });
    return result;
}

FILE* openFileForReading(const std::wstring& path) {
    std::string host;
    if (!resolvePath(path, host)) {
        return nullptr;
    }
    struct stat st {};
    // On Linux fopen can open a folder for reading, and opening a pipe may block, so only regular
    // files get as far as fopen. The caller closes the returned file.
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    return std::fopen(host.c_str(), "rb");
}

// Reads exactly size bytes or fails. pread leaves the descriptor's position alone, so these reads
// do not disturb sequential reading of the same file. After a failure, out may be partly filled.
bool readFileAt(FILE* file, int64_t pos, uint8_t* out, size_t size) {
    if (!file || pos < 0)
        return false;
    const int fd = ::fileno(file);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(pos + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before size bytes were read, which counts as a failure.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool isDirectory(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// "/a/b" splits into "/a" and "b", "/a" into "/" and "a", and a bare "a" into "." and "a".
void splitHostPath(const std::string& path, std::string& folder, std::string& leaf) {
    const size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    leaf = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file sits beside its target because rename cannot cross file systems.
// removeStaleReplacements builds the same name pattern itself, so the two must change together.
std::string temporaryPrefix(const std::string& folder, const std::string& leaf) {
    return (folder == "/" ? "" : folder) + "/." + leaf + ".tmp";
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may accept only part of the data; the loop goes on with the rest.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

// Writes a temporary file, syncs it and renames it over the target, so a reader opening hostPath
// finds the old contents or the new, never half of either. On failure up to and including the
// rename, the target is untouched, the temporary file is unlinked and error holds the reason.
bool replaceFile(const std::string& hostPath, const void* data, size_t size, std::string& error) {
    if (isDirectory(hostPath)) {
        error = "it is a folder";
        return false;
    }
    std::string folder, leaf;
    splitHostPath(hostPath, folder, leaf);
    std::string temp = temporaryPrefix(folder, leaf) + "XXXXXX";
    // mkstemp writes the chosen characters over the six X in temp, which from here on is the real
    // file name.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    // The data must be on disk before the rename; otherwise a crash could leave the new name on an
    // empty or partial file.
    const bool ok = writeAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    // Saved at once because close may overwrite errno.
    const int err = errno;
    // close stands first in the condition so that the descriptor is closed even when writing
    // failed. The earlier error takes precedence in the message.
    if (::close(fd) != 0 || !ok) {
        error = std::strerror(ok ? errno : err);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), hostPath.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk too.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the file is already replaced, so failing to open or sync the folder does not turn the
    // result into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Deletes temporary files left when a replaceFile was cut short before its rename, and returns how
// many went. The age limit spares a replacement another process may still be writing.
size_t removeStaleReplacements(const std::string& hostPath, uint32_t olderThanSeconds) {
    std::string folder, leaf;
    splitHostPath(hostPath, folder, leaf);
    const std::string prefix = "." + leaf + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const time_t now = ::time(nullptr);
    size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Exactly the six characters mkstemp puts after the prefix.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link with a fitting name is left alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A modification time in the future gives a negative age, and the file is kept.
        if (now - st.st_mtime < time_t(olderThanSeconds))
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// Unlike replaceFile, this empties an existing file at once. If opening fails, m_fd is negative
// and every write returns false.
OutputFile::OutputFile(const std::string& hostPath) {
    m_fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

OutputFile::~OutputFile() {
    close();
}

void OutputFile::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting the descriptor makes a repeated close harmless, as when the destructor runs after
    // a failed write.
    m_fd = -1;
}

bool OutputFile::write(const void* data, size_t size) {
    if (m_fd < 0)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(m_fd, p + done, size - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // Closing on the first error makes all later writes fail too, so the file never
            // continues after a gap.
            close();
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

bool fileSize(FILE* file, uint64_t& size) {
    if (!file) {
        return false;
    }
    // Asks the descriptor, which leaves the read position alone.
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || st.st_size < 0) {
        return false;
    }
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

std::wstring getCurrentDirectory() {
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE means the buffer is too small, so it is doubled until one larger than 1 MiB has
        // failed too. Other errors give an empty string at once.
        if (errno != ERANGE || buf.size() > (1u << 20)) {
            return std::wstring();
        }
        buf.resize(buf.size() * 2);
    }
    return fromHostPath(buf.data());
}

std::wstring getModuleFileName() {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            return std::wstring();
        }
        // readlink cuts a long path silently and adds no terminator. A completely filled buffer
        // may therefore hold a cut path, and the call is repeated with twice the room.
        if (static_cast<size_t>(n) < buf.size()) {
            return fromHostPath(std::string(buf.data(), static_cast<size_t>(n)));
        }
        buf.resize(buf.size() * 2);
    }
}

// Replaces each %name% pair from left to right. The four profile folder names are mapped to the
// home and XDG folders before the environment is consulted, so a variable called APPDATA has no
// effect. Inserted values are not expanded again.
std::wstring expandEnvironmentStrings(const std::wstring& text) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(L'%', i);
        if (open == std::wstring::npos) {
            out.append(text, i, std::wstring::npos);
            break;
        }
        const size_t close = text.find(L'%', open + 1);
        if (close == std::wstring::npos) {
            out.append(text, i, std::wstring::npos);
            break;
        }
        out.append(text, i, open - i);
        const std::wstring name = text.substr(open + 1, close - open - 1);
        std::wstring value;
        // Kept apart from value because a variable that is set but empty expands to nothing, while
        // an unknown name stays in the text.
        bool known = false;
        if (equalsIgnoringCase(name, L"APPDATA") || equalsIgnoringCase(name, L"LOCALAPPDATA")) {
            const char* x = std::getenv("XDG_DATA_HOME");
            // The XDG rules ignore a relative data home.
            value = fromHostPath((x && x[0] == '/') ? std::string(x) : homeDirectory() + "/.local/share");
            known = true;
        } else if (equalsIgnoringCase(name, L"USERPROFILE")) {
            value = fromHostPath(homeDirectory());
            known = true;
        } else if (equalsIgnoringCase(name, L"ALLUSERSPROFILE")) {
            std::string dirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
            // Only the first entry of the colon-separated list counts: "/opt/share:/usr/share"
            // gives "\opt\share".
            std::string first = dirs.substr(0, dirs.find(':'));
            value = fromHostPath(first.empty() || first[0] != '/' ? std::string("/usr/local/share") : first);
            known = true;
        } else if (!name.empty()) {
            const std::string host = wideToHost(name);
            if (std::getenv(host.c_str())) {
                value = envValue(host.c_str());
                known = true;
            }
        }
        if (known) {
            out += value;
            i = close + 1;
        } else {
            // Windows leaves an unknown name as written; its closing percent may open the next one.
            out.append(text, open, close - open);
            // In "50%x%HOME%" with x unset, "%x" is copied and the scan resumes at the second
            // percent, so HOME is still expanded.
            i = close;
        }
    }
    return out;
}

// The parent folder must exist. A name already present in any case makes mkdir fail, so the result
// is false rather than a second spelling.
bool createDirectory(const std::wstring& path) {
    std::string host;
    if (!resolvePath(path, host, true)) {
        return false;
    }
    return ::mkdir(host.c_str(), 0777) == 0;
}

bool createDirectories(const std::wstring& path) {
    bool absolute = false;
    const std::vector<std::string> parts = hostComponents(path, absolute);
    std::wstring sofar = absolute ? L"\\" : L"";
    for (const std::string& p : parts) {
        sofar += hostToWide(p);
        std::string host;
        // Each longer prefix is looked up afresh, so an existing "Data" is used for "data" and
        // only the missing folders are made.
        if (!resolvePath(sofar, host)) {
            if (!createDirectory(sofar)) {
                return false;
            }
        } else if (!isDirectoryPath(host)) {
            // A file stands where a folder is needed.
            return false;
        }
        sofar += L'\\';
    }
    std::string host;
    // The final lookup also covers paths without parts: an empty path fails, the root succeeds.
    return resolvePath(path, host) && isDirectoryPath(host);
}

} // namespace win32
