#pragma once
// Number forms shared by the player-record files.

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
class XMLProperty;
}

namespace Solitaire {

// The shortest text that reads back as the same 32-bit float, so play times,
// points and counters of any size survive a save and a load unchanged.
std::wstring exactFloatText(float value);
// Appends name="value" in that form.
void addExactFloat(Ostrel::XMLNode& node, const std::wstring& name, float value);
// A counter stored as unsigned decimal text; values above 2^31 keep every bit.
uint32_t readCounter(const Ostrel::XMLProperty& value);
// The blank-separated values of a list attribute (empty pieces dropped).
std::vector<std::wstring> splitWords(const std::wstring& text);

} // namespace Solitaire
