#pragma once
// Small readers shared by the window classes: lists of blank-separated words
// and typed attributes that leave the target alone when the key is absent.

#include "core/data/XMLNode.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::guidata {

// The words of a value separated by blanks (tabs and line breaks count as blanks).
std::vector<std::wstring> words(const std::wstring& text);

// A number list item read the lenient way (unreadable text gives 0).
float wordToFloat(const std::wstring& word);
double wordToDouble(const std::wstring& word);

// Each returns whether the attribute was present.
bool readBool(const XMLNode& node, const wchar_t* key, bool& out);
bool readInt(const XMLNode& node, const wchar_t* key, int32_t& out);
bool readUnsigned(const XMLNode& node, const wchar_t* key, uint32_t& out);
bool readFloat(const XMLNode& node, const wchar_t* key, float& out);
bool readDouble(const XMLNode& node, const wchar_t* key, double& out);
bool readText(const XMLNode& node, const wchar_t* key, std::wstring& out);
// A hexadecimal AARRGGBB colour without prefix, each byte / 255.
bool readColour(const XMLNode& node, const wchar_t* key, D3DXCOLOR& out);
D3DXCOLOR colourFromArgb(uint32_t argb);

// One or two numbers: one sets both ends, a second sets the second end.
bool readRange(const XMLNode& node, const wchar_t* key, float& lo, float& hi);

} // namespace Ostrel::guidata
