#pragma once
// Value forms of the story file: numbers and fractions, ranges, hexadecimal
// ARGB colours, rectangles given by edges and sizes, flags and text items.
// Every read is lenient (unreadable text gives 0) and never throws.

#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLAttribute;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

// The blank-separated words of a value.
std::vector<std::wstring> splitStoryWords(const std::wstring& text);

// One number, or "a b" meaning a / b. A zero denominator is a data fault: it
// reads as 0 with a log line naming `key`, never as an infinite or undefined value.
float readStoryFraction(const std::wstring& text, const wchar_t* key);

// One value sets both ends, two set minimum and maximum; no value leaves both.
void readStoryRange(const Ostrel::XMLAttribute* attribute, float& minimum, float& maximum);

// An unsigned 32-bit hexadecimal ARGB number, each channel divided by 255.
D3DXCOLOR storyColorFromArgb(uint32_t argb);
D3DXCOLOR readStoryHexColor(const std::wstring& text);

// Channels clamped to 0..1 and rounded to bytes, packed as ARGB.
uint32_t storyColorToArgb(const D3DXCOLOR& colour);

// A rectangle child with "L", "T", "R", "B" and then "W" (right = left + W,
// or left = right - W when "R" was given) and "H" (the same vertically).
// `fractions` reads the values as numbers or fractions, else as plain floats,
// and `sizesFromSetEdges` says whether "W"/"H" count back from "R"/"B".
D3DXVECTOR4 readStoryRect(const Ostrel::XMLNode& node, const D3DXVECTOR4& start, bool fractions,
                          bool sizesFromSetEdges);

// The quoted text items of a node, appended to `out`.
void appendStoryTextItems(const Ostrel::XMLNode* node, std::vector<std::wstring>& out);

// Attribute reads that leave the target alone when the key is absent.
bool readStoryText(const Ostrel::XMLNode& node, const wchar_t* key, std::wstring& out);
bool readStoryFlag(const Ostrel::XMLNode& node, const wchar_t* key, bool& out);
bool readStoryInt(const Ostrel::XMLNode& node, const wchar_t* key, int32_t& out);
bool readStoryFloat(const Ostrel::XMLNode& node, const wchar_t* key, float& out);

} // namespace Solitaire
