#pragma once
// The name the options screen gives a display mode in its resolution choice.

#include "platform/d3d9/d3d9.h"

#include <string>

namespace Ostrel {
class D3DInterface;
}

namespace Solitaire {

// Size, depth and refresh rate, as the device interface writes a mode. A
// display that reports no refresh rate (a virtual X server, for one) lists
// its modes with rate 0; such a mode is named by its size and depth alone,
// never as "0 Hz".
std::wstring displayModeName(const Ostrel::D3DInterface& d3d, const D3DDISPLAYMODE& mode);

} // namespace Solitaire
