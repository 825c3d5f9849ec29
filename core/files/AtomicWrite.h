#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the target. A crash or a full disk leaves
// either the old file or the new one, never half of one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel {

// path: the system's form (backslashes; relative to the current folder) or a
// host path. The folder must exist; each component is found ignoring the case
// of A to Z, and an existing file of the name in another case is replaced.
// False, with a log line, when anything fails; the old file is then untouched.
bool writeFileAtomically(const std::wstring& path, const void* data, size_t size);

// A save killed between its temporary file and the rename leaves the
// temporary file behind; this removes those of the file that have not been
// written to for olderThanSeconds (a younger one may be a save in progress)
// and logs what it removed. Gives the count.
size_t removeStaleWrites(const std::wstring& path, uint32_t olderThanSeconds = 60);

inline bool writeFileAtomically(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}
inline bool writeFileAtomically(const std::wstring& path, std::string_view bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace Ostrel
