#pragma once
// What the terrain objects share when they read their saved data file: which
// object names may name one, and images read at whatever size they have.

#include "graphics2d/Texture.h"

#include <string>

namespace Ostrel {

inline const TextureSizeLimits& noSizeLimits() {
    static const TextureSizeLimits limits(0, 0xFFFFFFFFu, false, false);
    return limits;
}

// A name that reads only a file beside the object files: no folder part, no
// climbing, no drive.
inline bool isSavedTerrainName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"/\\:") == std::wstring::npos && name.find(L"..") == std::wstring::npos;
}

} // namespace Ostrel
