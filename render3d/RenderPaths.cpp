/*
 * Turns a bare folder name into a full path below the user directory, after one combined test of
 * the name.
 */
#include "render3d/RenderPaths.h"

#include "core/Logger.h"
#include "core/files/AppInfo.h"

#include <algorithm>

namespace Ostrel {

bool dumpFolderFor(const std::wstring& name, std::wstring& folder) {
    // Names may have up to 64 characters. Two dots in a row refuse a name wherever they stand, so
    // "a..b" fails as well.
    const bool plain = !name.empty() && name != L"." && name != L".." && name.size() <= 64 &&
                       name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos &&
                       name.find(L"..") == std::wstring::npos &&
                       std::all_of(name.begin(), name.end(), [](wchar_t c) { return c >= 32; });
    if (!plain) {
        logWarning(L"Ordnername für Texturspeicherung abgelehnt: " + name);
        return false;
    }
    folder = AppInfo::getInstance()->getUserDirectory() + L"\\Renderdumps\\" + name;
    return true;
}

} // namespace Ostrel
