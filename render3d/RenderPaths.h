#pragma once
// Where console commands of the pipeline may write: a folder of a plain name
// below the user data folder's "Renderdumps" folder, never a path typed in full.

#include <string>

namespace Ostrel {

// False for an empty name, one with a separator, a drive, "." or "..", or
// characters no file name holds; otherwise the folder's full path.
bool dumpFolderFor(const std::wstring& name, std::wstring& folder);

} // namespace Ostrel
