/*
 * Connects the program's wide paths to the platform's file replacement. Each function first
 * resolves the path to a host path, then passes that on; log lines carry the caller's own spelling
 * of the path.
 */
#include "core/files/AtomicWrite.h"

#include "core/Logger.h"
#include "platform/win32/FileSystem.h"

namespace Ostrel {

bool writeFileAtomically(const std::wstring& path, const void* data, size_t size) {
    std::string target;
    if (!win32::resolvePath(path, target, true)) {
        logError(L"cannot write \"" + path + L"\": its folder does not exist");
        return false;
    }
    std::string error;
    if (!win32::replaceFile(target, data, size, error)) {
        logError(L"cannot write \"" + path + L"\": " + win32::hostToWide(error));
        return false;
    }
    return true;
}

size_t removeStaleWrites(const std::wstring& path, uint32_t olderThanSeconds) {
    std::string target;
    // If the path does not resolve there is nothing to clean up, so this is no error and is not
    // logged.
    if (!win32::resolvePath(path, target, true))
        return 0;
    const size_t removed = win32::removeStaleReplacements(target, olderThanSeconds);
    if (removed > 0)
        logWarning(L"Removed " + std::to_wstring(removed) + L" unfinished copies of \"" + path +
                   L"\" left by a save that was cut short.");
    return removed;
}

} // namespace Ostrel
