#pragma once
// Names of the DirectInput key codes as the SDK spells them ("DIK_RETURN"),
// used by the layout file and the GUI's key links, and the virtual key of a
// scan code that building a keyboard layout asks the system about.

#include <cstdint>
#include <string>

namespace Ostrel {

// The key's DirectInput name; empty for a code without one.
std::wstring dikNameFromCode(const uint8_t& code);
// The code of a DirectInput name or one of its aliases; 0 when unknown.
uint8_t dikCodeFromName(const std::wstring& name);
// The Windows virtual key of a scan code while a layout is built.
uint32_t virtualKeyFromScanCode(const uint32_t& code);

} // namespace Ostrel
