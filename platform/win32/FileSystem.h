#pragma once
// Files and folders of the host as the game's code sees them. The game writes
// paths with backslashes ("data\GUI\menus.mnu") and expects Windows' lookup,
// where "Data\gui" finds "data/GUI"; here each component is matched exactly
// first and then ignoring the case of A to Z. Host names are UTF-8; bytes that
// are not UTF-8 survive the round trip as U+DC80..U+DCFF.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace win32 {

std::string wideToHost(const std::wstring& text);
std::wstring hostToWide(const std::string& text);

// Backslashes become slashes; nothing is looked up.
std::string toHostPath(const std::wstring& path);
// Slashes become backslashes.
std::wstring fromHostPath(const std::string& path);

inline bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}
// A leading separator or a drive letter ("C:").
bool isAbsolutePath(const std::wstring& path);

// The case of A to Z only, as the system compares names.
wchar_t foldCase(wchar_t c);
bool equalsIgnoringCase(const std::wstring& a, const std::wstring& b);

// The host path of an existing file or folder. With allowMissingLeaf the last
// component may be missing (a file about to be written): it then keeps the
// spelling given, unless a file of that name in another case exists.
bool resolvePath(const std::wstring& path, std::string& hostPath, bool allowMissingLeaf = false);

// Wildcards * and ? as the directory search knows them, ignoring the case of
// A to Z; a pattern ending in ".*" also matches names without a point.
bool matchesWildcard(const std::wstring& pattern, const std::wstring& name);

struct FindData {
    std::wstring name; // without folder
    bool isDirectory = false;
    uint64_t size = 0;
};

// The directory search: the last component of the pattern may hold wildcards;
// the folder part is resolved as resolvePath does. Results are sorted by name
// (case of A to Z ignored first) so every run sees the same order; "." and ".."
// are never reported.
std::vector<FindData> findFiles(const std::wstring& pattern);

// Opens an existing regular file for reading raw bytes ("rb"); null for a
// folder or a missing file.
FILE* openFileForReading(const std::wstring& path);
bool fileSize(FILE* file, uint64_t& size);
// Reads size bytes at pos without moving the stream (files that share one
// stream never disturb each other); false when fewer bytes are there.
bool readFileAt(FILE* file, int64_t pos, uint8_t* out, size_t size);

// True when the host path names an existing folder.
bool isDirectory(const std::string& hostPath);

// Writes a whole file so that a crash or a full disk leaves either the old
// file or the new one, never half of one: the bytes go to a temporary file
// beside the target (".<name>.tmpXXXXXX"), reach the disk, and the temporary
// file is renamed over the target. False with the reason when it fails; the
// old file is then untouched and no temporary file stays.
bool replaceFile(const std::string& hostPath, const void* data, size_t size, std::string& error);
// Removes the temporary files of replaceFile for that target that a killed
// process left behind: those not written to for olderThanSeconds (a younger
// one may belong to a save in progress). Gives how many went.
size_t removeStaleReplacements(const std::string& hostPath, uint32_t olderThanSeconds);

// A file written from its start (created or emptied), straight through
// without buffering, as a log is. Stops writing (and closes) at the first
// failure, so a full disk costs nothing further.
class OutputFile {
public:
    explicit OutputFile(const std::string& hostPath);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool write(const void* data, size_t size);
    void close();

private:
    int m_fd = -1;
};

// The process's current folder in the system's form ("\home\me\run").
std::wstring getCurrentDirectory();
// The program file's full path in the system's form.
std::wstring getModuleFileName();

// "%NAME%" replaced by the variable's value, as Windows expands it: APPDATA is
// the XDG data home ($XDG_DATA_HOME, else ~/.local/share), USERPROFILE the
// home folder, ALLUSERSPROFILE the first of $XDG_DATA_DIRS (else
// /usr/local/share); any other name is looked up as it stands. Values that are
// paths come back with backslashes. Unknown names stay as written.
std::wstring expandEnvironmentStrings(const std::wstring& text);

// One folder level; false when it exists already, its parent is missing or
// access is denied.
bool createDirectory(const std::wstring& path);
// Every missing level; true when the folder exists afterwards.
bool createDirectories(const std::wstring& path);

} // namespace win32
