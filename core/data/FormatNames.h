#pragma once
// The Direct3D format names used by texture descriptions, render targets and
// the device settings of the configuration file.

#include "platform/d3d9/d3d9types.h"

#include <string>

namespace Ostrel {

// A listed name with or without "D3DFMT_" (exact case), "UNKNOWN", or else the
// text read as a decimal number (D3DFMT_UNKNOWN when it is none).
D3DFORMAT formatFromName(const std::wstring& name);

// "D3DFMT_" and the listed name; "D3DFMT_UNKNOWN" for a format not listed.
std::wstring formatName(const D3DFORMAT& format);

} // namespace Ostrel
