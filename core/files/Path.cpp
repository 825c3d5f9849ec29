/*
 * Joins, splits and checks backslash paths purely as text; nothing here opens a file. The
 * splitting functions take a point anywhere in the path as the sign that it names a file, so a
 * path without one counts as a folder. The permission check breaks a path into components and
 * compares them with those of the program's folders, and searchDirectories is the shared state it
 * reads at that moment.
 */
#include "core/files/Path.h"

#include "core/files/AppInfo.h"
#include "core/Logger.h"
#include "platform/win32/FileSystem.h"

namespace Ostrel {

std::vector<std::wstring> searchDirectories;

std::wstring collapseBackslashes(const std::wstring& path) {
    std::wstring out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        if (c == L'\\' && !out.empty() && out.back() == L'\\') {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::wstring combinePath(const std::wstring& base, const std::wstring& relative) {
    std::wstring b = base;
    std::wstring r = relative;
    while (!r.empty() && r[0] == L'.') {
        const size_t slash = r.find(L'\\');
        if (slash == std::wstring::npos) {
            break;
        }
        // The backslash stays at the front of r, so the join below doubles it and
        // collapseBackslashes makes it one again: "C:\game\bin" with "..\data" becomes
        // "C:\game\\data", then "C:\game\data".
        r.erase(0, slash);
        const size_t last = b.find_last_of(L'\\');
        b = last == std::wstring::npos ? std::wstring() : b.substr(0, last);
    }
    return collapseBackslashes(b + L"\\" + r);
}

std::wstring makeStartRelative(const std::wstring& path) {
    return combinePath(AppInfo::getInstance()->getWorkingDirectory(), path);
}

std::wstring fileNameOf(const std::wstring& path, bool withoutExtension) {
    const size_t point = path.find_last_of(L'.');
    if (point == std::wstring::npos) {
        return std::wstring();
    }
    const size_t slash = path.find_last_of(L'\\');
    const size_t begin = slash == std::wstring::npos ? 0 : slash + 1;
    // The last point may belong to a folder: in "a.b\c" it sits at 1 and the name begins at 4, so
    // there is no extension to cut and "c" comes back whole.
    if (withoutExtension && point >= begin) {
        return path.substr(begin, point - begin);
    }
    return path.substr(begin);
}

std::wstring directoryOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    if (path.find(L'.') == std::wstring::npos || slash == std::wstring::npos) {
        return path;
    }
    return path.substr(0, slash);
}

std::wstring directoryOfPattern(const std::wstring& path) {
    if (path.find(L'.') == std::wstring::npos) {
        return path;
    }
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) {
        return std::wstring();
    }
    return path.substr(0, slash);
}

namespace {

// Lexical normal form: components without "." and "..". Returns false when
// ".." climbs above the start (the root of an absolute path, or the folder a
// relative one starts from).
bool normalizeComponents(const std::wstring& path, std::vector<std::wstring>& parts) {
    parts.clear();
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = i;
        while (j < path.size() && !win32::isSeparator(path[j])) {
            ++j;
        }
        // Empty parts from doubled or trailing separators vanish, and "a\.\b\..\c" leaves just a
        // and c.
        const std::wstring part = path.substr(i, j - i);
        if (part == L"..") {
            if (parts.empty()) {
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    return true;
}

// Compares whole components from the front, so "\game2\x" is not inside "\game" although the text
// begins alike. The comparison is exact, case included, and the root itself counts as inside. A
// relative or empty root never matches.
bool isInside(const std::vector<std::wstring>& path, const std::wstring& root) {
    if (root.empty() || !win32::isAbsolutePath(root)) {
        return false;
    }
    std::vector<std::wstring> rootParts;
    if (!normalizeComponents(root, rootParts) || rootParts.size() > path.size()) {
        return false;
    }
    for (size_t i = 0; i < rootParts.size(); ++i) {
        if (rootParts[i] != path[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isAllowedDataPath(const std::wstring& path) {
    std::vector<std::wstring> parts;
    const bool climbs = !normalizeComponents(path, parts);
    // A relative path only has to stay at or below its start: "maps\..\a.txt" passes,
    // "maps\..\..\a.txt" does not.
    if (!win32::isAbsolutePath(path)) {
        if (climbs) {
            logError(L"refused path that climbs out of its folder: \"" + path + L"\"");
            return false;
        }
        return true;
    }
    if (!climbs && path.size() >= 2 && path[1] != L':') { // drive letters name nothing here
        const AppInfo* app = AppInfo::getInstance();
        if (isInside(parts, app->getWorkingDirectory()) || isInside(parts, win32::getCurrentDirectory()) ||
            isInside(parts, app->getUserDirectory())) {
            return true;
        }
        for (const std::wstring& dir : searchDirectories) {
            if (isInside(parts, dir)) {
                return true;
            }
        }
    }
    logError(L"refused absolute path outside the program's folders: \"" + path + L"\"");
    return false;
}

} // namespace Ostrel
