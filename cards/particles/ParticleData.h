#pragma once
// Readers of the value syntax of the particle files: number ranges, point
// ranges, colours and the life curves. Numbers are read leniently
// (unreadable text reads as 0); a missing attribute changes nothing.

#include "core/Interpolation.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLAttribute;
class XMLNode;
} // namespace Ostrel

namespace Solitaire::particledata {

// The blank-separated items of a value, empty items dropped.
std::vector<std::wstring> splitItems(const std::wstring& text);
// One or two numbers: the first sets both ends, the second the second end.
void readNumberRange(const Ostrel::XMLAttribute* attribute, float (&range)[2]);
void readIntRange(const Ostrel::XMLAttribute* attribute, int32_t (&range)[2]);
// Up to four numbers x1 y1 x2 y2: the first sets both x, the second both y,
// the third the second x, the fourth the second y.
void readPointRange(const Ostrel::XMLAttribute* attribute, D3DXVECTOR2 (&range)[2]);
// AARRGGBB in hexadecimal.
D3DXCOLOR colourFromHex(const std::wstring& text);
// Up to three items: first colour (both ends), second colour, the per-component flag.
void readColourRange(const Ostrel::XMLAttribute* attribute, D3DXCOLOR (&range)[2], bool& perComponent);
// The keys are replaced by the "VALUE_DELTATIME" children. `owner` names the template in log lines.
void readColourCurve(const Ostrel::XMLNode& node, Ostrel::MultiInterpolation<D3DXCOLOR>& curve,
                     const std::wstring& owner);
void readScaleCurve(const Ostrel::XMLNode& node, Ostrel::MultiInterpolation<D3DXVECTOR2>& curve,
                    const std::wstring& owner);
// A float turned into a count compared unsigned: toward zero, -1 (and any
// negative value) wraps to the unlimited 0xFFFFFFFF as a 32-bit integer
// would; not-a-number reads as 0, values beyond the range are held at its ends.
uint32_t countFromFloat(double value);

} // namespace Solitaire::particledata
