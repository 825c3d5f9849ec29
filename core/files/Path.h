#pragma once
// Paths as the game writes them: wide strings with the backslash as separator.

#include <string>
#include <vector>

namespace Ostrel {

// Extra folders for plain files, one per SEARCHPATH option, in the order given.
extern std::vector<std::wstring> searchDirectories;

// Every run of backslashes replaced by one backslash.
std::wstring collapseBackslashes(const std::wstring& path);
// base, a backslash and relative; leading "." and ".." components of relative
// each drop the last component of base.
std::wstring combinePath(const std::wstring& base, const std::wstring& relative);
// combinePath of the folder the program was started in and the path.
std::wstring makeStartRelative(const std::wstring& path);
// Empty when the path has no point; otherwise the text after the last
// backslash, without its extension when asked.
std::wstring fileNameOf(const std::wstring& path, bool withoutExtension);
// The text before the last backslash when the path has a point and a
// backslash; otherwise the whole path.
std::wstring directoryOf(const std::wstring& path);
// The whole path when it has no point; empty when it has a point but no
// backslash; otherwise the text before the last backslash.
std::wstring directoryOfPattern(const std::wstring& path);

// Whether a name taken from data may be looked up on the plain file system: a
// relative name must not climb above its start with "..", and an absolute one
// must lie inside the start folder, the current folder, the user data folder or
// a search directory. A refused name gets a log line.
bool isAllowedDataPath(const std::wstring& path);

} // namespace Ostrel
